// What the line blitters share: stores into the frame buffer at its pitches. The displays the
// layouts were made for step 2 bytes along a row, where a doubled pixel is one 32-bit store;
// every blitter also runs on any other pitch (a rotated buffer) through the same code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "frontend/display.h"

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

// Sets columns [first, first + count) of rows [0, rows) to black.
template <bool Packed>
void clear_columns(int32_t first, int32_t count, int32_t rows) {
    for (int32_t r = 0; r < rows; ++r) {
        const Row<Packed> d = row<Packed>(r);
        for (int32_t c = first; c < first + count; ++c) d.put(c, 0);
    }
}

}  // namespace blit
