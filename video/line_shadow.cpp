// Shadow/highlight: each layer marks a per-pixel state while it is drawn, and the finished line
// is darkened or brightened from those states.
#include <cstring>

#include "core/machine.h"
#include "video/line_render.h"

uint8_t shadow_state[shadow_state_size];
bool shadow_active;

namespace {

constexpr uint64_t bit0_x8 = 0x0101010101010101ull;

inline uint64_t load8(int pos) {
    uint64_t v;
    std::memcpy(&v, shadow_state + pos, 8);
    return v;
}
inline void store8(int pos, uint64_t v) { std::memcpy(shadow_state + pos, &v, 8); }

// Pixel j of a pattern row at position pos + j, horizontal flip applied.
inline unsigned row_pixel(uint32_t bits, int j, bool hflip) {
    return hflip ? (bits >> (4 * j)) & 15 : (bits >> (28 - 4 * j)) & 15;
}

// What a finished pixel becomes for each state: (pixel >> shift) & keep | add.
struct ShadeOp {
    uint8_t shift;
    uint16_t keep, add;
};
constexpr ShadeOp shade_op(unsigned s) {
    if ((s & 3) && !(s & 4)) return {1, 0x7BEF, 0};   // shadow halves each channel
    if ((s & 5) == 4) return {0, 0xFFFF, 0x8410};     // highlight sets each channel's top bit
    return {0, 0xFFFF, 0};
}
struct ShadeTable {
    ShadeOp op[16];
    constexpr ShadeTable() : op{} {
        for (unsigned s = 0; s < 16; ++s) op[s] = shade_op(s);
    }
};
constexpr ShadeTable shade_table;

}  // namespace

// The state of the previous line is dropped, so a sprite's highlight or shadow colour never
// reaches the lines below it.
void shadow_line_start() { std::memset(shadow_state, 0, sizeof shadow_state); }

void shadow_mark_tile(int pos, bool high) {
    const uint64_t v = load8(pos);
    store8(pos, high ? v & ~bit0_x8 : v | bit0_x8);
}

void shadow_clear_opaque(int pos, uint32_t bits, bool hflip) {
    uint8_t* state = shadow_state + pos;
    for (int j = 0; j < 8; ++j)
        if (row_pixel(bits, j, hflip)) state[j] = 0;
}

void shadow_mark_sprite(int pos, uint32_t bits, bool hflip, unsigned palette_base) {
    // The test is on the stored colour value, and transparent pixels take it from entry 0.
    const uint16_t* cram = machine.cram + (palette_base & 0x30);
    uint8_t* state = shadow_state + pos;
    for (int j = 0; j < 8; ++j) {
        const unsigned v = row_pixel(bits, j, hflip);
        const uint16_t c = cram[v];
        state[j] |= c == 0x003E ? 2 : c == 0x003F ? 4 : v ? 1 : 0;
    }
}

void shadow_final_pass() {
    uint16_t* px = line_buffer + line_buffer_left;
    const uint8_t* state = shadow_state + 8;
    for (int x = 0; x < 320; ++x) {
        const ShadeOp& op = shade_table.op[state[x] & 15];
        px[x] = uint16_t(((px[x] >> op.shift) & op.keep) | op.add);
    }
}
