// Shadow/highlight: each layer marks a per-pixel state while it is drawn, and the finished line
// is darkened or brightened from those states.
#include <cstring>

#include "core/state.h"
#include "video/line_render.h"

uint8_t shadow_state[shadow_state_size];
bool shadow_active;

bool palette_has_operator[4];

namespace {

uint8_t operator_marks[64];
uint16_t marks_built_from[64];
bool marks_built;

void operator_marks_refresh() {
    if (marks_built && std::memcmp(marks_built_from, machine.cram, sizeof marks_built_from) == 0)
        return;
    std::memcpy(marks_built_from, machine.cram, sizeof marks_built_from);
    marks_built = true;
    for (unsigned p = 0; p < 4; ++p) {
        bool any = false;
        for (unsigned v = 0; v < 16; ++v) {
            const uint16_t c = machine.cram[16 * p + v];
            operator_marks[16 * p + v] = c == 0x003E ? 2 : c == 0x003F ? 4 : v ? 1 : 0;
            any |= c == 0x003E || c == 0x003F;
        }
        palette_has_operator[p] = any;
    }
}

}  // namespace

// The state of the previous line is dropped, so a sprite's highlight or shadow colour never
// reaches the lines below it.
void shadow_line_start() {
    std::memset(shadow_state, 0, sizeof shadow_state);
    operator_marks_refresh();
}

// The test is on the stored colour value, and transparent pixels take it from entry 0.
void shadow_mark_sprite_operators(int pos, uint32_t bits, bool hflip, unsigned palette_base) {
    const uint8_t* marks = operator_marks + (palette_base & 0x30);
    uint8_t* state = shadow_state + pos;
    for (int j = 0; j < 8; ++j) {
        const unsigned v = hflip ? (bits >> (4 * j)) & 15 : (bits >> (28 - 4 * j)) & 15;
        state[j] |= marks[v];
    }
}

uint32_t shadow_operators_removed(uint32_t bits, unsigned palette_base) {
    const uint8_t* marks = operator_marks + (palette_base & 0x30);
    uint32_t keep = 0;
    for (int j = 0; j < 32; j += 4) {
        const unsigned v = (bits >> j) & 15;
        if (!(marks[v] & 6)) keep |= 15u << j;
    }
    return bits & keep;
}

void shadow_final_pass() {
    uint16_t* px = line_buffer + line_buffer_left;
    const uint8_t* state = shadow_state + 8;
    for (int x = 0; x < 320; x += 16) {
        u8x16 s;
        std::memcpy(&s, state + x, 16);
        // Shadow halves each RGB565 channel; highlight halves it and adds half the range, so
        // that it brightens every value as the console's does, and the low bits of a channel
        // still tell a normal, a shadowed and a highlighted pixel apart.
        const u8x16 shadow = reinterpret_cast<u8x16>(((s & 3) != 0) & ((s & 4) == 0));
        const u8x16 light = reinterpret_cast<u8x16>((s & 5) == 4);
        for (int half = 0; half < 2; ++half) {
            // Byte masks widened to pixel masks by pairing each byte with itself.
            const u16x8 sh = half ? reinterpret_cast<u16x8>(__builtin_shufflevector(
                                        shadow, shadow, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13,
                                        13, 14, 14, 15, 15))
                                  : reinterpret_cast<u16x8>(__builtin_shufflevector(
                                        shadow, shadow, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6,
                                        6, 7, 7));
            const u16x8 li = half ? reinterpret_cast<u16x8>(__builtin_shufflevector(
                                        light, light, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13,
                                        13, 14, 14, 15, 15))
                                  : reinterpret_cast<u16x8>(__builtin_shufflevector(
                                        light, light, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6,
                                        7, 7));
            u16x8 p;
            std::memcpy(&p, px + x + 8 * half, 16);
            const u16x8 dim = sh | li;
            p = (((p >> 1) & 0x7BEF) & dim) | (p & ~dim) | (li & 0x8410);
            std::memcpy(px + x + 8 * half, &p, 16);
        }
    }
}
