// Scrolling planes A and B, the window, and the high-priority tiles queued by the plane passes.
#include "core/machine.h"
#include "video/line_render.h"
#include "video/vdp_tables.h"

namespace {

// Transparent rows are remembered by entry and pattern row: with two-cell vertical scroll the
// same entry can show different rows on one line. No key reaches bit 19.
constexpr uint32_t no_key = 1u << 19;
inline uint32_t row_key(unsigned e, unsigned r) { return e | r << 16; }

inline bool draw_entry_row(int x, unsigned e, unsigned r) {
    const unsigned w = entry_row_index(e, r);
    const unsigned pal = entry_palette_base(e);
    return entry_hflip(e) ? draw_pattern_row_hflip(x, w, pal) : draw_pattern_row(x, w, pal);
}

}  // namespace

void draw_plane(int plane, TileQueue& queue, int cells) {
    const uint8_t* reg = machine.video.reg;
    const uint16_t* vram = machine.vram;
    const int wlog = plane_width_log2(reg);
    const unsigned wmask = (1u << wlog) - 1;
    const unsigned ymask = (8u << plane_height_log2(reg)) - 1;
    const unsigned names = plane == 0 ? plane_a_names(reg) : plane_b_names(reg);
    const unsigned p = unsigned(plane & 1);
    const unsigned line = unsigned(current_line);

    unsigned o = 0;
    switch (reg[11] & 3) {
    case 2: o = (2 * line) & ~15u; break;
    case 3: o = 2 * line; break;
    default: break;
    }
    const unsigned hs = vram[(hscroll_table(reg) + o + p) & 0x7FFF];
    const int s = int(hs & 7);
    const int first = s ? -1 : 0;
    const bool column_vscroll = reg[11] & 4;
    unsigned y = (line + machine.vsram[p]) & ymask;
    unsigned row_base = names + (y >> 3) * (1u << wlog);
    uint32_t transparent = no_key;
    int count = 0;
    for (int i = first; i < cells; ++i) {
        if (column_vscroll) {
            // Pair k covers tiles 2k and 2k + 1; the extra left tile uses pair 0.
            const unsigned k = unsigned(i < 0 ? 0 : i) >> 1;
            y = (line + machine.vsram[(2 * k + p) & 0x3F]) & ymask;
            row_base = names + (y >> 3) * (1u << wlog);
        }
        const int x = 8 * i + s;
        const unsigned column = (unsigned(i) - (hs >> 3)) & wmask;
        const unsigned e = vram[(row_base + column) & 0x7FFF];
        if (shadow_active) shadow_mark_tile(x + 8, entry_priority(e));
        const unsigned r = y & 7;
        if (row_key(e, r) == transparent) continue;
        if (entry_priority(e)) {
            if (count < tile_queue_capacity)
                queue.item[count++] = {uint16_t(e), uint16_t(x + 8), uint8_t(2 * r)};
            continue;
        }
        if (draw_entry_row(x, e, r)) transparent = row_key(e, r);
    }
    queue.count = count;
}

void draw_high_tiles(const TileQueue& queue) {
    uint32_t transparent = no_key;
    for (int i = 0; i < queue.count; ++i) {
        const TileQueueEntry& t = queue.item[i];
        const unsigned r = t.row2 >> 1;
        if (row_key(t.entry, r) == transparent) continue;
        const int x = int(t.pos) - 8;
        if (draw_entry_row(x, t.entry, r)) {
            transparent = row_key(t.entry, r);
            continue;
        }
        // Only tiles on the 8-pixel grid of the shadow state clear it.
        if (shadow_active && (t.pos & 7) == 0)
            shadow_clear_opaque(t.pos, pattern_row_bits(entry_row_index(t.entry, r)),
                                entry_hflip(t.entry));
    }
}

void draw_window(int first_pair, int end_pair, int pass) {
    const uint8_t* reg = machine.video.reg;
    const uint16_t* vram = machine.vram;
    const unsigned row_length = (reg[12] & 1) ? 64 : 32;
    const unsigned r = unsigned(current_line) & 7;
    const unsigned row_base = window_names(reg) + (unsigned(current_line) >> 3) * row_length;
    // The whole span goes in the pass its first tile's priority chooses.
    const unsigned lead = vram[(row_base + 2 * unsigned(first_pair)) & 0x7FFF];
    if (int(lead >> 15) != pass) return;
    if (first_pair >= end_pair) return;
    uint32_t transparent = no_key;
    for (int c = 2 * first_pair; c < 2 * end_pair; ++c) {
        const unsigned e = vram[(row_base + unsigned(c)) & 0x7FFF];
        const int x = 8 * c;
        if (shadow_active) shadow_mark_tile(x + 8, entry_priority(e));
        if (row_key(e, r) == transparent) continue;
        if (draw_entry_row(x, e, r)) {
            transparent = row_key(e, r);
            continue;
        }
        if (shadow_active && entry_priority(e))
            shadow_clear_opaque(x + 8, pattern_row_bits(entry_row_index(e, r)), entry_hflip(e));
    }
}
