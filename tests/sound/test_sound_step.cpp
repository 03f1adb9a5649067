// Sound stepping: samples per frame, the DAC spread over the lines, the end-of-frame mix.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "sound/sound_step.h"
#include "tests/sound/sound_fixture.h"

namespace {

// Fills buffers before a run, so a sample that still holds it was not written. The DAC reaches at
// most (255 - 128) * 64 = 8128.
constexpr int16_t untouched = 0x7FFF;  // no DAC value is this high

// The output stage on a copy of `frames` sample frames from `in` (the stage works in place).
void stage(const int32_t* in, int16_t* out, int32_t frames, bool stereo) {
    std::vector<int32_t> mix(in, in + frames * (stereo ? 2 : 1));
    sound_output_stage(mix.data(), out, frames, stereo);
}

// Sets the globals that the sound code reads for one test. The tests point sound_buffer at their
// own local memory, so the destructor clears it rather than leave it pointing at a finished test's
// buffer.
struct SoundSetup {
    SoundSetup(int32_t rate, bool pal, uint32_t options) {
        machine.misc.pal = pal ? 1 : 0;
        sound_rate = rate;
        core_options = options;
        // Comes after the settings, since the sample count follows from the rate and the PAL flag:
        // rate / 60 or rate / 50, rounded down, so 22050 gives 367 for NTSC.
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
        // The 64 samples past the frame are a guard area; they must still hold the mark after
        // sound_frame_end().
        std::vector<int16_t> buffer(size_t(c.samples) * setup.channels + 64, untouched);
        sound_buffer = buffer.data();
        // Bit 7 of register 0x2B switches channel 6 to the DAC, which then plays what is written
        // to 0x2A.
        fm_write(0, 0x2B, 0x80);
        const int lines = lines_per_frame;
        const int32_t per_line = c.samples / lines;
        int32_t written = 0;
        for (int y = 0; y < lines; ++y) {
            const uint8_t v = uint8_t(y % 251 + 1);
            fm_write(0, 0x2A, v);
            sound_line(y);
            const int32_t now = sound_frames_stepped();
            for (int32_t i = written * setup.channels; i < now * setup.channels; ++i)
                ASSERT_EQ(sound_mix()[i], (v - 128) * 64) << c.proves << ": line " << y << " writes its DAC value";
            if (c.samples <= lines) {
                EXPECT_LE(now - written, 1) << c.proves << ": line " << y;
            } else if (y < lines - 1) {
                // 735 samples over 262 lines give per_line = 2, so a line adds 2 or 3. The last
                // line is left out of this check.
                EXPECT_GE(now - written, per_line) << c.proves << ": line " << y;
                EXPECT_LE(now - written, per_line + 1) << c.proves << ": line " << y;
            }
            written = now;
        }
        EXPECT_EQ(written, c.samples) << c.proves;
        sound_frame_end();
        EXPECT_TRUE(std::all_of(buffer.begin() + c.samples * setup.channels, buffer.end(),
                                [](int16_t s) { return s == untouched; }))
            << c.proves << ": nothing past the frame";
    }
}

TEST(SoundStep, DacTakesChannelSixPanning) {
    struct Case {
        uint8_t b6;
        bool left, right;
    };
    for (const Case& c : {Case{0xC0, true, true}, Case{0x80, true, false}, Case{0x40, false, true}, Case{0x00, false, false}}) {
        SoundSetup setup(44100, false, OPT_YM2612 | OPT_STEREO);
        std::vector<int16_t> buffer(size_t(setup.spf) * 2);
        sound_buffer = buffer.data();
        // Part 1 register 0xB6 belongs to channel 6: bit 7 is left and bit 6 right.
        fm_write(1, 0xB6, c.b6);
        fm_write(0, 0x2B, 0x80);
        // 0xC0 is 64 above the centre of 0x80, so an open side reads 64 * 64 = 4096.
        fm_write(0, 0x2A, 0xC0);
        sound_line(0);
        EXPECT_EQ(sound_mix()[0], c.left ? 64 * 64 : 0) << "left, 0xB6 = " << int(c.b6);
        EXPECT_EQ(sound_mix()[1], c.right ? 64 * 64 : 0) << "right, 0xB6 = " << int(c.b6);
        sound_frame_end();
    }
}

TEST(SoundStep, DisabledDacLeavesTheMixAndTimersTickWithoutABuffer) {
    SoundSetup setup(22050, false, OPT_YM2612);
    std::vector<int16_t> buffer(size_t(setup.spf), untouched);
    sound_buffer = buffer.data();
    // Played, this would be -8192 in the mix. The DAC is not switched on here, so the mix has to
    // stay zero.
    fm_write(0, 0x2A, 0x00);
    for (int y = 0; y < lines_per_frame; ++y) sound_line(y);
    EXPECT_EQ(sound_frames_stepped(), setup.spf) << "the lines still pass their sample frames";
    EXPECT_TRUE(std::all_of(sound_mix(), sound_mix() + setup.spf, [](int32_t s) { return s == 0; }));
    sound_frame_end();

    sound_buffer = nullptr;
    // Timer A gets its highest value, 0xFF * 4 + 3 = 1023, so it overflows after a single tick.
    // 0x05 in register 0x27 starts it and lets it raise its flag, bit 0 of the status.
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

// Six full channels and the tone generator are far over 16 bits: the limiter bends them under
// full scale without a single clipped or wrapped sample.
TEST(SoundStep, LoudMixIsLimitedWithoutClipping) {
    SoundSetup setup(44100, false, OPT_YM2612 | OPT_SN76496);
    for (int c = 0; c < 6; ++c) {
        fm_sine(c, 4, 1083, 1);
        // Has to follow fm_sine(), which mutes three of the four operators; here all four go to
        // full level.
        for (int slot = 0; slot < 4; ++slot) fm_operator_write(c, slot, 0x40, 0);
        fm_key(c, 0xF);
    }
    // Period 1 and attenuation 0 for the three tone channels. At 44100 Hz so short a period sounds
    // as a steady average level, which pushes the sum to one side.
    for (uint8_t b : {0x81, 0x00, 0x90, 0xA1, 0x00, 0xB0, 0xC1, 0x00, 0xD0}) sn76496_write(b);
    std::vector<int16_t> buffer(size_t(setup.spf), 0);
    sound_buffer = buffer.data();
    int full_scale = 0, highest = 0;
    for (int f = 0; f < 30; ++f) {
        sound_frame_end();
        for (size_t i = 1; i < buffer.size(); ++i) {
            full_scale += buffer[i] == 32767 || buffer[i] == -32768;
            highest = std::max(highest, int(buffer[i]));
            // Nothing wrapped: neighbours at the peaks are never of opposite extremes.
            EXPECT_FALSE(buffer[i - 1] > 28000 && buffer[i] < -28000) << "frame " << f << " sample " << i;
        }
    }
    EXPECT_EQ(full_scale, 0);
    EXPECT_GT(highest, 28000) << "loud stays loud";
}

TEST(SoundStep, OutputStageRemovesDcAndLeavesMusicAlone) {
    SoundSetup setup(44100, false, OPT_YM2612 | OPT_SN76496);
    const int32_t n = 44100;
    // A tone-generator level of 4000 switched on: the offset is gone within a fifth of a second.
    std::vector<int32_t> step(static_cast<size_t>(n), 4000);
    std::vector<int16_t> out(static_cast<size_t>(n));
    sound_output_reset();
    stage(step.data(), out.data(), n, false);
    EXPECT_GT(out[0], 3990) << "the step itself passes";
    EXPECT_LT(std::abs(out[n / 5]), 4000 * 0.01 + 1) << "5 Hz: down to 1 % after 0.2 s";
    EXPECT_LE(std::abs(out[n - 1]), 1);

    // A 440 Hz tone at -6 dB keeps its level within 0.1 dB.
    std::vector<int32_t> tone(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) tone[size_t(i)] = int32_t(16000 * std::sin(2 * 3.14159265358979 * 440 * i / 44100.0));
    sound_output_reset();
    stage(tone.data(), out.data(), n, false);
    double in_power = 0, out_power = 0;
    // Only the second half is measured, after the start has settled. Its half second holds 220
    // whole periods of 440 Hz, so no partial cycle distorts the power.
    for (int32_t i = n / 2; i < n; ++i) in_power += double(tone[size_t(i)]) * tone[size_t(i)], out_power += double(out[size_t(i)]) * out[size_t(i)];
    EXPECT_NEAR(10 * std::log10(out_power / in_power), 0.0, 0.1);
}

// Saved halfway and loaded into a stage that had run on something else, the stage goes on
// sample for sample.
TEST(SoundStep, OutputStateRoundTripIsExact) {
    SoundSetup setup(44100, false, OPT_YM2612 | OPT_SN76496 | OPT_STEREO);
    std::vector<int32_t> in(2000);
    // The values lie between -3000 and 16999, well off centre, so the stage has an offset to
    // remember and a lost state would show in its output.
    for (size_t i = 0; i < in.size(); ++i) in[i] = int32_t((i * 7919) % 20000) - 3000;
    std::vector<int16_t> whole(in.size()), resumed(in.size());
    sound_output_reset();
    stage(in.data(), whole.data(), 500, true);
    uint8_t saved[sound_output_state_size];
    sound_output_state(saved);
    stage(in.data() + 1000, whole.data() + 1000, 500, true);
    sound_output_reset();
    // Another 300 frames put the stage into a different state before the load. Their output lands
    // in the first 600 samples, which are not compared.
    stage(in.data() + 1000, resumed.data(), 300, true);
    sound_output_load(saved);
    stage(in.data() + 1000, resumed.data() + 1000, 500, true);
    EXPECT_TRUE(std::equal(whole.begin() + 1000, whole.end(), resumed.begin() + 1000));
}

// A note keyed on and off within one frame sounds from the line of its key on to the line of
// its key off (rendered from the end-of-frame registers it would not sound at all), and a
// volume change in the middle of a frame is heard from there on.
TEST(SoundStep, WritesWithinAFrameAreHeardFromTheirLine) {
    SoundSetup setup(44100, false, OPT_YM2612 | OPT_SN76496);
    std::vector<int16_t> buffer(size_t(setup.spf));
    sound_buffer = buffer.data();
    fm_sine(0, 4, 1083, 1);
    // 0x8E and 0x0F set the period to 14 + 15 * 16 = 254, and 3579540 / (32 * 254) is about 440
    // Hz. 0x9F sets attenuation 15.
    for (uint8_t b : {0x8E, 0x0F, 0x9F}) sn76496_write(b);  // tone 0 at 3.5 kHz, silent
    int32_t on = 0, off = 0, psg = 0;
    for (int y = 0; y < lines_per_frame; ++y) {
        if (y == 60) on = sound_frames_stepped(), fm_key(0, 0xF);
        if (y == 120) off = sound_frames_stepped(), fm_key(0, 0x0);
        if (y == 180) psg = sound_frames_stepped(), sn76496_write(0x90);
        sound_line(y);
    }
    sound_frame_end();
    // RMS level of the samples from `from` up to but not including `to`. The max keeps the
    // division defined when the range is empty, which then reads as 0.
    auto level = [&](int32_t from, int32_t to) {
        double sum = 0;
        for (int32_t i = from; i < to; ++i) sum += double(buffer[size_t(i)]) * buffer[size_t(i)];
        return std::sqrt(sum / std::max(1, to - from));
    };
    ASSERT_GT(on, 100);
    EXPECT_EQ(level(0, on), 0) << "nothing before the key on";
    EXPECT_GT(level(on + 20, off), 2000) << "the note between its key on and key off";
    EXPECT_LT(level(off + 400, psg), 50) << "released within 7 ms (release rate 15)";
    EXPECT_GT(level(psg + 20, setup.spf), 1000) << "the tone generator from its volume write on";
}

TEST(SoundStep, WithoutFmOnlyTheToneGeneratorSounds) {
    SoundSetup setup(44100, false, OPT_YM2612 | OPT_SN76496);
    fm_sine(0, 4, 1083, 1);
    fm_key(0, 0x8);
    for (uint8_t b : {0x8E, 0x0F, 0x90}) sn76496_write(b);
    // Rendering moves the tone generator on, so its state is copied here and put back before the
    // expected frame is rendered from the same phase.
    const Sn76496State before = sn76496;
    // FM is switched off with its note still keyed on, so any FM left in the mix would make the
    // two buffers differ.
    core_options = OPT_SN76496;
    std::vector<int16_t> buffer(size_t(setup.spf), 0);
    sound_buffer = buffer.data();
    sound_frame_end();

    sn76496 = before;
    std::vector<int32_t> tone(size_t(setup.spf), 0);
    sn76496_mix(tone.data(), setup.spf, false);
    std::vector<int16_t> expected(size_t(setup.spf));
    // The stage still remembers the frame above; without a reset the expected samples would begin
    // with that history.
    sound_output_reset();
    stage(tone.data(), expected.data(), setup.spf, false);
    EXPECT_EQ(buffer, expected);
    // Keeps two silent buffers from passing as equal.
    EXPECT_TRUE(std::any_of(tone.begin(), tone.end(), [](int32_t v) { return v != 0; }));
}

}  // namespace
