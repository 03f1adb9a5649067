// vexo-png-compare SHOT.png REFERENCE.png MAX_SHARE: compares a frontend's screenshot with the
// reference picture. A screenshot of another size is sampled at the centre of each reference
// pixel's area, so a picture scaled by any factor compares; scaling blurs a few edge pixels, which
// MAX_SHARE (the share of pixels allowed to differ by more than a little, 0 for exact) allows for.
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "tests/libretro/retro_host.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: vexo-png-compare SHOT.png REFERENCE.png MAX_SHARE\n");
        return 2;
    }
    std::vector<uint8_t> shot, ref;
    unsigned sw = 0, sh = 0, rw = 0, rh = 0;
    if (!png_read_rgb(argv[1], &shot, &sw, &sh) || !png_read_rgb(argv[2], &ref, &rw, &rh)) {
        std::fprintf(stderr, "vexo-png-compare: cannot read '%s' or '%s'\n", argv[1], argv[2]);
        return 1;
    }
    const double max_share = std::atof(argv[3]);
    const bool exact = max_share == 0;
    if (exact && (sw != rw || sh != rh)) {
        std::printf("sizes differ: %ux%u against %ux%u\n", sw, sh, rw, rh);
        return 1;
    }
    unsigned long differing = 0;
    for (unsigned y = 0; y < rh; ++y) {
        for (unsigned x = 0; x < rw; ++x) {
            const unsigned sx = unsigned((2 * x + 1) * uint64_t(sw) / (2 * rw));
            const unsigned sy = unsigned((2 * y + 1) * uint64_t(sh) / (2 * rh));
            const uint8_t* a = &shot[(size_t(sy) * sw + sx) * 3];
            const uint8_t* b = &ref[(size_t(y) * rw + x) * 3];
            int worst = 0;
            for (int c = 0; c < 3; ++c) worst = std::max(worst, std::abs(a[c] - b[c]));
            if (worst > (exact ? 0 : 24)) ++differing;
        }
    }
    const double share = double(differing) / (double(rw) * rh);
    std::printf("%ux%u against %ux%u: %lu pixels differ (%.4f %%, at most %.4f %% allowed)\n", sw, sh, rw, rh,
                differing, 100 * share, 100 * max_share);
    return share <= max_share ? 0 : 1;
}
