// The demo cartridge as a user sees it: a picture with a shadowed status bar, a ship that follows
// pad 1, and music from the Z80 that never stops.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "tests/common/testdata.h"
#include "tests/tools/testrom_start.h"
#include "tools/common/runner.h"

namespace {

// Plays the demo cartridge and looks at what a user would notice: pixels, the ship's position in
// work RAM and the loudness of the sound. The fixture starts and stops the one shared machine,
// steps frames without drawing unless asked, and measures the level of the latest frame. Two tests
// start the cartridge twice with one option changed and judge the difference between the runs.
constexpr uint32_t ship_x = 0xFF0004;
constexpr uint32_t ship_y = 0xFF0006;

class DemoCartridge : public testing::Test {
protected:
    void TearDown() override { runner_stop(); }

    bool start(const RunnerConfig& config = RunnerConfig()) {
        return start_testrom("demo.bin", config);
    }

    static void frames(int n, uint32_t buttons = 0, bool render = false) {
        for (int i = 0; i < n; ++i) runner_frame(buttons, render);
    }

    // Root mean square of the last frame's samples.
    static double frame_level() {
        const int16_t* s = runner_samples();
        // A sample frame holds a left and a right sample, so the sum runs over twice as many
        // values.
        const int32_t n = runner_sample_frames() * 2;
        if (n <= 0) return 0;
        double sum = 0;
        for (int32_t i = 0; i < n; ++i) sum += double(s[i]) * s[i];
        return std::sqrt(sum / n);
    }
};

TEST_F(DemoCartridge, PictureHasSceneAndShadowedStatusBar) {
    // The same frame with and without shadow/highlight: a transparent window cell (row 26,
    // column 6) shows the ground at half brightness, a panel cell (column 2) is unchanged.
    std::vector<uint16_t> lit, shaded;
    for (bool shadow : {false, true}) {
        RunnerConfig config;
        if (!shadow) config.options &= ~OPT_SHADOW;
        if (!start(config)) return;
        // Both runs skip 119 frames and draw the 120th, so they show the same moment and differ in
        // the shadow option alone.
        frames(119);
        runner_frame(0, true);
        (shadow ? shaded : lit).assign(runner_picture, runner_picture + 224 * 320);
        runner_stop();
    }
    std::set<uint16_t> colours(shaded.begin(), shaded.end());
    EXPECT_GT(colours.size(), 24u) << "a landscape, a title, sprites and text";
    const int y = 210;
    for (int x = 48; x < 56; ++x) {
        // Halves all three 5-6-5 fields in one shift; the mask drops the bits that slide into the
        // neighbouring field, so 0xFFFF becomes 0x7BEF.
        EXPECT_EQ(shaded[y * 320 + x], (lit[y * 320 + x] >> 1) & 0x7BEF) << "gap cell, x = " << x;
        // Rules out black ground, where half of 0 is still 0 and the line above would prove
        // nothing.
        EXPECT_NE(shaded[y * 320 + x], lit[y * 320 + x]) << "gap cell, x = " << x;
    }
    for (int x = 16; x < 24; ++x) EXPECT_EQ(shaded[y * 320 + x], lit[y * 320 + x]) << "panel cell, x = " << x;
}

TEST_F(DemoCartridge, ShipFollowsThePad) {
    struct Move {
        uint32_t buttons;
        int dx, dy;
        const char* what;
    };
    // The moves cancel out: 40 pixels right, 40 down, then 40 back both ways, which keeps the ship
    // clear of the top and left edges until the last step.
    const Move moves[] = {
        {PAD_RIGHT, 2, 0, "right: two pixels a frame"},
        {PAD_DOWN, 0, 2, "down"},
        {PAD_LEFT | PAD_UP, -2, -2, "diagonal"},
        {PAD_A | PAD_START, 0, 0, "other buttons do not move it"},
    };
    if (!start()) return;
    frames(10);
    for (const Move& m : moves) {
        SCOPED_TRACE(m.what);
        const int x = runner_ram16(ship_x), y = runner_ram16(ship_y);
        frames(20, m.buttons);
        EXPECT_EQ(int(runner_ram16(ship_x)), x + 20 * m.dx);
        EXPECT_EQ(int(runner_ram16(ship_y)), y + 20 * m.dy);
    }
    // 200 frames at two pixels are 400, more than the picture's width or height, so the ship must
    // meet both edges.
    frames(200, PAD_LEFT | PAD_UP);
    EXPECT_EQ(runner_ram16(ship_x), 0) << "stops at the left edge";
    EXPECT_EQ(runner_ram16(ship_y), 0) << "and at the top";
}

TEST_F(DemoCartridge, MusicComesFromTheZ80AndKeepsPlaying) {
    if (!start()) return;
    frames(5);
    for (int f = 0; f < 240; ++f) {
        runner_frame(0, false);
        ASSERT_GT(frame_level(), 300.0) << "silent frame " << f;
    }
    runner_stop();
    RunnerConfig config;
    // The control run: with the Z80 off the level has to be exactly zero, so the sound measured
    // above came from its driver.
    config.options &= ~OPT_Z80;
    if (!start(config)) return;
    frames(60);
    EXPECT_EQ(frame_level(), 0.0) << "without the Z80 there is no sound driver";
}

}  // namespace
