// Sprites of one line: the link-chain scan with its per-line limit and masking sprites, the
// low-priority sprites drawn at once and the high-priority ones queued for the last layer.
#include "core/state.h"
#include "video/line_render.h"
#include "video/vdp_tables.h"

SpriteHighList sprite_high;
bool sprite_mask_off;

namespace {

constexpr int chain_limit = 80;

const uint16_t* sprite_words(unsigned n) {
    return machine.vram + ((sprite_table(machine.video.reg) + 4 * n) & 0x7FFC);
}

void draw_columns(int x, unsigned q, unsigned palette_base, int w, int h, bool hflip) {
    const int step = 16 * (hflip ? -h : h);
    const uint32_t* pairs = pixel_pairs[hflip][(palette_base >> 4) & 3];
    const bool shadow = shadow_active;
    const bool operators = palette_has_operator[(palette_base >> 4) & 3];
    int j = 0;
    // Columns wholly in or left of the margin are skipped, and drawing stops at x + 8 = 328.
    while (j < w && x + 8 * j + 8 <= 0) ++j;
    for (; j < w; ++j) {
        const int left = x + 8 * j;
        if (left + 8 >= 328) break;
        const uint32_t bits = pattern_row_bits((q + unsigned(step * j)) & 0x7FFF);
        put_row(left, oriented(bits, hflip), pairs);
        if (shadow) {
            if (operators) shadow_mark_sprite_operators(left + 8, bits, hflip, palette_base);
            else shadow_mark_opaque(left + 8, bits, hflip);
        }
    }
}

// The sprite met at each step of the previous walk. Following the link through this guess lets
// the next sprite's words be read before the link itself has arrived; every guess is checked
// against the link actually read, so the walk is the same as a plain one.
uint8_t chain_guess[chain_limit];

}  // namespace

void sprite_scan(int right_limit) {
    const uint8_t* reg = machine.video.reg;
    const int max = (reg[12] & 1) ? 20 : 16;
    const unsigned table = sprite_table(reg);
    const int line = current_line;
    uint8_t listed[20];
    int count = 0;
    unsigned k = 0;
    bool guessing = true;
    for (int steps = 0;;) {
        if (count == max) break;
        const uint16_t* s = machine.vram + ((table + 4 * k) & 0x7FFC);
        const int top = int(s[0] & 0x1FF) - 128;
        const int height = 8 * (((s[1] >> 8) & 3) + 1);
        if (unsigned(line - top) < unsigned(height)) {
            const int x = s[3] & 0x1FF;
            if (x == 0) {
                // A masking sprite hides the rest of the line, and takes the last listed one.
                if (!sprite_mask_off) {
                    if (count > 0) --count;
                    break;
                }
            } else if (x == 1) {
                sprite_mask_off = true;
            } else if (x >= 97 && x - 120 < right_limit) {
                listed[count++] = uint8_t(k);
            }
        }
        const unsigned link = s[1] & 0x7F;
        if (link == 0) break;
        if (++steps == chain_limit) break;
        const unsigned guess = chain_guess[steps];
        // Hidden from the compiler, which would otherwise take the equal link instead.
        unsigned differs = guess ^ link;
        asm("" : "+r"(differs));
        if (guessing && !differs) {
            k = guess;
        } else {
            guessing = false;
            chain_guess[steps] = uint8_t(link);
            k = link;
        }
    }
    // Earlier sprites in the chain end up in front.
    while (count > 0) draw_sprite(listed[--count]);
}

void draw_sprite(unsigned n) {
    const uint16_t* s = sprite_words(n);
    const bool interlace = machine.video.reg[12] & 2;
    const int top = interlace ? int((s[0] >> 1) & 0x1FF) - 128 : int(s[0] & 0x1FF) - 128;
    const int w = ((s[1] >> 10) & 3) + 1;
    const int h = ((s[1] >> 8) & 3) + 1;
    const unsigned attr = s[2];
    int row = current_line - top;
    if (attr & 0x1000) row = 8 * h - 1 - row;
    int p = int(attr & 0x7FF) + (row >> 3);
    if (attr & 0x0800) p += (w - 1) * h;
    unsigned q = unsigned(8 * p + (row & 7)) * 2;
    if (interlace) q *= 2;
    const int x = int(s[3] & 0x1FF) - 128;
    const unsigned palette_base = (attr >> 9) & 0x30;
    const bool hflip = attr & 0x0800;
    if (attr & 0x8000) {
        if (sprite_high.count < sprite_high_capacity)
            sprite_high.item[sprite_high.count++] = {int16_t(x + 8), uint16_t(q & 0x7FFF),
                                                     uint8_t(palette_base), uint8_t(w),
                                                     uint8_t(h), uint8_t(hflip)};
        return;
    }
    draw_columns(x, q, palette_base, w, h, hflip);
}

void draw_high_sprites() {
    for (int i = 0; i < sprite_high.count; ++i) {
        const SpriteHighEntry& e = sprite_high.item[i];
        draw_columns(e.pos - 8, e.q, e.palette_base, e.w, e.h, e.hflip);
    }
}
