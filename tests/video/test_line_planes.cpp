#include <functional>
#include <random>

#include "tests/video/video_fixture.h"
#include "video/line_render.h"
#include "video/vdp_tables.h"

namespace vdptest {
namespace {

class LinePlanes : public VdpTest {
protected:
    void SetUp() override {
        VdpTest::SetUp();
        scene_palette();
        solid_patterns();
        standard_layout();
        reg(7, 4);  // background: colour 4
    }
    // First x on line y showing colour entry c, or -1.
    static int first_x(const Frame& f, int y, unsigned c) {
        for (int x = 0; x < 320; ++x)
            if (f.at(x, y) == colour(c)) return x;
        return -1;
    }
};

TEST_F(LinePlanes, LayerPriorityOrder) {
    // Plane B draws colour 1, plane A colour 2, the sprite colour 3; 0 = layer absent.
    struct Case {
        const char* what;
        int b, a, s;  // 0 absent, 1 low, 2 high
        unsigned expected, below;  // at the sprite, and on a line without it
    };
    const Case cases[] = {
        {"background alone", 0, 0, 0, 4, 4},
        {"plane B low over the background", 1, 0, 0, 1, 1},
        {"plane A low over plane B low", 1, 1, 0, 2, 2},
        {"low sprite over both low planes", 1, 1, 1, 3, 2},
        {"plane B high over a low sprite", 2, 1, 1, 1, 1},
        {"plane A high over plane B high", 2, 2, 1, 2, 2},
        {"plane A high over a low sprite", 1, 2, 1, 2, 2},
        {"high sprite over plane A high", 2, 2, 2, 3, 2},
        {"high sprite over plane B high", 2, 0, 2, 3, 1},
        {"plane B high over plane A low", 2, 1, 0, 1, 1},
    };
    for (const Case& c : cases) {
        fill_plane(plane_b_at, 64, 32, uint16_t(c.b ? 1 | (c.b == 2) << 15 : 0));
        fill_plane(plane_a_at, 64, 32, uint16_t(c.a ? 2 | (c.a == 2) << 15 : 0));
        sprite(0, c.s ? 128 + 50 : 0, 128 + 100, 1, 1, 0, uint16_t(3 | (c.s == 2) << 15));
        const Frame f = render_frame();
        EXPECT_EQ(f.at(100, 50), colour(c.expected)) << c.what;
        EXPECT_EQ(f.at(100, 60), colour(c.below)) << c.what << ", below the sprite";
    }
}

TEST_F(LinePlanes, HorizontalScrollModes) {
    // A marker tile in plane column 5 whose first pixel is colour 7, the rest colour 8; plane B's
    // marker uses 9 and 10. The scroll table gives line L the values 7 + 2L (A) and 3 (B).
    write_pattern(16, {0x78888888, 0x78888888, 0x78888888, 0x78888888, 0x78888888, 0x78888888,
                       0x78888888, 0x78888888});
    write_pattern(17, {0x9AAAAAAA, 0x9AAAAAAA, 0x9AAAAAAA, 0x9AAAAAAA, 0x9AAAAAAA, 0x9AAAAAAA,
                       0x9AAAAAAA, 0x9AAAAAAA});
    for (unsigned row = 0; row < 32; ++row) {
        plane_entry(plane_a_at, 64, 5, row, 16);
        plane_entry(plane_b_at, 64, 5, row, 17);
    }
    for (unsigned line = 0; line < 224; ++line) {
        vram_word(hscroll_at + 4 * line, uint16_t(7 + 2 * line));
        vram_word(hscroll_at + 4 * line + 2, 3);
    }
    const struct {
        const char* what;
        unsigned mode;
        int line, a_x, b_x;
    } cases[] = {
        {"mode 0 uses the first pair on every line", 0, 100, 47, 43},
        {"mode 1 behaves as mode 0", 1, 100, 47, 43},
        {"mode 2 takes the pair of line 8k", 2, 13, 40 + 7 + 16, 43},
        {"mode 2 first line of a band", 2, 16, 40 + 7 + 32, 43},
        {"mode 3 takes the line's own pair", 3, 13, 40 + 7 + 26, 43},
        {"mode 3 further down", 3, 120, 40 + 7 + 240, 43},
    };
    for (auto c : cases) {
        reg(11, c.mode);
        const Frame f = render_frame();
        EXPECT_EQ(first_x(f, c.line, 7), c.a_x) << c.what;
        EXPECT_EQ(first_x(f, c.line, 9), c.b_x) << c.what << " (plane B)";
        if (c.mode == 0) save_picture(f, "hscroll_mode0");
        if (c.mode == 3) save_picture(f, "hscroll_mode3");
    }
    // Negative values move left, and the plane wraps at its width of 512 pixels.
    reg(11, 0);
    for (auto [hs, expected] : {std::pair{0xFFF0u, 24}, std::pair{500u, 28}, std::pair{0x0200u, 40}}) {
        vram_word(hscroll_at, uint16_t(hs));
        EXPECT_EQ(first_x(render_frame(), 0, 7), expected) << hs;
    }
}

TEST_F(LinePlanes, ScrolledPlaneDrawsAnExtraLeftTile) {
    // Scroll 3: the extra tile at x = -5 shows plane column W - 1.
    for (unsigned row = 0; row < 32; ++row) plane_entry(plane_a_at, 64, 63, row, 6);
    vram_word(hscroll_at, 3);
    const Frame f = render_frame();
    for (int x = 0; x <= 2; ++x) EXPECT_EQ(f.at(x, 0), colour(6)) << x;
    EXPECT_EQ(f.at(3, 0), colour(4));
    EXPECT_EQ(f.at(318, 0), colour(4)) << "column 63 shows only in the extra tile";
}

TEST_F(LinePlanes, VerticalScrollWholePlaneAndTwoCellColumns) {
    // Plane A row r shows solid colour (r % 15) + 1.
    for (unsigned row = 0; row < 32; ++row)
        for (unsigned col = 0; col < 64; ++col) plane_entry(plane_a_at, 64, col, row, uint16_t(row % 15 + 1));
    const auto row_colour = [](unsigned plane_y) { return colour((plane_y >> 3) % 32 % 15 + 1); };

    vsram_word(0, 16);
    Frame f = render_frame();
    for (int y : {0, 63, 64, 200}) EXPECT_EQ(f.at(10, y), row_colour(unsigned(y + 16) & 255)) << y;
    vsram_word(0, 0x1F0);  // 496 & 255 = -16
    f = render_frame();
    for (int y : {0, 15, 16, 223}) EXPECT_EQ(f.at(10, y), row_colour(unsigned(y + 240) & 255)) << y;

    // Two-cell columns: pair k of plane A takes vsram entry 2k, here 8k.
    reg(11, 4);
    for (unsigned k = 0; k < 20; ++k) {
        vsram_word(2 * k, uint16_t(8 * k));
        vsram_word(2 * k + 1, 0x55);  // plane B's entries must not matter to A
    }
    f = render_frame();
    save_picture(f, "vscroll_two_cell");
    for (int k : {0, 1, 7, 19})
        for (int y : {0, 100})
            EXPECT_EQ(f.at(16 * k + 5, y), row_colour(unsigned(y + 8 * k))) << "pair " << k << " line " << y;
    // With a fine horizontal scroll the extra left tile and tiles 0, 1 use pair 0.
    vram_word(hscroll_at, 3);
    f = render_frame();
    EXPECT_EQ(f.at(0, 100), row_colour(100));
    EXPECT_EQ(f.at(18, 100), row_colour(100)) << "tile 1 ends at x = 18";
    EXPECT_EQ(f.at(19, 100), row_colour(108)) << "tile 2 uses pair 1";
}

TEST_F(LinePlanes, WindowPlacement) {
    fill_plane(plane_a_at, 64, 32, 2);
    fill_plane(window_at, 64, 32, 5);
    struct Case {
        const char* what;
        bool wide;
        unsigned r17, r18;
        int line, x;
        bool window;
    };
    const Case cases[] = {
        {"reg 18 0x05: window above line 40", true, 0, 0x05, 39, 300, true},
        {"reg 18 0x05: plane A from line 40", true, 0, 0x05, 40, 0, false},
        {"reg 18 0x85: plane A above line 40", true, 0, 0x85, 39, 0, false},
        {"reg 18 0x85: window from line 40", true, 0, 0x85, 223, 319, true},
        {"reg 17 0x8A: plane A left of cell 20", true, 0x8A, 0, 100, 159, false},
        {"reg 17 0x8A: window from cell 20", true, 0x8A, 0, 100, 160, true},
        {"reg 17 0x0A: window over cells 0-19", true, 0x0A, 0, 100, 159, true},
        {"reg 17 0x0A: plane A beyond", true, 0x0A, 0, 100, 160, false},
        {"reg 17 0x1F: left window covers all", true, 0x1F, 0, 100, 319, true},
        {"reg 17 0x14: h = 20 covers all", true, 0x14, 0, 100, 319, true},
        {"reg 17 0x80: right window from cell 0", true, 0x80, 0, 100, 0, true},
        {"reg 17 0x94: h = 20 right means no window", true, 0x94, 0, 100, 319, false},
        {"reg 18 wins over reg 17", true, 0x0A, 0x85, 50, 200, true},
        {"32 cells: reg 17 0x10 left covers all", false, 0x10, 0, 100, 255, true},
        {"32 cells: reg 17 0x90 right window is empty", false, 0x90, 0, 100, 255, false},
        {"32 cells: reg 17 0x88 window from cell 16", false, 0x88, 0, 100, 128, true},
        {"32 cells: reg 17 0x88 plane A left", false, 0x88, 0, 100, 127, false},
    };
    for (const Case& c : cases) {
        reg(12, c.wide ? 0x81 : 0x00);
        reg(17, c.r17);
        reg(18, c.r18);
        const Frame f = render_frame();
        const int x = c.wide ? c.x : c.x + 32;
        EXPECT_EQ(f.at(x, c.line), colour(c.window ? 5 : 2)) << c.what;
    }
    reg(12, 0x81);
    reg(17, 0x8A);
    reg(18, 0x05);
    save_picture(render_frame(), "window_split");
}

TEST_F(LinePlanes, WindowPassFollowsItsFirstTile) {
    fill_plane(window_at, 64, 32, 5);
    reg(18, 0x1F);  // every line is a window line
    sprite(0, 128 + 20, 128 + 100, 1, 1, 1, 3);          // low
    sprite(1, 128 + 20, 128 + 200, 1, 1, 0, 0x8000 | 6); // high
    Frame f = render_frame();
    EXPECT_EQ(f.at(100, 20), colour(3)) << "low window under a low sprite";
    // The first entry's priority moves the whole line's window, its low tiles too, above the
    // low sprites; the high sprite stays on top.
    for (unsigned row = 0; row < 32; ++row) plane_entry(window_at, 64, 0, row, 0x8000 | 5);
    f = render_frame();
    EXPECT_EQ(f.at(100, 20), colour(5));
    EXPECT_EQ(f.at(200, 20), colour(6));
    EXPECT_EQ(f.at(0, 20), colour(5));
}

TEST_F(LinePlanes, NarrowModeBordersAndHiddenPixels) {
    reg(12, 0x00);
    fill_plane(plane_b_at, 64, 32, 1);
    vram_word(hscroll_at + 2, 3);  // plane B's extra tiles reach past x = 255
    sprite(0, 128 + 10, 128 + 250, 4, 1, 0, 3);
    const Frame f = render_frame();
    save_picture(f, "narrow_borders");
    for (int y : {0, 10, 223}) {
        for (int x = 0; x < 32; ++x) ASSERT_EQ(f.at(x, y), 0) << x << "," << y;
        for (int x = 288; x < 320; ++x) ASSERT_EQ(f.at(x, y), 0) << x << "," << y;
        EXPECT_EQ(f.at(32, y), colour(1));
        EXPECT_EQ(f.at(32 + 255, y), colour(y == 10 ? 3 : 1));
    }
}

TEST_F(LinePlanes, LineSkipAndDisplayOff) {
    fill_plane(plane_b_at, 64, 32, 1);
    Frame f = render_frame(2);
    EXPECT_EQ(f.delivered[0], 1);
    EXPECT_EQ(f.delivered[1], 0) << "skipped: not drawn, not handed out";
    EXPECT_EQ(f.delivered[2], 0);
    EXPECT_EQ(f.delivered[3], 1);
    EXPECT_EQ(line_skip, 0);
    // A skip asked for on the last line carries into the next frame.
    line_skip = 1;
    f = render_frame();
    EXPECT_EQ(f.delivered[0], 0);
    EXPECT_EQ(f.delivered[1], 1);

    reg(1, 0x04);
    f = render_frame();
    for (int y = 0; y < 224; ++y) {
        ASSERT_EQ(f.delivered[y], 1);
        ASSERT_EQ(f.at(0, y), colour(4));
        ASSERT_EQ(f.at(319, y), colour(4));
    }
    reg(12, 0x00);
    f = render_frame();
    EXPECT_EQ(f.at(0, 5), 0);
    EXPECT_EQ(f.at(32, 5), colour(4));
    // With no callback installed the lines are drawn and nothing is skipped.
    line_callback = nullptr;
    render_line(0);
    EXPECT_EQ(line_skip, 0);
}


TEST_F(LinePlanes, PlaneSizesAndTableAddressing) {
    // A marker tile (colour 7 then 8) at one plane cell; where does it appear?
    write_pattern(16, {0x78888888, 0x78888888, 0x78888888, 0x78888888, 0x78888888, 0x78888888,
                       0x78888888, 0x78888888});
    struct Case {
        const char* what;
        unsigned r16, width;  // register 16 and the row length it implies
        unsigned col, row;
        uint16_t hs, vs;
        int line, x;
    };
    const Case cases[] = {
        {"32 x 32 wraps at 256 pixels", 0x00, 32, 2, 0, 256 + 8, 0, 0, 24},
        {"code 2 is 64 cells wide", 0x02, 64, 40, 0, uint16_t(-300), 0, 0, 20},
        {"128 cells wide", 0x03, 128, 100, 0, uint16_t(-760), 0, 0, 40},
        {"64 cells high wraps at 512 lines", 0x11, 64, 1, 60, 0, 480, 0, 8},
        {"32 cells high wraps at 256 lines", 0x01, 64, 1, 2, 0, 256 + 16, 0, 8},
    };
    for (const Case& c : cases) {
        reg(16, c.r16);
        fill_plane(plane_a_at, 64, 32, 0);  // 4 KB: covers every layout's rows used here
        plane_entry(plane_a_at, c.width, c.col, c.row, 16);
        vram_word(hscroll_at, c.hs);
        vsram_word(0, c.vs);
        const Frame f = render_frame();
        EXPECT_EQ(first_x(f, c.line, 7), c.x) << c.what;
    }
    // In 32-cell mode the window table drops bit 1 of register 3 less and has 32-entry rows.
    reg(16, 0x01);
    vsram_word(0, 0);
    fill_plane(plane_a_at, 64, 32, 0);
    reg(12, 0x00);
    reg(3, 0x2E);  // 0xB800 in 32-cell mode, 0xB000 in 40-cell mode
    reg(18, 0x1F);
    vram_word(0xB800 + 2 * (32 * 1 + 3), 16);  // row 1, column 3
    EXPECT_EQ(first_x(render_frame(), 8, 7), 32 + 24);
    reg(12, 0x81);
    vram_word(0xB000 + 2 * (64 * 1 + 5), 16);  // row 1, column 5
    EXPECT_EQ(first_x(render_frame(), 8, 7), 40);
}

TEST_F(LinePlanes, TransparentRowsAreRememberedPerPatternRow) {
    // Pattern 16: rows 0-3 empty, rows 4-7 solid colour 9. With two-cell vertical scroll, pair 0
    // shows an empty row of the same entry whose row 4 pair 1 shows.
    write_pattern(16, {0, 0, 0, 0, 0x99999999, 0x99999999, 0x99999999, 0x99999999});
    fill_plane(plane_a_at, 64, 32, 16);
    reg(11, 4);
    vsram_word(0, 0);
    vsram_word(2, 4);
    const Frame f = render_frame();
    EXPECT_EQ(f.at(0, 0), colour(4)) << "pair 0, row 0: transparent";
    EXPECT_EQ(f.at(16, 0), colour(9)) << "pair 1, row 4: drawn although the entry repeats";
}


TEST_F(LinePlanes, ChangesBetweenLinesShowOnTheirLine) {
    // A colour and a scroll value changed after line 99 is drawn, as a raster effect does.
    fill_plane(plane_b_at, 64, 32, 1);
    for (unsigned row = 0; row < 32; ++row) plane_entry(plane_a_at, 64, 5, row, 6);
    Frame f;
    capture = &f;
    line_callback = collect;
    for (int y = 0; y < 100; ++y) render_line(y);
    set_colour(1, rgb(1, 2, 3));
    vram_word(hscroll_at, 16);
    for (int y = 100; y < 224; ++y) render_line(y);
    line_callback = nullptr;
    capture = nullptr;
    EXPECT_EQ(f.at(0, 99), cram_to_rgb565(rgb(7, 0, 0)));
    EXPECT_EQ(f.at(0, 100), cram_to_rgb565(rgb(1, 2, 3)));
    EXPECT_EQ(first_x(f, 99, 6), 40);
    EXPECT_EQ(first_x(f, 100, 6), 56);
}

TEST_F(LinePlanes, ColourChangesBetweenLinesReachTheirPaletteOnly) {
    // Plane B shows pattern 5 in palette p; after line 99 one colour changes. A palette's entry 0
    // is never a pattern pixel, but is the background colour when register 7 names it.
    const struct {
        const char* what;
        unsigned palette, changed;
        bool pattern_changes;
    } cases[] = {
        {"palette 0, colour 5", 0, 5, true}, {"palette 3, colour 5", 3, 48 + 5, true},
        {"palette 2, another palette's colour 5", 2, 16 + 5, false},
        {"palette 1, its entry 0", 1, 16, false},
    };
    for (const auto& c : cases) {
        reset_vdp();
        scene_palette();
        solid_patterns();
        standard_layout();
        reg(7, c.changed);
        fill_plane(plane_b_at, 64, 32, uint16_t(c.palette << 13 | 5));
        for (unsigned row = 0; row < 32; ++row) plane_entry(plane_b_at, 64, 0, row, 0);  // background
        render_frame();
        const uint16_t before = colour(16 * c.palette + 5);
        Frame f;
        capture = &f;
        line_callback = collect;
        for (int y = 0; y < 100; ++y) render_line(y);
        set_colour(c.changed, rgb(1, 2, 3));
        for (int y = 100; y < 224; ++y) render_line(y);
        line_callback = nullptr;
        capture = nullptr;
        const uint16_t now = cram_to_rgb565(rgb(1, 2, 3));
        EXPECT_EQ(f.at(20, 99), before) << c.what;
        EXPECT_EQ(f.at(20, 100), c.pattern_changes ? now : before) << c.what;
        EXPECT_EQ(f.at(0, 100), now) << c.what << ": background";
    }
}


TEST_F(LinePlanes, MemoriesWrittenDirectlyBetweenLinesShowOnTheirLine) {
    // Save-state loads and tests write the memories without the ports; whatever the plane pass
    // keeps from them must follow. Each change made after line 99 must leave lines 0-99 as
    // before and give lines 100-223 exactly what a frame drawn wholly after it shows.
    write_pattern(16, {0x12345670, 0x89ABCDEF, 0x0F0F0F0F, 0x11112222, 0x33334444, 0x55556666,
                       0x77778888, 0x9999AAAA});
    fill_plane(plane_b_at, 64, 32, uint16_t(0x2000 | 16));               // palette 1
    fill_plane(plane_a_at, 64, 32, uint16_t(0x8000 | 0x4800 | 16));      // high, palette 2, h-flipped
    for (unsigned row = 0; row < 32; ++row) plane_entry(plane_a_at, 64, 3, row, 0);  // B shows
    sprite(0, 128 + 96, 128 + 64, 4, 2, 0, 3);  // low, under plane A's high tiles
    const struct {
        const char* what;
        std::function<void()> change;
    } cases[] = {
        {"a pattern row", [] { machine.vram[16 * 16 + 2 * 4] ^= 0x0F00; }},
        {"a plane B name entry", [] { machine.vram[plane_b_at / 2 + 64 * 12 + 3] = 0x1000 | 16; }},
        {"a plane A entry's priority", [] { machine.vram[plane_a_at / 2 + 64 * 12 + 9] &= 0x7FFF; }},
        {"a colour of palette 1", [] { machine.highpal[16 + 3] = 0x1234; }},
        {"a colour of palette 2", [] { machine.highpal[32 + 10] = 0x4321; }},
        {"the horizontal scroll", [] { machine.vram[hscroll_at / 2] = 5; }},
        {"the vertical scroll", [] { machine.vsram[1] = 3; }},
    };
    const uint16_t* const vram_copy = machine.vram;
    const std::vector<uint16_t> vram(vram_copy, vram_copy + 0x8000);
    const std::vector<uint16_t> vsram(machine.vsram, machine.vsram + 64);
    const std::vector<uint16_t> highpal(machine.highpal, machine.highpal + 64);
    for (const auto& c : cases) {
        std::copy(vram.begin(), vram.end(), machine.vram);
        std::copy(vsram.begin(), vsram.end(), machine.vsram);
        std::copy(highpal.begin(), highpal.end(), machine.highpal);
        const Frame before = render_frame();
        Frame mixed;
        capture = &mixed;
        line_callback = collect;
        for (int y = 0; y < 100; ++y) render_line(y);
        c.change();
        for (int y = 100; y < 224; ++y) render_line(y);
        line_callback = nullptr;
        capture = nullptr;
        const Frame after = render_frame();
        int changed = 0;
        for (int y = 0; y < 224; ++y)
            for (int x = 0; x < 320; ++x) {
                ASSERT_EQ(mixed.at(x, y), (y < 100 ? before : after).at(x, y)) << c.what << " at " << x << "," << y;
                changed += y >= 100 && before.at(x, y) != after.at(x, y);
            }
        EXPECT_GT(changed, 0) << c.what << ": the change must show";
    }
}

// VRAM, colours and vertical scroll values at random.
void random_memories(std::mt19937& rng) {
    for (uint16_t& w : machine.vram) w = uint16_t(rng());
    for (unsigned i = 0; i < 64; ++i) {
        machine.highpal[i] = uint16_t(rng());
        machine.vsram[i] = uint16_t(rng());
    }
}

TEST(LinePlaneDecoders, EveryDecoderDrawsAsTheColourPairs) {
    // Random memories and registers reach every flip, priority, palette, scroll mode and
    // plane size; each pass the processor has must give the colour-pair tables' frame.
    int compared = 0;
    for (PlaneDecoder d : {PlaneDecoder::shuffles, PlaneDecoder::paired}) {
        for (uint32_t seed = 1; seed <= 24; ++seed) {
            reset_vdp();
            std::mt19937 rng(seed);
            random_memories(rng);
            for (uint8_t& r : machine.video.reg) r = uint8_t(rng());
            machine.video.reg[1] |= 0x40;
            // Now and then no sprites, so that lines draw their high tiles at once.
            if (seed % 3 == 0) {
                const unsigned table = sprite_table(machine.video.reg);
                machine.vram[table] = machine.vram[table + 1] = 0;
            }
            core_options = (seed & 1) ? uint32_t(OPT_SHADOW) : 0u;
            Frame decoded, paired;
            if (!line_planes_choose(d)) break;
            render_into(decoded);
            line_planes_choose(PlaneDecoder::pairs);
            render_into(paired);
            ASSERT_EQ(decoded.px, paired.px) << "decoder " << int(d) << ", seed " << seed;
            ++compared;
        }
    }
    line_planes_choose(PlaneDecoder::paired);
    reset_vdp();
    if (!compared) GTEST_SKIP() << "this processor has neither SSSE3 nor AVX2";
}

TEST(LinePlaneOrder, HighTilesDrawnAtOnceOrKeptForLaterAgree) {
    // A line with a low sprite keeps its plane high tiles until the sprite is drawn; a line
    // without one draws them at once. A wholly transparent low sprite crossing lines 0-31 in
    // one frame and lines 100-131 in the other must change nothing.
    for (uint32_t seed = 1; seed <= 12; ++seed) {
        reset_vdp();
        std::mt19937 rng(seed);
        random_memories(rng);
        standard_layout(seed & 1);
        reg(7, rng() & 0x3F);
        reg(11, rng() & 7);
        // Plane sizes whose name tables stay clear of the sprite table, and patterns below
        // all the tables, so that moving the sprite moves nothing else.
        static const unsigned sizes[] = {0x00, 0x01, 0x10};
        reg(16, sizes[seed % 3]);
        for (unsigned table : {plane_a_at, plane_b_at})
            for (unsigned i = 0; i < 2048; ++i) machine.vram[table / 2 + i] = uint16_t((rng() & 0xF800) | rng() % 0x500);
        for (unsigned i = 0; i < 4 * 16; ++i) machine.vram[0x100 * 16 + i] = 0;  // patterns 0x100-0x103
        Frame frames[2];
        for (int f = 0; f < 2; ++f) {
            sprite(0, 128 + (f ? 100 : 0), 128 + 60, 1, 4, 0, 0x0100);
            render_into(frames[f]);
        }
        ASSERT_EQ(frames[0].px, frames[1].px) << "seed " << seed;
    }
    reset_vdp();
}

}  // namespace
}  // namespace vdptest
