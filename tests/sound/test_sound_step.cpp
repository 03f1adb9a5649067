// Sound stepping: samples per frame, the DAC spread over the lines, the end-of-frame mix.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/sound/sound_fixture.h"

namespace {

constexpr int16_t untouched = 0x7FFF;  // no DAC value is this high

struct SoundSetup {
    SoundSetup(int32_t rate, bool pal, uint32_t options) {
        machine.misc.pal = pal ? 1 : 0;
        sound_rate = rate;
        core_options = options;
        spf = sound_rerate(options);
        channels = (options & OPT_STEREO) ? 2 : 1;
    }
    ~SoundSetup() {
        sound_buffer = nullptr;
        machine.misc.pal = 0;
    }
    int32_t spf;
    int channels;
};

TEST(SoundStep, DacSpreadsExactlyOneFrameOfSamplesOverTheLines) {
    struct Case {
        const char* proves;
        int32_t rate;
        bool pal, stereo;
        int32_t samples;
    };
    const Case cases[] = {
        {"22050 NTSC: more samples than lines", 22050, false, false, 367},
        {"11025 PAL: fewer samples than lines", 11025, true, false, 220},
        {"44100 NTSC stereo", 44100, false, true, 735},
        {"8000 NTSC", 8000, false, false, 133},
        {"44100 PAL", 44100, true, false, 882},
        {"32000 PAL stereo", 32000, true, true, 640},
        {"11025 NTSC stereo, few", 11025, false, true, 183},
    };
    for (const Case& c : cases) {
        SoundSetup setup(c.rate, c.pal, OPT_YM2612 | OPT_SN76496 | (c.stereo ? uint32_t(OPT_STEREO) : 0u));
        ASSERT_EQ(setup.spf, c.samples) << c.proves;
        ASSERT_EQ(lines_per_frame, c.pal ? 312 : 262);
        const size_t used = size_t(c.samples) * setup.channels;
        std::vector<int16_t> buffer(used + 64, untouched);
        sound_buffer = buffer.data();
        fm_write(0, 0x2B, 0x80);
        const int lines = lines_per_frame;
        const int32_t per_line = c.samples / lines;
        size_t written = 0;
        for (int y = 0; y < lines; ++y) {
            const uint8_t v = uint8_t(y % 251);
            fm_write(0, 0x2A, v);
            sound_line(y);
            size_t now = written;
            while (now < used && buffer[now] != untouched) now += 1;
            const size_t frames = (now - written) / setup.channels;
            for (size_t i = written; i < now; ++i)
                ASSERT_EQ(buffer[i], (v - 128) * 64) << c.proves << ": line " << y << " writes its DAC value";
            if (c.samples <= lines) {
                EXPECT_LE(frames, 1u) << c.proves << ": line " << y;
            } else if (y < lines - 1) {
                EXPECT_GE(int32_t(frames), per_line) << c.proves << ": line " << y;
                EXPECT_LE(int32_t(frames), per_line + 1) << c.proves << ": line " << y;
            }
            written = now;
        }
        EXPECT_EQ(written, used) << c.proves;
        EXPECT_TRUE(std::all_of(buffer.begin() + long(used), buffer.end(), [](int16_t s) { return s == untouched; }))
            << c.proves << ": nothing past the frame";
    }
}

TEST(SoundStep, DisabledDacLeavesTheBufferAndTimersTickWithoutOne) {
    SoundSetup setup(22050, false, OPT_YM2612);
    std::vector<int16_t> buffer(size_t(setup.spf), untouched);
    sound_buffer = buffer.data();
    fm_write(0, 0x2A, 0x00);
    for (int y = 0; y < lines_per_frame; ++y) sound_line(y);
    EXPECT_TRUE(std::all_of(buffer.begin(), buffer.end(), [](int16_t s) { return s == untouched; }));

    sound_buffer = nullptr;
    fm_write(0, 0x24, 0xFF);
    fm_write(0, 0x25, 0x03);
    fm_write(0, 0x27, 0x05);
    sound_line(0);
    EXPECT_EQ(ym2612_read_status() & 1, 1) << "a null buffer still ticks the timers";
}

TEST(SoundStep, ZeroSamplesPerFrameWritesNothing) {
    SoundSetup setup(40, false, OPT_YM2612 | OPT_SN76496);  // 40 / 60 = 0 samples
    ASSERT_EQ(setup.spf, 0);
    int16_t guard[4] = {untouched, untouched, untouched, untouched};
    sound_buffer = guard;
    fm_write(0, 0x2B, 0x80);
    for (int y = 0; y < lines_per_frame; ++y) sound_line(y);
    sound_frame_end();
    EXPECT_TRUE(std::all_of(std::begin(guard), std::end(guard), [](int16_t s) { return s == untouched; }));
    sound_rate = -44100;
    EXPECT_EQ(sound_rerate(OPT_YM2612), 0) << "a damaged negative rate gives no samples";
}

TEST(SoundStep, FrameEndAddsToneGeneratorThenSaturatedFm) {
    SoundSetup setup(44100, false, OPT_YM2612 | OPT_SN76496);
    for (int c = 0; c < 6; ++c) {
        fm_sine(c, 4, 1083, 1);
        for (int slot = 0; slot < 4; ++slot) fm_operator_write(c, slot, 0x40, 0);
        fm_key(c, 0xF);
    }
    for (uint8_t b : {0x81, 0x00, 0x90, 0xA1, 0x00, 0xB0, 0xC1, 0x00, 0xD0}) sn76496_write(b);
    std::vector<int16_t> buffer(size_t(setup.spf), 0);
    sound_buffer = buffer.data();
    sound_frame_end();
    EXPECT_EQ(*std::max_element(buffer.begin(), buffer.end()), 32767);
    // The tone generator's offset went in before the FM mix was clamped: nothing wrapped.
    for (size_t i = 1; i < buffer.size(); ++i) {
        if (buffer[i - 1] == 32767) {
            EXPECT_GT(buffer[i], 0) << "sample " << i;
        }
    }
}

TEST(SoundStep, WithoutFmOnlyTheToneGeneratorSounds) {
    SoundSetup setup(44100, false, OPT_YM2612 | OPT_SN76496);
    fm_sine(0, 4, 1083, 1);
    fm_key(0, 0x8);
    for (uint8_t b : {0x8E, 0x0F, 0x90}) sn76496_write(b);
    const Sn76496State before = sn76496;
    core_options = OPT_SN76496;
    std::vector<int16_t> buffer(size_t(setup.spf), 0);
    sound_buffer = buffer.data();
    sound_frame_end();

    sn76496 = before;
    std::vector<int16_t> tone(size_t(setup.spf), 0);
    sn76496_update(tone.data(), setup.spf, false);
    EXPECT_EQ(buffer, tone);
    EXPECT_TRUE(std::any_of(tone.begin(), tone.end(), [](int16_t v) { return v != 0; }));
}

}  // namespace
