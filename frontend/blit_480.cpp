// Line blitters for 480-pixel-wide screens.
#include "frontend/blit_common.h"
#include "frontend/settings.h"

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
        // The blended row needs both lines of a pair, so the even one is kept until the odd one
        // arrives. Out of order, the blend would use an older line.
        std::memcpy(prev_line, s, sizeof prev_line);
        scaled_row(blit::row<P>(r), s);
        return;
    }
    const Row<P> d = blit::row<P>(r);
    for (int k = 0; k < 160; ++k) {
        // Blending down first and then across makes the middle pixel a mix of four source pixels.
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
        // Source pixels 40-279 land on columns 0-479.
        d0.put_pair(2 * k, s[40 + k]);
        d1.put_pair(2 * k, s[40 + k]);
    }
}

// Lines 0-223 cover columns 16-463; the borders beside them are cleared once per frame.
template <bool P>
void clear_borders() {
    blit::clear_columns<P>(0, 16, 640);
    blit::clear_columns<P>(464, 16, 640);
}

template <bool P>
void landscape_left(int32_t n, const uint16_t* s) {
    const uint32_t c = 2 * uint32_t(n + 8);
    // The unsigned c covers both ends: an n of -9 wraps to a huge value and is dropped too.
    if (c >= display_geometry.cxWidth) return;
    const ptrdiff_t up = -blit::ypitch();
    Row<P> a = blit::row<P>(639);
    a.p += ptrdiff_t(c) * a.step();
    // Each value fills two columns of two rows.
    auto out = [&](uint16_t v) {
        a.put_pair(0, v);
        a.p += up;
        a.put_pair(0, v);
        a.p += up;
    };
    if (!settings.EnableScreenKeypad) {
        for (int i = 0; i < 320; ++i) out(s[i]);
    } else if (core_screen_cells() == 32) {
        for (int i = 20; i < 300; ++i) out(s[i]);
    } else {
        // Like the 32-cell branch, this emits 280 values, which fill rows 639 up to 80 and leave
        // rows 0-79 untouched.
        for (int g = 0; g < 40; ++g) {
            const uint16_t* t = s + 8 * g;
            out(t[0]);
            out(t[1]);
            out(t[2]);
            out(mean2(t[3], t[4]));
            out(t[5]);
            out(t[6]);
            out(t[7]);
        }
    }
    if (c == 16) clear_borders<P>();
}

template <bool P>
void landscape_right(int32_t n, const uint16_t* s) {
    const uint32_t c = 2 * uint32_t(n + 8);
    if (c >= display_geometry.cxWidth) return;
    Row<P> a = blit::row<P>(0);
    a.p += ptrdiff_t(display_geometry.cxWidth - c - 2) * a.step();
    const ptrdiff_t down = blit::ypitch();
    for (int i = 0; i < 320; ++i) {
        const uint16_t v = s[i];
        a.put_pair(0, v);
        a.p += down;
        a.put_pair(0, v);
        a.p += down;
    }
    if (c == 16) clear_borders<P>();
}

}  // namespace

VEXO_BLITTER(blit_480_portrait, portrait)
VEXO_BLITTER(blit_480_portrait_large, portrait_large)
VEXO_BLITTER(blit_480_landscape_left, landscape_left)
VEXO_BLITTER(blit_480_landscape_right, landscape_right)
