// The screen keypad's pictures, drawn at start-up: round buttons where the keypad tables put
// them, labelled in a small built-in font, and the code that copies them into the frame buffer.
#include <cstring>
#include <vector>

#include "frontend/display.h"
#include "frontend/input.h"
#include "frontend/settings.h"
#include "platform/gdi.h"
#include "platform/resources.h"

namespace {

constexpr int portrait_width = 240, portrait_height = 96;    // image 112, screen rows 224..319
constexpr int landscape_width = 240, landscape_height = 40;  // image 115, screen rows 0..39
constexpr int portrait_top = 224, landscape_left_offset = 0;

constexpr uint16_t background = 0x2104, rim = 0x8410, face = 0x4A69, ink = 0xFFFF;

// 5 x 7 glyphs, one byte per row, bit 4 leftmost.
struct Glyph {
    char c;
    uint8_t rows[7];
};
constexpr Glyph glyphs[] = {
    {'A', {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}},
    {'B', {0x1E, 0x11, 0x11, 0x1E, 0x11, 0x11, 0x1E}},
    {'C', {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E}},
    {'R', {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11}},
    {'S', {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E}},
    {'T', {0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04}},
};
const uint8_t* glyph(char c) {
    for (const Glyph& g : glyphs)
        if (g.c == c) return g.rows;
    return nullptr;
}

struct Image {
    int width, height;
    std::vector<uint16_t> pixels;
    void set(int x, int y, uint16_t v) {
        if (x >= 0 && x < width && y >= 0 && y < height) pixels[size_t(y) * width + x] = v;
    }
};

void button(Image& im, int cx, int cy, int r) {
    for (int y = -r; y <= r; ++y)
        for (int x = -r; x <= r; ++x) {
            const int d = x * x + y * y;
            if (d <= r * r) im.set(cx + x, cy + y, d >= (r - 2) * (r - 2) ? rim : face);
        }
}

// Text centred on (cx, cy). Upright: along the image's rows. Turned: for a device held turned
// a quarter clockwise, whose reading direction runs up the image and whose down runs right.
void label(Image& im, int cx, int cy, const char* text, int scale, bool turned) {
    const int n = int(std::strlen(text));
    const int w = (6 * n - 1) * scale, h = 7 * scale;
    for (int i = 0; i < n; ++i) {
        const uint8_t* g = glyph(text[i]);
        if (!g) continue;
        for (int gy = 0; gy < h; ++gy)
            for (int gx = 0; gx < 5 * scale; ++gx) {
                if (!(g[gy / scale] & (0x10 >> (gx / scale)))) continue;
                const int u = i * 6 * scale + gx - w / 2, v = gy - h / 2;  // text coordinates
                if (turned)
                    im.set(cx + v, cy - u, ink);
                else
                    im.set(cx + u, cy + v, ink);
            }
    }
}

const char* button_name(int bit) {
    switch (bit) {
    case 4: return "B";
    case 5: return "C";
    case 6: return "A";
    case 7: return "START";
    default: return "";
    }
}

// A button squeezed against the image's right edge (the landscape START beside C): a bar
// between `x0` and the edge, the height of the strip.
void edge_button(Image& im, int x0) {
    for (int y = 1; y < im.height - 1; ++y)
        for (int x = x0; x < im.width - 1; ++x) {
            const bool edge = y < 3 || y >= im.height - 3 || x < x0 + 2 || x >= im.width - 3;
            im.set(x, y, edge ? rim : face);
        }
}

// Buttons at the table's screen places, moved into the image by where it is shown.
Image draw_image(int width, int height, const KeypadButton* table, int dx, int dy, bool turned) {
    Image im{width, height, std::vector<uint16_t>(size_t(width) * height, background)};
    for (int bit = 0; bit < 11; ++bit) {
        const KeypadButton& b = table[bit];
        if (b.radius == 0) continue;
        const int x = b.x - dx, y = b.y - dy;
        if (x + 18 > width) {
            edge_button(im, x - 6);
            label(im, x, y, button_name(bit), 1, turned);
            continue;
        }
        button(im, x, y, 18);
        const char* name = button_name(bit);
        label(im, x, y, name, std::strlen(name) > 1 ? 1 : 2, turned);
    }
    return im;
}

// 16-bit 5-6-5 bottom-up DIB of the given size in a memory context, with image `id` drawn in.
struct Dib {
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    const uint16_t* bits = nullptr;
};
Dib load_image(UINT id, int width, int height) {
    Dib dib;
    HBITMAP image = SHLoadImageResource(nullptr, id);
    if (!image) return dib;
    HDC image_dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old_image = SelectObject(image_dc, image);
    void* bits = nullptr;
    dib.bitmap = create_dib565(image_dc, width, height, &bits);
    if (dib.bitmap && bits) {
        dib.dc = CreateCompatibleDC(nullptr);
        SelectObject(dib.dc, dib.bitmap);
        BitBlt(dib.dc, 0, 0, width, height, image_dc, 0, 0, SRCCOPY);
        dib.bits = static_cast<const uint16_t*>(bits);
    }
    SelectObject(image_dc, old_image);
    DeleteDC(image_dc);
    DeleteObject(image);
    return dib;
}
void free_image(Dib& dib) {
    if (dib.dc) DeleteDC(dib.dc);
    if (dib.bitmap) DeleteObject(dib.bitmap);
    dib = {};
}

void put(uint8_t* fb, int x, int y, uint16_t v) {
    std::memcpy(fb + ptrdiff_t(x) * display_geometry.cbxPitch + ptrdiff_t(y) * display_geometry.cbyPitch, &v, 2);
}

}  // namespace

void keypad_images_register() {
    KeypadLayout layout = keypad_layout;
    if (!layout.portrait_image) {
        // The images follow the tables, whether or not keypad_setup has run yet.
        layout.portrait[4] = {165, 271, 20};
        layout.portrait[5] = {205, 256, 20};
        layout.portrait[6] = {127, 293, 20};
        layout.portrait[7] = {40, 274, 20};
        layout.landscape[4] = {120, 20, 30};
        layout.landscape[5] = {195, 20, 30};
        layout.landscape[6] = {45, 20, 30};
        layout.landscape[7] = landscape_start;
    }
    Image p = draw_image(portrait_width, portrait_height, layout.portrait, 0, portrait_top, false);
    Image l = draw_image(landscape_width, landscape_height, layout.landscape, landscape_left_offset, 0, true);
    resources_add_image(112, p.width, p.height, std::move(p.pixels));
    resources_add_image(115, l.width, l.height, std::move(l.pixels));
}

void draw_keypad_image() {
    if (settings.Landscape && !settings.LandscapeLeft) return;
    const bool portrait = !settings.Landscape;
    const int width = portrait ? portrait_width : landscape_width;
    const int height = portrait ? portrait_height : landscape_height;
    const uint32_t cx = display_geometry.cxWidth, cy = display_geometry.cyHeight;
    // Double size on a 480-wide screen; the screen must hold the whole strip.
    const int scale = cx == 480 ? 2 : 1;
    if (cx < uint32_t(240 * scale) || cy < uint32_t(320 * scale)) return;
    Dib dib = load_image(portrait ? 112 : 115, width, height);
    if (!dib.bits) {
        free_image(dib);
        return;
    }
    FrameBufferHold hold = frame_buffer_hold();
    if (uint8_t* fb = hold.pointer) {
        // The DIB's rows are bottom-up: its bottom row goes to the strip's last row.
        for (int r = 0; r < height; ++r) {
            const uint16_t* src = dib.bits + size_t(r) * width;
            const int y = portrait ? 319 - r : landscape_height - 1 - r;
            for (int x = 0; x < 240; ++x) {
                const int i = portrait ? x : x - landscape_left_offset;
                const uint16_t v = i >= 0 && i < width ? src[i] : 0;
                for (int dy = 0; dy < scale; ++dy)
                    for (int dx = 0; dx < scale; ++dx) put(fb, scale * x + dx, scale * y + dy, v);
            }
        }
    }
    frame_buffer_release(hold);
    free_image(dib);
}
