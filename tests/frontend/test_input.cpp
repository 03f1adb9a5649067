// Keys, the screen keypad, one frame and the pacing step on the virtual clock.
#include "frontend/app_state.h"
#include "frontend/input.h"
#include "frontend/settings.h"
#include "frontend/wave.h"
#include "platform/input.h"
#include "platform/time.h"
#include "tests/frontend/frontend_fixture.h"
#include "tests/platform/platform_fixture.h"

namespace {

int rendered = 0;
int32_t count_frames(int32_t n, const uint16_t*) {
    if (n == 0) ++rendered;
    return 0;
}

uint16_t work_word(int index) { return reinterpret_cast<const uint16_t*>(core_work_ram())[index]; }

class Pacing : public PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        platform_kind = 2;
        default_keys = GXGetDefaultKeys(GX_NORMALKEYS);
        settings_defaults();
        settings.EnableSound = 1;  // every frame run then fills one slot of the ring
        CoreConfig config;
        config.sound_rate = 8000;
        config.options &= ~OPT_STEREO;
        ASSERT_TRUE(demo.load(false, config));
        ASSERT_EQ(wave_open(8000, 1), 0);
        rom_image = demo.image;
        line_blitter = count_frames;
        frame_buffer = reinterpret_cast<uint8_t*>(&dummy);  // any pointer: nothing is drawn
        draw_per_frame = raw_frame_buffer = false;
        rendered = 0;
        pace_fps = 60;
        pacing_restart();
    }
    void TearDown() override {
        wave_close();
        rom_image = nullptr;
        frame_buffer = nullptr;
        PlatformTest::TearDown();
    }
    // Frames run so far: the slots they queued.
    int frames() const { return int(wave_index); }
    DemoCartridge demo;
    uint32_t dummy = 0;
};

TEST_F(Pacing, StepsFollowTheTickCounter) {
    ASSERT_EQ(GetTickCount(), 0u);
    ticks_advance(17);
    EXPECT_EQ(pacing_step(), 1);  // due 0: sleeps 4 ms
    EXPECT_EQ(GetTickCount(), 21u);
    EXPECT_EQ(rendered, 0);
    ticks_advance(13);  // 34 ms: due (34 * 60) >> 10 = 1
    EXPECT_EQ(pacing_step(), 0);
    EXPECT_EQ(rendered, 1);
    EXPECT_EQ(pace_frames, 1);
    const int before = frames();
    ticks_advance(600 - 34);  // due 35: ten frames, nine unseen, 24 dropped
    EXPECT_EQ(pacing_step(), 0);
    EXPECT_EQ(rendered, 2);
    EXPECT_EQ(frames() - before, 10);
    EXPECT_EQ(pace_frames, 35);
    EXPECT_FALSE(frame_skip_render);
}

TEST_F(Pacing, TheCountWrapsEverySecond) {
    ticks_advance(1024);  // due 60: the wrap
    EXPECT_EQ(pacing_step(), 0);
    EXPECT_EQ(pace_frames, 0);
    EXPECT_EQ(pace_base_ms, 1000u);
    EXPECT_EQ(pacing_step(), 0);  // same tick: (24 * 60) >> 10 = 1 more
    EXPECT_EQ(pace_frames, 1);
    EXPECT_EQ(rendered, 2);
}

// Ten hours without a step overflow a 32-bit product; the step still runs its ten frames and
// a few steps later the pacing is back to one frame per 1024 / 60 ms.
TEST_F(Pacing, ATenHourPauseIsAbsorbed) {
    ticks_advance(10u * 3600 * 1000);
    const int before = frames();
    EXPECT_EQ(pacing_step(), 0);
    EXPECT_EQ(frames() - before, 10);
    int steps = 1;
    while (pacing_step() == 0 && steps < 10) ++steps;
    EXPECT_LT(steps, 10);
    const DWORD now = GetTickCount();
    EXPECT_LT(now - pace_base_ms, 1100u);
    ticks_advance(34);
    EXPECT_EQ(pacing_step(), 0);
}

TEST_F(Pacing, NoCartridgeRunsNothing) {
    rom_image = nullptr;
    ticks_advance(500);
    EXPECT_EQ(pacing_step(), 1);
    EXPECT_EQ(rendered, 0);
}

TEST_F(Pacing, KeysAndKeypadReachTheFirstPad) {
    build_active_keys();
    keypad_bits = 0;
    for (int i = 0; i < 10; ++i) run_frame();  // the cartridge's start-up
    device_key_event(0xC2, true);  // the second application button is B
    for (int i = 0; i < 4; ++i) run_frame();
    EXPECT_EQ(work_word(4) & 0x3F, PAD_B);
    device_key_event(0xC2, false);
    keypad_bits = PAD_C;  // a tap holds C
    for (int i = 0; i < 4; ++i) run_frame();
    EXPECT_EQ(work_word(4) & 0x3F, PAD_C);
    platform_kind = 5;  // Smartphone: no keypad
    for (int i = 0; i < 4; ++i) run_frame();
    EXPECT_EQ(work_word(4) & 0x3F, 0);
    keypad_bits = 0;
}

TEST(ActiveKeys, LandscapeTurnsTheDirections) {
    settings_defaults();
    for (int i = 0; i < 12; ++i) settings.keys[i] = 0x40 + i;
    struct Row {
        int landscape, left;
        uint32_t up, down, left_key, right;
    };
    const Row rows[] = {
        {0, 1, 0x40, 0x41, 0x42, 0x43},  // portrait: as configured
        {1, 1, 0x42, 0x43, 0x41, 0x40},  // left: up <- LEFT, down <- RIGHT, left <- DOWN, right <- UP
        {1, 0, 0x43, 0x42, 0x40, 0x41},  // right: up <- RIGHT, down <- LEFT, left <- UP, right <- DOWN
    };
    for (const Row& r : rows) {
        settings.Landscape = uint8_t(r.landscape);
        settings.LandscapeLeft = uint8_t(r.left);
        build_active_keys();
        EXPECT_EQ(settings.active_keys[KEY_UP], r.up);
        EXPECT_EQ(settings.active_keys[KEY_DOWN], r.down);
        EXPECT_EQ(settings.active_keys[KEY_LEFT], r.left_key);
        EXPECT_EQ(settings.active_keys[KEY_RIGHT], r.right);
        EXPECT_EQ(settings.active_keys[KEY_MENU], 0x4Bu);
        EXPECT_EQ(settings.active_keys[KEY_A], 0x46u);
    }
}

TEST(Keypad, HitsAreSquaresAroundTheTableEntries) {
    settings_defaults();
    keypad_setup();
    struct Row {
        int landscape, left, x, y;
        uint32_t expected;
    };
    const Row rows[] = {
        {0, 0, 165, 271, 4}, {0, 0, 185, 291, 4}, {0, 0, 165, 292, 255},  // B and its square's edge
        {0, 0, 205, 256, 5}, {0, 0, 127, 293, 6}, {0, 0, 40, 274, 7},     // C, A, Start
        {0, 0, 100, 230, 255},                                            // between the buttons
        {1, 1, 45, 20, 6},   {1, 1, 120, 50, 4}, {1, 1, 195, 0, 5},       // landscape left: A B C
        {1, 1, 232, 20, 7},  {1, 1, 226, 2, 7},  {1, 1, 225, 20, 5},      // and START beside C
        {1, 0, 120, 20, 255},                                             // landscape right: none
    };
    for (const Row& r : rows) {
        settings.Landscape = uint8_t(r.landscape);
        settings.LandscapeLeft = uint8_t(r.left);
        EXPECT_EQ(keypad_hit(r.x, r.y), r.expected) << r.x << "," << r.y;
    }
}

TEST(Keypad, TapsPressReleaseOrToggleThePause) {
    settings_defaults();
    keypad_setup();
    keypad_bits = 0;
    EXPECT_FALSE(screen_tap(true, MAKELPARAM(165, 271)));  // B down on the keypad
    EXPECT_EQ(keypad_bits, PAD_B);
    EXPECT_FALSE(screen_tap(false, MAKELPARAM(10, 300)));  // released on no button: stays held
    EXPECT_EQ(keypad_bits, PAD_B);
    EXPECT_FALSE(screen_tap(false, MAKELPARAM(170, 275)));
    EXPECT_EQ(keypad_bits, 0u);
    EXPECT_FALSE(screen_tap(true, MAKELPARAM(10, 210)));  // keypad area, no button: nothing
    EXPECT_TRUE(screen_tap(true, MAKELPARAM(100, 100)));  // above the keypad: pause or resume
    EXPECT_FALSE(screen_tap(false, MAKELPARAM(100, 100)));
    settings.Landscape = 1;
    settings.LandscapeLeft = 0;
    EXPECT_FALSE(screen_tap(true, MAKELPARAM(120, 20)));  // right turn: keypad area hits nothing
    EXPECT_EQ(keypad_bits, 0u);
    settings.EnableScreenKeypad = 0;
    EXPECT_TRUE(screen_tap(true, MAKELPARAM(120, 20)));
}

TEST(Keypad, ATapOnA480WideScreenMeetsTheDoubledKeypad) {
    settings_defaults();
    keypad_setup();
    keypad_bits = 0;
    const GXDisplayProperties before = display_geometry;
    display_geometry.cxWidth = 480;
    display_geometry.cyHeight = 640;
    EXPECT_FALSE(screen_tap(true, MAKELPARAM(330, 542)));  // B, drawn at twice (165, 271)
    EXPECT_EQ(keypad_bits, PAD_B);
    EXPECT_FALSE(screen_tap(false, MAKELPARAM(330, 542)));
    EXPECT_EQ(keypad_bits, 0u);
    EXPECT_TRUE(screen_tap(true, MAKELPARAM(240, 380))) << "the picture's lower half pauses";
    settings.Landscape = settings.LandscapeLeft = 1;
    EXPECT_FALSE(screen_tap(true, MAKELPARAM(90, 40)));  // A of the landscape strip, rows 0..79
    EXPECT_EQ(keypad_bits, PAD_A);
    display_geometry = before;
}

}  // namespace
