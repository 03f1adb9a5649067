// YM2612 lookup tables against values worked out by hand from their definitions.
#include <gtest/gtest.h>

#include "sound/ym2612_engine.h"
#include "tests/sound/sound_fixture.h"

namespace {

// Compares the chip's lookup tables with numbers worked out by hand from the formulas behind them.
// A test calls fm_start first, then reads the global tables or the ones in ym2612.chip that are
// scaled to the clock and output rate, usually through a list of index and expected value whose
// text says what the entry proves. The last test looks at pointers instead: an algorithm write
// must aim each operator at the right slot of the shared ym2612_work.
struct TableCase {
    const char* proves;
    int index;
    int64_t expected;
};

TEST(Ym2612Tables, LevelTableRoundsAndShiftsPerOctave) {
    fm_start(44100);
    // An index is 512 * octave + 2 * x + sign, and x counts 1/256 octave. The magnitude is shifted
    // before the sign is applied: 8168 >> 12 is 1, so the twin is -1, whereas shifting -8168
    // itself would give -2.
    const TableCase cases[] = {
        {"x 0: floor(65358 / 16) = 4084, halved 2042, x4", 0, 8168},
        {"x 0 negative twin", 1, -8168},
        {"x 1: 4073 is odd, so the halving rounds up", 2, 8148},
        {"x 100: 3115 odd rounds up to 1558", 200, 6232},
        {"x 127", 254, 5792},
        {"x 255: 2^(256/256) is exactly 2, m = 32768", 510, 4096},
        {"x 255 negative", 511, -4096},
        {"octave 1 halves", 512 + 0, 4084},
        {"octave 12 of x 255", 512 * 12 + 510, 1},
        {"octave 12 of x 0, negative", 512 * 12 + 1, -1},
    };
    for (const TableCase& c : cases) EXPECT_EQ(level_table[c.index], c.expected) << c.proves;
}

TEST(Ym2612Tables, SineTableIsRoundedAttenuationWithSign) {
    fm_start(44100);
    // An entry is twice the attenuation plus a sign bit, the same layout as a level_table index.
    // Entry 0 is 4274 = 512 * 8 + 178, which means octave 8, x 89, positive.
    const TableCase cases[] = {
        {"i 0: attenuation 2137.2 rounds down", 0, 2 * 2137},
        {"i 1: 1731.47 rounds down", 1, 2 * 1731},
        {"i 100: 202.26", 100, 2 * 202},
        {"i 300: 13.94 rounds up", 300, 2 * 14},
        {"peak of the wave is attenuation 0", 255, 0},
        {"i 511 mirrors i 0", 511, 2 * 2137},
        {"negative half sets the sign bit", 512, 2 * 2137 + 1},
        {"negative peak", 767, 1},
        {"last entry", 1023, 2 * 2137 + 1},
    };
    for (const TableCase& c : cases) EXPECT_EQ(sine_table[c.index], uint32_t(c.expected)) << c.proves;
}

TEST(Ym2612Tables, PmTableSumsBitRowsOverTheLfoCycle) {
    fm_start(44100);
    // All seven F-number bits at depth 7, step 7: 1 + 3 + 6 + 12 + 24 + 48 + 96.
    const int all = 256 * 127 + 32 * 7;
    // F-number bit 8 (index bit 4) only, depth 3: row 35 = 0 0 1 1 2 2 3 3.
    const int bit4 = 256 * 16 + 32 * 3;
    // F-number bit 7 (index bit 3) only, depth 5: row 29 = 0 0 1 1 2 2 2 3.
    const int bit7 = 256 * 8 + 32 * 5;
    // An index is 256 * (F-number >> 4) + 32 * depth + step. The low three bits of the step pick
    // the column, bit 3 mirrors it and bit 4 negates the result: step 10 has column 2 mirrored to
    // 5, so it equals step 5.
    const TableCase cases[] = {
        {"rising quarter", all + 7, 190},
        {"falling quarter mirrors the step", all + (7 ^ 7) + 8, 190},
        {"negative rising quarter", all + 7 + 16, -190},
        {"negative falling quarter", all + 0 + 24, -190},
        {"start of the cycle is 0", all + 0, 0},
        {"single bit, step 5", bit4 + 5, 2},
        {"single bit, falling side of step 5", bit4 + 2 + 8, 2},
        {"single low bit, step 6", bit7 + 6, 2},
        {"depth 0 never modulates", 256 * 127 + 7, 0},
    };
    for (const TableCase& c : cases) EXPECT_EQ(pm_table[c.index], c.expected) << c.proves;
}

TEST(Ym2612Tables, EnvelopeRateRowsAndShifts) {
    struct Case {
        const char* proves;
        int index;
        int row, shift;
    };
    // Rows are stored times 8, as offsets into rows of eight increments. From index 32 to 79 the
    // row is the index modulo 4 and the shift drops by one every four indexes: 54 gives row 2 and
    // shift 11 - 5 = 6.
    const Case cases[] = {
        {"rates below 32 never step", 31, 18, 0},
        {"slowest real rate", 32, 0, 11},
        {"four rows per shift", 35, 3, 11},
        {"next group halves the period", 36, 0, 10},
        {"last shifted rate", 79, 3, 0},
        {"first unshifted row", 80, 4, 0},
        {"last unshifted row", 91, 15, 0},
        {"fastest rates", 92, 16, 0},
        {"table end", 127, 16, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(env_rate_row[size_t(c.index)], 8 * c.row) << c.proves;
        EXPECT_EQ(env_rate_shift[size_t(c.index)], c.shift) << c.proves;
    }
    // Sustain levels go up by 32, so 14 gives 448. Level 15 leaves that line and jumps to 31 * 32
    // = 992, not 480.
    EXPECT_EQ(sustain_table[14], 448u);
    EXPECT_EQ(sustain_table[15], 992u);
}

TEST(Ym2612Tables, ClockDependentTablesFollowTheRatio) {
    fm_start(44100);  // ratio 7670442 / 44100 / 144 = 1.2078675...
    const Ym2612Chip& chip = ym2612.chip;
    EXPECT_NEAR(chip.freq_ratio, 1.20786753590325, 1e-12);
    const TableCase cases[] = {
        {"fnum 1", 1, 2473},
        {"fnum 2048", 2048, 5066163},
        {"fnum 4095", 4095, 10129853},
    };
    // Entries are index * 2048 * ratio with the fraction cut off: entry 1 is 2473.7, stored as
    // 2473. The envelope step is likewise ratio * 65536 = 79158.8, cut to 79158.
    for (const TableCase& c : cases) EXPECT_EQ(chip.fnum_table[c.index], uint32_t(c.expected)) << c.proves;
    EXPECT_EQ(chip.env_clock_step, 79158u);
    EXPECT_EQ(chip.env_clock_period, 3u * 65536);
    EXPECT_EQ(chip.detune_table[3][31], 1700);
    EXPECT_EQ(chip.detune_table[7][31], -1700);
    EXPECT_EQ(chip.detune_table[1][4], 77);
    EXPECT_EQ(chip.detune_table[0][31], 0);
    EXPECT_EQ(ym2612.lfo_rates[0], 187635u);
    EXPECT_EQ(ym2612.lfo_rates[7], 4052930u);

    // Half the output rate doubles the ratio, but the PAL clock is a little slower, so the step
    // stays just under 2 * 79158 = 158316.
    fm_start(22050, ym2612_clock_pal);
    EXPECT_EQ(ym2612.chip.env_clock_step, 156873u);
    EXPECT_EQ(ym2612.chip.fnum_table[4095], 20074942u);

    // The ratio divides by the output rate, so rate 0 needs its own result: a ratio of 0, which
    // makes each of these steps 0.
    fm_start(0);  // no rate: nothing advances
    EXPECT_EQ(ym2612.chip.freq_ratio, 0.0);
    EXPECT_EQ(ym2612.chip.env_clock_step, 0u);
    EXPECT_EQ(ym2612.chip.fnum_table[4095], 0u);
    EXPECT_EQ(ym2612.lfo_rates[7], 0u);
}

TEST(Ym2612Tables, ConnectionsFollowTheAlgorithms) {
    fm_start(44100);
    Ym2612Work& w = ym2612_work;
    int32_t* out = &w.channel_out[4];
    struct Case {
        int algo;
        int32_t *op1, *op2, *op3, *delay;
    };
    // In algorithm 5 operator 1 feeds three operators at once, which one pointer cannot express,
    // so its destination is null and code that follows op1_dest has to test for that.
    const Case cases[] = {
        {0, &w.c1, &w.delay, &w.c2, &w.m2},   {1, &w.delay, &w.delay, &w.c2, &w.m2},
        {2, &w.c2, &w.delay, &w.c2, &w.m2},   {3, &w.c1, &w.delay, &w.c2, &w.c2},
        {4, &w.c1, out, &w.c2, &w.delay},     {5, nullptr, out, out, &w.m2},
        {6, &w.c1, out, out, &w.delay},       {7, out, out, out, &w.delay},
    };
    // The cases rewrite one channel without a reset, so a pointer left over from the previous
    // algorithm would show, such as the null of algorithm 5 when 6 follows.
    for (const Case& c : cases) {
        fm_channel_write(4, 0xB0, uint8_t(c.algo));
        const Ym2612Channel& ch = ym2612.ch[4];
        EXPECT_EQ(ch.algo, c.algo);
        EXPECT_EQ(ch.op1_dest, c.op1) << "algorithm " << c.algo;
        EXPECT_EQ(ch.op2_dest, c.op2) << "algorithm " << c.algo;
        EXPECT_EQ(ch.op3_dest, c.op3) << "algorithm " << c.algo;
        EXPECT_EQ(ch.op4_dest, out) << "algorithm " << c.algo;
        EXPECT_EQ(ch.delay_dest, c.delay) << "algorithm " << c.algo;
    }
}

}  // namespace
