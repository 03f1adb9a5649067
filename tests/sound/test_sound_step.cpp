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

// The output of one frame in which the DAC plays: values written at the given master clocks.
struct DacWrite {
    int32_t at;
    uint8_t value;
};
void dac_frame(const std::vector<DacWrite>& writes) {
    fm_write(0, 0x2B, 0x80);
    size_t next = 0;
    for (int y = 0; y < lines_per_frame; ++y) {
        for (; next < writes.size() && writes[next].at < (y + 1) * 3420; ++next) {
            sound_set_time(writes[next].at);
            fm_write(0, 0x2A, writes[next].value);
        }
        sound_line(y);
    }
    sound_frame_end();
}

// A DAC write is heard from its own master clock, wherever it falls in the frame, at every
// rate; the frame holds exactly its samples.
TEST(SoundStep, DacWritesLandAtTheirTimeAtEveryRate) {
    struct Case {
        const char* proves;
        int32_t rate;
        bool pal, stereo;
        int32_t samples;
    };
    const Case cases[] = {
        {"22050 NTSC", 22050, false, false, 367},  {"11025 PAL", 11025, true, false, 220},
        {"44100 NTSC stereo", 44100, false, true, 735}, {"8000 NTSC", 8000, false, false, 133},
        {"44100 PAL", 44100, true, false, 882},    {"32000 PAL stereo", 32000, true, true, 640},
    };
    for (const Case& c : cases) {
        SoundSetup setup(c.rate, c.pal, OPT_YM2612 | OPT_SN76496 | (c.stereo ? uint32_t(OPT_STEREO) : 0u));
        ASSERT_EQ(setup.spf, c.samples) << c.proves;
        ASSERT_EQ(lines_per_frame, c.pal ? 312 : 262);
        std::vector<int16_t> buffer(size_t(c.samples) * setup.channels + 64, untouched);
        sound_buffer = buffer.data();
        const int32_t frame = lines_per_frame * 3420;
        // Silent, then a step up at 3/8 of the frame and back down at 5/8, mid-line.
        const int32_t up = frame * 3 / 8 + 1711, down = frame * 5 / 8 + 977;
        dac_frame({{0, 0x80}, {up, 0xE0}, {down, 0x80}});
        auto at = [&](int32_t t) { return int32_t(int64_t(t) * c.samples / frame) + sound_step_delay; };
        auto sample = [&](int32_t i) { return buffer[size_t(i * setup.channels)]; };
        EXPECT_LT(std::abs(sample(at(up) - 4)), 200) << c.proves << ": quiet before the write";
        EXPECT_GT(sample(at(up) + 4), 5000) << c.proves << ": loud after it";
        EXPECT_GT(sample(at(down) - 4), 4000) << c.proves << ": loud until the next write (less the coupling's droop)";
        EXPECT_LT(sample(at(down) + 4), 1000) << c.proves << ": and down after it";
        EXPECT_TRUE(std::all_of(buffer.begin() + c.samples * setup.channels, buffer.end(),
                                [](int16_t s) { return s == untouched; }))
            << c.proves << ": nothing past the frame";
    }
}

// In the fast loop the 68000 runs ahead of the Z80: its tone-generator write late in the frame
// leaves the YM2612's time alone, so a DAC write the Z80 makes earlier still lands at its time.
TEST(SoundStep, EachChipKeepsItsOwnTime) {
    SoundSetup setup(44100, false, OPT_YM2612 | OPT_SN76496);
    std::vector<int16_t> buffer(size_t(setup.spf));
    sound_buffer = buffer.data();
    const int32_t frame = lines_per_frame * 3420;
    sound_line(0);
    fm_write(0, 0x2B, 0x80);
    sound_set_time(frame * 3 / 4);
    psg_as_bus(0x9F);
    sound_set_time(frame / 4);
    fm_write(0, 0x2A, 0xE0);
    sound_frame_end();
    const int32_t at = setup.spf / 4 + sound_step_delay;
    EXPECT_LT(std::abs(buffer[size_t(at - 4)]), 200) << "quiet before the DAC write";
    EXPECT_GT(buffer[size_t(at + 4)], 5000) << "loud from its own time on";
}

// The DAC takes channel 6's panning; the output DAC's offset reaches a speaker it is not
// panned to: -4 steps for a value below the middle, as many up for one at or above it, where
// the silent chip rests.
TEST(SoundStep, DacTakesChannelSixPanningAndTheLadderOffset) {
    struct Case {
        uint8_t b6, value;
        int left, right;  // the level expected a little after the write
    };
    const Case cases[] = {
        {0xC0, 0xC0, 4096, 4096}, {0x80, 0xC0, 4096, 0}, {0x40, 0xC0, 0, 4096}, {0x00, 0xC0, 0, 0},
        {0x80, 0x40, -4320, -256}, {0x00, 0x40, -256, -256},
    };
    for (const Case& c : cases) {
        SoundSetup setup(44100, false, OPT_YM2612 | OPT_STEREO);
        std::vector<int16_t> buffer(size_t(setup.spf) * 2);
        sound_buffer = buffer.data();
        fm_write(1, 0xB6, c.b6);
        dac_frame({{0, c.value}});
        // 40 samples in, the coupling has taken 4 % off a step.
        EXPECT_NEAR(buffer[2 * 40], c.left, std::abs(c.left) * 0.06 + 2) << "left, 0xB6 = " << int(c.b6);
        EXPECT_NEAR(buffer[2 * 40 + 1], c.right, std::abs(c.right) * 0.06 + 2) << "right, 0xB6 = " << int(c.b6);
    }
}

// A DAC stream is the written samples, each held until the next write, band-limited: compared
// with that waveform made with a long windowed sinc, the output differs by little.
TEST(SoundStep, DacStreamMatchesItsBandLimitedWaveform) {
    SoundSetup setup(44100, false, OPT_YM2612);
    std::vector<int16_t> buffer(size_t(setup.spf));
    sound_buffer = buffer.data();
    const int32_t frame = lines_per_frame * 3420;
    // A 1.3 kHz sine written at about 16 kHz, at uneven moments as a driver's loop writes.
    std::vector<DacWrite> writes;
    for (int32_t t = 100, i = 0; t < frame; t += 420 + (i * 37) % 90, ++i)
        writes.push_back({t, uint8_t(128 + std::lround(90 * std::sin(2 * 3.14159265358979 * 1300.0 * t / 53693175.0)))});
    dac_frame(writes);
    // The level each FM sample holds: the last value written before it (FM samples every 1008
    // master clocks from the frame's start), through the output DAC's offsets.
    auto ladder = [](int v) { const int d = (v - 128) * 2; return (d >= 0 ? d + 4 : d - 3) * 32; };
    std::vector<double> held;
    size_t w = 0;
    int value = 0x80;
    for (int32_t t = 0; t < frame; t += 1008) {
        while (w < writes.size() && writes[w].at <= t) value = writes[w++].value;
        held.push_back(ladder(value) - 128);
    }
    const double ratio = double(setup.spf) / frame;  // output samples per master clock
    double error = 0, power = 0;
    for (int32_t i = 100; i < setup.spf - 100; ++i) {
        const double x = i - sound_step_delay;  // where output sample i looks
        double y = 0;
        for (size_t k = 1; k < held.size(); ++k) {
            const double d = x - double(k) * 1008 * ratio;  // output samples since FM sample k
            if (d < -200) continue;
            if (d > 200) {
                y += held[k] - held[k - 1];
                continue;
            }
            const double a = 2 * 3.14159265358979 * 0.45 * d;
            const double si = [&] {  // the band-limited step: 1/2 + Si(a) / pi, by its series
                double sum = 0, term = a;
                for (int n = 0; n < 60 && std::abs(a) < 30; ++n) {
                    sum += term / (2 * n + 1);
                    term *= -a * a / ((2 * n + 2) * (2 * n + 3));
                }
                if (std::abs(a) >= 30) sum = (a > 0 ? 1 : -1) * (3.14159265358979 / 2 - std::cos(a) / a);
                return sum;
            }();
            y += (held[k] - held[k - 1]) * (0.5 + si / 3.14159265358979);
        }
        y += held[0];
        error += (buffer[size_t(i)] - y) * (buffer[size_t(i)] - y);
        power += y * y;
    }
    EXPECT_LT(std::sqrt(error / power), 0.02) << "RMS error against the band-limited waveform";
}

TEST(SoundStep, TimersTickWithoutABuffer) {
    SoundSetup setup(22050, false, OPT_YM2612);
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

// Six full channels and the tone generator are far over 16 bits: the limiter bends them under
// full scale without a single clipped or wrapped sample.
TEST(SoundStep, LoudMixIsLimitedWithoutClipping) {
    SoundSetup setup(44100, false, OPT_YM2612 | OPT_SN76496);
    for (int c = 0; c < 6; ++c) {
        fm_sine(c, 4, 1083, 1);
        for (int slot = 0; slot < 4; ++slot) fm_operator_write(c, slot, 0x40, 0);
        fm_key(c, 0xF);
    }
    for (uint8_t b : {0x81, 0x00, 0x90, 0xA1, 0x00, 0xB0, 0xC1, 0x00, 0xD0}) psg_as_bus(b);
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

// The sound filter: off passes the band as it is; the first consoles' low-pass takes more off
// the top than the later consoles' (their corners near 3.4 and 7.8 kHz), and neither touches
// the bass.
TEST(SoundStep, SoundFilterIsTheLowPassOfAConsoleModel) {
    SoundSetup setup(44100, false, OPT_YM2612 | OPT_SN76496);
    const int32_t n = 8820;
    auto gain_db = [&](int32_t filter, double hz) {
        sound_set_filter(filter);
        sound_output_reset();
        std::vector<int32_t> tone(static_cast<size_t>(n));
        for (int32_t i = 0; i < n; ++i) tone[size_t(i)] = int32_t(10000 * std::sin(2 * 3.14159265358979 * hz * i / 44100.0));
        std::vector<int16_t> out(static_cast<size_t>(n));
        stage(tone.data(), out.data(), n, false);
        double in_power = 0, out_power = 0;
        for (int32_t i = n / 2; i < n; ++i)
            in_power += double(tone[size_t(i)]) * tone[size_t(i)], out_power += double(out[size_t(i)]) * out[size_t(i)];
        return 10 * std::log10(out_power / in_power);
    };
    struct Case {
        int32_t filter;
        double at_100, at_10k_low, at_10k_high;
    };
    for (const Case& c : {Case{SOUND_FILTER_OFF, 0, -0.2, 0.2}, Case{SOUND_FILTER_FIRST, 0, -10.5, -8.5},
                          Case{SOUND_FILTER_LATER, 0, -4.5, -2.5}}) {
        EXPECT_NEAR(gain_db(c.filter, 100), c.at_100, 0.2) << "filter " << c.filter;
        const double top = gain_db(c.filter, 10000);
        EXPECT_GE(top, c.at_10k_low) << "filter " << c.filter;
        EXPECT_LE(top, c.at_10k_high) << "filter " << c.filter;
    }
    sound_set_filter(SOUND_FILTER_OFF);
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
    for (uint8_t b : {0x8E, 0x0F, 0x9F}) psg_as_bus(b);  // tone 0 at 3.5 kHz, silent
    int32_t on = 0, off = 0, psg = 0;
    for (int y = 0; y < lines_per_frame; ++y) {
        const int32_t heard = y * setup.spf / lines_per_frame + sound_step_delay;
        if (y == 60) on = heard, fm_key(0, 0xF);
        if (y == 120) off = heard, fm_key(0, 0x0);
        if (y == 180) psg = heard, psg_as_bus(0x90);
        sound_line(y);
    }
    sound_frame_end();
    auto level = [&](int32_t from, int32_t to) {
        double sum = 0;
        for (int32_t i = from; i < to; ++i) sum += double(buffer[size_t(i)]) * buffer[size_t(i)];
        return std::sqrt(sum / std::max(1, to - from));
    };
    ASSERT_GT(on, 100);
    EXPECT_EQ(level(0, on - sound_step_delay - 1), 0) << "nothing before the key on";
    EXPECT_GT(level(on + 20, off), 2000) << "the note between its key on and key off";
    EXPECT_LT(level(off + 400, psg), 50) << "released within 7 ms (release rate 15)";
    EXPECT_GT(level(psg + 20, setup.spf), 1000) << "the tone generator from its volume write on";
}

// With FM emulation off a keyed FM note adds nothing: the frame is the tone generator's alone.
TEST(SoundStep, WithoutFmOnlyTheToneGeneratorSounds) {
    auto frame = [](bool keyed) {
        SoundSetup setup(44100, false, OPT_YM2612 | OPT_SN76496);
        if (keyed) {
            fm_sine(0, 4, 1083, 1);
            fm_key(0, 0x8);
        }
        core_options = OPT_SN76496;
        sound_rerate(core_options);
        for (uint8_t b : {0x8E, 0x0F, 0x90}) psg_as_bus(b);
        std::vector<int16_t> buffer(size_t(setup.spf), 0);
        sound_buffer = buffer.data();
        sound_frame_end();
        return buffer;
    };
    const std::vector<int16_t> with_note = frame(true), tone_alone = frame(false);
    EXPECT_EQ(with_note, tone_alone);
    EXPECT_TRUE(std::any_of(tone_alone.begin(), tone_alone.end(), [](int16_t v) { return v != 0; }));
}

}  // namespace
