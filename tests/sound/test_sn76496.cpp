// SN76496: volume table, register writes, pitch, noise and state reloads.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <random>

#include "tests/sound/sound_fixture.h"

namespace {

std::vector<int16_t> psg_render(int n, bool stereo = false) {
    std::vector<int16_t> out(size_t(n) * (stereo ? 2 : 1));
    sn76496_update(out.data(), n, stereo);
    return out;
}

// Tone channel c at a 10-bit period and attenuation.
void psg_tone(int c, int period, int attenuation) {
    sn76496_write(uint8_t(0x80 | c << 5 | (period & 15)));
    sn76496_write(uint8_t(period >> 4));
    sn76496_write(uint8_t(0x90 | c << 5 | attenuation));
}

TEST(Sn76496, VolumeTableIsTwoDecibelSteps) {
    sn76496_init(sn76496_clock_ntsc, 44100);
    const int32_t listed[16] = {6143, 4879, 3875, 3078, 2445, 1942, 1543, 1225,
                                973,  773,  614,  487,  387,  307,  244,  0};
    for (int i = 0; i < 16; ++i) EXPECT_EQ(sn76496.volume_table[i], listed[i]) << "attenuation " << i;
    EXPECT_EQ(sn76496.step_per_sample, 12918u) << "44100 x 2^20 / 3579540";
}

TEST(Sn76496, RegisterWrites) {
    sn76496_init(sn76496_clock_ntsc, 44100);
    Sn76496State& s = sn76496;
    const int32_t step = int32_t(s.step_per_sample);
    psg_tone(1, 0x2A5, 0);
    EXPECT_EQ(s.psg_regs[2], 0x2A5);
    EXPECT_EQ(s.period[1], step * 0x2A5);
    EXPECT_EQ(s.volume_level[1], 6143);

    sn76496_write(0x80);  // channel 0 period 0
    EXPECT_EQ(s.period[0], step) << "period 0 behaves like period 1";

    sn76496_write(0xBF);  // channel 1 attenuation latch
    sn76496_write(0x03);  // data byte after an attenuator latch
    EXPECT_EQ(s.volume_level[1], s.volume_table[3]);
    EXPECT_EQ(s.psg_regs[3], 3);

    sn76496_write(0xE5);  // white noise, rate 1
    EXPECT_EQ(s.noise_taps, 0x14002);
    EXPECT_EQ(s.period[3], step << 6);
    sn76496_write(0xF0);  // audible noise, so that its shift register runs
    psg_render(100);
    EXPECT_NE(s.noise_shift, 0x0F35u);
    sn76496_write(0xE5);  // the same value again still restarts the shift register
    EXPECT_EQ(s.noise_shift, 0x0F35u);
    EXPECT_EQ(s.output[3], 1);
    sn76496_write(0xE0);
    EXPECT_EQ(s.noise_taps, 0x8000) << "periodic noise";

    sn76496_write(0xE7);  // noise rate 3 follows tone channel 2
    psg_tone(2, 100, 15);
    EXPECT_EQ(s.period[3], 2 * step * 100);
    psg_tone(2, 300, 15);
    EXPECT_EQ(s.period[3], 2 * step * 300) << "a channel 2 period write moves the noise";
}

TEST(Sn76496, ToneFundamentalIsClockOver32Periods) {
    struct Case {
        const char* proves;
        int channel, period;
        int32_t rate;
        uint32_t clock;
    };
    const Case cases[] = {
        {"A4, channel 0", 0, 254, 44100, sn76496_clock_ntsc},
        {"channel 1 at a lower rate", 1, 100, 22050, sn76496_clock_ntsc},
        {"channel 2, long period, PAL clock", 2, 1000, 44100, sn76496_clock_pal},
        {"short period, several edges per sample", 0, 20, 32000, sn76496_clock_ntsc},
    };
    for (const Case& c : cases) {
        sn76496_init(c.clock, c.rate);
        psg_tone(c.channel, c.period, 0);
        const double expected = c.clock / (32.0 * c.period);
        const double measured = crossing_frequency(psg_render(c.rate), c.rate, 6143 / 2.0);
        EXPECT_NEAR(measured / expected, 1.0, 0.005) << c.proves << ": " << measured << " Hz";
    }
}

TEST(Sn76496, SquareWaveIsAveragedOverEachSample) {
    // A clock of 32 x the rate makes a chip tick half a sample: period 3 is a half-period of
    // 1.5 samples, starting half a tick after the first edge.
    sn76496_init(32 * 8000, 8000);
    ASSERT_EQ(sn76496.step_per_sample, 32768u);
    psg_tone(0, 3, 0);
    const std::vector<int16_t> out = psg_render(9);
    const std::vector<int16_t> expected = {3071, 6143, 0, 3071, 6143, 0, 3071, 6143, 0};
    EXPECT_EQ(out, expected);

    sn76496_init(32 * 8000, 8000);
    sn76496_write(0xE4);  // white noise at rate 0: edges 16 samples apart, inside samples 16j
    sn76496_write(0xF0);
    const std::vector<int16_t> noise = psg_render(64);
    for (size_t k = 2; k < noise.size(); ++k) {
        if (k % 16 > 1) {
            EXPECT_EQ(noise[k], noise[k - 1]) << "sample " << k << " lies between edges";
        }
    }
    // From 0x0F35 the output stays high at the first edge and drops at the second.
    EXPECT_EQ(noise[0], 6143);
    EXPECT_EQ(noise[16], 3071);
    EXPECT_EQ(noise[17], 0);
}

// Periods 0 and 1 (112 kHz) and 3 (37 kHz) lie above half of 44100 Hz: averaged per sample they
// would fold back as whistles; they sound as their average level instead, with nothing left
// that changes. Period 7 (16 kHz) is still a tone.
TEST(Sn76496, TonesAboveHalfTheRateSoundAsTheirAverage) {
    struct Case {
        int period;
        bool audible;
    };
    for (const Case& c : {Case{0, false}, Case{1, false}, Case{3, false}, Case{7, true}}) {
        sn76496_init(sn76496_clock_ntsc, 44100);
        psg_tone(0, c.period, 0);
        const std::vector<int16_t> out = psg_render(4410);
        const auto [low, high] = std::minmax_element(out.begin() + 1, out.end());
        if (c.audible) {
            EXPECT_GT(*high - *low, 3000) << "period " << c.period;
        } else {
            EXPECT_EQ(*high - *low, 0) << "period " << c.period << ": no whistle left";
            EXPECT_EQ(*low, 6143 / 2) << "period " << c.period << ": half of full level";
        }
    }
}

TEST(Sn76496, SilentChipAddsNothingAndStereoAddsToBoth) {
    sn76496_init(sn76496_clock_ntsc, 44100);
    std::vector<int16_t> buffer(400, 1234);
    sn76496_update(buffer.data(), 200, true);
    EXPECT_TRUE(std::all_of(buffer.begin(), buffer.end(), [](int16_t v) { return v == 1234; }));

    psg_tone(0, 254, 0);
    sn76496_update(buffer.data(), 200, true);
    int high = 0;
    for (size_t i = 0; i < buffer.size(); i += 2) {
        EXPECT_EQ(buffer[i], buffer[i + 1]);
        high += buffer[i] > 1234 + 3000;
    }
    EXPECT_GT(high, 50);
    EXPECT_LE(*std::max_element(buffer.begin(), buffer.end()), 1234 + 18431);
}

TEST(Sn76496, WellFormedBlocksReloadUnchanged) {
    sn76496_init(sn76496_clock_ntsc, 44100);
    psg_tone(0, 254, 2);
    psg_tone(1, 77, 15);
    psg_tone(2, 0, 8);
    sn76496_write(0xE6);
    sn76496_write(0xF1);
    psg_render(1000);
    uint8_t block[sn76496_block_size];
    std::memcpy(block, sn76496_state_block(), sizeof block);
    sn76496_post_load();
    EXPECT_EQ(std::memcmp(block, sn76496_state_block(), sizeof block), 0);

    sn76496_init(sn76496_clock_ntsc, 44100);  // a fresh chip too
    std::memcpy(block, sn76496_state_block(), sizeof block);
    sn76496_post_load();
    EXPECT_EQ(std::memcmp(block, sn76496_state_block(), sizeof block), 0);
}

TEST(Sn76496, BlockSavedAtAnotherRateKeepsItsPitch) {
    sn76496_init(sn76496_clock_ntsc, 44100);
    psg_tone(0, 254, 0);
    psg_render(333);
    uint8_t block[sn76496_block_size];
    std::memcpy(block, sn76496_state_block(), sizeof block);
    sn76496_init(sn76496_clock_ntsc, 22050);
    std::memcpy(sn76496_state_block(), block, sizeof block);
    sn76496_post_load();
    EXPECT_EQ(sn76496.step_per_sample, 6459u);
    EXPECT_EQ(sn76496.period[0], 6459 * 254);
    const double measured = crossing_frequency(psg_render(22050), 22050, 6143 / 2.0);
    EXPECT_NEAR(measured / (sn76496_clock_ntsc / (32.0 * 254)), 1.0, 0.005);
}

TEST(Sn76496, HostileBlocksAreBroughtIntoRange) {
    sn76496_init(sn76496_clock_ntsc, 44100);
    const int32_t step = int32_t(sn76496.step_per_sample);
    Sn76496State& s = sn76496;
    std::mt19937 random(76496);
    const int32_t nasty[] = {0, -1, INT_MIN, INT_MAX, 1, 7, 0x10000};
    for (int round = 0; round < 200; ++round) {
        uint8_t* block = sn76496_state_block();
        for (size_t i = 0; i < sn76496_block_size; i += 4) {
            const int32_t v = (random() & 1) ? int32_t(random()) : nasty[random() % std::size(nasty)];
            std::memcpy(block + i, &v, 4);
        }
        sn76496_post_load();
        EXPECT_EQ(s.step_per_sample, uint32_t(step));
        EXPECT_GE(s.latched_reg, 0);
        EXPECT_LE(s.latched_reg, 7);
        for (int i = 0; i < 4; ++i) {
            EXPECT_GE(s.period[i], step) << "a period below one tick would stall the update";
            EXPECT_LE(s.period[i], 2046 * step);
            EXPECT_GE(s.count[i], 1);
            EXPECT_TRUE(s.output[i] == 0 || s.output[i] == 1);
            EXPECT_EQ(s.volume_level[i], s.volume_table[s.psg_regs[2 * i + 1]]);
        }
        for (int r = 0; r < 8; ++r) EXPECT_LE(s.psg_regs[r], (r & 1) || r == 6 ? 15 : 0x3FF);
        EXPECT_TRUE(s.noise_taps == 0x8000 || s.noise_taps == 0x14002);
        EXPECT_NE(s.noise_shift, 0u);
        EXPECT_LE(s.noise_shift, 0x1FFFFu);
        const std::vector<int16_t> out = psg_render(735);  // must finish
        EXPECT_LE(*std::max_element(out.begin(), out.end()), 18431);
        EXPECT_GE(*std::min_element(out.begin(), out.end()), 0);
        sn76496_write(0x42);  // a data byte to whatever register is latched
    }
}

TEST(Sn76496, NoiseSoundsFromResetWithoutANoiseRegisterWrite) {
    sn76496_init(sn76496_clock_ntsc, 44100);
    EXPECT_EQ(sn76496.noise_taps, 0x8000) << "register 6 resets to periodic noise";
    EXPECT_EQ(sn76496.period[3], int32_t(sn76496.step_per_sample) << 5) << "at rate 0";
    sn76496_write(0xF0);  // noise attenuation 0, nothing else
    const std::vector<int16_t> out = psg_render(44100);
    // Long after the seed's bits would have shifted out of a generator without feedback.
    EXPECT_TRUE(std::any_of(out.begin() + 22050, out.end(), [](int16_t v) { return v != 0; }));
}

TEST(Sn76496, BlocksWithoutNoiseTapsTakeThemFromTheRegister) {
    sn76496_init(sn76496_clock_ntsc, 44100);
    sn76496_write(0xE4);  // white noise
    sn76496.noise_taps = 0;  // as saved by a chip that had no taps
    sn76496_post_load();
    EXPECT_EQ(sn76496.noise_taps, 0x14002);
}

TEST(Sn76496, UninitialisedChipRendersNothing) {
    std::memset(&sn76496, 0, sizeof sn76496);
    const std::vector<int16_t> out = psg_render(100);
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](int16_t v) { return v == 0; }));
}

}  // namespace
