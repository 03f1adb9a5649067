// The line renderer's frame: background, layer order and the hand-over of each finished line.
#include <algorithm>
#include <cassert>
#include <cstring>

#include "core/state.h"
#include "video/line_render.h"
#include "video/video.h"

uint16_t line_buffer[line_buffer_size];
int32_t current_line;
int32_t line_skip;
LineCallback line_callback;
HighTiles plane_b_high;
HighTiles plane_a_high;

uint32_t pixel_pairs[2][4][256];
uint32_t pixel_pairs_generation[4];
const uint32_t* entry_pairs[32];

bool keep_unchanged_pictures;
uint64_t lines_kept;

namespace {

// A line drawn twice from the same video state (and sprite-mask state coming in) is kept, and
// handed over while that state lasts. Lines that change every frame are never copied.
constexpr int kept_capacity = 240;
struct KeptLine {
    uint64_t seen, drawn;  // the state it was last drawn from, and that of the copy kept
    uint32_t options;
    bool valid, mask_before, mask_after;
};
KeptLine kept[kept_capacity];
uint16_t kept_pixels[kept_capacity][320];

uint16_t pairs_built_from[64];
bool pairs_built;

}  // namespace

void pixel_pairs_refresh() {
    if (!pairs_built) {
        for (unsigned i = 0; i < 32; ++i) {
            const unsigned flip = i & 1;
            entry_pairs[i] = i & 16 ? pair_tables.none : pixel_pairs[flip][(i >> 2) & 3];
        }
    }
    // Entry 0 of a palette is never a pattern pixel's colour: a change of the background colour
    // alone leaves the pairs as they are.
    for (unsigned p = 0; p < 4; ++p) {
        const uint16_t* pal = machine.highpal + 16 * p;
        if (pairs_built && std::memcmp(pairs_built_from + 16 * p + 1, pal + 1, 15 * sizeof *pal) == 0)
            continue;
        std::memcpy(pairs_built_from + 16 * p, pal, 16 * sizeof *pal);
        for (unsigned b = 0; b < 256; ++b) {
            const unsigned first = b >> 4, second = b & 15;
            const uint32_t a = first ? (pal[first] ? pal[first] : 0x0020u) : 0u;
            const uint32_t c = second ? (pal[second] ? pal[second] : 0x0020u) : 0u;
            pixel_pairs[0][p][b] = a | c << 16;
            pixel_pairs[1][p][b] = c | a << 16;
        }
        ++pixel_pairs_generation[p];
    }
    pairs_built = true;
}

void compose_line() {
    const uint8_t* reg = machine.video.reg;
    const bool wide = reg[12] & 1;
    const int n = wide ? 40 : 32;
    shadow_active = (core_options & OPT_SHADOW) && (reg[12] & 0x08);
    if (shadow_active) shadow_line_start();
    pixel_pairs_refresh();
    entry_looks_refresh();
    plane_b_high.count = plane_a_high.count = 0;
    sprite_high.count = 0;

    // Where the window goes on this line: the vertical split wins over the horizontal one.
    enum { NO_WINDOW, FULL, BESIDE } layout = NO_WINDOW;
    int first_pair = 0, end_pair = n / 2, a_cells = n;
    const int v = reg[18] & 0x1F;
    const bool window_line = (reg[18] & 0x80) ? current_line >= 8 * v : current_line < 8 * v;
    if (window_line) {
        layout = FULL;
    } else {
        const int h = reg[17] & 0x1F;
        if ((reg[17] & 0x80) && h < 20) {
            layout = BESIDE;
            first_pair = h;
            a_cells = 2 * h;
        } else if (!(reg[17] & 0x80) && h != 0) {
            layout = BESIDE;
            end_pair = std::min(h, n / 2);
        }
    }
    // With no low sprite or window between the planes' low and high tiles, the high ones go
    // straight into the line.
    const bool low_sprites = sprite_scan(wide ? 328 : 264);
    const bool direct = layout == NO_WINDOW && !low_sprites && !shadow_active;

    draw_plane(1, plane_b_high, n, direct);
    if (layout == FULL) {
        draw_window(0, n / 2, 0);
    } else {
        draw_plane(0, plane_a_high, a_cells, direct);
        if (layout == BESIDE) draw_window(first_pair, end_pair, 0);
    }
    draw_scanned_sprites();

    if (plane_b_high.count) draw_high_tiles(plane_b_high);
    if (plane_a_high.count) draw_high_tiles(plane_a_high);
    if (layout != NO_WINDOW) draw_window(first_pair, end_pair, 1);
    if (sprite_high.count) draw_high_sprites();
    if (shadow_active) shadow_final_pass();
}

void render_line(int32_t line) {
    if (line == 0) sprite_mask_off = false;
    if (line_skip > 0) {
        --line_skip;
        return;
    }
    KeptLine* k = keep_unchanged_pictures && unsigned(line) < unsigned(kept_capacity) ? &kept[line] : nullptr;
    if (k && k->valid && k->drawn == vdp_generation && k->options == core_options && k->mask_before == sprite_mask_off) {
        sprite_mask_off = k->mask_after;
        ++lines_kept;
        line_skip = line_callback ? line_callback(line, kept_pixels[line]) : 0;
        return;
    }
    const bool mask_before = sprite_mask_off;
    current_line = line;
    const uint8_t* reg = machine.video.reg;
    uint16_t* picture = line_buffer + line_buffer_left;
    // Plane B, drawn first, puts the background colour behind itself.
    if (reg[1] & 0x40) compose_line();
    else std::fill_n(picture, 320, machine.highpal[reg[7] & 0x3F]);
    const uint16_t* out = picture;
    if (!(reg[12] & 1)) {
        std::fill_n(picture - 32, 32, uint16_t(0));
        std::fill_n(picture + 256, 32, uint16_t(0));
        out = picture - 32;
    }
    if (k && k->seen == vdp_generation) {
        std::memcpy(kept_pixels[line], out, sizeof kept_pixels[line]);
        *k = {vdp_generation, vdp_generation, core_options, true, mask_before, sprite_mask_off};
    } else if (k) {
        k->seen = vdp_generation;
    }
    // Without a callback the line is drawn for nothing and no lines are skipped.
    line_skip = line_callback ? line_callback(line, out) : 0;
}
