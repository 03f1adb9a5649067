// The scrolling-plane pass of the line renderer, made once for each way of decoding a pattern
// row: line_planes.cpp with colour-pair tables, line_planes_ssse3.cpp and line_planes_avx2.cpp
// for processors that have those extensions. Those files define PLANE_PASS_TARGET as their
// target attribute before including this one: every function here has internal linkage and
// carries it, so wider instructions stay in those files' own copies, and the inline functions
// of other headers, shared by all files, are built for the baseline.
#pragma once

#ifndef PLANE_PASS_TARGET
#define PLANE_PASS_TARGET
#endif

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <cstring>

#include "core/state.h"
#include "video/line_render.h"
#include "video/vdp_tables.h"

// What a tile's entry bits 15-11 (priority, palette, flips) decide, for both ways of decoding.
struct alignas(128) EntryLook {
    u16x8 low;                 // all ones for a low-priority tile, zero for a high one
    uint8_t order[16];         // byte shuffle: the row's nibbles into drawing order
    uint8_t colour_low[16];    // low and high byte of each pixel value's colour, 0 for 0
    uint8_t colour_high[16];
    uint32_t row[8];           // word offset of pattern row r in a pattern, vertical flip applied
    const uint32_t* pairs;     // colour pairs, flipped for a flipped entry
    uint32_t hflip;
    uint32_t high;             // 1 for a high-priority entry
};
static_assert(sizeof(EntryLook) == 128);
extern EntryLook entry_looks[32];

#if defined(__x86_64__) || defined(__i386__)
#define VEXO_BYTE_SHUFFLES 1
// The pass with SSSE3 byte shuffles, and with AVX2 two tiles at a time, for processors that
// have them.
void draw_plane_shuffled(int plane, HighTiles& high, int cells, bool direct);
void draw_plane_paired(int plane, HighTiles& high, int cells, bool direct);
#else
#define VEXO_BYTE_SHUFFLES 0
#endif

namespace {

// Transparent rows are remembered by entry and pattern row: with two-cell vertical scroll the
// same entry can show different rows on one line. No key reaches bit 19.
constexpr uint32_t pass_no_key = 1u << 19;

// The n entries from the given column of a name-table row, through a copy where the run
// wraps at the plane's width or at the end of VRAM.
PLANE_PASS_TARGET inline const uint16_t* name_run(unsigned row_base, unsigned column, unsigned wmask, int n,
                                uint16_t* copy) {
    const unsigned width = wmask + 1;
    column &= wmask;
    if (row_base + width <= 0x8000) {
        const uint16_t* row = machine.vram + row_base;
        if (column + unsigned(n) <= width) return row + column;
        for (int done = 0; done < n; column = 0) {
            const int part = std::min(n - done, int(width - column));
            std::memcpy(copy + done, row + column, 2 * size_t(part));
            done += part;
        }
        return copy;
    }
    for (int i = 0; i < n; ++i) copy[i] = machine.vram[(row_base + ((column + unsigned(i)) & wmask)) & 0x7FFF];
    return copy;
}

// How a plane pass meets the line. Plane B is the first layer and replaces the background
// colour without reading it; plane A is drawn over it, marking shadow/highlight or not. The
// high tiles are kept for later, or drawn at once ("direct") when nothing comes between the
// planes' low and high tiles: then plane B keeps its high colours, beneath which plane A's
// low tiles stay.
enum class Layer { first, over, over_marking, first_direct, over_direct };

// A plane on the current line: where its tiles lie and which entries they show.
struct PlaneLine {
    int s;       // fine scroll: tile k starts at x = 8 * (k + first) + s
    int first;   // -1 with the extra left tile
    int n;       // tiles
    unsigned y;  // plane line, without column scroll
    const uint16_t* run;  // the n entries, without column scroll
    uint16_t copy[48];
    unsigned line, ymask, names, wlog, wmask, p, column;

    PLANE_PASS_TARGET PlaneLine(int plane, int cells, bool column_scroll) {
        assert(cells <= 40);
        const uint8_t* reg = machine.video.reg;
        wlog = unsigned(plane_width_log2(reg));
        wmask = (1u << wlog) - 1;
        ymask = (8u << plane_height_log2(reg)) - 1;
        names = plane == 0 ? plane_a_names(reg) : plane_b_names(reg);
        p = unsigned(plane & 1);
        line = unsigned(current_line);
        unsigned o = 0;
        switch (reg[11] & 3) {
        case 2: o = (2 * line) & ~15u; break;
        case 3: o = 2 * line; break;
        default: break;
        }
        const unsigned hs = machine.vram[(hscroll_table(reg) + o + p) & 0x7FFF];
        s = int(hs & 7);
        first = s ? -1 : 0;
        n = cells - first;
        column = unsigned(first) - (hs >> 3);
        y = (line + machine.vsram[p]) & ymask;
        run = column_scroll ? nullptr : name_run(names + (y >> 3) * (1u << wlog), column, wmask, n, copy);
    }
    PlaneLine(const PlaneLine&) = delete;  // run may point into copy
    // Tile k's entry and pattern row.
    template <bool ColumnScroll>
    PLANE_PASS_TARGET unsigned entry(int k, unsigned& r) const {
        if (!ColumnScroll) {
            r = y & 7;
            return run[k];
        }
        // Pair k covers tiles 2k and 2k + 1; the extra left tile uses pair 0.
        const int i = k + first;
        const unsigned pair = unsigned(i < 0 ? 0 : i) >> 1;
        const unsigned yk = (line + machine.vsram[(2 * pair + p) & 0x3F]) & ymask;
        r = yk & 7;
        return machine.vram[(names + (yk >> 3) * (1u << wlog) + ((column + unsigned(k)) & wmask)) & 0x7FFF];
    }
};

// The look of entry e: bits 15-11 pick a 128-byte one.
PLANE_PASS_TARGET inline const EntryLook& entry_look(unsigned e) {
    return *reinterpret_cast<const EntryLook*>(reinterpret_cast<const char*>(entry_looks) + ((e & 0xF800) >> 4));
}
// Its pattern row r as it lies in VRAM (host-order words).
PLANE_PASS_TARGET inline uint32_t entry_raw_row(unsigned e, unsigned r, const EntryLook& look) {
    uint32_t raw;
    std::memcpy(&raw, machine.vram + (((e << 4) & 0x7FF0) | look.row[r]), 4);
    return raw;
}

// What a pass carries from tile to tile.
struct PassState {
    uint16_t* picture = line_buffer + line_buffer_left;
    uint16_t* high_picture;
    const uint16_t* below_high = plane_b_high.px + line_buffer_left;
    int16_t* next;
    uint32_t transparent = pass_no_key;
    uint16_t background = machine.highpal[machine.video.reg[7] & 0x3F];
    PLANE_PASS_TARGET explicit PassState(HighTiles& high) : high_picture(high.px + line_buffer_left), next(high.x) {}
};

// Tiles k0 onwards of the line, one at a time. Decode::colours(raw, look) gives the eight
// colours of a raw pattern row, zero where transparent.
template <class Decode, Layer L, bool ColumnScroll>
PLANE_PASS_TARGET void plane_tiles(const PlaneLine& pl, PassState& st, int k0) {
    constexpr bool first_layer = L == Layer::first || L == Layer::first_direct;
    const u16x8 background = u16x8{} + st.background;
    uint16_t* const picture = st.picture;
    uint16_t* const high_picture = st.high_picture;
    const uint16_t* const below_high = st.below_high;
    int16_t* next = st.next;
    uint32_t transparent = st.transparent;
    const int end = 8 * (pl.n + pl.first) + pl.s;
#pragma GCC unroll 2
    for (int k = k0, x = 8 * (k0 + pl.first) + pl.s; x != end; ++k, x += 8) {
        unsigned r;
        const unsigned e = pl.entry<ColumnScroll>(k, r);
        if (L == Layer::over_marking) shadow_mark_tile(x + 8, e >> 15);
        uint16_t* const target = picture + x;
        // Without column scroll the row is the same for every tile of the line.
        const uint32_t key = ColumnScroll ? e | r << 16 : e;
        if (key == transparent) {
            if (first_layer) store_pixels(target, background);
            if (L == Layer::first_direct) store_pixels(high_picture + x, u16x8{});
            continue;
        }
        const EntryLook& look = entry_look(e);
        const uint32_t raw = entry_raw_row(e, r, look);
        const u16x8 c = Decode::colours(raw, look);
        if (L == Layer::first_direct) {
            store_pixels(high_picture + x, c & ~look.low);
            store_pixels(target, (background & reinterpret_cast<u16x8>(c == 0)) | c);
        } else if (L == Layer::over_direct) {
            u16x8 above;
            load_pixels(above, below_high + x);
            blend_pixels(target, c & (reinterpret_cast<u16x8>(above == 0) | ~look.low));
        } else {
            store_pixels(high_picture + x, c);
            *next = int16_t(x);
            next += look.high;
            const u16x8 low = c & look.low;
            if (first_layer) store_pixels(target, (background & reinterpret_cast<u16x8>(low == 0)) | low);
            else blend_pixels(target, low);
        }
        if (raw == 0) transparent = key;
    }
    st.next = next;
    st.transparent = transparent;
}

PLANE_PASS_TARGET inline void plane_pass_end(const PlaneLine& pl, const PassState& st, HighTiles& high, bool direct) {
    high.grid = pl.s == 0;
    high.count = direct ? 0 : int(st.next - high.x);
}

template <class Decode, Layer L, bool ColumnScroll>
PLANE_PASS_TARGET void plane_pass(int plane, HighTiles& high, int cells) {
    const PlaneLine pl(plane, cells, ColumnScroll);
    PassState st(high);
    plane_tiles<Decode, L, ColumnScroll>(pl, st, 0);
    plane_pass_end(pl, st, high, L == Layer::first_direct || L == Layer::over_direct);
}

template <template <Layer, bool> class Pass, Layer L>
PLANE_PASS_TARGET void plane_pass_scrolled(int plane, HighTiles& high, int cells) {
    if (machine.video.reg[11] & 4) Pass<L, true>::run(plane, high, cells);
    else Pass<L, false>::run(plane, high, cells);
}

// Calls Pass<L, ColumnScroll>::run(plane, high, cells) for the line's layer and scroll mode.
template <template <Layer, bool> class Pass>
PLANE_PASS_TARGET void plane_pass_for(int plane, HighTiles& high, int cells, bool direct) {
    // Plane A or the window marks every visible position after plane B on every line (the
    // window in whichever pass it is drawn), so plane B's marks never decide and are skipped.
    if (plane == 1) {
        if (direct) plane_pass_scrolled<Pass, Layer::first_direct>(plane, high, cells);
        else plane_pass_scrolled<Pass, Layer::first>(plane, high, cells);
    } else if (shadow_active) {
        plane_pass_scrolled<Pass, Layer::over_marking>(plane, high, cells);
    } else if (direct) {
        plane_pass_scrolled<Pass, Layer::over_direct>(plane, high, cells);
    } else {
        plane_pass_scrolled<Pass, Layer::over>(plane, high, cells);
    }
}

// The one-tile-at-a-time pass with a given decoder, for plane_pass_for.
template <class Decode>
struct TilePass {
    template <Layer L, bool ColumnScroll>
    struct With {
        PLANE_PASS_TARGET static void run(int plane, HighTiles& high, int cells) {
            plane_pass<Decode, L, ColumnScroll>(plane, high, cells);
        }
    };
};

}  // namespace
