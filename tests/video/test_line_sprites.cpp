#include "tests/video/video_fixture.h"

namespace vdptest {
namespace {

class LineSprites : public VdpTest {
protected:
    void SetUp() override {
        VdpTest::SetUp();
        scene_palette();
        solid_patterns();
        standard_layout();
        reg(7, 4);
    }
    // Screen x of picture column x in either cell mode.
    static int sx(bool wide, int x) { return wide ? x : x + 32; }
};

TEST_F(LineSprites, PerLineLimitCountsListedSpritesOnly) {
    struct Case {
        const char* what;
        bool wide;
        int hidden;       // crossing sprites first in the chain that are not listed
        unsigned hidden_x;
        int visible;      // then 1 x 1 sprites at x = 10i
        int drawn;
    };
    const Case cases[] = {
        {"40 cells: the 21st is not drawn", true, 0, 0, 21, 20},
        {"32 cells: the 17th is not drawn", false, 0, 0, 17, 16},
        {"40 cells: X = 96 is not listed", true, 20, 96, 5, 5},
        {"32 cells: X = 384 is not listed", false, 16, 384, 5, 5},
        {"32 cells: X = 383 is listed", false, 16, 383, 5, 0},
        {"40 cells: X = 447 is listed", true, 20, 447, 5, 0},
    };
    for (const Case& c : cases) {
        reset_vdp();
        scene_palette();
        solid_patterns();
        standard_layout(c.wide);
        reg(7, 4);
        const int total = c.hidden + c.visible;
        for (int i = 0; i < total; ++i) {
            const unsigned x = i < c.hidden ? c.hidden_x : 128 + 10 * unsigned(i - c.hidden);
            sprite(unsigned(i), 128 + 50, x, 1, 1, unsigned(i + 1 < total ? i + 1 : 0), 3);
        }
        const Frame f = render_frame();
        for (int i = 0; i < c.visible; ++i)
            EXPECT_EQ(f.at(sx(c.wide, 10 * i), 50), colour(i < c.drawn ? 3 : 4)) << c.what << ", sprite " << i;
    }
}

TEST_F(LineSprites, MaskingSpritesAtXZeroAndXOne) {
    struct S {
        int top;       // picture line
        unsigned x;    // raw X
    };
    struct Case {
        const char* what;
        std::vector<S> chain;
        std::vector<bool> shown;  // per chain entry with x >= 128, in order
    };
    const Case cases[] = {
        {"X = 0 takes the last listed sprite and ends the line",
         {{50, 138}, {50, 148}, {50, 158}, {50, 0}, {50, 168}}, {true, true, false, false}},
        {"X = 0 first in the chain hides everything", {{50, 0}, {50, 138}}, {false}},
        {"X = 0 off the line has no effect", {{50, 138}, {90, 0}, {50, 148}}, {true, true}},
        {"X = 1 earlier on the line turns masking off",
         {{50, 1}, {50, 138}, {50, 0}, {50, 148}}, {true, true}},
        {"X = 1 on an earlier line of the frame", {{10, 1}, {50, 138}, {50, 0}, {50, 148}}, {true, true}},
    };
    for (const Case& c : cases) {
        const unsigned n = unsigned(c.chain.size());
        for (unsigned i = 0; i < n; ++i)
            sprite(i, unsigned(128 + c.chain[i].top), c.chain[i].x, 1, 1, i + 1 < n ? i + 1 : 0, 3);
        const Frame f = render_frame();
        size_t k = 0;
        for (const S& s : c.chain) {
            if (s.x < 128) continue;
            ASSERT_LT(k, c.shown.size());
            EXPECT_EQ(f.at(int(s.x) - 128, 50), colour(c.shown[k] ? 3 : 4)) << c.what << ", entry " << k;
            ++k;
        }
    }
    // The X = 1 state lasts until line 0 of the next frame, even a skipped line 0.
    sprite(0, 128 + 10, 1, 1, 1, 1, 3);
    sprite(1, 128 + 50, 0, 1, 1, 2, 3);
    sprite(2, 128 + 50, 138, 1, 1, 0, 3);
    EXPECT_EQ(render_frame().at(10, 50), colour(3));
    sprite(0, 128 + 300, 1, 1, 1, 1, 3);
    line_skip = 1;
    EXPECT_EQ(render_frame().at(10, 50), colour(4));
}

TEST_F(LineSprites, ChainWalkStopsAfterEightySprites) {
    // A chain of 100 sprites where only the 80th and 81st cross line 100.
    for (unsigned i = 0; i < 100; ++i) {
        const bool crossing = i == 79 || i == 80;
        sprite(i, crossing ? 128 + 100 : 128 + 300, 128 + (i == 79 ? 10 : 20), 1, 1, (i + 1) % 100, 3);
    }
    Frame f = render_frame();
    EXPECT_EQ(f.at(10, 100), colour(3)) << "the 80th is examined";
    EXPECT_EQ(f.at(20, 100), colour(4)) << "the 81st is not";
    // Looping links end too: 0 -> 1 -> 2 -> 1 -> ...
    sprite(0, 128 + 100, 128 + 30, 1, 1, 1, 3);
    sprite(1, 128 + 100, 128 + 40, 1, 1, 2, 3);
    sprite(2, 128 + 100, 128 + 50, 1, 1, 1, 3);
    f = render_frame();
    EXPECT_EQ(f.at(30, 100), colour(3));
    EXPECT_EQ(f.at(40, 100), colour(3));
    EXPECT_EQ(f.at(50, 100), colour(3));
}

TEST_F(LineSprites, PositionsAndRightEdgeClipping) {
    // Columns take patterns first, first + 1, ...: colours 3-6, 5-6 and 6 then 7 below.
    sprite(0, 128 + 20, 97, 4, 1, 1, 3);        // 32 pixels wide, one pixel at x = 0
    sprite(1, 128 + 40, 128 + 316, 2, 1, 2, 5); // first column clipped at the right edge
    sprite(2, 128 + 60, 128 - 7, 1, 2, 0, 6);   // 1 x 2 cells, 7 pixels left of the picture
    const Frame f = render_frame();
    save_picture(f, "sprite_positions");
    EXPECT_EQ(f.at(0, 20), colour(6));
    EXPECT_EQ(f.at(1, 20), colour(4));
    EXPECT_EQ(f.at(315, 40), colour(4));
    EXPECT_EQ(f.at(316, 40), colour(5));
    EXPECT_EQ(f.at(319, 40), colour(5));
    EXPECT_EQ(f.at(0, 60), colour(6));
    EXPECT_EQ(f.at(0, 75), colour(7)) << "second cell row";
    EXPECT_EQ(f.at(1, 60), colour(4));
    EXPECT_EQ(f.at(0, 76), colour(4));
}

TEST_F(LineSprites, FlipsPickPatternsByColumnAndRow) {
    // Pattern 32 + k: colour k + 1, its row 0 colour 14 and pixel 0 of other rows colour 15.
    for (unsigned k = 0; k < 4; ++k) {
        const uint32_t body = 0x11111111u * (k + 1);
        const uint32_t row = (body & 0x0FFFFFFF) | 0xF0000000;
        write_pattern(32 + k, {0xEEEEEEEE, row, row, row, row, row, row, row});
    }
    struct Probe {
        int dx, dy;
        unsigned c;
    };
    struct Case {
        const char* what;
        uint16_t flips;
        std::vector<Probe> probes;
    };
    const Case cases[] = {
        {"no flip: columns 32/33 then 34/35",
         0, {{0, 0, 14}, {0, 1, 15}, {1, 1, 1}, {1, 9, 2}, {8, 1, 15}, {9, 1, 3}, {9, 9, 4}}},
        {"horizontal flip: left column from 34/35, mirrored",
         0x0800, {{0, 1, 3}, {7, 1, 15}, {0, 9, 4}, {8, 1, 1}, {15, 1, 15}, {15, 9, 15}, {8, 0, 14}}},
        {"vertical flip: rows from the bottom, 33 over 32",
         0x1000, {{1, 0, 2}, {0, 0, 15}, {1, 8, 1}, {1, 15, 14}, {9, 15, 14}, {9, 0, 4}}},
        {"both flips",
         0x1800, {{0, 0, 4}, {7, 0, 15}, {0, 15, 14}, {8, 15, 14}, {15, 8, 15}}},
    };
    for (const Case& c : cases) {
        sprite(0, 128 + 30, 128 + 50, 2, 2, 0, uint16_t(32 | c.flips));
        const Frame f = render_frame();
        if (c.flips == 0x0800) save_picture(f, "sprite_hflip");
        for (const Probe& p : c.probes)
            EXPECT_EQ(f.at(50 + p.dx, 30 + p.dy), colour(p.c)) << c.what << " at " << p.dx << "," << p.dy;
    }
}

TEST_F(LineSprites, OverlapsAndPriority) {
    const struct {
        const char* what;
        uint16_t first, second;
        unsigned expected;
    } cases[] = {
        {"earlier low sprite in front", 3, 5, 3},
        {"earlier high sprite in front", 0x8000 | 3, 0x8000 | 5, 3},
        {"a later high sprite above an earlier low one", 3, 0x8000 | 5, 5},
        {"an earlier high sprite above a later low one", 0x8000 | 3, 5, 3},
        {"a transparent earlier sprite lets the later show", 0, 5, 5},
    };
    for (auto c : cases) {
        sprite(0, 128 + 30, 128 + 50, 1, 1, 1, c.first);
        sprite(1, 128 + 30, 128 + 50, 1, 1, 0, c.second);
        EXPECT_EQ(render_frame().at(53, 33), colour(c.expected)) << c.what;
    }
}

TEST_F(LineSprites, PaletteAndInterlacePositions) {
    sprite(0, 128 + 30, 128 + 50, 1, 1, 0, uint16_t(0x6000 | 3));
    EXPECT_EQ(render_frame().at(50, 30), colour(48 + 3)) << "palette 3";
    // Interlace mode 2 takes the top from Y bits 9-1, for the scan and the drawing alike, and
    // doubles the pattern index: Y = 2 (128 + 30) shows on lines 30-37 the even rows of the
    // 16-row pattern 8, that is patterns 16 and 17.
    reg(12, 0x87);
    solid_pattern(16, 9);
    solid_pattern(17, 0);
    sprite(0, 2 * (128 + 30), 128 + 50, 1, 1, 0, 8);
    Frame f = render_frame();
    EXPECT_EQ(f.at(50, 29), colour(4));
    EXPECT_EQ(f.at(50, 30), colour(9));
    EXPECT_EQ(f.at(50, 33), colour(9));
    EXPECT_EQ(f.at(50, 34), colour(4)) << "pattern 17 is transparent";
    // Interlace mode 1 places sprites as without interlace.
    reg(12, 0x83);
    sprite(0, 128 + 30, 128 + 50, 1, 1, 0, 3);
    f = render_frame();
    EXPECT_EQ(f.at(50, 29), colour(4));
    EXPECT_EQ(f.at(50, 30), colour(3));
    EXPECT_EQ(f.at(50, 37), colour(3));
    EXPECT_EQ(f.at(50, 38), colour(4));
}


TEST_F(LineSprites, TableBaseIgnoresBitZeroIn40CellMode) {
    // reg 5 = 0x6D: table at 0xDA00 in 32-cell mode, at 0xD800 in 40-cell mode.
    reg(5, 0x6D);
    sprite(0, 128 + 30, 128 + 50, 1, 1, 0, 3);  // written at 0xD800
    EXPECT_EQ(render_frame().at(50, 30), colour(3));
    reg(12, 0x00);
    EXPECT_EQ(render_frame().at(32 + 50, 30), colour(4)) << "32 cells read 0xDA00";
    vram_word(0xDA00, 128 + 30);
    vram_word(0xDA02, 0);
    vram_word(0xDA04, 5);
    vram_word(0xDA06, 128 + 60);
    EXPECT_EQ(render_frame().at(32 + 60, 30), colour(5));
}


TEST_F(LineSprites, ChainChangesBetweenLinesAreFollowed) {
    // Sprites 1 and 2 overlap on lines 4-11; whichever comes first in the chain is in front.
    // The links change between lines 7 and 8 of a frame, as a program may change them.
    sprite(0, 128 + 300, 128, 1, 1, 1, 3);
    sprite(1, 128 + 4, 128 + 50, 1, 1, 2, 5);
    sprite(2, 128 + 4, 128 + 50, 1, 1, 0, 6);
    Frame f;
    capture = &f;
    line_callback = collect;
    for (int y = 0; y < 8; ++y) render_line(y);
    vram_word(sprites_at + 2, 2);          // 0 -> 2
    vram_word(sprites_at + 8 * 2 + 2, 1);  // 2 -> 1
    vram_word(sprites_at + 8 * 1 + 2, 0);  // 1 ends the chain
    for (int y = 8; y < 224; ++y) render_line(y);
    line_callback = nullptr;
    capture = nullptr;
    EXPECT_EQ(f.at(50, 7), colour(5)) << "before the change sprite 1 is in front";
    EXPECT_EQ(f.at(50, 8), colour(6)) << "after it sprite 2 is";
    // Back to the first chain on the next frame.
    vram_word(sprites_at + 2, 1);
    vram_word(sprites_at + 8 * 1 + 2, 2);
    vram_word(sprites_at + 8 * 2 + 2, 0);
    EXPECT_EQ(render_frame().at(50, 8), colour(5));
}

// A sprite moved between lines of a frame shows at its new place on the lines drawn after the
// move, whichever way the new position reached VRAM.
TEST_F(LineSprites, TableChangedBetweenLinesByEveryPathIntoVram) {
    constexpr uint16_t moved = 128 + 60;  // from line 100 to line 60
    const struct {
        const char* what;
        void (*store)();
    } paths[] = {
        {"data port", [] { vram_word(sprites_at, moved); }},
        {"68000 transfer", [] {
             fake_bus.ram[0] = moved;
             reg(1, 0x54);
             reg(19, 1), reg(20, 0);
             reg(21, 0x00), reg(22, 0x80), reg(23, 0x7F);  // work RAM 0xFF0000
             command(VRAM_W | DMA, sprites_at);
         }},
        {"fill", [] {
             reg(1, 0x54);
             reg(19, 1), reg(20, 0), reg(23, 0x80);
             command(VRAM_W | DMA, sprites_at);
             data(uint16_t(moved << 8));  // the byte pair lands swapped
         }},
        {"copy", [] {
             vram_word(0x1000, moved);
             reg(1, 0x54);
             reg(15, 1);  // byte by byte: the two bytes land as they are
             reg(19, 2), reg(20, 0);
             reg(21, 0x00), reg(22, 0x10), reg(23, 0xC0);
             command(VRAM_R | DMA | 0x10, sprites_at);
         }},
        {"raw store, as a state load makes", [] { machine.vram[sprites_at / 2] = moved; }},
    };
    for (const auto& p : paths) {
        reset_vdp();
        scene_palette();
        solid_patterns();
        standard_layout();
        reg(7, 4);
        sprite(0, 128 + 100, 128 + 50, 1, 1, 0, 3);
        render_frame();  // the table as it stands is what the lines were last drawn from
        Frame f;
        capture = &f;
        line_callback = collect;
        for (int y = 0; y < 50; ++y) render_line(y);
        p.store();
        reg(1, 0x44);
        for (int y = 50; y < 224; ++y) render_line(y);
        line_callback = nullptr;
        capture = nullptr;
        ASSERT_EQ(machine.vram[sprites_at / 2], moved) << p.what;
        EXPECT_EQ(f.at(52, 62), colour(3)) << p.what << ": drawn at its new place";
        EXPECT_EQ(f.at(52, 102), colour(4)) << p.what << ": gone from the old one";
    }
}

}  // namespace
}  // namespace vdptest
