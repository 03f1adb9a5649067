// Sprites of one line: the link-chain scan with its per-line limit and masking sprites, the
// low-priority sprites drawn at once and the high-priority ones queued for the last layer.
#include <algorithm>
#include <cstring>

#include "core/state.h"
#include "video/line_render.h"
#include "video/vdp_tables.h"

SpriteHighList sprite_high;
bool sprite_mask_off;

namespace {

constexpr int chain_limit = 80;

// The sprites sprite_scan listed for the line, in chain order.
struct {
    int count;
    uint8_t sprite[20];
} scanned;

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
        if (shadow && operators) {
            // Shadow and highlight pixels only act on what lies beneath them.
            put_row(left, oriented(shadow_operators_removed(bits, palette_base), hflip), pairs);
            shadow_mark_sprite_operators(left + 8, bits, hflip, palette_base);
        } else {
            put_row(left, oriented(bits, hflip), pairs);
            if (shadow) shadow_mark_opaque(left + 8, bits, hflip);
        }
    }
}

// The sprite met at each step of the previous walk. Following the link through this guess lets
// the next sprite's words be read before the link itself has arrived; every guess is checked
// against the link actually read, so the walk is the same as a plain one.
uint8_t chain_guess[chain_limit];

// Sprite k at X = x crosses the line: lists it, or applies the masking rules. False when the
// scan of the line stops here.
inline bool list_crossing(unsigned k, int x, int right_limit, uint8_t* listed, int& count) {
    if (x == 0) {
        // A masking sprite hides the rest of the line, and takes the last listed one.
        if (sprite_mask_off) return true;
        if (count > 0) --count;
        return false;
    }
    if (x == 1) sprite_mask_off = true;
    else if (x >= 97 && x - 120 < right_limit) listed[count++] = uint8_t(k);
    return true;
}

// The plain scan: walks the chain from sprite 0 for the line. It is made once for each way of
// reading Y, so that the loop shifts by a constant.
template <unsigned y_shift>
int walk_chain(int right_limit, int max, uint8_t* listed) {
    const unsigned table = sprite_table(machine.video.reg);
    const int line = current_line;
    int count = 0;
    unsigned k = 0;
    bool guessing = true;
    for (int steps = 0;;) {
        if (count == max) break;
        const uint16_t* s = machine.vram + ((table + 4 * k) & 0x7FFC);
        const int top = sprite_top(s, y_shift);
        const int height = sprite_height(s);
        if (unsigned(line - top) < unsigned(height) && !list_crossing(k, s[3] & 0x1FF, right_limit, listed, count))
            break;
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
    return count;
}

// The chain is the same walk on every line until the table changes, so it is walked once and
// each line keeps the sprites crossing it, in chain order; a line then only looks at those.
// What the walk read is kept and compared with VRAM before each line, so a table changed
// between lines (by any path into VRAM) is walked again.
constexpr int list_lines = 240;
struct LineSprites {
    uint8_t count[list_lines];
    uint8_t sprite[list_lines][chain_limit];
    unsigned table = ~0u;    // table base the lists were made from; ~0 = none
    unsigned y_shift = 0;    // and how Y was read
    unsigned words = 0;      // sprite words the walk read, from the base
    uint16_t read[4 * 128];  // and their values
};
LineSprites line_sprites;

bool line_sprites_current(unsigned table, unsigned y_shift) {
    const LineSprites& l = line_sprites;
    return l.table == table && l.y_shift == y_shift && std::memcmp(l.read, machine.vram + table, 2 * l.words) == 0;
}

void build_line_sprites(unsigned table, unsigned y_shift) {
    LineSprites& l = line_sprites;
    std::memset(l.count, 0, sizeof l.count);
    unsigned k = 0, last = 0;
    for (int steps = 0;;) {
        const uint16_t* s = machine.vram + table + 4 * k;
        last = std::max(last, k);
        const int top = sprite_top(s, y_shift);
        const int bottom = std::min(top + sprite_height(s), list_lines);
        for (int y = std::max(top, 0); y < bottom; ++y) l.sprite[y][l.count[y]++] = uint8_t(k);
        k = s[1] & 0x7F;
        if (k == 0 || ++steps == chain_limit) break;
    }
    l.table = table;
    l.y_shift = y_shift;
    l.words = 4 * (last + 1);
    std::memcpy(l.read, machine.vram + table, 2 * l.words);
}

}  // namespace

bool sprite_scan(int right_limit) {
    const uint8_t* reg = machine.video.reg;
    const int max = (reg[12] & 1) ? 20 : 16;
    const unsigned table = sprite_table(reg);
    const unsigned y_shift = sprite_y_shift(reg);
    uint8_t* const listed = scanned.sprite;
    int count = 0;
    // A table reaching past the end of VRAM wraps; that is left to the plain walk.
    if (table + 4 * 128 > 0x8000 || unsigned(current_line) >= unsigned(list_lines)) {
        count = y_shift ? walk_chain<1>(right_limit, max, listed) : walk_chain<0>(right_limit, max, listed);
    } else {
        if (!line_sprites_current(table, y_shift)) build_line_sprites(table, y_shift);
        const uint8_t* crossing = line_sprites.sprite[current_line];
        const int n = line_sprites.count[current_line];
        for (int i = 0; i < n && count < max; ++i) {
            const unsigned k = crossing[i];
            if (!list_crossing(k, machine.vram[table + 4 * k + 3] & 0x1FF, right_limit, listed, count))
                break;
        }
    }
    scanned.count = count;
    bool low = false;
    for (int i = 0; i < count; ++i) low |= !(sprite_words(listed[i])[2] & 0x8000);
    return low;
}

void draw_scanned_sprites() {
    // Earlier sprites in the chain end up in front.
    for (int i = scanned.count; i > 0;) draw_sprite(scanned.sprite[--i]);
}

void draw_sprite(unsigned n) {
    const uint16_t* s = sprite_words(n);
    const unsigned y_shift = sprite_y_shift(machine.video.reg);
    const bool interlace = y_shift != 0;
    const int top = sprite_top(s, y_shift);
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
