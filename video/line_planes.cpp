// Scrolling planes A and B, the window, and the high-priority tiles kept by the plane passes.
#include "core/state.h"
#include "video/line_render.h"
#include "video/line_plane_pass.h"
#include "video/vdp_tables.h"

// Draws the scrolling planes, the window and the high-priority tiles that the planes set aside,
// all into the shared line buffer. entry_looks holds the decoding data for each combination of
// flips, palette and priority. It is built from pixel_pairs, so pixel_pairs_refresh and then
// entry_looks_refresh must run before a plane is drawn. Planes go through a replaceable function
// pointer, while the window uses the colour-pair tables directly.
EntryLook entry_looks[32];

namespace {

uint32_t looks_built_from[4];
bool looks_built;

// Transparent rows are remembered by entry and pattern row, as in the plane pass.
inline uint32_t row_key(unsigned e, unsigned r) { return e | r << 16; }

inline uint32_t entry_row_bits(unsigned e, unsigned r) { return pattern_row_bits(entry_row_index(e, r)); }

// Four colour pairs per row, through the tables.
struct PairDecode {
    static u16x8 colours(uint32_t raw, const EntryLook& look) {
        // Swapping the halves gives the layout of pattern_row_bits, with pixel 0 in bits 31-28.
        return pair_colours(oriented(raw << 16 | raw >> 16, look.hflip), look.pairs);
    }
};

void draw_plane_pairs(int plane, HighTiles& high, int cells, bool direct) {
    plane_pass_for<TilePass<PairDecode>::With>(plane, high, cells, direct);
}

using PlanePass = void (*)(int, HighTiles&, int, bool);

// The pass for a decoder, or null where the processor lacks what it needs.
PlanePass plane_pass_for_decoder(PlaneDecoder d) {
#if VEXO_BYTE_SHUFFLES
    // The initialiser of plane_pass_chosen gets here before main, so the processor data is set up
    // before it is queried.
    __builtin_cpu_init();
    if (d == PlaneDecoder::paired) return __builtin_cpu_supports("avx2") ? draw_plane_paired : nullptr;
    if (d == PlaneDecoder::shuffles) return __builtin_cpu_supports("ssse3") ? draw_plane_shuffled : nullptr;
#else
    if (d != PlaneDecoder::pairs) return nullptr;
#endif
    return draw_plane_pairs;
}

PlanePass widest_plane_pass() {
    for (PlaneDecoder d : {PlaneDecoder::paired, PlaneDecoder::shuffles})
        if (PlanePass pass = plane_pass_for_decoder(d)) return pass;
    return draw_plane_pairs;
}

// Never null: an unsupported choice falls back to widest_plane_pass, which ends at the pair
// tables.
PlanePass plane_pass_chosen = widest_plane_pass();

}  // namespace

void entry_looks_refresh() {
    if (looks_built && std::memcmp(looks_built_from, pixel_pairs_generation, sizeof looks_built_from) == 0)
        return;
    // Words sit low byte first, so split_nibbles yields pixels 2, 3, 0, 1, 6, 7, 4, 5. The first
    // row restores 0 to 7, the second gives 7 down to 0.
    static constexpr uint8_t order[2][8] = {{2, 3, 0, 1, 6, 7, 4, 5}, {5, 4, 7, 6, 1, 0, 3, 2}};
    for (unsigned a = 0; a < 32; ++a) {
        EntryLook& l = entry_looks[a];
        const unsigned hflip = a & 1, palette = (a >> 2) & 3, high = a >> 4;
        l.low = high ? u16x8{} : ~u16x8{};
        std::memset(l.order, 0x80, sizeof l.order);
        std::memcpy(l.order, order[hflip], 8);
        for (unsigned v = 0; v < 16; ++v) {
            // Index v has first pixel 0 and second pixel v, so the upper half is the colour of v:
            // 0 for v = 0, and 0x0020 where another v is black.
            const uint32_t colour = pixel_pairs[0][palette][v] >> 16;
            l.colour_low[v] = uint8_t(colour);
            l.colour_high[v] = uint8_t(colour >> 8);
        }
        l.pairs = pixel_pairs[hflip][palette];
        l.hflip = hflip;
        // A row is two words: with vertical flip, r = 1 reads row 6, at word offset 12.
        for (unsigned r = 0; r < 8; ++r) l.row[r] = 2 * (a & 2 ? 7 - r : r);
        // The paired pass advances its tile list by this, so the next position overwrites a low
        // tile's.
        l.high = high;
    }
    std::memcpy(looks_built_from, pixel_pairs_generation, sizeof looks_built_from);
    looks_built = true;
}

void draw_plane(int plane, HighTiles& high, int cells, bool direct) { plane_pass_chosen(plane, high, cells, direct); }

bool line_planes_choose(PlaneDecoder d) {
    const PlanePass pass = plane_pass_for_decoder(d);
    plane_pass_chosen = pass ? pass : widest_plane_pass();
    return pass != nullptr;
}

void draw_high_tiles(const HighTiles& high) {
    // Only tiles on the 8-pixel grid of the shadow state clear it.
    const bool clear = shadow_active && high.grid;
    uint16_t* const picture = line_buffer + line_buffer_left;
    const uint16_t* const high_picture = high.px + line_buffer_left;
    for (int i = 0; i < high.count; ++i) {
        const int x = high.x[i];
        u16x8 c;
        // px can hold low tiles' pixels too; only the listed positions may be drawn.
        load_pixels(c, high_picture + x);
        blend_pixels(picture + x, c);
        if (clear) shadow_clear_colours(x + 8, c);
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
    uint32_t transparent = pass_no_key;
    for (int c = 2 * first_pair; c < 2 * end_pair; ++c) {
        const unsigned e = vram[(row_base + unsigned(c)) & 0x7FFF];
        const int x = 8 * c;
        // Marked before the blank-row skip, because the state follows the tile's priority even
        // where no pixel is opaque.
        if (shadow) shadow_mark_tile(x + 8, entry_priority(e));
        const uint32_t key = row_key(e, r);
        if (key == transparent) continue;
        const uint32_t bits = entry_row_bits(e, r);
        // The mask drops the priority bit, since entry_pairs from 16 up hold the empty table.
        put_row(x, oriented(bits, entry_hflip(e)), entry_pairs[(e >> 11) & 15]);
        if (bits == 0) transparent = key;
        else if (shadow) shadow_clear_opaque_if(x + 8, bits, entry_hflip(e), e >> 15);
    }
}
