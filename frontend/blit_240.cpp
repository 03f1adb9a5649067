// Line blitters for 240-pixel-wide screens.
#include "frontend/blit_common.h"
#include "frontend/settings.h"

namespace {

using blit::Row;

// 3/4 both ways: lines with n mod 4 = 1 are dropped, four pixels become three.
template <bool P>
void portrait(int32_t n, const uint16_t* s) {
    if ((n & 3) == 1) return;
    const Row<P> d = blit::row<P>(picture_top + int32_t((3u * uint32_t(n)) >> 2));
    for (int k = 0; k < 80; ++k) {
        d.put(3 * k, s[4 * k]);
        d.put(3 * k + 1, mean2(s[4 * k + 1], s[4 * k + 2]));
        d.put(3 * k + 2, s[4 * k + 3]);
    }
}

// The centre 240 pixels, 1:1.
template <bool P>
void portrait_large(int32_t n, const uint16_t* s) {
    const Row<P> d = blit::row<P>(picture_top + n);
    for (int k = 0; k < 240; ++k) d.put(k, s[40 + k]);
}

// One line as one column, 1:1: from `start` onwards by `step` bytes. With the keypad shown 280
// pixels remain: in 32-cell mode the picture's middle, in 40-cell mode seven of every eight.
void landscape_column(uint8_t* a, ptrdiff_t step, const uint16_t* s) {
    if (!settings.EnableScreenKeypad) {
        for (int i = 0; i < 320; ++i, a += step) blit::store(a, s[i]);
    } else if (core_screen_cells() == 32) {
        for (int i = 20; i < 300; ++i, a += step) blit::store(a, s[i]);
    } else {
        for (int g = 0; g < 40; ++g) {
            const uint16_t* t = s + 8 * g;
            blit::store(a, t[0]);
            blit::store(a + step, t[1]);
            blit::store(a + 2 * step, t[2]);
            blit::store(a + 3 * step, mean2(t[3], t[4]));
            blit::store(a + 4 * step, t[5]);
            blit::store(a + 5 * step, t[6]);
            blit::store(a + 6 * step, t[7]);
            a += 7 * step;
        }
    }
}

// Lines 0-223 cover columns 8-231; the borders beside them are cleared once per frame.
template <bool P>
void clear_borders() {
    blit::clear_columns<P>(0, 8, 320);
    blit::clear_columns<P>(232, 8, 320);
}

template <bool P>
void landscape_left(int32_t n, const uint16_t* s) {
    const uint32_t c = uint32_t(n + 8);
    if (c >= display_geometry.cxWidth) return;
    landscape_column(blit::row<P>(319).p + ptrdiff_t(c) * blit::row<P>(0).step(), -blit::ypitch(), s);
    if (c == 8) clear_borders<P>();
}

template <bool P>
void landscape_right(int32_t n, const uint16_t* s) {
    const uint32_t c = uint32_t(n + 8);
    if (c >= display_geometry.cxWidth) return;
    uint8_t* a = frame_buffer + ptrdiff_t(display_geometry.cxWidth - 1 - c) * blit::row<P>(0).step();
    for (int i = 0; i < 320; ++i, a += blit::ypitch()) blit::store(a, s[i]);
    if (c == 8) clear_borders<P>();
}

}  // namespace

VEXO_BLITTER(blit_240_portrait, portrait)
VEXO_BLITTER(blit_240_portrait_large, portrait_large)
VEXO_BLITTER(blit_240_landscape_left, landscape_left)
VEXO_BLITTER(blit_240_landscape_right, landscape_right)
