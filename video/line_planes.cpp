// Scrolling planes A and B, the window, and the high-priority tiles queued by the plane passes.
#include "core/state.h"
#include "video/line_render.h"
#include "video/vdp_tables.h"

namespace {

// Transparent rows are remembered by entry and pattern row: with two-cell vertical scroll the
// same entry can show different rows on one line. No key reaches bit 19.
constexpr uint32_t no_key = 1u << 19;
inline uint32_t row_key(unsigned e, unsigned r) { return e | r << 16; }

inline uint32_t entry_row_bits(unsigned e, unsigned r) { return pattern_row_bits(entry_row_index(e, r)); }

template <bool Shadow, bool ColumnScroll>
void plane_pass(int plane, TileQueue& queue, int cells) {
    assert(cells <= 40);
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
    unsigned y = (line + machine.vsram[p]) & ymask;
    unsigned row_base = names + (y >> 3) * (1u << wlog);
    uint32_t transparent = no_key;
    int count = 0;
    const int first = s ? -1 : 0;
    unsigned column = unsigned(first) - (hs >> 3);
    int x = 8 * first + s;
    for (int i = first; i < cells; ++i, ++column, x += 8) {
        if (ColumnScroll) {
            // Pair k covers tiles 2k and 2k + 1; the extra left tile uses pair 0.
            const unsigned k = unsigned(i < 0 ? 0 : i) >> 1;
            y = (line + machine.vsram[(2 * k + p) & 0x3F]) & ymask;
            row_base = names + (y >> 3) * (1u << wlog);
        }
        const unsigned e = vram[(row_base + (column & wmask)) & 0x7FFF];
        const unsigned high = e >> 15;
        if (Shadow) shadow_mark_tile(x + 8, high);
        const unsigned r = y & 7;
        const uint32_t key = row_key(e, r);
        if (key == transparent) continue;
        // High tiles go to the queue; they are "drawn" here with the empty table, which costs
        // less than a badly predicted branch.
        const uint32_t bits = entry_row_bits(e, r);
        queue.item[count] = {bits, uint16_t(e), uint16_t(x + 8)};
        count += int(high);
        put_row(x, oriented(bits, e & 0x800), entry_pairs[e >> 11]);
        if (bits == 0 && !high) transparent = key;
    }
    queue.count = count;
}

}  // namespace

void draw_plane(int plane, TileQueue& queue, int cells) {
    const bool column_scroll = machine.video.reg[11] & 4;
    // Plane A or the window marks every visible position after plane B on every line (the
    // window in whichever pass it is drawn), so plane B's marks never decide and are skipped.
    if (shadow_active && plane == 0) {
        if (column_scroll) plane_pass<true, true>(plane, queue, cells);
        else plane_pass<true, false>(plane, queue, cells);
    } else {
        if (column_scroll) plane_pass<false, true>(plane, queue, cells);
        else plane_pass<false, false>(plane, queue, cells);
    }
}

void draw_high_tiles(const TileQueue& queue) {
    // Only tiles on the 8-pixel grid of the shadow state clear it.
    const bool clear = shadow_active;
    for (int i = 0; i < queue.count; ++i) {
        const TileQueueItem& t = queue.item[i];
        if (!t.bits) continue;
        const bool flip = entry_hflip(t.entry);
        put_row(int(t.pos) - 8, oriented(t.bits, flip), entry_pairs[(t.entry >> 11) & 15]);
        if (clear && (t.pos & 7) == 0) shadow_clear_opaque(t.pos, t.bits, flip);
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
    const bool shadow = shadow_active;
    uint32_t transparent = no_key;
    for (int c = 2 * first_pair; c < 2 * end_pair; ++c) {
        const unsigned e = vram[(row_base + unsigned(c)) & 0x7FFF];
        const int x = 8 * c;
        if (shadow) shadow_mark_tile(x + 8, entry_priority(e));
        const uint32_t key = row_key(e, r);
        if (key == transparent) continue;
        const uint32_t bits = entry_row_bits(e, r);
        put_row(x, oriented(bits, e & 0x800), entry_pairs[(e >> 11) & 15]);
        if (bits == 0) transparent = key;
        else if (shadow) shadow_clear_opaque_if(x + 8, bits, e & 0x800, e >> 15);
    }
}
