// Line blitters for 240-pixel-wide screens.
#include "frontend/blit_common.h"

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

template <bool P>
void landscape_left(int32_t n, const uint16_t* s) { blit::Landscape<1, true>::blit<P>(n, s); }
template <bool P>
void landscape_right(int32_t n, const uint16_t* s) { blit::Landscape<1, false>::blit<P>(n, s); }

}  // namespace

VEXO_BLITTER(blit_240_portrait, portrait)
VEXO_BLITTER(blit_240_portrait_large, portrait_large)
VEXO_BLITTER(blit_240_landscape_left, landscape_left)
VEXO_BLITTER(blit_240_landscape_right, landscape_right)
