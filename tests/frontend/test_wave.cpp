// The wave ring on the simulated device: slot sizes, the free-slot count, a refused device, a
// full ring, and a 50 Hz game whose frames hold more sound than a pacing frame.
#include <vector>

#include "frontend/app_state.h"
#include "frontend/input.h"
#include "frontend/settings.h"
#include "frontend/wave.h"
#include "platform/system.h"
#include "platform/time.h"
#include "tests/frontend/frontend_fixture.h"
#include "tests/platform/platform_fixture.h"

namespace {

class Wave : public PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        platform_kind = 1;
        pace_fps = 60;
    }
    void TearDown() override {
        wave_close();
        headless_audio_record(false);
        PlatformTest::TearDown();
    }
    // The free-slot count, read by giving one unit back (refused when the count is full).
    LONG free_count() {
        LONG previous = -1;
        if (!ReleaseSemaphore(wave_free, 1, &previous)) return -1;
        WaitForSingleObject(wave_free, 0);
        return previous;
    }
};

TEST_F(Wave, SlotsHoldAPacingFrameAndRoomForTheLongestCoreFrame) {
    struct Row {
        uint32_t rate, channels;
        int32_t fps;
        uint32_t bytes, stride;
    };
    const Row rows[] = {
        {8000, 1, 60, 266, 161 * 2},      // 133 sample frames; a 50 Hz frame writes 160
        {8000, 1, 30, 532, 532},          // 266: an NTSC frame fills half
        {22050, 2, 60, 1468, 442 * 4},    // 367 sample frames
        {44100, 2, 50, 3528, 883 * 4},
        {44100, 2, 1000, 176, 883 * 4},   // a pacing frame much shorter than a core frame
    };
    for (const Row& r : rows) {
        pace_fps = r.fps;
        ASSERT_EQ(wave_open(r.rate, r.channels), 0);
        EXPECT_EQ(wave_slot_bytes, r.bytes) << r.rate << " " << r.fps;
        EXPECT_EQ(wave_slot_stride, r.stride) << r.rate << " " << r.fps;
        EXPECT_EQ(wave_headers[1].lpData - wave_headers[0].lpData, ptrdiff_t(r.stride));
        EXPECT_EQ(wave_headers[0].dwBufferLength, r.bytes);
        wave_close();
    }
}

TEST_F(Wave, TheRingCountsFreeSlotsAndWaitsWhenFull) {
    platform_kind = 4;  // Smartphone: 64 slots
    ASSERT_EQ(wave_open(8000, 1), 0);
    EXPECT_EQ(wave_slot_count, 64);
    EXPECT_EQ(free_count(), 63);
    EXPECT_EQ(wave_open(22050, 2), 0);  // already open: the first ring stays
    EXPECT_EQ(wave_slot_bytes, 266u);
    for (int i = 0; i < 10; ++i) ASSERT_EQ(wave_queue(133), 0);
    EXPECT_EQ(wave_index, 10u);
    EXPECT_EQ(free_count(), 53);
    EXPECT_EQ(GetTickCount(), 0u);
    for (int i = 10; i < 64; ++i) ASSERT_EQ(wave_queue(133), 0);
    // The 64th queue had to wait for the device to finish the first slot (133 / 8000 s), so
    // the slot filled next is never one the device still holds.
    EXPECT_EQ(wave_index, 0u);
    EXPECT_EQ(free_count(), 0);
    EXPECT_GE(GetTickCount(), 16u);
    EXPECT_LE(GetTickCount(), 20u);
    ticks_advance(5000);
    EXPECT_EQ(free_count(), 63);
}

TEST_F(Wave, ARefusedDeviceLeavesNoRing) {
    DeviceModel m = device_model_for(DeviceKind::PocketPc240);
    m.wave_refused = true;
    start(m);
    EXPECT_EQ(wave_open(22050, 2), 0);
    EXPECT_EQ(wave_headers, nullptr);
    EXPECT_EQ(wave_out, nullptr);
    EXPECT_EQ(wave_current_slot(), nullptr);
    EXPECT_EQ(wave_queue(367), 1);
    EXPECT_EQ(wave_close(), 0);
}

// The same 50 Hz cartridge run straight through the core and through the ring at the default
// pacing rate of 60: the device plays every sample the core made, in order.
TEST_F(Wave, A50HzGameAtPacingRate60KeepsEverySample) {
    constexpr int frames = 40;
    constexpr int32_t rate = 22050;
    CoreConfig config;
    config.sound_rate = rate;
    std::vector<int16_t> direct;
    {
        DemoCartridge demo;
        ASSERT_TRUE(demo.load(true, config));
        ASSERT_TRUE(core_info().pal);
        std::vector<int16_t> buffer(size_t(core_max_sample_frames(rate)) * 2);
        for (int f = 0; f < frames; ++f) {
            CoreFrame frame;
            frame.sound = buffer.data();
            const int32_t n = core_frame(frame);
            ASSERT_EQ(n, rate / 50);
            direct.insert(direct.end(), buffer.begin(), buffer.begin() + 2 * n);
        }
    }
    settings_defaults();
    settings.EnableSound = 1;
    headless_audio_record(true);
    DemoCartridge demo;
    ASSERT_TRUE(demo.load(true, config));
    ASSERT_EQ(wave_open(rate, 2), 0);
    ASSERT_LT(wave_slot_bytes, uint32_t(rate / 50 * 4));
    for (int f = 0; f < frames; ++f) run_frame();
    ticks_advance(5000);
    const std::vector<int16_t> played = headless_audio_samples();
    ASSERT_EQ(played.size(), direct.size());
    EXPECT_TRUE(played == direct);
    bool sound = false;
    for (int16_t s : played) sound = sound || s != 0;
    EXPECT_TRUE(sound);
}

// An NTSC frame at an FPS limit of 30 fills half a slot; the rest plays as silence.
TEST_F(Wave, AShortFrameIsFollowedBySilence) {
    pace_fps = 30;
    settings_defaults();
    settings.EnableSound = 1;
    headless_audio_record(true);
    CoreConfig config;
    config.sound_rate = 8000;
    config.options &= ~OPT_STEREO;
    DemoCartridge demo;
    ASSERT_TRUE(demo.load(false, config));
    ASSERT_EQ(wave_open(8000, 1), 0);
    for (int f = 0; f < 30; ++f) run_frame();
    ticks_advance(5000);
    const std::vector<int16_t> played = headless_audio_samples();
    ASSERT_EQ(played.size(), 30u * 266);
    for (int f = 0; f < 30; ++f)
        for (int i = 133; i < 266; ++i) ASSERT_EQ(played[size_t(f) * 266 + i], 0) << f << " " << i;
}

// A core whose channel count differs from the ring's gets no slot to overrun.
TEST_F(Wave, ARingOfOtherChannelsIsNotLent) {
    settings_defaults();
    settings.EnableSound = 1;
    CoreConfig config;
    config.sound_rate = 8000;  // stereo
    DemoCartridge demo;
    ASSERT_TRUE(demo.load(false, config));
    ASSERT_EQ(wave_open(8000, 1), 0);
    EXPECT_FALSE(wave_slot_holds(8000, true));
    EXPECT_TRUE(wave_slot_holds(8000, false));
    EXPECT_FALSE(wave_slot_holds(44100, false));
    run_frame();
    EXPECT_EQ(wave_index, 1u);  // a silent slot keeps the timing
}

}  // namespace
