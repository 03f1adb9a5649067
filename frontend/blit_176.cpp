// Line blitters for 176-pixel-wide screens (Smartphones, 176 x 220): each layout in a plain
// variant that keeps a fixed subset of pixels and lines and a smooth one that blends
// neighbours with weights in eighths.
#include "frontend/blit_common.h"

namespace {

using blit::Row;

// The 176 pixels of a plain portrait row: from each group of Step source pixels starting at
// First, those at offsets 0, B and C; the last group gives only two.
template <int First, int Step, int B, int C, bool P>
void three_of_each(const Row<P>& d, const uint16_t* s) {
    for (int k = 0; k < 58; ++k) {
        d.put(3 * k, s[First + Step * k]);
        d.put(3 * k + 1, s[First + B + Step * k]);
        d.put(3 * k + 2, s[First + C + Step * k]);
    }
    d.put(174, s[First + Step * 58]);
    d.put(175, s[First + B + Step * 58]);
}

// Three of every five lines and pixels. The row follows the line number, so lines that do not
// arrive in order still land inside the picture's 134 rows.
template <bool P>
void portrait(int32_t n, const uint16_t* s) {
    const int32_t phase = n % 5;
    if (phase == 1 || phase == 3) return;
    three_of_each<12, 5, 2, 4>(blit::row<P>(3 * (n / 5) + (phase >> 1) + picture_top), s);
}

// Halved both ways; the odd line of each pair is the one that shows, so even lines are skipped.
template <bool P>
void portrait_smooth(int32_t n, const uint16_t* s) {
    if ((n & 1) == 0) return;
    const Row<P> d = blit::row<P>(picture_top + (n >> 1));
    for (int c = 0; c < 8; ++c) d.put(c, 0);
    for (int k = 0; k < 160; ++k) d.put(8 + k, mean2(s[2 * k], s[2 * k + 1]));
    for (int c = 168; c < 176; ++c) d.put(c, 0);
}

// The centre 236 pixels, three of every four lines and pixels.
template <bool P>
void portrait_large(int32_t n, const uint16_t* s) {
    if ((n & 3) == 0) return;
    three_of_each<42, 4, 2, 3>(blit::row<P>(picture_top + n - (n >> 2)), s);
}

// One group of four pixels of the previous line (q) and this one (c) resampled to three, in
// the blend of the line's phase p (1, 2 or 3).
struct Three {
    uint16_t a, b, c;
};
inline uint16_t e3(uint16_t x) { return uint16_t(3 * E(x)); }

inline Three large_smooth_group(int p, const uint16_t* q, const uint16_t* c) {
    switch (p) {
    case 1:
        return {uint16_t(H(q[0]) + Q(q[1]) + Q(c[0])), uint16_t(e3(q[1]) + e3(q[2]) + E(c[1]) + E(c[2])),
                uint16_t(H(q[3]) + Q(q[2]) + Q(c[3]))};
    case 2:
        return {uint16_t(e3(q[0]) + e3(c[0]) + E(q[1]) + E(c[1])),
                uint16_t(Q(q[1]) + Q(q[2]) + Q(c[1]) + Q(c[2])),
                uint16_t(E(q[2]) + E(c[2]) + e3(q[3]) + e3(c[3]))};
    default:
        return {uint16_t(H(c[0]) + Q(q[0]) + Q(c[1])), uint16_t(E(q[1]) + E(q[2]) + e3(c[1]) + e3(c[2])),
                uint16_t(H(c[3]) + Q(c[2]) + Q(q[3]))};
    }
}

template <int Phase, bool P>
void large_smooth_row(const Row<P>& d, const uint16_t* s) {
    for (int k = 0; k < 58; ++k) {
        const Three t = large_smooth_group(Phase, prev_line + 42 + 4 * k, s + 42 + 4 * k);
        d.put(3 * k, t.a);
        d.put(3 * k + 1, t.b);
        d.put(3 * k + 2, t.c);
    }
    const Three t = large_smooth_group(Phase, prev_line + 42 + 4 * 58, s + 42 + 4 * 58);
    d.put(174, t.a);
    d.put(175, t.b);
}

template <bool P>
void portrait_large_smooth(int32_t n, const uint16_t* s) {
    const int p = n & 3;
    if (p != 0) {
        const Row<P> d = blit::row<P>(picture_top + n - (n >> 2));
        if (p == 1)
            large_smooth_row<1>(d, s);
        else if (p == 2)
            large_smooth_row<2>(d, s);
        else
            large_smooth_row<3>(d, s);
    }
    if (p != 3) std::memcpy(prev_line, s, sizeof prev_line);
}

// Landscape: three of every four lines become columns 4..171, 219 of a line's pixels rows
// 219..1 (left) or 0..218 (right); the remaining row of the column is black.
uint32_t landscape_column(int32_t n) { return ((3u * uint32_t(n)) >> 2) + 4; }

// Where a line's column starts and which way it runs.
template <bool P, bool Left>
bool column_start(uint32_t c, uint8_t** a, ptrdiff_t* step) {
    if (c >= display_geometry.cxWidth) return false;
    const ptrdiff_t xs = blit::row<P>(0).step();
    if (Left) {
        *a = blit::row<P>(219).p + ptrdiff_t(c) * xs;
        *step = -blit::ypitch();
    } else {
        *a = frame_buffer + ptrdiff_t(display_geometry.cxWidth - 1 - c) * xs;
        *step = blit::ypitch();
    }
    return true;
}

template <bool P>
void clear_borders() {
    const int32_t rows = int32_t(display_geometry.cyHeight);
    blit::clear_columns<P>(0, 4, rows);
    blit::clear_columns<P>(172, 4, rows);
}

template <bool P, bool Left>
void landscape(int32_t n, const uint16_t* s) {
    if ((n & 3) == 1) return;
    const uint32_t c = landscape_column(n);
    uint8_t* a;
    ptrdiff_t step;
    if (!column_start<P, Left>(c, &a, &step)) return;
    for (int k = 0; k < 73; ++k, a += 3 * step) {
        const uint16_t* t = s + 14 + 4 * k;
        blit::store(a, t[0]);
        blit::store(a + step, mean2(t[1], t[2]));
        blit::store(a + 2 * step, t[3]);
    }
    blit::store(a, 0);
    if (c == 4) clear_borders<P>();
}

inline Three landscape_smooth_group(int p, const uint16_t* q, const uint16_t* c) {
    switch (p) {
    case 0:
        return {c[0], uint16_t(H(c[1]) + E(c[1]) + Q(c[2]) + E(c[2])),
                uint16_t(H(c[3]) + E(c[3]) + Q(c[2]) + E(c[2]))};
    case 2:
        return {uint16_t(H(q[0]) + E(q[0]) + Q(c[0]) + E(c[0])),
                uint16_t(Q(q[1]) + E(q[1]) + Q(q[2]) + Q(c[1]) + E(c[2])),
                uint16_t(Q(q[3]) + E(q[3]) + Q(c[3]) + Q(q[2]) + E(c[2]))};
    default:
        return {uint16_t(H(c[0]) + E(c[0]) + Q(q[0]) + E(q[0])),
                uint16_t(Q(q[1]) + Q(c[1]) + E(c[1]) + Q(c[2]) + E(q[2])),
                uint16_t(Q(c[3]) + E(c[3]) + Q(q[3]) + Q(c[2]) + E(q[2]))};
    }
}

template <int Phase>
uint8_t* landscape_smooth_column(uint8_t* a, ptrdiff_t step, const uint16_t* s) {
    for (int k = 0; k < 73; ++k, a += 3 * step) {
        const Three t = landscape_smooth_group(Phase, prev_line + 14 + 4 * k, s + 14 + 4 * k);
        blit::store(a, t.a);
        blit::store(a + step, t.b);
        blit::store(a + 2 * step, t.c);
    }
    return a;
}

template <bool P, bool Left>
void landscape_smooth(int32_t n, const uint16_t* s) {
    const int p = n & 3;
    if (p != 1) {
        const uint32_t c = landscape_column(n);
        uint8_t* a;
        ptrdiff_t step;
        if (column_start<P, Left>(c, &a, &step)) {
            a = p == 0 ? landscape_smooth_column<0>(a, step, s)
                : p == 2 ? landscape_smooth_column<2>(a, step, s)
                         : landscape_smooth_column<3>(a, step, s);
            blit::store(a, 0);
            if (c == 4) clear_borders<P>();
        }
    }
    if (p == 1 || p == 2) std::memcpy(prev_line, s, sizeof prev_line);
}

template <bool P>
void landscape_left(int32_t n, const uint16_t* s) { landscape<P, true>(n, s); }
template <bool P>
void landscape_right(int32_t n, const uint16_t* s) { landscape<P, false>(n, s); }
template <bool P>
void landscape_left_smooth(int32_t n, const uint16_t* s) { landscape_smooth<P, true>(n, s); }
template <bool P>
void landscape_right_smooth(int32_t n, const uint16_t* s) { landscape_smooth<P, false>(n, s); }

}  // namespace

VEXO_BLITTER(blit_176_portrait, portrait)
VEXO_BLITTER(blit_176_portrait_smooth, portrait_smooth)
VEXO_BLITTER(blit_176_portrait_large, portrait_large)
VEXO_BLITTER(blit_176_portrait_large_smooth, portrait_large_smooth)
VEXO_BLITTER(blit_176_landscape_left, landscape_left)
VEXO_BLITTER(blit_176_landscape_left_smooth, landscape_left_smooth)
VEXO_BLITTER(blit_176_landscape_right, landscape_right)
VEXO_BLITTER(blit_176_landscape_right_smooth, landscape_right_smooth)
