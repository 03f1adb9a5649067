// The line renderer's state and passes, shared by its plane, sprite and shadow/highlight files.
#pragma once

#include <bit>
#include <cassert>
#include <cstdint>
#include <cstring>

#include "core/state.h"
#include "video/pixel_pairs.h"

// x = -32 .. 327; entry i holds x = i - 32. Drawing stays within x = -8 .. 327.
constexpr int line_buffer_size = 360;
constexpr int line_buffer_left = 32;
extern uint16_t line_buffer[line_buffer_size];

extern int32_t current_line;

// High-priority plane tiles are decoded once, in the plane pass, into a line of their own and
// drawn from it over the low sprites. Plane B is the first layer of a line: its pass puts the
// background colour wherever it is transparent.
constexpr int high_tiles_capacity = 42;  // the extra left tile, 40 more and a spare store
struct HighTiles {
    int count;
    int16_t x[high_tiles_capacity];
    bool grid;  // on the 8-pixel grid of the shadow state
    alignas(16) uint16_t px[line_buffer_size];
};
extern HighTiles plane_b_high;
extern HighTiles plane_a_high;

constexpr int sprite_high_capacity = 20;
struct SpriteHighEntry {
    int16_t pos;   // x + 8 of the left edge
    uint16_t q;    // pattern word index of the first column
    uint8_t palette_base;
    uint8_t w, h;  // cells
    uint8_t hflip;
};
struct SpriteHighList {
    int count;
    SpriteHighEntry item[sprite_high_capacity];
};
extern SpriteHighList sprite_high;
extern bool sprite_mask_off;

// Per position x = -8 .. 327 (entry x + 8): bit 0 shadow, bit 1 colour 0x3E, bit 2 colour 0x3F.
constexpr int shadow_state_size = 336;
extern uint8_t shadow_state[shadow_state_size];
// Set by compose_line when the line is drawn with shadow/highlight.
extern bool shadow_active;

void compose_line();
// Brings the plane pass's colours up to date with the pairs (pixel_pairs_refresh comes first).
void entry_looks_refresh();
// plane 0 = A, 1 = B.
// direct: the high tiles are drawn at once, plane A's low ones beneath plane B's high ones.
void draw_plane(int plane, HighTiles& high, int cells, bool direct);
void draw_window(int first_pair, int end_pair, int pass);
void draw_high_tiles(const HighTiles& high);
// The plane pass's ways of decoding pattern rows: colour-pair tables on any processor, byte
// shuffles (SSSE3), and byte shuffles two tiles at a time (AVX2). The widest the processor has
// is used unless another is chosen; false (and the widest) where the processor lacks it.
enum class PlaneDecoder { pairs, shuffles, paired };
bool line_planes_choose(PlaneDecoder d);

// Lists the line's sprites; true when one of them has low priority. draw_scanned_sprites
// then draws the low ones and queues the high ones.
bool sprite_scan(int right_limit);
void draw_scanned_sprites();
void draw_sprite(unsigned n);
void draw_high_sprites();

// Shadow/highlight: line set-up, per-layer marking (positions are x + 8) and the final pass.
void shadow_line_start();
void shadow_mark_sprite_operators(int pos, uint32_t bits, bool hflip, unsigned palette_base);
// The row without its shadow and highlight operator pixels, which are not drawn.
uint32_t shadow_operators_removed(uint32_t bits, unsigned palette_base);
void shadow_final_pass();

// Pattern row as one value, pixel 0 in bits 31-28. Rows start on even words, so the pair is
// one 32-bit load with its halves swapped.
inline uint32_t pattern_row_bits(unsigned word_index) {
    uint32_t v;
    std::memcpy(&v, machine.vram + (word_index & 0x7FFE), 4);
    return v << 16 | v >> 16;
}
inline void put_row(int x, uint32_t ordered, const uint32_t* pairs) {
    assert(x >= -8 && x <= 320);
    blend_pixels(line_buffer + line_buffer_left + x, pair_colours(ordered, pairs));
}

inline void shadow_mark_tile(int pos, unsigned high) {
    constexpr uint64_t bit0_x8 = 0x0101010101010101ull;
    uint64_t v;
    std::memcpy(&v, shadow_state + pos, 8);
    v = (v | bit0_x8) & ~(bit0_x8 * (high & 1));
    std::memcpy(shadow_state + pos, &v, 8);
}

// Byte j of the result is 1 where pixel x + j is opaque.
inline uint64_t opaque_bytes(uint32_t bits, bool hflip) {
    const uint32_t o = oriented(bits, hflip);
    const uint16_t* marks = pair_tables.marks[hflip];
    return marks[o >> 24] | uint64_t(marks[(o >> 16) & 0xFF]) << 16 |
           uint64_t(marks[(o >> 8) & 0xFF]) << 32 | uint64_t(marks[o & 0xFF]) << 48;
}

// Opaque pixels of a high-priority tile reset their state; c holds the row's colours, zero
// where transparent.
inline void shadow_clear_colours(int pos, u16x8 c) {
    // Each pixel's all-ones or zero lane narrowed to a byte, four pixels per half.
    uint64_t lanes[2];
    const u16x8 opaque = reinterpret_cast<u16x8>(c != 0);
    std::memcpy(lanes, &opaque, 16);
    const auto narrow = [](uint64_t v) {
        v &= 0x00FF00FF00FF00FFull;
        v = (v | v >> 8) & 0x0000FFFF0000FFFFull;
        return (v | v >> 16) & 0xFFFFFFFFull;
    };
    uint64_t v;
    std::memcpy(&v, shadow_state + pos, 8);
    v &= ~(narrow(lanes[0]) | narrow(lanes[1]) << 32);
    std::memcpy(shadow_state + pos, &v, 8);
}

// The same from a pattern row, without a branch on the tile's priority (high = 0 or 1).
inline void shadow_clear_opaque_if(int pos, uint32_t bits, bool hflip, unsigned high) {
    uint64_t v;
    std::memcpy(&v, shadow_state + pos, 8);
    v &= ~(opaque_bytes(bits, hflip) * (0xFF * (high & 1)));
    std::memcpy(shadow_state + pos, &v, 8);
}

// Sprite marks for a palette without shadow or highlight colours: opaque pixels shadow.
inline void shadow_mark_opaque(int pos, uint32_t bits, bool hflip) {
    uint64_t v;
    std::memcpy(&v, shadow_state + pos, 8);
    v |= opaque_bytes(bits, hflip);
    std::memcpy(shadow_state + pos, &v, 8);
}
