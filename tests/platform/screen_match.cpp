// Compares a screenshot of the vexo window with the device screen the program wrote: every
// window pixel must show the device pixel that the scale and the view's quarter turns put there.
// usage: screen_match DEVICE.ppm WINDOW.ppm SCALE ROTATION
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

struct Image {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;
};

bool read_ppm(const char* path, Image* img) {
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int maxval = 0;
    in >> magic >> img->width >> img->height >> maxval;
    // Exactly one whitespace byte ends the header. Skipping more would eat leading pixel bytes
    // that happen to look like spaces.
    in.get();
    if (!in || magic != "P6" || maxval != 255 || img->width <= 0 || img->height <= 0 || img->width > 8192 ||
        img->height > 8192)
        return false;
    img->rgb.resize(size_t(img->width) * size_t(img->height) * 3);
    in.read(reinterpret_cast<char*>(img->rgb.data()), std::streamsize(img->rgb.size()));
    // A file shorter than its header promises sets the fail bit and is refused; extra bytes are
    // ignored.
    return bool(in);
}

}  // namespace

// Exits with 0 when every pixel matches, 1 on a wrong size or differing pixels, and 2 on bad usage
// or an unreadable image.
int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: screen_match DEVICE.ppm WINDOW.ppm SCALE ROTATION\n");
        return 2;
    }
    Image dev, win;
    if (!read_ppm(argv[1], &dev) || !read_ppm(argv[2], &win)) {
        std::fprintf(stderr, "screen_match: cannot read %s or %s\n", argv[1], argv[2]);
        return 2;
    }
    // The mask folds a turn into 0 to 3, so 5 becomes 1 and -1 becomes 3.
    const int scale = std::atoi(argv[3]), rot = std::atoi(argv[4]) & 3;
    const int W = dev.width, H = dev.height;
    // Odd turns swap the sides: a 240x320 device at scale 2 and turn 1 needs a 640x480 window. A
    // scale of 0 expects 0x0, which no image accepted by read_ppm has, so the divisions below
    // never see zero.
    const int vw = (rot % 2 ? H : W) * scale, vh = (rot % 2 ? W : H) * scale;
    if (win.width != vw || win.height != vh) {
        std::fprintf(stderr, "screen_match: window is %dx%d, expected %dx%d\n", win.width, win.height, vw, vh);
        return 1;
    }
    long bad = 0;
    for (int vy = 0; vy < vh; ++vy)
        for (int vx = 0; vx < vw; ++vx) {
            // Works backwards from window to device. With a 240x320 device, scale 2 and turn 1,
            // window pixel (639, 0) gives ux 319 and uy 0, hence device pixel (0, 0): the device's
            // top left is shown at the top right.
            int ux = vx / scale, uy = vy / scale, x, y;
            switch (rot) {
                case 1: x = uy; y = H - 1 - ux; break;
                case 2: x = W - 1 - ux; y = H - 1 - uy; break;
                case 3: x = W - 1 - uy; y = ux; break;
                default: x = ux; y = uy; break;
            }
            const unsigned char* d = &dev.rgb[(size_t(y) * W + x) * 3];
            const unsigned char* w = &win.rgb[(size_t(vy) * vw + vx) * 3];
            // A channel may be off by 2; a difference of 3 counts. The break counts a pixel once
            // however many channels differ.
            for (int c = 0; c < 3; ++c)
                if (std::abs(int(d[c]) - int(w[c])) > 2) {
                    ++bad;
                    break;
                }
        }
    std::printf("screen_match: %ld of %ld window pixels differ from the device screen\n", bad, long(vw) * vh);
    return bad == 0 ? 0 : 1;
}
