// Line blitters for 480-pixel-wide screens.
#include "frontend/blit_common.h"

namespace {

using blit::Row;

// Two source pixels become three: both, with their channel average between.
template <bool P>
void scaled_row(const Row<P>& d, const uint16_t* s) {
    for (int k = 0; k < 160; ++k) {
        const uint16_t a = s[2 * k], b = s[2 * k + 1];
        d.put(3 * k, a);
        d.put(3 * k + 1, half_sum(a, b));
        d.put(3 * k + 2, b);
    }
}

// 1.5 x both ways: lines 2m and 2m+1 give rows 3m, 3m+1 (their blend) and 3m+2.
template <bool P>
void portrait(int32_t n, const uint16_t* s) {
    const int32_t r = (picture_top & ~1) + n + int32_t(uint32_t(n) >> 1);
    if ((n & 1) == 0) {
        std::memcpy(prev_line, s, sizeof prev_line);
        scaled_row(blit::row<P>(r), s);
        return;
    }
    const Row<P> d = blit::row<P>(r);
    for (int k = 0; k < 160; ++k) {
        const uint16_t v0 = half_sum(prev_line[2 * k], s[2 * k]);
        const uint16_t v1 = half_sum(prev_line[2 * k + 1], s[2 * k + 1]);
        d.put(3 * k, v0);
        d.put(3 * k + 1, half_sum(v0, v1));
        d.put(3 * k + 2, v1);
    }
    scaled_row(blit::row<P>(r + 1), s);
}

// The centre 240 pixels, 2 x both ways.
template <bool P>
void portrait_large(int32_t n, const uint16_t* s) {
    const int32_t r = picture_top + 2 * n;
    const Row<P> d0 = blit::row<P>(r), d1 = blit::row<P>(r + 1);
    for (int k = 0; k < 240; ++k) {
        d0.put_pair(2 * k, s[40 + k]);
        d1.put_pair(2 * k, s[40 + k]);
    }
}

template <bool P>
void landscape_left(int32_t n, const uint16_t* s) { blit::Landscape<2, true>::blit<P>(n, s); }
template <bool P>
void landscape_right(int32_t n, const uint16_t* s) { blit::Landscape<2, false>::blit<P>(n, s); }

}  // namespace

VEXO_BLITTER(blit_480_portrait, portrait)
VEXO_BLITTER(blit_480_portrait_large, portrait_large)
VEXO_BLITTER(blit_480_landscape_left, landscape_left)
VEXO_BLITTER(blit_480_landscape_right, landscape_right)
