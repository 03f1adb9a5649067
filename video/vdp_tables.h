// VDP layout facts that both renderers decode the same way: plane sizes, name-table entries
// and table addresses.
#pragma once

#include <cstdint>

#include "core/state.h"

// Register 16's plane size codes as log2 of the cell count: 32, 64, 64, 128.
constexpr int plane_size_log2[4] = {5, 6, 6, 7};

inline int plane_width_log2(const uint8_t* reg) { return plane_size_log2[reg[16] & 3]; }
inline int plane_height_log2(const uint8_t* reg) { return plane_size_log2[(reg[16] >> 4) & 3]; }

// Name tables and the scroll table as VRAM word indices.
inline unsigned plane_a_names(const uint8_t* reg) { return (reg[2] & 0x38u) << 9; }
inline unsigned plane_b_names(const uint8_t* reg) { return (reg[4] & 7u) << 12; }
inline unsigned window_names(const uint8_t* reg) {
    return (reg[3] & ((reg[12] & 1) ? 0x3Cu : 0x3Eu)) << 9;
}
inline unsigned hscroll_table(const uint8_t* reg) { return unsigned(reg[13]) << 9; }
inline unsigned sprite_table(const uint8_t* reg) {
    return (reg[5] & ((reg[12] & 1) ? 0x7Eu : 0x7Fu)) << 8;
}

// Interlace mode 2 (register 12 bits 2-1 both set) gives sprites 10-bit Y positions in
// half-lines; drawn one line per pair, the position is Y bits 9-1. Mode 1 places them as usual.
inline unsigned sprite_y_shift(const uint8_t* reg) { return (reg[12] & 6) == 6 ? 1 : 0; }

// A sprite's first line and its height in lines, from its attribute words.
inline int sprite_top(const uint16_t* s, unsigned y_shift) { return int((s[0] >> y_shift) & 0x1FF) - 128; }
inline int sprite_height(const uint16_t* s) { return 8 * (((s[1] >> 8) & 3) + 1); }

// Name-table entry fields.
inline bool entry_priority(unsigned e) { return e & 0x8000; }
inline bool entry_vflip(unsigned e) { return e & 0x1000; }
inline bool entry_hflip(unsigned e) { return e & 0x0800; }
inline unsigned entry_pattern(unsigned e) { return e & 0x7FF; }
// Word index of pattern row r (0-7) of entry e, vertical flip applied.
inline unsigned entry_row_index(unsigned e, unsigned r) {
    return entry_pattern(e) * 16 + 2 * (entry_vflip(e) ? 7 - r : r);
}
