// The fast renderer: the whole picture from the VDP state at the end of the frame, drawn as
// whole 8 x 8 tiles into fast_frame.
#include "video/fast_render.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "core/state.h"
#include "video/pixel_pairs.h"
#include "video/vdp_tables.h"
#include "video/video.h"

uint16_t fast_frame[fast_frame_rows * fast_frame_width];
FastTileQueue fast_plane_b_high;
FastTileQueue fast_plane_a_high;

namespace {

// No name-table entry is 17 bits wide, so nothing matches before a transparent tile is met.
constexpr uint32_t no_entry = 0x10000;

// Pattern row as one 32-bit value, pixel 0 in bits 31-28.
inline uint32_t pattern_row(const uint16_t* row) { return uint32_t(row[0]) << 16 | row[1]; }


// Where plane A and the window go for the whole frame: rectangles of cell columns and tile rows,
// either of which may be empty. A left-hand window takes its columns from plane A instead of
// lying over a full-width plane A.
struct Rect {
    int c0 = 0, r0 = 0, c1 = 0, r1 = 0;
    bool empty() const { return c0 >= c1 || r0 >= r1; }
};
struct WindowLayout {
    Rect plane_a, window;
};

WindowLayout window_layout(int cells, int tile_rows) {
    const uint8_t* reg = machine.video.reg;
    const Rect full{0, 0, cells, tile_rows};
    WindowLayout out;
    const int v = reg[18] & 0x1F;
    const bool down = reg[18] & 0x80;
    if (!down && v != 0) {
        if (v >= tile_rows) out.window = full;
        else {
            out.window = {0, 0, cells, v};
            out.plane_a = {0, v, cells, tile_rows};
        }
        return out;
    }
    if (down && v < tile_rows) {
        if (v == 0) out.window = full;
        else {
            out.plane_a = {0, 0, cells, v};
            out.window = {0, v, cells, tile_rows};
        }
        return out;
    }
    const int h = reg[17] & 0x1F;
    const bool right = reg[17] & 0x80;
    const int half = cells / 2;
    if (right) {
        if (h == 0) out.window = full;
        else if (h >= half) out.plane_a = full;
        else {
            out.plane_a = {0, 0, 2 * h, tile_rows};
            out.window = {2 * h, 0, cells, tile_rows};
        }
    } else {
        if (h >= half) out.window = full;
        else if (h == 0) out.plane_a = full;
        else {
            out.window = {0, 0, 2 * h, tile_rows};
            out.plane_a = {2 * h, 0, cells, tile_rows};
        }
    }
    return out;
}

// One row is filled and then copied over the rest in doubling blocks: the copies run at full
// store width whatever the alignment the compiler gives a plain fill loop.
void fill_background() {
    const uint16_t colour = machine.highpal[machine.video.reg[7] & 0x3F];
    const size_t total = size_t(fast_picture_top + beam.picture_lines) * fast_frame_width;
    std::fill_n(fast_frame, fast_frame_width, colour);
    for (size_t done = fast_frame_width; done < total;) {
        const size_t n = std::min(done, total - done);
        std::memcpy(fast_frame + done, fast_frame, n * sizeof *fast_frame);
        done += n;
    }
}

// In 32-cell mode each picture line is read from 32 pixels before its first picture pixel, so
// the 32 pixels there and the 32 after the picture must be black.
void clear_narrow_borders() {
    for (int row = fast_picture_top; row < fast_picture_top + beam.picture_lines; ++row) {
        uint16_t* line = fast_frame + row * fast_frame_width + fast_picture_left;
        std::fill_n(line - 32, 32, uint16_t(0));
        std::fill_n(line + 256, 32, uint16_t(0));
    }
}

// Tiles decoded into host colours by pattern, palette and horizontal flip. An entry keeps the
// pattern bytes it was decoded from and the generation of its palette's colour pairs, and both
// are checked on every use: VRAM and the palette change under it by any path (ports, DMA, state
// loads, tests) with nothing to tell the cache.
constexpr int tile_cache_log2 = 11;
struct DecodedTile {
    u16x8 rows[8];     // in drawing order from the top; 0 is transparent, as in the pair tables
    u8x16 pattern[2];  // the 32 VRAM bytes decoded
    uint64_t tag;      // name-table entry bits 14-13 and 11-0, and the generation above them
};
// Zero-filled entries hold an all-transparent pattern, which never reaches a lookup.
DecodedTile tile_cache[1u << tile_cache_log2];

// Consecutive patterns, the common run in a plane, land in different slots whatever their
// palette and flip.
inline DecodedTile& cache_slot(unsigned key) {
    return tile_cache[(key * 0x9E3779B1u) >> (32 - tile_cache_log2)];
}

// 0xFFFF when all 16 bytes of v are zero.
inline unsigned zero_bytes(u8x16 v) {
    const u8x16 zero = v == 0;
#ifdef __SSE2__
    return unsigned(_mm_movemask_epi8(reinterpret_cast<__m128i>(zero)));
#else
    const u64x2 w = reinterpret_cast<u64x2>(zero);
    return w[0] == ~uint64_t(0) && w[1] == ~uint64_t(0) ? 0xFFFF : 0;
#endif
}

template <bool vflip>
inline void blend_tile(uint16_t* dst, const DecodedTile& t) {
    for (int r = 0; r < 8; ++r) blend_pixels(dst + r * fast_frame_width, t.rows[vflip ? 7 - r : r]);
}

inline void blend_tile(int row, int column, unsigned entry, const DecodedTile& t) {
    uint16_t* dst = fast_frame + row * fast_frame_width + column;
    if (entry & 0x1000) blend_tile<true>(dst, t);
    else blend_tile<false>(dst, t);
}

// Apart from the hits, so that they keep no registers across a call.
__attribute__((noinline)) bool decode_and_draw(int row, int column, unsigned entry, DecodedTile& t,
                                               uint64_t tag) {
    const uint16_t* src = machine.vram + (entry & 0x7FF) * 16;
    const bool hflip = entry & 0x0800;
    const uint32_t* pairs = pixel_pairs[hflip][(entry >> 13) & 3];
    for (int r = 0; r < 8; ++r)
        t.rows[r] = pair_colours(oriented(pattern_row(src + 2 * r), hflip), pairs);
    std::memcpy(t.pattern, src, sizeof t.pattern);
    t.tag = tag;
    blend_tile(row, column, entry, t);
    return false;
}

}  // namespace

bool fast_draw_tile(int row, int column, unsigned entry) {
    // Tiles may run on from column 321-327 into the next row's left margin, never past the frame.
    assert(row >= 0 && row + 7 < fast_frame_rows && column >= 0 && column < fast_frame_width);
    assert((row + 7) * fast_frame_width + column + 8 <= fast_frame_rows * fast_frame_width);
    const uint16_t* src = machine.vram + (entry & 0x7FF) * 16;
    u8x16 low, high;
    std::memcpy(&low, src, 16);
    std::memcpy(&high, src + 8, 16);
    if (zero_bytes(low | high) == 0xFFFF) return true;
    const unsigned key = entry & 0x6FFF;
    const uint64_t tag = key | uint64_t(pixel_pairs_generation[(entry >> 13) & 3]) << 32;
    DecodedTile& t = cache_slot(key);
    if (t.tag != tag || zero_bytes((t.pattern[0] ^ low) | (t.pattern[1] ^ high)) != 0xFFFF)
        return decode_and_draw(row, column, entry, t, tag);
    blend_tile(row, column, entry, t);
    return false;
}

void fast_draw_plane(int plane, FastTileQueue& queue, int c0, int r0, int c1, int r1) {
    const uint8_t* reg = machine.video.reg;
    const int wlog = plane_width_log2(reg);
    const unsigned wmask = (1u << wlog) - 1;
    const unsigned hmask = (1u << plane_height_log2(reg)) - 1;
    const unsigned names = plane == 0 ? plane_a_names(reg) : plane_b_names(reg);
    const unsigned vs = machine.vsram[plane & 1];
    const int fine = vs & 7;
    queue.header = uint16_t(8 - fine);
    queue.count = 0;
    if (c0 >= c1 || r0 >= r1) return;
    // A plane scrolled by part of a tile needs one more tile row to reach the bottom.
    if (fine) ++r1;
    const unsigned scroll_table = hscroll_table(reg) + unsigned(plane & 1);
    const bool scroll_per_row = (reg[11] & 3) != 0;
    uint32_t transparent = no_entry;
    for (int r = r0; r < r1; ++r) {
        const int top = fast_picture_top + 8 * r - fine;
        const unsigned cell_row = (unsigned(r) + (vs >> 3)) & hmask;
        // Each tile row scrolls with the table entry of the picture line on which it begins.
        unsigned hs_index = scroll_table;
        if (scroll_per_row && r >= 1) hs_index += 16 * r - 2 * fine;
        const unsigned hs = machine.vram[hs_index & 0x7FFF];
        const int s = hs & 7;
        const int count = c1 - c0 + (s ? 1 : 0);
        int column = fast_picture_left + 8 * c0 + (s ? s - 8 : 0);
        unsigned plane_column = unsigned(-int(hs) >> 3) + unsigned(c0);
        const unsigned row_base = names + (cell_row << wlog);
        for (int k = 0; k < count; ++k, column += 8, ++plane_column) {
            const uint16_t e = machine.vram[(row_base + (plane_column & wmask)) & 0x7FFF];
            if (e == transparent) continue;
            if (e & 0x8000) {
                if (queue.count < fast_queue_capacity)
                    queue.entry[queue.count++] = e | uint32_t(column) << 16 | uint32_t(r) << 25;
                continue;
            }
            if (fast_draw_tile(top, column, e)) transparent = e;
        }
    }
}

void fast_draw_window(int c0, int r0, int c1, int r1, int pass) {
    const uint8_t* reg = machine.video.reg;
    const bool wide = reg[12] & 1;
    const unsigned names = window_names(reg);
    const unsigned row_length = wide ? 64 : 32;
    // The whole window goes in the pass chosen by its first tile's priority.
    const unsigned first = machine.vram[(names + unsigned(r0) * row_length + unsigned(c0)) & 0x7FFF];
    if (int(first >> 15) != pass) return;
    uint32_t transparent = no_entry;
    for (int r = r0; r < r1; ++r) {
        const unsigned row_base = names + unsigned(r) * row_length;
        for (int c = c0; c < c1; ++c) {
            const uint16_t e = machine.vram[(row_base + unsigned(c)) & 0x7FFF];
            if (e == transparent) continue;
            if (fast_draw_tile(fast_picture_top + 8 * r, fast_picture_left + 8 * c, e)) transparent = e;
        }
    }
}

void fast_draw_high_tiles(const FastTileQueue& queue) {
    uint32_t transparent = no_entry;
    for (unsigned i = 0; i < queue.count; ++i) {
        const uint32_t q = queue.entry[i];
        const uint16_t e = uint16_t(q);
        if (e == transparent) continue;
        const int column = int((q >> 16) & 0x1FF);
        const int row = queue.header + 8 * int((q >> 25) & 31);
        if (fast_draw_tile(row, column, e)) transparent = e;
    }
}

void fast_render_frame() {
    const uint8_t* reg = machine.video.reg;
    const bool wide = reg[12] & 1;
    const int cells = wide ? 40 : 32;
    const int tile_rows = beam.picture_lines / 8;
    fast_plane_b_high.count = fast_plane_a_high.count = 0;
    pixel_pairs_refresh();
    fill_background();
    if (reg[1] & 0x40) {
        fast_draw_plane(1, fast_plane_b_high, 0, 0, cells, tile_rows);
        const WindowLayout layout = window_layout(cells, tile_rows);
        const Rect& a = layout.plane_a;
        const Rect& w = layout.window;
        if (!a.empty()) fast_draw_plane(0, fast_plane_a_high, a.c0, a.r0, a.c1, a.r1);
        if (!w.empty()) fast_draw_window(w.c0, w.r0, w.c1, w.r1, 0);
        const int right_limit = wide ? 328 : 264;
        fast_sprite_pass(0, right_limit);
        if (fast_plane_b_high.count) fast_draw_high_tiles(fast_plane_b_high);
        if (fast_plane_a_high.count) fast_draw_high_tiles(fast_plane_a_high);
        if (!w.empty()) fast_draw_window(w.c0, w.r0, w.c1, w.r1, 1);
        fast_sprite_pass(1, right_limit);
    }
    if (!wide) clear_narrow_borders();
}
