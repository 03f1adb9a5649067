// What the line blitters share: stores into the frame buffer at its pitches. The displays the
// layouts were made for step 2 bytes along a row, where a doubled pixel is one 32-bit store;
// every blitter also runs on any other pitch (a rotated buffer) through the same code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "frontend/display.h"
#include "frontend/settings.h"

namespace blit {

inline void store(uint8_t* p, uint16_t v) { std::memcpy(p, &v, 2); }
inline void store_pair(uint8_t* p, uint16_t v) {
    const uint32_t w = v * 0x10001u;
    std::memcpy(p, &w, 4);
}

// A place in the frame buffer and the step to the next pixel along a row. Packed: the step is 2.
template <bool Packed>
struct Row {
    uint8_t* p;
    ptrdiff_t xp;
    ptrdiff_t step() const { return Packed ? 2 : xp; }
    void put(ptrdiff_t column, uint16_t v) const { store(p + column * step(), v); }
    // Columns `column` and `column + 1`.
    void put_pair(ptrdiff_t column, uint16_t v) const {
        if constexpr (Packed)
            store_pair(p + column * 2, v);
        else {
            put(column, v);
            put(column + 1, v);
        }
    }
};

inline ptrdiff_t xpitch() { return display_geometry.cbxPitch; }
inline ptrdiff_t ypitch() { return display_geometry.cbyPitch; }

template <bool Packed>
Row<Packed> row(int32_t r) {
    return {frame_buffer + ptrdiff_t(r) * ypitch(), xpitch()};
}

// Runs body<true> on a packed display and body<false> elsewhere.
template <void (*Packed)(int32_t, const uint16_t*), void (*Any)(int32_t, const uint16_t*)>
int32_t by_pitch(int32_t n, const uint16_t* s) {
    if (display_geometry.cbxPitch == 2)
        Packed(n, s);
    else
        Any(n, s);
    return 0;
}
#define VEXO_BLITTER(name, body) \
    int32_t name(int32_t n, const uint16_t* s) { return blit::by_pitch<body<true>, body<false>>(n, s); }

// Sets columns [first, first + count) of rows [from, rows) to black.
template <bool Packed>
void clear_columns(int32_t first, int32_t count, int32_t rows, int32_t from = 0) {
    for (int32_t r = from; r < rows; ++r) {
        const Row<Packed> d = row<Packed>(r);
        for (int32_t c = first; c < first + count; ++c) d.put(c, 0);
    }
}

#ifdef __SSE2__
// Rows r[0..7] of eight 16-bit values become the columns: r[k] then holds the old r[0..7][k].
inline void transpose8(__m128i r[8]) {
    __m128i a[8], b[8];
    for (int j = 0; j < 4; ++j) {
        a[2 * j] = _mm_unpacklo_epi16(r[2 * j], r[2 * j + 1]);
        a[2 * j + 1] = _mm_unpackhi_epi16(r[2 * j], r[2 * j + 1]);
    }
    for (int j = 0; j < 2; ++j) {
        b[4 * j] = _mm_unpacklo_epi32(a[4 * j], a[4 * j + 2]);
        b[4 * j + 1] = _mm_unpackhi_epi32(a[4 * j], a[4 * j + 2]);
        b[4 * j + 2] = _mm_unpacklo_epi32(a[4 * j + 1], a[4 * j + 3]);
        b[4 * j + 3] = _mm_unpackhi_epi32(a[4 * j + 1], a[4 * j + 3]);
    }
    for (int j = 0; j < 4; ++j) {
        r[2 * j] = _mm_unpacklo_epi64(b[j], b[j + 4]);
        r[2 * j + 1] = _mm_unpackhi_epi64(b[j], b[j + 4]);
    }
}
#endif

// Landscape layouts: each source line becomes a column of the row-ordered frame buffer, so
// written straight away its stores would land one per row, every one in another cache line.
// A few consecutive lines are held here instead, as the values their columns show, and written
// together row by row, one wide store per row. The held lines are written when the block is
// full, at the frame's last line, before a line that does not follow them, and by render_frame
// after every frame (blit_flush), so a frame that is shown is never left partly drawn. Lines
// held for a frame buffer that is no longer installed are dropped.
constexpr int32_t last_line = 223;

struct HeldColumns;
using ColumnWriter = void (*)(const HeldColumns&);

struct HeldColumns {
    static constexpr int32_t capacity = 8;
    alignas(16) uint16_t values[capacity][320];
    int32_t first = 0, count = 0;  // line numbers first .. first + count - 1
    int32_t length = 0;            // values per column
    ColumnWriter write = nullptr;  // the layout that holds them
    // The frame buffer they are for.
    uint8_t* target = nullptr;
    ptrdiff_t xp = 0, yp = 0;
    uint32_t width = 0;

    bool for_current_buffer() const {
        return target == frame_buffer && xp == xpitch() && yp == ypitch() && width == display_geometry.cxWidth;
    }
    void flush() {
        if (count && for_current_buffer()) write(*this);
        count = 0;
    }
    // Room for line n's column of `len` values; flushes first what it cannot join.
    uint16_t* take(int32_t n, int32_t len, ColumnWriter w) {
        if (count && (n != first + count || len != length || w != write || !for_current_buffer())) flush();
        if (!count) {
            first = n, length = len, write = w;
            target = frame_buffer, xp = xpitch(), yp = ypitch(), width = display_geometry.cxWidth;
        }
        return values[count++];
    }
    // Line n's column is filled in.
    void taken(int32_t n) {
        if (count == capacity || n == last_line) flush();
    }
};
inline HeldColumns held_columns;

// The values a landscape-left column shows from the bottom up: all 320 pixels, or with the
// keypad shown 280 (in 32-cell mode the picture's middle, in 40-cell mode seven of every eight).
inline int32_t column_values(bool keypad, const uint16_t* s, uint16_t* out) {
    if (!keypad) {
        std::memcpy(out, s, 320 * sizeof *s);
        return 320;
    }
    if (core_screen_cells() == 32) {
        std::memcpy(out, s + 20, 280 * sizeof *s);
        return 280;
    }
    for (int g = 0; g < 40; ++g, s += 8, out += 7) {
        out[0] = s[0], out[1] = s[1], out[2] = s[2], out[3] = mean2(s[3], s[4]);
        out[4] = s[5], out[5] = s[6], out[6] = s[7];
    }
    return 280;
}

// Landscape geometry at Scale frame-buffer pixels per source pixel both ways (1 on 240-wide,
// 2 on 480-wide screens). Line n fills Scale columns from column Scale * (n + 8) (left) or the
// mirror image of those (right); value i of its column fills Scale rows going up from the
// bottom row (left) or down from row 0 (right).
template <int Scale, bool Left>
struct Landscape {
    static constexpr int32_t rows = 320 * Scale;
    // The first of value i's rows (the others follow it).
    static int32_t row_of(int32_t i) { return Left ? rows - Scale * (i + 1) : Scale * i; }
    // The leftmost column of lines first .. first + count - 1; left to right they run up
    // (left) or down (right).
    static int32_t column_of(int32_t first, int32_t count) {
        return Left ? Scale * (first + 8) : int32_t(display_geometry.cxWidth) - Scale * (first + count + 8);
    }

    // Values from .. length - 1 of `count` columns (line j's at v + 320 j), row by row.
    template <bool P>
    static void write(int32_t first, int32_t count, const uint16_t* v, int32_t from, int32_t length) {
        const int32_t column = column_of(first, count);
        for (int32_t i = from; i < length; ++i)
            for (int dy = 0; dy < Scale; ++dy) {
                const Row<P> d = row<P>(row_of(i) + dy);
                for (int32_t j = 0; j < count; ++j) {
                    const uint16_t value = v[320 * (Left ? j : count - 1 - j) + i];
                    if constexpr (Scale == 2)
                        d.put_pair(column + 2 * j, value);
                    else
                        d.put(column + j, value);
                }
            }
    }

    static void write_held(const HeldColumns& h) {
        int32_t from = 0;
#ifdef __SSE2__
        if (h.count == 8) from = write_eight(h);
#endif
        write<true>(h.first, h.count, h.values[0], from, h.length);
    }

#ifdef __SSE2__
    // Eight held lines: eight values of each are turned into eight rows of eight pixels at a
    // time; answers how many values are written.
    static int32_t write_eight(const HeldColumns& h) {
        const int32_t column = column_of(h.first, 8);
        int32_t i0 = 0;
        for (; i0 + 8 <= h.length; i0 += 8) {
            __m128i r[8];
            for (int j = 0; j < 8; ++j)
                r[j] = _mm_load_si128(reinterpret_cast<const __m128i*>(&h.values[Left ? j : 7 - j][i0]));
            transpose8(r);
            for (int k = 0; k < 8; ++k) {
                uint8_t* p = row<true>(row_of(i0 + k)).p + 2 * column;
                if constexpr (Scale == 2) {
                    const __m128i lo = _mm_unpacklo_epi16(r[k], r[k]), hi = _mm_unpackhi_epi16(r[k], r[k]);
                    for (uint8_t* q : {p, p + ypitch()}) {
                        _mm_storeu_si128(reinterpret_cast<__m128i*>(q), lo);
                        _mm_storeu_si128(reinterpret_cast<__m128i*>(q + 16), hi);
                    }
                } else {
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), r[k]);
                }
            }
        }
        return i0;
    }
#endif

    template <bool P>
    static void blit(int32_t n, const uint16_t* s) {
        const uint32_t c = Scale * uint32_t(n + 8);
        if (c >= display_geometry.cxWidth) return;
        const bool keypad = Left && settings.EnableScreenKeypad;
        const int32_t length = keypad ? 280 : 320;
        if constexpr (P) {
            column_values(keypad, s, held_columns.take(n, length, write_held));
            held_columns.taken(n);
        } else {
            // Other pitches write each line at once (a physically landscape buffer holds a
            // column in consecutive bytes).
            uint16_t values[320];
            column_values(keypad, s, values);
            write<false>(n, 1, values, 0, length);
        }
        // Lines 0-223 cover the columns between two borders, cleared once per frame; the keypad's
        // strip (its rows 0-39) is the keypad's own, whose START lies in the right border.
        if (c == 8 * Scale) {
            const int32_t from = keypad ? 40 * Scale : 0;
            clear_columns<P>(0, 8 * Scale, rows, from);
            clear_columns<P>(232 * Scale, 8 * Scale, rows, from);
        }
    }
};

}  // namespace blit
