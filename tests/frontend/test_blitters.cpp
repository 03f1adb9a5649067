// The line blitters: where source pixels land in each layout, the blends, and that no layout
// writes outside the screen whatever the buffer's pitches.
#include <cstring>
#include <functional>
#include <string>

#include "frontend/settings.h"
#include "tests/frontend/frontend_fixture.h"

namespace {

using Layout = BlitterEntry;
// The table is read through this one name by both find() and the pitch test. A layout added to it
// is drawn by the pitch test with no change here, while the pixel checks cover just the layouts
// that cases() names.
const auto& layouts = all_blitters;

// One expectation: device pixel (x = column, y = row) holds `value`.
struct Cell {
    // Printed when the check fails, after the layout, keypad and top values that tell which case
    // it belongs to.
    const char* what;
    int row, column;
    uint16_t value;
};

// One drawn frame and the pixels to look at on it. The layout is named as in the blitter table,
// which also supplies the screen size; the keypad and top values go into the globals before
// drawing.
struct Case {
    const char* layout;
    bool keypad;
    int32_t top;
    std::vector<Cell> cells;
};

// It differs from the 0 expected in cleared borders, so a case can tell a pixel painted black from
// one that was not written at all.
constexpr uint16_t untouched = 0x1234;  // the screen's fill before the frame
// Line first, then pixel within the line, the same order as row and column in Cell.
uint16_t S(int n, int i) { return src(n, i); }
// Three eighth shares of one pixel. E cuts the pixel down before the multiplication, so the result
// can be lower than three eighths of the pixel taken in one go; the expected sums must be built in
// this same order to match exactly.
uint16_t e3(uint16_t x) { return uint16_t(3 * E(x)); }

const Layout& find(const std::string& name) {
    // A linear search over the table, returning a reference into it rather than a copy.
    for (const Layout& l : layouts)
        if (name == l.name) return l;
    // A misspelt name in cases() ends up here, and GoogleTest reports the exception as a failure
    // of the running test instead of letting the case be skipped unnoticed.
    throw std::runtime_error("no layout " + name);
}

std::vector<Case> cases() {
    // The turned layouts follow the same arithmetic along the rows. With the keypad and 40 cells,
    // eight pixels become seven values by merging the fourth and fifth: pixel 319 is 39 groups
    // plus 7, so it is value 39 * 7 + 6 = 279, at row 319 - 279 = 40, and rows 0 to 39 stay free.
    // In 176_portrait five pixels become three columns starting at pixel 12, so column 174 shows
    // pixel 12 + 58 * 5 = 302. In 176_landscape_left the 292 pixels from 14 to 305 fill 219 rows,
    // which leaves one black row.
    return {
        {"240_portrait", false, 0, {
            {"line 0 pixel 0", 0, 0, S(0, 0)},
            {"pixels 1 and 2 merge", 0, 1, mean2(S(0, 1), S(0, 2))},
            {"pixel 3 third column", 0, 2, S(0, 3)},
            {"line 1 is never drawn: row 1 shows line 2", 1, 0, S(2, 0)},
            {"line 3 to row 2", 2, 0, S(3, 0)},
            {"line 4 to row 3", 3, 3, S(4, 4)},
            {"line 6 to row 4", 4, 0, S(6, 0)},
            {"line 7 to row 5", 5, 239, S(7, 319)},
            {"line 223 ends at row 167", 167, 239, S(223, 319)},
            {"row 168 untouched", 168, 0, untouched},
        }},
        {"240_portrait", false, 10, {
            {"picture_top moves every row", 10, 0, S(0, 0)},
            {"row 11 shows line 2", 11, 0, S(2, 0)},
        }},
        {"240_portrait_large", false, 0, {
            {"centre starts at pixel 40", 0, 0, S(0, 40)},
            {"last column pixel 279", 5, 239, S(5, 279)},
            {"line 223 row 223", 223, 60, S(223, 100)},
            {"rows below untouched", 224, 0, untouched},
        }},
        {"240_landscape_left", false, 0, {
            {"line 0 pixel 0 at the bottom of column 8", 319, 8, S(0, 0)},
            {"line 0 pixel 319 at the top", 0, 8, S(0, 319)},
            {"line 223 column 231", 314, 231, S(223, 5)},
            {"left border cleared", 100, 3, 0},
            {"right border cleared", 5, 235, 0},
        }},
        {"240_landscape_left", true, 0, {
            {"40 cells: group start", 319, 8, S(0, 0)},
            {"40 cells: third pixel", 317, 8, S(0, 2)},
            {"40 cells: pixels 3 and 4 merge", 316, 8, mean2(S(0, 3), S(0, 4))},
            {"40 cells: pixel 5 next", 315, 8, S(0, 5)},
            {"40 cells: next group", 312, 8, S(0, 8)},
            {"40 cells: last pixel at row 40", 40, 8, S(0, 319)},
            {"keypad rows left alone", 39, 8, untouched},
        }},
        {"240_landscape_right", true, 0, {
            {"line 0 pixel 0 at the top of column 231", 0, 231, S(0, 0)},
            {"line 0 pixel 319 at the bottom", 319, 231, S(0, 319)},
            {"line 223 column 8", 7, 8, S(223, 7)},
            {"no keypad room on the right turn", 10, 100, S(223 - 100 + 8, 10)},
            {"borders cleared", 0, 0, 0},
        }},
        {"480_portrait", false, 0, {
            {"line 0 to row 0", 0, 0, S(0, 0)},
            {"two pixels become three", 0, 1, half_sum(S(0, 0), S(0, 1))},
            {"pixel 1 to column 2", 0, 2, S(0, 1)},
            {"row 1 blends lines 0 and 1", 1, 0, half_sum(S(0, 0), S(1, 0))},
            {"row 1 blend, column 2", 1, 2, half_sum(S(0, 1), S(1, 1))},
            {"row 1 blend, middle", 1, 1, half_sum(half_sum(S(0, 0), S(1, 0)), half_sum(S(0, 1), S(1, 1)))},
            {"line 1 to row 2", 2, 0, S(1, 0)},
            {"line 2 to row 3", 3, 0, S(2, 0)},
            {"row 4 blends lines 2 and 3", 4, 3, half_sum(S(2, 2), S(3, 2))},
            {"line 3 to row 5", 5, 0, S(3, 0)},
            {"line 223 ends at row 335", 335, 479, S(223, 319)},
            {"row 336 untouched", 336, 0, untouched},
        }},
        {"480_portrait", false, 3, {
            {"only the even part of picture_top counts", 2, 0, S(0, 0)},
            {"line 1 to row 4", 4, 0, S(1, 0)},
        }},
        {"480_portrait_large", false, 0, {
            {"pixel 40 fills a 2 x 2 block", 0, 0, S(0, 40)},
            {"block column 1", 0, 1, S(0, 40)},
            {"block row 1", 1, 1, S(0, 40)},
            {"line 223 last block", 447, 479, S(223, 279)},
            {"rows below untouched", 448, 0, untouched},
        }},
        {"480_landscape_left", false, 0, {
            {"line 0 pixel 0 at the bottom", 639, 16, S(0, 0)},
            {"doubled across", 639, 17, S(0, 0)},
            {"doubled up", 638, 16, S(0, 0)},
            {"pixel 319 at the top", 0, 16, S(0, 319)},
            {"line 223 columns 462-463", 639, 463, S(223, 0)},
            {"left border cleared", 300, 15, 0},
            {"right border cleared", 300, 464, 0},
        }},
        {"480_landscape_left", true, 0, {
            {"40 cells: first value", 639, 16, S(0, 0)},
            {"40 cells: merge of 3 and 4", 633, 16, mean2(S(0, 3), S(0, 4))},
            {"40 cells: pixel 7", 627, 16, S(0, 7)},
            {"40 cells: last value ends at row 80", 80, 17, S(0, 319)},
            {"keypad rows left alone", 79, 16, untouched},
        }},
        {"480_landscape_right", false, 0, {
            {"line 0 pixel 0 at the top of columns 462-463", 0, 462, S(0, 0)},
            {"doubled", 1, 463, S(0, 0)},
            {"line 223 pixel 319", 639, 17, S(223, 319)},
            {"borders cleared", 10, 470, 0},
        }},
        {"176_portrait", false, 0, {
            {"line 0 keeps pixel 12", 0, 0, S(0, 12)},
            {"then 14", 0, 1, S(0, 14)},
            {"then 16", 0, 2, S(0, 16)},
            {"next group 17", 0, 3, S(0, 17)},
            {"line 2 to row 1", 1, 0, S(2, 12)},
            {"line 4 to row 2", 2, 0, S(4, 12)},
            {"line 5 to row 3", 3, 0, S(5, 12)},
            {"line 7 to row 4", 4, 0, S(7, 12)},
            {"line 9 to row 5", 5, 0, S(9, 12)},
            {"column 174", 0, 174, S(0, 302)},
            {"column 175", 0, 175, S(0, 304)},
            {"line 222 to row 133", 133, 0, S(222, 12)},
            {"row 134 untouched", 134, 0, untouched},
        }},
        {"176_portrait_smooth", false, 0, {
            {"row 0 shows line 1 halved", 0, 8, mean2(S(1, 0), S(1, 1))},
            {"row 111 shows line 223", 111, 167, mean2(S(223, 318), S(223, 319))},
            {"left black columns", 50, 7, 0},
            {"right black columns", 50, 168, 0},
            {"row 112 untouched", 112, 0, untouched},
        }},
        {"176_portrait_large", false, 0, {
            {"line 0 not drawn", 0, 0, untouched},
            {"line 1 to row 1 from pixel 42", 1, 0, S(1, 42)},
            {"then 44", 1, 1, S(1, 44)},
            {"then 45", 1, 2, S(1, 45)},
            {"next group 46", 1, 3, S(1, 46)},
            {"line 3 to row 3", 3, 0, S(3, 42)},
            {"line 5 to row 4", 4, 0, S(5, 42)},
            {"line 223 to row 168", 168, 175, S(223, 276)},
            {"column 174", 2, 174, S(2, 274)},
        }},
        {"176_portrait_large_smooth", false, 0, {
            {"row 1: three to one", 1, 0, uint16_t(H(S(0, 42)) + Q(S(0, 43)) + Q(S(1, 42)))},
            {"row 1 middle", 1, 1, uint16_t(e3(S(0, 43)) + e3(S(0, 44)) + E(S(1, 43)) + E(S(1, 44)))},
            {"row 2: equal blend", 2, 1, uint16_t(Q(S(1, 43)) + Q(S(1, 44)) + Q(S(2, 43)) + Q(S(2, 44)))},
            {"row 2 third", 2, 2, uint16_t(E(S(1, 44)) + E(S(2, 44)) + e3(S(1, 45)) + e3(S(2, 45)))},
            {"row 3: one to three", 3, 0, uint16_t(H(S(3, 42)) + Q(S(2, 42)) + Q(S(3, 43)))},
            {"row 4 from lines 4 and 5", 4, 2, uint16_t(H(S(4, 45)) + Q(S(4, 44)) + Q(S(5, 45)))},
        }},
        {"176_landscape_left", false, 0, {
            {"line 0 pixel 14 at the bottom of column 4", 219, 4, S(0, 14)},
            {"pixels 15 and 16 merge", 218, 4, mean2(S(0, 15), S(0, 16))},
            {"pixel 17", 217, 4, S(0, 17)},
            {"last pixel 305 at row 1", 1, 4, S(0, 305)},
            {"row 0 black", 0, 4, 0},
            {"line 1 not drawn: column 5 shows line 2", 219, 5, S(2, 14)},
            {"line 3 to column 6", 219, 6, S(3, 14)},
            {"line 223 to column 171", 219, 171, S(223, 14)},
            {"left border", 100, 3, 0},
            {"right border", 100, 172, 0},
        }},
        {"176_landscape_right", false, 0, {
            {"line 0 pixel 14 at the top of column 171", 0, 171, S(0, 14)},
            {"pixel 305 at row 218", 218, 171, S(0, 305)},
            {"row 219 black", 219, 171, 0},
            {"line 223 column 4", 0, 4, S(223, 14)},
        }},
        {"176_landscape_left_smooth", false, 0, {
            {"line 0 alone", 219, 4, S(0, 14)},
            {"line 0 second pixel", 218, 4, uint16_t(H(S(0, 15)) + E(S(0, 15)) + Q(S(0, 16)) + E(S(0, 16)))},
            {"column 5: lines 1 and 2", 219, 5, uint16_t(H(S(1, 14)) + E(S(1, 14)) + Q(S(2, 14)) + E(S(2, 14)))},
            {"column 5 third", 217, 5, uint16_t(Q(S(1, 17)) + E(S(1, 17)) + Q(S(2, 17)) + Q(S(1, 16)) + E(S(2, 16)))},
            {"column 6: lines 2 and 3", 219, 6, uint16_t(H(S(3, 14)) + E(S(3, 14)) + Q(S(2, 14)) + E(S(2, 14)))},
            {"row 0 black", 0, 6, 0},
        }},
        {"176_landscape_right_smooth", false, 0, {
            {"line 0 alone", 0, 171, S(0, 14)},
            {"column 170: lines 1 and 2", 0, 170, uint16_t(H(S(1, 14)) + E(S(1, 14)) + Q(S(2, 14)) + E(S(2, 14)))},
            {"row 219 black", 219, 169, 0},
        }},
    };
}

// The settings record, picture_top and the core's state are globals that outlive a test, so each
// test begins by putting them back.
class Blitters : public ::testing::Test {
protected:
    void SetUp() override {
        settings_defaults();
        // Other tests leave values such as 7 or 51 here, which would shift each expected row.
        picture_top = 0;
        // A core with no cartridge reports 32 cells, which the 32-cell keypad test asserts before
        // it draws.
        core_init(CoreConfig{});
    }
};

// Lines with and without the keypad in 40-cell mode need the core to say 40 cells.
bool forty_cells(DemoCartridge& demo) {
    // A cartridge that fails to load gives false, so the caller's ASSERT_TRUE ends the test before
    // any pixel is compared.
    if (!demo.load()) return false;
    CoreFrame frame;
    // The cell mode changes while the cartridge runs, so frames are stepped until it does. No
    // frame is run if the mode is already 40, and three are the limit, so a cartridge that stays
    // at 32 cannot hang the test.
    for (int i = 0; i < 3 && core_screen_cells() != 40; ++i) core_frame(frame);
    // Asked again because the loop also ends when the frames run out.
    return core_screen_cells() == 40;
}

// The cartridge serves to put the core in 40-cell mode; the pixels drawn come from SourceFrame,
// whose values tell which line and pixel reached a cell.
TEST_F(Blitters, SourcePixelsLandWhereEachLayoutPutsThem) {
    DemoCartridge demo;
    ASSERT_TRUE(forty_cells(demo));
    const SourceFrame frame;
    for (const Case& c : cases()) {
        const Layout& l = find(c.layout);
        // The keypad choice and the top are not arguments of blit_frame(), so both globals must be
        // set before the frame is drawn.
        settings.EnableScreenKeypad = c.keypad;
        picture_top = c.top;
        // A fresh screen for each case, so that what an earlier layout drew cannot pass for a
        // pixel of this one and unwritten rows still hold the fill.
        GuardedScreen screen(l.w, l.h);
        blit_frame(l.blitter, frame);
        // EXPECT rather than ASSERT, so one wrong cell does not hide the others of its layout.
        for (const Cell& cell : c.cells)
            EXPECT_EQ(screen.at(cell.column, cell.row), cell.value)
                << c.layout << " keypad " << c.keypad << " top " << c.top << ": " << cell.what;
    }
}

// With 32 cells the picture is cropped and not squeezed: pixels 20 to 299 are 280 pixels for the
// 280 rows above the keypad, one row each, so pixel 299 lands on row 319 - 279 = 40.
TEST_F(Blitters, ThirtyTwoCellKeypadLayoutsShowThePictureMiddle) {
    ASSERT_EQ(core_screen_cells(), 32);  // no cartridge
    const SourceFrame frame;
    settings.EnableScreenKeypad = 1;
    {
        GuardedScreen screen(240, 320);
        blit_frame(blit_240_landscape_left, frame);
        EXPECT_EQ(screen.at(8, 319), S(0, 20));
        EXPECT_EQ(screen.at(8, 40), S(0, 299));
        EXPECT_EQ(screen.at(8, 39), untouched);
    }
    {
        // Each pixel takes two rows here, so the same 280 pixels need 560 rows, from 639 up to 80,
        // and the keypad keeps rows 0 to 79.
        GuardedScreen screen(480, 640);
        blit_frame(blit_480_landscape_left, frame);
        EXPECT_EQ(screen.at(16, 639), S(0, 20));
        EXPECT_EQ(screen.at(17, 80), S(0, 299));
        EXPECT_EQ(screen.at(16, 79), untouched);
    }
}

// White shows what the blends lose, since each share is rounded down before the sum. The expected
// values agree with H = 0x7BEF, Q = 0x39E7 and E = 0x18E3: H + Q + Q gives 0xEFBD and eight E give
// 0xC718, although in both cases the weights add up to a whole pixel.
TEST_F(Blitters, WhitePixelsGiveTheWeightingsOwnResults) {
    const SourceFrame white(0xFFFF);
    struct Row {
        CoreLineFn blitter;
        int row, column;
        uint16_t value;
        const char* what;
    };
    // Equal weights in total do not mean equal results: more and smaller shares lose more, so four
    // Q end at 0xE79C and eight E lower still. A change to how a blend is split therefore changes
    // these numbers even if the picture looks alike. The last row is a pixel copied without
    // weighting, which stays 0xFFFF.
    const Row rows[] = {
        {blit_176_portrait_large_smooth, 1, 0, 0xEFBD, "H + Q + Q"},
        {blit_176_portrait_large_smooth, 1, 1, 0xC718, "3E + 3E + E + E"},
        {blit_176_portrait_large_smooth, 2, 1, 0xE79C, "four Q"},
        {blit_176_landscape_left_smooth, 218, 4, 0xE79C, "H + E + Q + E"},
        {blit_176_landscape_left_smooth, 218, 5, 0xDF7B, "Q + E + Q + Q + E"},
        {blit_176_landscape_left_smooth, 219, 4, 0xFFFF, "a pixel kept alone"},
    };
    for (const Row& r : rows) {
        GuardedScreen screen(176, 220);
        blit_frame(r.blitter, white);
        EXPECT_EQ(screen.at(r.column, r.row), r.value) << r.what;
    }
}

// Every layout on its screen with every pitch sign: nothing outside the screen is written, and
// the picture the device shows is the same as on the ordinary buffer.
TEST_F(Blitters, EveryLayoutStaysOnTheScreenWhateverThePitches) {
    // The 40-cell mode is needed so that the keypad half of the loop runs the squeezing path of
    // the left-turned layouts.
    DemoCartridge demo;
    ASSERT_TRUE(forty_cells(demo));
    const SourceFrame frame;
    for (const Layout& l : layouts)
        for (int keypad = 0; keypad < 2; ++keypad)
            for (int32_t top : {0, 7}) {
                settings.EnableScreenKeypad = uint8_t(keypad);
                picture_top = top;
                // Emptied for each combination of layout, keypad and top, and filled by the
                // Natural pass. That value has to come first in all_pitches, or the other passes
                // would be compared with an empty picture.
                std::vector<uint16_t> natural;
                for (Pitches p : all_pitches) {
                    GuardedScreen screen(l.w, l.h, p);
                    blit_frame(l.blitter, frame);
                    // The guards are checked on each pass, the Natural one included, because a
                    // write outside the screen need not show in the picture itself.
                    EXPECT_TRUE(screen.guards_intact()) << l.name << " pitches " << int(p);
                    if (p == Pitches::Natural)
                        natural = screen.picture();
                    else
                        EXPECT_TRUE(screen.picture() == natural) << l.name << " pitches " << int(p);
                }
            }
}

// Landscape is decided first, then left or right; LandscapeLeft has no effect in portrait, and
// PortraitLarge has none in landscape. SmoothStretch matters at width 176 alone, as the 240 and
// 480 rows give the same kind of layout with it on or off.
TEST_F(Blitters, SelectionFollowsWidthAndLayoutSettings) {
    struct Row {
        DWORD width, height;
        int landscape, left, large, smooth;
        CoreLineFn expected;
    };
    const Row rows[] = {
        {176, 220, 1, 1, 0, 1, blit_176_landscape_left_smooth},
        {176, 220, 1, 1, 1, 0, blit_176_landscape_left},
        {176, 220, 1, 0, 0, 1, blit_176_landscape_right_smooth},
        {176, 220, 1, 0, 1, 0, blit_176_landscape_right},
        {176, 220, 0, 1, 1, 1, blit_176_portrait_large_smooth},
        {176, 220, 0, 0, 0, 1, blit_176_portrait_smooth},
        {176, 220, 0, 0, 1, 0, blit_176_portrait_large},
        {176, 220, 0, 0, 0, 0, blit_176_portrait},
        {240, 320, 1, 1, 1, 1, blit_240_landscape_left},
        {240, 320, 1, 0, 1, 0, blit_240_landscape_right},
        {240, 320, 0, 1, 1, 1, blit_240_portrait_large},
        {240, 320, 0, 0, 0, 1, blit_240_portrait},
        {480, 640, 1, 1, 0, 0, blit_480_landscape_left},
        {480, 640, 1, 0, 1, 1, blit_480_landscape_right},
        {480, 640, 0, 0, 1, 0, blit_480_portrait_large},
        {480, 640, 0, 0, 0, 1, blit_480_portrait},
        {600, 800, 0, 0, 0, 0, blit_480_portrait},      // any other width
        {320, 240, 0, 0, 0, 0, blit_none},             // too small for any layout
        {0, 0, 1, 1, 0, 0, blit_none},                 // display set-up failed
    };
    for (const Row& r : rows) {
        // Cleared first, so the width and height set below are the only geometry a row supplies.
        display_geometry = {};
        display_geometry.cxWidth = r.width;
        display_geometry.cyHeight = r.height;
        settings.Landscape = uint8_t(r.landscape);
        settings.LandscapeLeft = uint8_t(r.left);
        settings.PortraitLarge = uint8_t(r.large);
        settings.SmoothStretch = uint8_t(r.smooth);
        // Reads the geometry and settings prepared above and leaves its choice in the global
        // line_blitter, which is compared as a function pointer.
        select_line_blitter();
        EXPECT_EQ(line_blitter, r.expected) << r.width << " " << r.landscape << r.left << r.large << r.smooth;
    }
}

TEST_F(Blitters, PictureTopIsBroughtUpWhenThePictureWouldLeaveTheScreen) {
    display_geometry = {};
    display_geometry.cxWidth = 176;
    display_geometry.cyHeight = 220;
    // Smoothing off and large on select the plain large layout. Landscape is not set here, so the
    // test also depends on settings_defaults() choosing portrait.
    settings.SmoothStretch = 0;
    settings.PortraitLarge = 1;
    picture_top = 26;
    select_line_blitter();
    EXPECT_EQ(picture_top, 26);  // 26 + 169 rows fit
    // 80 + 169 = 249 rows exceed the 220 available, so the top moves up to 220 - 169 = 51, the
    // lowest position that still shows the whole picture.
    picture_top = 80;
    select_line_blitter();
    EXPECT_EQ(picture_top, 220 - 169);
    // A negative top would start the picture above the screen, so it is raised to 0.
    picture_top = -5;
    select_line_blitter();
    EXPECT_EQ(picture_top, 0);
}

}  // namespace
