// The fast full-frame renderer: whole tiles into fast_frame, per-tile-row scrolling, the
// frame-wide window placement, sprites with frame-wide masking, margins and borders.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "core/machine.h"
#include "tools/common/png_write.h"
#include "video/fast_render.h"
#include "video/pixel_pairs.h"
#include "video/video.h"

namespace {

// VRAM word addresses of the scene's tables.
constexpr unsigned plane_a_names = 0x6000;  // reg 2 = 0x30
constexpr unsigned plane_b_names = 0x7000;  // reg 4 = 0x07
constexpr unsigned window_names = 0x5800;   // reg 3 = 0x2C
constexpr unsigned sprite_table = 0x7800;   // reg 5 = 0x78
constexpr unsigned hscroll_table = 0x7E00;  // reg 13 = 0x3F
constexpr unsigned plane_width = 64;        // reg 16 = 0x01: 64 x 32 cells

// Distinct, nonzero colours, so that every pixel tells which palette entry drew it.
uint16_t scene_colour(int i) {
    const unsigned v = (unsigned(i) * 37 + 5) & 0x1FF;
    return cram_to_rgb565(uint16_t((v >> 6) << 9 | ((v >> 3) & 7) << 5 | (v & 7) << 1));
}

int colour_index(uint16_t pixel) {
    for (int i = 0; i < 64; ++i)
        if (machine.highpal[i] == pixel) return i;
    return -1;
}

void reset_scene(bool wide = true) {
    std::memset(machine.vram, 0, sizeof machine.vram);
    std::memset(machine.vsram, 0, sizeof machine.vsram);
    std::memset(machine.video.reg, 0, sizeof machine.video.reg);
    for (int i = 0; i < 64; ++i) machine.highpal[i] = scene_colour(i);
    uint8_t* reg = machine.video.reg;
    reg[1] = 0x40;
    reg[2] = 0x30;
    reg[3] = 0x2C;
    reg[4] = 0x07;
    reg[5] = 0x78;
    reg[12] = wide ? 0x81 : 0x00;
    reg[13] = 0x3F;
    reg[16] = 0x01;
    // Pattern v (1-15) is solid in value v.
    for (unsigned v = 1; v < 16; ++v)
        for (unsigned w = 0; w < 16; ++w) machine.vram[v * 16 + w] = uint16_t(v * 0x1111);
    pixel_pairs_refresh();  // what fast_render_frame does before drawing single tiles
}

void set_pattern_rows(unsigned pattern, const uint32_t (&rows)[8]) {
    for (int r = 0; r < 8; ++r) {
        machine.vram[pattern * 16 + 2 * r] = uint16_t(rows[r] >> 16);
        machine.vram[pattern * 16 + 2 * r + 1] = uint16_t(rows[r]);
    }
}

void set_plane(unsigned names, unsigned column, unsigned row, uint16_t entry) {
    machine.vram[names + row * plane_width + column] = entry;
}

struct Sprite {
    int top, left;  // picture coordinates
    unsigned cells_w, cells_h;
    uint16_t attr;  // word 2: priority, palette, flips, first pattern
    unsigned link;
};

void set_sprite(unsigned n, const Sprite& s) {
    uint16_t* w = machine.vram + sprite_table + 4 * n;
    w[0] = uint16_t((s.top + 128) & 0x1FF);
    w[1] = uint16_t((s.cells_w - 1) << 10 | (s.cells_h - 1) << 8 | (s.link & 0x7F));
    w[2] = s.attr;
    w[3] = uint16_t((s.left + 128) & 0x1FF);
}

uint16_t frame_at(int row, int column) { return fast_frame[row * fast_frame_width + column]; }
uint16_t pixel(int x, int y) { return frame_at(8 + y, 8 + x); }
int pixel_index(int x, int y) { return colour_index(pixel(x, y)); }

// With VEXO_PNG_DIR set, each scene is also written as a picture of the whole frame, margins
// included, for looking at.
void save_png(const std::string& name) {
    const char* dir = std::getenv("VEXO_PNG_DIR");
    if (!dir || !*dir) return;
    const std::string path = std::string(dir) + "/" + name + ".png";
    png_write_rgb565(path.c_str(), fast_frame, fast_frame_width, fast_frame_rows, fast_frame_width);
}

std::string safe_name(std::string s) {
    for (char& c : s)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return s;
}

TEST(FastDrawTile, FlipsPlaceThePixelsOfTheTile) {
    struct Case {
        const char* what;
        unsigned flips;
        int marker_row, marker_column;
    };
    const Case cases[] = {
        {"no flip keeps row 1, pixel 2", 0x0000, 1, 2},
        {"horizontal flip mirrors the pixel to 5", 0x0800, 1, 5},
        {"vertical flip moves row 1 to row 6", 0x1000, 6, 2},
        {"both flips", 0x1800, 6, 5},
    };
    reset_scene();
    // Row 1 holds value 5 at pixel 2; everything else is transparent.
    set_pattern_rows(20, {0, 0x00500000, 0, 0, 0, 0, 0, 0});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::fill_n(fast_frame, fast_frame_rows * fast_frame_width, uint16_t(0));
        EXPECT_FALSE(fast_draw_tile(16, 24, 0x4000 | c.flips | 20));
        for (int r = 0; r < 8; ++r)
            for (int x = 0; x < 8; ++x) {
                const bool marker = r == c.marker_row && x == c.marker_column;
                EXPECT_EQ(frame_at(16 + r, 24 + x), marker ? machine.highpal[32 + 5] : 0)
                    << "row " << r << " pixel " << x;
            }
    }
}

TEST(FastDrawTile, AllZeroPatternDrawsNothingAndReportsIt) {
    reset_scene();
    std::fill_n(fast_frame, fast_frame_rows * fast_frame_width, uint16_t(7));
    EXPECT_TRUE(fast_draw_tile(16, 24, 30));
    EXPECT_FALSE(fast_draw_tile(16, 24, 3));
    // The priority bit is the caller's: 0x8003 is pattern 3 in palette 0.
    EXPECT_FALSE(fast_draw_tile(40, 24, 0x8003));
    EXPECT_EQ(frame_at(40, 24), machine.highpal[3]);
    EXPECT_EQ(frame_at(15, 24), 7);
    EXPECT_EQ(frame_at(24, 32), 7);
}

TEST(FastDrawTile, TileAtTheRightEdgeRunsOnIntoTheNextRowsMargin) {
    reset_scene();
    std::fill_n(fast_frame, fast_frame_rows * fast_frame_width, uint16_t(0));
    fast_draw_tile(100, 325, 4);
    for (int r = 100; r < 108; ++r) {
        for (int c = 325; c < 328; ++c) EXPECT_EQ(frame_at(r, c), machine.highpal[4]);
        for (int c = 0; c < 5; ++c) EXPECT_EQ(frame_at(r + 1, c), machine.highpal[4]);
        EXPECT_EQ(frame_at(r + 1, 5), 0);
    }
}

// Plane B column c shows colour (c % 15) + 1 on every row; the expected picture column for a
// pixel is worked out from the scroll value of the tile row it lies in.
TEST(FastPlane, HorizontalScrollChangesOnlyPerTileRow) {
    struct Case {
        const char* what;
        uint8_t reg11;
        bool per_row;
        uint16_t vscroll;
    };
    const Case cases[] = {
        {"mode 0: the whole plane uses line 0's value", 0x00, false, 0},
        {"mode 1 reads the line table per tile row", 0x01, true, 0},
        {"mode 2 reads the line table per tile row", 0x02, true, 0},
        {"mode 3: each tile row takes the value of its first line", 0x03, true, 0},
        {"mode 3, scrolled up 3 lines: rows begin on lines 5, 13, ...", 0x03, true, 3},
        {"mode 2 follows the tile rows of the scrolled plane too", 0x02, true, 0x7FB},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reset_scene();
        machine.video.reg[11] = c.reg11;
        machine.vsram[1] = c.vscroll;
        for (unsigned col = 0; col < plane_width; ++col)
            for (unsigned row = 0; row < 32; ++row)
                set_plane(plane_b_names, col, row, uint16_t(col % 15 + 1));
        // A different value on every line, and plane A's word of each pair a decoy.
        for (unsigned line = 0; line < 224; ++line) {
            machine.vram[hscroll_table + 2 * line] = 0x155;
            machine.vram[hscroll_table + 2 * line + 1] = uint16_t(5 + 3 * line);
        }
        fast_render_frame();
        save_png(safe_name(std::string("hscroll_") + c.what));
        for (int y = 0; y < 224; ++y) {
            // The tile row holding line y begins on line 8r - fine (row 0 takes line 0).
            const int fine = c.vscroll & 7, r = (y + fine) >> 3;
            const int hs = c.per_row && r > 0 ? 5 + 3 * (8 * r - fine) : 5;
            for (int x = 0; x < 320; ++x) {
                const int col = ((x - hs) >> 3) & 63;
                ASSERT_EQ(pixel_index(x, y), col % 15 + 1) << "x " << x << " y " << y;
            }
        }
    }
}

// Plane B row k shows colour (k % 15) + 1; vsram entry 1 scrolls it by 3 lines.
TEST(FastPlane, VerticalScrollIsOneValuePerPlane) {
    struct Case {
        const char* what;
        bool two_cell_mode;
        bool high_priority;
    };
    const Case cases[] = {
        {"whole-plane scroll", false, false},
        {"two-cell column mode still uses entry 1 only", true, false},
        {"high-priority tiles are drawn at the same rows", false, true},
        {"high-priority tiles in two-cell column mode", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reset_scene();
        machine.video.reg[11] = c.two_cell_mode ? 0x04 : 0x00;
        for (unsigned row = 0; row < 32; ++row)
            for (unsigned col = 0; col < plane_width; ++col)
                set_plane(plane_b_names, col, row,
                          uint16_t((c.high_priority ? 0x8000 : 0) | (row % 15 + 1)));
        machine.vsram[1] = 3;
        for (int i = 2; i < 64; ++i) machine.vsram[i] = uint16_t(40 + 8 * i);
        fast_render_frame();
        save_png(safe_name(std::string("vscroll_") + c.what));
        EXPECT_EQ(fast_plane_b_high.header, 5);
        // 29 tile rows of 40 tiles, the plane being scrolled vertically but not horizontally.
        EXPECT_EQ(fast_plane_b_high.count, c.high_priority ? 29 * 40 : 0);
        for (int y = 0; y < 224; ++y)
            for (int x = 0; x < 320; x += 7)
                ASSERT_EQ(pixel_index(x, y), ((y + 3) >> 3) % 15 + 1) << "x " << x << " y " << y;
        // Tile row 0 starts at frame row 5 (3 lines into the top margin) and a 29th row covers
        // the bottom of the picture, running on into the bottom margin.
        EXPECT_EQ(colour_index(frame_at(5, 100)), 1);
        EXPECT_EQ(colour_index(frame_at(4, 100)), 0);
        EXPECT_EQ(colour_index(frame_at(13, 100)), 2);
        EXPECT_EQ(colour_index(frame_at(236, 100)), 28 % 15 + 1);
    }
}

// Plane A column c shows colour (c % 15) + 1 scrolled right by 3; the window cell (c, r) shows
// palette 1 colour ((c + r) % 15) + 1 and never scrolls.
TEST(FastWindow, PlaceSplitsTheFrameBetweenPlaneAAndWindow) {
    struct Case {
        const char* what;
        bool wide;
        uint8_t reg17, reg18;
        int w_c0, w_r0, w_c1, w_r1;  // expected window cells; the rest is plane A
    };
    const Case cases[] = {
        {"no window", true, 0x00, 0x00, 0, 0, 0, 0},
        {"reg17 0x05: window columns 0-9", true, 0x05, 0x00, 0, 0, 10, 28},
        {"reg17 0x14: h = 20 is a full window", true, 0x14, 0x00, 0, 0, 40, 28},
        {"reg17 0x1F: h = 31 is a full window", true, 0x1F, 0x00, 0, 0, 40, 28},
        {"reg17 0x85: plane A columns 0-9, window 10-39", true, 0x85, 0x00, 10, 0, 40, 28},
        {"reg17 0x80: right-hand window from column 0", true, 0x80, 0x00, 0, 0, 40, 28},
        {"reg17 0x94: right-hand window beyond the picture", true, 0x94, 0x00, 0, 0, 0, 0},
        {"reg18 0x05: window tile rows 0-4, reg17 ignored", true, 0x85, 0x05, 0, 0, 40, 5},
        {"reg18 0x85: window tile rows 5-27", true, 0x05, 0x85, 0, 5, 40, 28},
        {"reg18 0x80: full window", true, 0x00, 0x80, 0, 0, 40, 28},
        {"reg18 0x1C: v = 28 is a full window", true, 0x00, 0x1C, 0, 0, 40, 28},
        {"reg18 0x9C: no vertical window, reg17 decides", true, 0x05, 0x9C, 0, 0, 10, 28},
        {"32 cells, reg17 0x10: full window", false, 0x10, 0x00, 0, 0, 32, 28},
        {"32 cells, reg17 0x90: no window", false, 0x90, 0x00, 0, 0, 0, 0},
        {"32 cells, reg17 0x88: window columns 16-31", false, 0x88, 0x00, 16, 0, 32, 28},
        {"32 cells, reg17 0x03: window columns 0-5", false, 0x03, 0x00, 0, 0, 6, 28},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reset_scene(c.wide);
        machine.video.reg[17] = c.reg17;
        machine.video.reg[18] = c.reg18;
        const unsigned row_length = c.wide ? 64 : 32;
        for (unsigned row = 0; row < 32; ++row)
            for (unsigned col = 0; col < plane_width; ++col) {
                set_plane(plane_a_names, col, row, uint16_t(col % 15 + 1));
                if (col < row_length)
                    machine.vram[window_names + row * row_length + col] =
                        uint16_t(0x2000 | ((col + row) % 15 + 1));
            }
        machine.vram[hscroll_table] = 3;
        fast_render_frame();
        save_png(safe_name(std::string("window_") + c.what));
        const int width = c.wide ? 320 : 256;
        for (int y = 0; y < 224; ++y)
            for (int x = 0; x < width; ++x) {
                const int cx = x >> 3, ry = y >> 3;
                const bool window = cx >= c.w_c0 && cx < c.w_c1 && ry >= c.w_r0 && ry < c.w_r1;
                const int expected = window ? 16 + (cx + ry) % 15 + 1 : (((x - 3) >> 3) & 63) % 15 + 1;
                ASSERT_EQ(pixel_index(x, y), expected) << "x " << x << " y " << y;
            }
    }
}

// A low-priority sprite lies under a window tile at picture (8, 8); the first window tile's
// priority decides the pass of the whole window, whatever the other tiles hold.
TEST(FastWindow, FirstTilePriorityChoosesThePassOfTheWholeWindow) {
    struct Case {
        const char* what;
        uint16_t first_tile, other_tiles;
        bool window_in_front;
    };
    const Case cases[] = {
        {"low first tile: the whole window is under the sprite", 0x0002, 0x8002, false},
        {"high first tile: the whole window is over the sprite", 0x8002, 0x0002, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reset_scene();
        machine.video.reg[17] = 0x14;
        for (unsigned row = 0; row < 28; ++row)
            for (unsigned col = 0; col < 64; ++col)
                machine.vram[window_names + row * 64 + col] = c.other_tiles;
        machine.vram[window_names] = c.first_tile;
        set_sprite(0, {8, 8, 1, 1, 0x0005, 0});
        fast_render_frame();
        EXPECT_EQ(pixel_index(10, 10), c.window_in_front ? 2 : 5);
        EXPECT_EQ(pixel_index(100, 100), 2);
    }
}

TEST(FastRender, LayersAreDrawnInPriorityOrder) {
    struct Case {
        const char* what;
        uint16_t b, a, sprite;
        int expected;
    };
    const Case cases[] = {
        {"A low over B low", 0x0001, 0x0002, 0, 2},
        {"low sprite over low planes", 0x0001, 0x0002, 0x0003, 3},
        {"B high over a low sprite", 0x8001, 0x0002, 0x0003, 1},
        {"A high over B high", 0x8001, 0x8002, 0x0003, 2},
        {"high sprite over high planes", 0x8001, 0x8002, 0x8003, 3},
        {"high sprite over transparent planes", 0x0000, 0x0000, 0x8003, 3},
        {"background under everything", 0x0000, 0x0000, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reset_scene();
        for (unsigned row = 0; row < 32; ++row)
            for (unsigned col = 0; col < plane_width; ++col) {
                set_plane(plane_b_names, col, row, c.b);
                set_plane(plane_a_names, col, row, c.a);
            }
        if (c.sprite) set_sprite(0, {100, 100, 1, 1, c.sprite, 0});
        fast_render_frame();
        EXPECT_EQ(pixel_index(104, 104), c.expected);
    }
}

TEST(FastRender, DisplayDisabledShowsTheBackgroundColour) {
    for (bool wide : {true, false}) {
        SCOPED_TRACE(wide ? "40 cells" : "32 cells");
        reset_scene(wide);
        machine.video.reg[1] = 0x00;
        machine.video.reg[7] = 0x2A;
        for (unsigned i = 0; i < 0x800; ++i) machine.vram[plane_b_names + i] = 0x0001;
        set_sprite(0, {10, 10, 1, 1, 0x8003, 0});
        fast_render_frame();
        const int width = wide ? 320 : 256;
        for (int y = 0; y < 224; ++y)
            for (int x = 0; x < width; ++x) ASSERT_EQ(pixel_index(x, y), 0x2A);
        if (!wide) {
            EXPECT_EQ(pixel(-1, 100), 0);
            EXPECT_EQ(pixel(256, 100), 0);
        }
    }
}

// In 32-cell mode each line is read from 32 pixels before its first picture pixel: 32 black,
// the 256 picture pixels and 32 black, even with tiles and sprites drawn into those places.
TEST(FastRender, NarrowModeLinesHaveBlackBorders) {
    reset_scene(false);
    for (unsigned i = 0; i < 0x800; ++i) machine.vram[plane_b_names + i] = 0x0001;
    machine.vram[hscroll_table + 1] = 4;  // plane B's extra tile reaches x = 259
    set_sprite(0, {50, -7, 1, 1, 0x0003, 1});   // 1 pixel at x = 0
    set_sprite(1, {60, 255, 1, 1, 0x0005, 0});  // 1 pixel at x = 255, the rest beyond
    fast_render_frame();
    save_png("narrow_borders");
    for (int y = 0; y < 224; ++y) {
        const uint16_t* line = fast_frame + (8 + y) * fast_frame_width + 8 - 32;
        for (int i = 0; i < 32; ++i) ASSERT_EQ(line[i], 0) << "left border, line " << y;
        for (int i = 32; i < 288; ++i) ASSERT_NE(colour_index(line[i]), -1) << "line " << y;
        for (int i = 288; i < 320; ++i) ASSERT_EQ(line[i], 0) << "right border, line " << y;
    }
    EXPECT_EQ(pixel_index(0, 50), 3);
    EXPECT_EQ(pixel_index(1, 50), 1);
    EXPECT_EQ(pixel_index(255, 60), 5);
}

TEST(FastSprites, ThirtySpritesOnTheSameLinesAreAllDrawn) {
    reset_scene();
    for (unsigned n = 0; n < 30; ++n) set_sprite(n, {100, int(10 * n), 1, 1, 0x0004, n + 1 < 30 ? n + 1 : 0});
    fast_render_frame();
    for (int n = 0; n < 30; ++n) EXPECT_EQ(pixel_index(10 * n + 3, 103), 4) << "sprite " << n;
}

TEST(FastSprites, ChainWalkStopsAfter80Or64Sprites) {
    struct Case {
        const char* what;
        bool wide;
        int limit;
    };
    const Case cases[] = {{"40 cells: 80 sprites", true, 80}, {"32 cells: 64 sprites", false, 64}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reset_scene(c.wide);
        // 100 sprites linked in order, sprite n drawn at (8 (n % 25), 20 + 8 (n / 25)).
        for (unsigned n = 0; n < 100; ++n)
            set_sprite(n, {int(20 + 8 * (n / 25)), int(8 * (n % 25)), 1, 1, 0x0006, n + 1 < 100 ? n + 1 : 0});
        fast_render_frame();
        for (int n = 0; n < 100; ++n)
            EXPECT_EQ(pixel_index(8 * (n % 25) + 4, 20 + 8 * (n / 25) + 4), n < c.limit ? 6 : 0)
                << "sprite " << n;
    }
}

// Sprites given as (top, height in cells, X) with X = 0 for masking sprites; the probe is the
// sprite at X = 200 (picture x = 72) and tells whether the masking closed the lines it lies in.
TEST(FastSprites, MaskingSpritesHideLaterSpritesFrameWide) {
    struct ChainSprite {
        int top;
        unsigned cells_h;
        int x;
    };
    struct Case {
        const char* what;
        std::vector<ChainSprite> chain;
        bool probe_drawn;
    };
    const Case cases[] = {
        {"a mask over lines 0-15 hides a sprite within lines 1-16", {{0, 2, 0}, {1, 2, 200}}, false},
        {"... but draws a sprite reaching line 17 whole", {{0, 2, 0}, {2, 2, 200}}, true},
        {"a mask reaching the bottom hides sprites below its top", {{208, 2, 0}, {208, 1, 200}}, false},
        {"... but draws one starting on the line above", {{208, 2, 0}, {207, 1, 200}}, true},
        {"a mask in the middle alone hides nothing", {{100, 2, 0}, {104, 1, 200}}, true},
        {"a mask hides only sprites after it in the chain", {{1, 1, 200}, {0, 4, 0}}, true},
        {"masks joined up to the top hide their whole range",
         {{40, 2, 0}, {16, 3, 0}, {0, 2, 0}, {40, 2, 200}}, false},
        {"... and draw a sprite reaching line 57", {{40, 2, 0}, {16, 3, 0}, {0, 2, 0}, {50, 1, 200}}, true},
        {"X = 1 does not switch masking off", {{0, 2, 1}, {0, 2, 0}, {1, 2, 200}}, false},
        {"a mask over hidden lines changes nothing", {{0, 2, 0}, {1, 1, 0}, {17, 1, 200}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reset_scene();
        const unsigned n = unsigned(c.chain.size());
        int probe_top = 0, probe_lines = 0;
        for (unsigned i = 0; i < n; ++i) {
            const ChainSprite& s = c.chain[i];
            set_sprite(i, {s.top, s.x - 128, 1, s.cells_h, 0x0007, i + 1 < n ? i + 1 : 0});
            if (s.x == 200) probe_top = s.top, probe_lines = int(8 * s.cells_h);
        }
        fast_render_frame();
        for (int y = probe_top; y < probe_top + probe_lines; ++y)
            EXPECT_EQ(pixel_index(75, y), c.probe_drawn ? 7 + ((y - probe_top) >> 3) : 0)
                << "line " << y;
    }
}

// Sprites whose cells lie partly or wholly in the margins, or beyond them.
TEST(FastSprites, EdgesOfTheFrame) {
    struct Case {
        const char* what;
        int top, left;
        struct Probe {
            int row, column;  // frame coordinates
            int colour;
        };
        std::vector<Probe> probes;
    };
    // A 1 x 2 sprite: upper cell colour 8, lower cell colour 9.
    const Case cases[] = {
        {"top at line -12: first cell skipped, second at frame row 4", -12, 100,
         {{4, 110, 9}, {11, 110, 9}, {12, 110, 0}, {3, 110, -2}}},
        {"top at line -8: only the second cell, from frame row 8", -8, 100,
         {{8, 110, 9}, {15, 110, 9}, {16, 110, 0}}},
        {"top at line 223: first cell runs into the bottom margin, second not drawn", 223, 100,
         {{231, 110, 8}, {238, 110, 8}, {239, 110, -2}}},
        {"top at line 216: a cell starting at frame row 232 is not drawn", 216, 100,
         {{231, 110, 8}, {232, 110, -2}, {239, 110, -2}}},
        {"left at x = -7: one pixel column in the picture", 50, -7,
         {{58, 8, 8}, {58, 9, 0}, {58, 1, 8}}},
        {"left at x = -8: only in the left margin, not drawn", 50, -8, {{58, 8, 0}, {58, 0, -2}}},
        {"left at x = 319: one column, the rest in the next row's margin", 50, 319,
         {{58, 327, 8}, {59, 0, 8}, {59, 6, 8}, {59, 7, -2}, {59, 8, 0}}},
        {"left at x = 320 lies beyond the frame: not drawn", 50, 320, {{59, 0, -2}, {58, 327, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reset_scene();
        std::fill_n(fast_frame, fast_frame_rows * fast_frame_width, uint16_t(0));
        set_sprite(0, {c.top, c.left, 1, 2, 0x0008, 0});
        for (unsigned w = 0; w < 16; ++w) machine.vram[9 * 16 + w] = 0x9999;
        fast_render_frame();
        for (const auto& p : c.probes) {
            // -2 marks a margin pixel that must stay as it was (0: the background fill only
            // covers rows 0-231).
            const uint16_t v = frame_at(p.row, p.column);
            if (p.colour == -2) EXPECT_TRUE(v == 0 || colour_index(v) == 0) << p.row << "," << p.column;
            else EXPECT_EQ(colour_index(v), p.colour) << p.row << "," << p.column;
        }
    }
}

// A 2 x 2 sprite from patterns 40-43, each cell a different colour (10 + pattern - 40).
TEST(FastSprites, FlipsTakeCellsFromTheOtherSide) {
    struct Case {
        const char* what;
        uint16_t flips;
        int top_left, top_right, bottom_left, bottom_right;
    };
    const Case cases[] = {
        {"no flip: column order", 0x0000, 10, 12, 11, 13},
        {"horizontal flip: left column from patterns 42 and 43", 0x0800, 12, 10, 13, 11},
        {"vertical flip: rows from the bottom", 0x1000, 11, 13, 10, 12},
        {"both flips", 0x1800, 13, 11, 12, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reset_scene();
        for (unsigned p = 0; p < 4; ++p) {
            const uint32_t v = 10 + p;
            // Pixel 0 of row 0 differs, so that the tile's own flip shows too.
            uint32_t rows[8];
            for (uint32_t& r : rows) r = v * 0x11111111u;
            rows[0] = (rows[0] & 0x0FFFFFFF) | 0xF0000000;
            set_pattern_rows(40 + p, rows);
        }
        set_sprite(0, {100, 100, 2, 2, uint16_t(c.flips | 40), 0});
        fast_render_frame();
        EXPECT_EQ(pixel_index(103, 103), c.top_left);
        EXPECT_EQ(pixel_index(111, 103), c.top_right);
        EXPECT_EQ(pixel_index(103, 111), c.bottom_left);
        EXPECT_EQ(pixel_index(111, 111), c.bottom_right);
        const int corner_x = 100 + ((c.flips & 0x0800) ? 7 : 0);
        const int corner_y = 100 + ((c.flips & 0x1000) ? 7 : 0);
        EXPECT_EQ(pixel_index(corner_x, corner_y), 15);
    }
}

TEST(FastSprites, EarlierSpritesInTheChainAreInFront) {
    reset_scene();
    set_sprite(0, {50, 50, 1, 1, 0x0002, 1});
    set_sprite(1, {54, 54, 1, 1, 0x0003, 0});
    fast_render_frame();
    EXPECT_EQ(pixel_index(55, 55), 2);
    EXPECT_EQ(pixel_index(60, 60), 3);
}

// Random VDP states: every picture pixel must come from highpal and, in 32-cell mode, the
// borders must stay black; the renderer's own bounds checks fire in debug builds.
TEST(FastRender, RandomStatesStayInsideTheFrame) {
    std::mt19937 rng(12345);
    for (int round = 0; round < 500; ++round) {
        for (uint16_t& w : machine.vram) w = uint16_t(rng());
        for (uint16_t& w : machine.vsram) w = uint16_t(rng());
        for (int i = 0; i < 64; ++i) machine.highpal[i] = uint16_t(rng() | 1);
        for (uint8_t& r : machine.video.reg) r = uint8_t(rng());
        if (round % 3 == 0) std::memset(machine.video.reg, 0xFF, sizeof machine.video.reg);
        machine.video.reg[1] |= 0x40;
        if (round & 1) machine.video.reg[12] ^= 1;
        fast_render_frame();
        std::vector<bool> in_palette(0x10000);
        for (uint16_t c : machine.highpal) in_palette[c] = true;
        const bool wide = machine.video.reg[12] & 1;
        const int width = wide ? 320 : 256;
        for (int y = 0; y < 224; ++y) {
            for (int x = 0; x < width; ++x) ASSERT_TRUE(in_palette[pixel(x, y)]) << x << "," << y;
            if (!wide) {
                for (int x = -32; x < 0; ++x) ASSERT_EQ(pixel(x, y), 0);
                for (int x = 256; x < 288; ++x) ASSERT_EQ(pixel(x, y), 0);
            }
        }
    }
}

}  // namespace
