// YM2612 behaviour: ports, register decoding, key on/off, timers, pitch, envelopes, mixing,
// the DAC's channel and state reloads.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <string>

#include "sound/ym2612_engine.h"
#include "tests/sound/sound_fixture.h"

namespace {

// Drives the emulated chip through its register ports and compares its global state and rendered
// samples with values worked out from the hardware's rules. A test calls fm_start to get a fresh
// chip at a chosen output rate, writes a patch, keys operators, then renders samples or steps
// timer lines. The reset matters because ym2612 and ym2612_work are globals that outlive a test.
// Phase steps lag behind register writes until the next render refreshes the channel, so some
// tests render one sample before reading them. Later tests hold block rendering against a plain
// per-sample loop and rebuild the chip from a saved state block.
double fm_expected_frequency(uint32_t clock, int block, int fnum, int mul) {
    // The chip adds F-number * 2^(block - 1) to a 20-bit phase once every 144 clocks. At 7670442
    // Hz, block 4 with F-number 1083 gives 1083 * 8 * 7670442 / (144 * 1048576), about 440.1 Hz.
    // Multiple 0 counts as one half.
    return fnum * std::ldexp(1.0, block - 1) * clock / (144.0 * 1048576.0) * (mul ? mul : 0.5);
}

TEST(Ym2612Ports, DataGoesOnlyToThePartLastAddressed) {
    fm_start(44100);
    // Ports 0 and 2 take an address for part 0 and part 1, ports 1 and 3 the data. addr_a1
    // remembers which part was addressed last, so a data byte on the other part's port must change
    // neither register.
    ym2612_write(0, 0x40);
    ym2612_write(3, 0x12);  // part 1 data after a part 0 address: dropped
    EXPECT_EQ(ym2612.regs[0x40], 0);
    EXPECT_EQ(ym2612.regs[0x140], 0);
    ym2612_write(2, 0x40);
    ym2612_write(1, 0x34);  // part 0 data after a part 1 address: dropped
    EXPECT_EQ(ym2612.regs[0x40], 0);
    EXPECT_EQ(ym2612.regs[0x140], 0);
    ym2612_write(3, 0x56);
    EXPECT_EQ(ym2612.regs[0x140], 0x56);
    EXPECT_EQ(ym2612.ch[3].op[0].tl, 0x56u * 8);
    EXPECT_EQ(ym2612.addr_a1, 1u);
}

TEST(Ym2612Registers, OperatorAndChannelFieldsDecode) {
    fm_start(44100);
    const Ym2612Chip& chip = ym2612.chip;
    const Ym2612Channel& ch = ym2612.ch[4];  // part 1, channel offset 1
    const Ym2612Operator& op2 = ch.op[2];    // register slot 2 is operator 2
    // 0x53 splits into detune 5 and multiple 3. Keeping the multiple doubled lets the one half of
    // multiple 0 be held as the integer 1.
    fm_operator_write(4, 2, 0x30, 0x53);
    EXPECT_EQ(op2.dt, chip.detune_table[5]) << "detune row 5 is the negative of row 1";
    EXPECT_EQ(op2.mul, 6u) << "multiple 3 is stored doubled";
    // The value -1 in ch.op[0] stands for the whole channel, whichever operator was written, so
    // the renderer has a single place to look before it refreshes the steps.
    EXPECT_EQ(ch.op[0].phase_step, -1) << "a DT/MUL write marks the channel stale";
    fm_operator_write(4, 2, 0x30, 0x00);
    EXPECT_EQ(op2.mul, 1u) << "multiple 0 is one half";
    fm_operator_write(4, 2, 0x40, 0xFF);
    EXPECT_EQ(op2.tl, 127u * 8) << "total level keeps 7 bits";
    // 0xC5 is key scale 3 and attack rate 5. The rate becomes index 32 + 2 * 5 = 42, and the key
    // scale becomes a shift of 3 - 3 = 0. No pitch has been written yet, so the key-scale rate
    // adds nothing and index 42 is looked up as it is.
    fm_operator_write(4, 2, 0x50, 0xC5);
    EXPECT_EQ(op2.ar, 32u + 10);
    EXPECT_EQ(op2.ks_shift, 0);
    EXPECT_EQ(op2.ar_row, env_rate_row[42]) << "a new key scale with the same key-scale rate still sets the attack";
    EXPECT_EQ(op2.ar_shift, env_rate_shift[42]);
    fm_operator_write(4, 2, 0x60, 0x83);
    EXPECT_EQ(op2.d1r, 32u + 6);
    EXPECT_EQ(op2.am_mask, 0xFFFFFFFFu);
    fm_operator_write(4, 2, 0x70, 0x00);
    EXPECT_EQ(op2.d2r, 0u) << "rate 0 never steps";
    // A release rate has four bits, not five, and is stored as 34 + 4 * rate, here 46. Even
    // release rate 0 lands on 34, above the indexes below 32 that never step, so a released note
    // does fade.
    fm_operator_write(4, 2, 0x80, 0xF3);
    EXPECT_EQ(op2.sl, 992u) << "sustain level 15 is the bottom";
    EXPECT_EQ(op2.rr, 34u + 12);

    fm_channel_write(4, 0xB0, 0x3D);
    EXPECT_EQ(ch.algo, 5);
    EXPECT_EQ(ch.fb, 7 + 6) << "feedback 7 shifts by 13";
    fm_channel_write(4, 0xB0, 0x05);
    EXPECT_EQ(ch.fb, 0) << "feedback 0 means none";
    // 0x76 means left off, right on, amplitude depth 3 and vibrato depth 6. pan packs two bits per
    // channel, which puts channel 4 at bits 8 and 9. The vibrato depth is stored times 32, the
    // length of one depth row in pm_table.
    fm_channel_write(4, 0xB4, 0x76);
    EXPECT_EQ((ym2612.pan >> 8) & 3, 1u) << "right only";
    EXPECT_EQ(ch.ams, am_depth_shift[3]);
    EXPECT_EQ(ch.pms, 32 * 6);

    fm_channel_write(4, 0xA4, 0x2C);  // block 5, F-number high bits 4
    fm_channel_write(4, 0xA0, 0x80);
    EXPECT_EQ(ch.block_fnum, 5u * 2048 + 0x480);
    // The key code is 4 * block plus a two-bit note taken from the top four F-number bits: 0x480
    // has 1001 there, which gives 3. fc reads the table at twice the F-number and shifts right by
    // 7 - block, here 2.
    EXPECT_EQ(ch.kcode, 4 * 5 + 3);
    EXPECT_EQ(ch.fc, chip.fnum_table[2 * 0x480] >> 2);
}

TEST(Ym2612Registers, ChannelSlotThreeIsIgnored) {
    fm_start(44100);
    Ym2612State before;
    // Copied as raw bytes because the memcmp below also compares padding, which a plain assignment
    // need not carry over.
    std::memcpy(&before, &ym2612, sizeof before);
    fm_write(0, 0x43, 0x11);  // channel index 3 of part 0
    fm_write(1, 0xB3, 0x07);
    // The key register numbers the channels 0 to 2 and 4 to 6, so 3 and 7 name none. Used as a
    // plain index, 3 would key the first channel of part 1, and the comparison of ch would show
    // it.
    fm_write(0, 0x28, 0xF3);  // key register, channel field 3
    fm_write(0, 0x28, 0xF7);
    EXPECT_EQ(std::memcmp(&before.ch, &ym2612.ch, sizeof before.ch), 0);
    EXPECT_EQ(ym2612.regs[0x43], 0x11) << "the write is still stored";
}

TEST(Ym2612Keys, KeyOnStartsAttackOnceAndKeyOffReleases) {
    fm_start(44100);
    fm_sine(1, 4, 1083, 1);
    fm_key(1, 0x8);
    Ym2612Operator& op4 = ym2612.ch[1].op[3];
    EXPECT_EQ(op4.key, 1u);
    EXPECT_EQ(op4.state, ENV_ATTACK);
    EXPECT_EQ(ym2612.ch[1].op[0].key, 0u) << "only operator 4 was keyed";
    // Attack rate 31 ends at the first envelope clock, so after 100 samples the operator has long
    // left its attack. A wrong restart would then show in the state as well as in the phase.
    fm_render(100);
    const uint32_t phase = op4.phase;
    const uint8_t state = op4.state;
    EXPECT_NE(phase, 0u);
    fm_key(1, 0x8);
    EXPECT_EQ(op4.phase, phase) << "key on of a keyed operator keeps its phase";
    EXPECT_EQ(op4.state, state) << "and does not restart its attack";
    fm_key(1, 0x0);
    EXPECT_EQ(op4.key, 0u);
    EXPECT_EQ(op4.state, ENV_RELEASE);
    fm_key(1, 0x8);
    EXPECT_EQ(op4.phase, 0u) << "a new key on restarts the phase";
    EXPECT_EQ(op4.state, ENV_ATTACK);
}

TEST(Ym2612Timers, OverflowPeriodsPerScanline) {
    struct Case {
        const char* proves;
        bool timer_b;
        uint32_t value;
        int lines;  // lines from start to the first flag
    };
    const Case cases[] = {
        {"TA 1023: 144 chip clocks, a flag every line", false, 1023, 1},
        {"TA 992: 32 x 144 clocks = 9.43 lines of 488.57 clocks", false, 992, 10},
        {"TA 0: the longest period, 301.8 lines", false, 0, 302},
        {"TB 254: 2 x 16 x 144 clocks = 9.43 lines", true, 254, 10},
        {"TB 0: 1207.2 lines", true, 0, 1208},
    };
    for (const Case& c : cases) {
        fm_start(44100);
        if (c.timer_b) {
            fm_write(0, 0x26, uint8_t(c.value));
            fm_write(0, 0x27, 0x0A);  // run B, let it flag
        } else {
            // Timer A's ten bits are split, the upper eight in 0x24 and the lower two in 0x25: 992
            // is written as 0xF8 and 0. The period is what is left up to 1024, here 32 steps of
            // 144 clocks.
            fm_write(0, 0x24, uint8_t(c.value >> 2));
            fm_write(0, 0x25, uint8_t(c.value & 3));
            // Bit 0 runs timer A and bit 2 lets it flag; bits 1 and 3 do the same for timer B.
            // Bits 4 and 5, used further down, clear the two flags.
            fm_write(0, 0x27, 0x05);
        }
        const uint8_t flag = c.timer_b ? 2 : 1;
        for (int round = 0; round < 2; ++round) {
            int lines = 0;
            // The status is read between lines, so a period is seen rounded up to whole lines:
            // 9.43 becomes 10. The cap lies well above the longest case of 1208 lines and turns a
            // timer that never flags into a failed expectation instead of a hang.
            while (!(ym2612_read_status() & flag) && lines < 5000) {
                ym2612_timer_line();
                ++lines;
            }
            // The second round starts mid-count for periods that are not whole lines.
            if (round == 0) {
                EXPECT_EQ(lines, c.lines) << c.proves;
            } else {
                EXPECT_NEAR(lines, c.lines, 1) << c.proves;
            }
            EXPECT_EQ(ym2612_read_status() & ~flag, 0) << c.proves << ": only its own flag";
            fm_write(0, 0x27, uint8_t((c.timer_b ? 0x2A : 0x15)));  // clear the flag, keep running
            EXPECT_EQ(ym2612_read_status(), 0) << c.proves;
        }
    }
}

// Over a long run the overflows keep the chip's rate: the part of a count left at the end of a
// line is carried, never rounded away (music timed by timer B keeps the console's tempo).
TEST(Ym2612Timers, LongRunsKeepTheChipsRate) {
    struct Case {
        bool timer_b;
        uint32_t value;
        double clocks;  // chip clocks per overflow
    };
    const Case cases[] = {{true, 200, 56 * 16 * 144.0}, {true, 0xF0, 16 * 16 * 144.0}, {false, 0x2A0, 352 * 144.0},
                          {false, 1000, 24 * 144.0}};
    constexpr int lines = 200000;
    constexpr double clocks_per_line = 3420.0 / 7;
    for (const Case& c : cases) {
        fm_start(44100);
        if (c.timer_b) {
            fm_write(0, 0x26, uint8_t(c.value));
        } else {
            fm_write(0, 0x24, uint8_t(c.value >> 2));
            fm_write(0, 0x25, uint8_t(c.value & 3));
        }
        const uint8_t run = c.timer_b ? 0x0A : 0x05, clear = c.timer_b ? 0x20 : 0x10;
        fm_write(0, 0x27, run);
        int overflows = 0;
        for (int y = 0; y < lines; ++y) {
            ym2612_timer_line();
            // One flag can stand for several overflows, so counting flags works only while a
            // period is longer than a line. The shortest one here, 24 * 144 = 3456 clocks, lasts
            // about 7.07 lines.
            if (ym2612_read_status()) {
                ++overflows;
                fm_write(0, 0x27, uint8_t(run | clear));
            }
        }
        // For timer A at 1000 the expected count is about 28273.8. A timer that dropped its
        // remainder at each overflow would need 8 full lines per period and reach just 25000, far
        // outside the tolerance of one.
        EXPECT_NEAR(overflows, lines * clocks_per_line / c.clocks, 1.0)
            << (c.timer_b ? "timer B " : "timer A ") << c.value;
    }
}

TEST(Ym2612Timers, FlagsNeedTheirEnableAndTimerBRestartsOnlyOnChange) {
    fm_start(44100);
    fm_write(0, 0x26, 254);
    fm_write(0, 0x27, 0x02);  // running, flag not enabled
    // Twenty lines hold two overflows of 9.43 lines, so a zero status here comes from the missing
    // enable bit and not from too short a wait.
    for (int i = 0; i < 20; ++i) ym2612_timer_line();
    EXPECT_EQ(ym2612_read_status(), 0);
    fm_write(0, 0x27, 0x0A);
    // Four more lines leave timer B part way through a period, so the saved count is not zero and
    // a restart could not go unnoticed.
    for (int i = 0; i < 4; ++i) ym2612_timer_line();
    const uint32_t count = ym2612.chip.tb_count;
    fm_write(0, 0x26, 254);
    EXPECT_EQ(ym2612.chip.tb_count, count) << "the same value does not restart the count";
    fm_write(0, 0x26, 250);
    EXPECT_EQ(ym2612.chip.tb_count, 0u) << "a new value does";
    // Counted in sevenths of a clock, a scanline of 3420 / 7 clocks is the whole number 3420 and
    // needs no rounding. Value 250 leaves 256 - 250 = 6 counts, 96768 sevenths in all.
    EXPECT_EQ(ym2612.chip.tbc, 16u * 144 * 7 * 6) << "six counts of 16 x 144 chip clocks, in sevenths";
}

TEST(Ym2612Pitch, FundamentalMatchesTheFrequencyFormula) {
    struct Case {
        const char* proves;
        int channel;
        int32_t rate;
        uint32_t clock;
        int block, fnum, mul;
    };
    const Case cases[] = {
        {"A4 at block 4", 0, 44100, ym2612_clock_ntsc, 4, 1083, 1},
        {"part 1 channel, multiple 3", 4, 44100, ym2612_clock_ntsc, 2, 600, 3},
        {"multiple 0 halves", 2, 44100, ym2612_clock_ntsc, 6, 1500, 0},
        {"lower output rate, PAL clock", 5, 22050, ym2612_clock_pal, 3, 2000, 2},
        {"eight-bit F-number, block 7", 1, 32000, ym2612_clock_ntsc, 7, 200, 1},
    };
    for (const Case& c : cases) {
        fm_start(c.rate, c.clock);
        fm_sine(c.channel, c.block, c.fnum, c.mul);
        fm_key(c.channel, 0x8);
        const double expected = fm_expected_frequency(c.clock, c.block, c.fnum, c.mul);
        // As many samples as the rate make one second of sound. The tolerance of 0.5% is less than
        // a tenth of a semitone, so a wrong block, multiple or clock ratio cannot slip through.
        const double measured = crossing_frequency(fm_render(c.rate), c.rate);
        EXPECT_NEAR(measured / expected, 1.0, 0.005) << c.proves << ": " << measured << " Hz";
    }
}

TEST(Ym2612Pitch, SpecialModeGivesChannelThreeOperatorsTheirOwnFrequencies) {
    fm_start(44100);
    fm_sine(2, 4, 1000, 1);
    fm_write(0, 0x27, 0x40);
    const int fnums[3] = {300, 500, 700};  // registers 0xA8 (op 3), 0xA9 (op 1), 0xAA (op 2)
    for (int i = 0; i < 3; ++i) {
        // The byte with the block and the upper three F-number bits goes first and the low byte
        // second, the same order used for 0xA4 and 0xA0. F-number 300 in block 4 is written as
        // 0x21, then 0x2C.
        fm_write(0, uint8_t(0xAC + i), uint8_t(4 << 3 | fnums[i] >> 8));
        fm_write(0, uint8_t(0xA8 + i), uint8_t(fnums[i] & 0xFF));
    }
    // One sample is enough to make the renderer refresh the stale channel. The patch uses multiple
    // 1, so each refreshed step can be compared with its frequency value directly.
    fm_render(1);
    const Ym2612Channel& ch = ym2612.ch[2];
    const Ym2612Ch3Special& sp = ym2612.ch3_special;
    // ch.op follows the register slots, which hold operators 1, 3, 2 and 4 in that order. That is
    // why operator 2 is read at index 2 and operator 3 at index 1.
    EXPECT_EQ(uint32_t(ch.op[0].phase_step), sp.fc[1]) << "operator 1 from 0xA9";
    EXPECT_EQ(uint32_t(ch.op[2].phase_step), sp.fc[2]) << "operator 2 from 0xAA";
    EXPECT_EQ(uint32_t(ch.op[1].phase_step), sp.fc[0]) << "operator 3 from 0xA8";
    EXPECT_EQ(uint32_t(ch.op[3].phase_step), ch.fc) << "operator 4 from 0xA2";
    EXPECT_NE(sp.fc[0], ch.fc);

    fm_write(0, 0x27, 0x00);  // back to normal mode: all four follow 0xA2 again
    fm_render(1);
    for (const Ym2612Operator& op : ch.op) EXPECT_EQ(uint32_t(op.phase_step), ch.fc);
}

// Per-sample phase advance of two operators (channel, index in ch.op) under the fastest, deepest
// vibrato, sample by sample through one LFO cycle.
struct PhaseSteps { std::vector<uint32_t> a, b; };
PhaseSteps vibrato_steps(int ca, int ka, int cb, int kb) {
    fm_write(0, 0x22, 0x0F);  // LFO on, fastest
    // 0xC7 turns both speakers on and sets vibrato depth 7 with no amplitude modulation. Both
    // writes may name the same channel, as they do when two operators of channel 3 are compared.
    fm_channel_write(ca, 0xB4, 0xC7);
    fm_channel_write(cb, 0xB4, 0xC7);
    PhaseSteps p;
    for (int i = 0; i < 200; ++i) {
        const uint32_t pa = ym2612.ch[ca].op[ka].phase, pb = ym2612.ch[cb].op[kb].phase;
        fm_render(1);
        // The phase is an unsigned 32-bit value, so the difference is the true step even when the
        // phase wraps between the two reads.
        p.a.push_back(ym2612.ch[ca].op[ka].phase - pa);
        p.b.push_back(ym2612.ch[cb].op[kb].phase - pb);
    }
    return p;
}
// A turns at twice B's rate at every sample, and the vibrato really moved the steps.
void expect_octave_apart(const PhaseSteps& p, const char* what) {
    // Without this check a dead LFO would pass, since two constant steps an octave apart also have
    // the ratio 2.
    ASSERT_NE(*std::min_element(p.a.begin(), p.a.end()), *std::max_element(p.a.begin(), p.a.end())) << what;
    for (size_t i = 0; i < p.a.size(); ++i)
        ASSERT_NEAR(double(p.a[i]) / double(p.b[i]), 2.0, 0.001) << what << " at sample " << i;
}

TEST(Ym2612Pitch, VibratoKeepsTheBlockOfAnFNumberNear2047) {
    fm_start(44100);
    // block_fnum is block * 2048 + F-number, so an upward swing from 2047 would carry into the
    // block if it were added there. Block 7 has no block above it to carry into, so comparing it
    // with block 6 exposes such a carry even though both channels swing alike.
    fm_sine(0, 7, 2047, 1);
    fm_sine(1, 6, 2047, 1);
    fm_key(0, 0xF);
    fm_key(1, 0xF);
    expect_octave_apart(vibrato_steps(0, 3, 1, 3), "block 7 against block 6");
}

// Under vibrato the detune keeps the key code of the written F-number: an F-number whose
// vibrato crosses into the next key code (block 4, 0x3F8: key code 17, 18 from 0x400 on) keeps
// detune 3's offset of key code 17 through the whole LFO cycle.
TEST(Ym2612Pitch, VibratoKeepsTheDetuneOfTheWrittenKeyCode) {
    fm_start(44100);
    fm_sine(0, 4, 0x3F8, 1);
    fm_sine(1, 4, 0x3F8, 1);
    fm_operator_write(1, 3, 0x30, 0x31);  // detune 3, multiple 1
    fm_key(0, 0xF);
    fm_key(1, 0xF);
    const PhaseSteps p = vibrato_steps(0, 3, 1, 3);
    ASSERT_NE(*std::min_element(p.a.begin(), p.a.end()), *std::max_element(p.a.begin(), p.a.end()));
    const uint32_t offset = uint32_t(ym2612.chip.detune_table[3][17]);
    ASSERT_NE(offset, uint32_t(ym2612.chip.detune_table[3][18]));
    for (size_t i = 0; i < p.a.size(); ++i) ASSERT_EQ(p.b[i] - p.a[i], offset) << "at sample " << i;
}

TEST(Ym2612Pitch, SpecialModeVibratoFollowsEachOperatorsOwnFrequency) {
    fm_start(44100);
    fm_sine(2, 5, 1800, 1);  // operator 4 takes the channel's block 5
    fm_write(0, 0x27, 0x40);
    // Operator 1 (0xA9) one octave below, operator 2 (0xAA) far away; operator 3 (0xA8) as 4.
    const int blocks[3] = {5, 4, 1}, fnums[3] = {1800, 1800, 300};
    for (int i = 0; i < 3; ++i) {
        fm_write(0, uint8_t(0xAC + i), uint8_t(blocks[i] << 3 | fnums[i] >> 8));
        fm_write(0, uint8_t(0xA8 + i), uint8_t(fnums[i] & 0xFF));
    }
    fm_key(2, 0xF);
    PhaseSteps p = vibrato_steps(2, 3, 2, 0);
    expect_octave_apart(p, "operator 4 against operator 1");
    // Index 1 is operator 3, set to block 5 and F-number 1800 just like operator 4. Mixing it up
    // with operator 2, at block 1 and F-number 300, would make the two lists differ.
    const PhaseSteps same = vibrato_steps(2, 3, 2, 1);
    EXPECT_EQ(same.a, same.b) << "operator 3 has the channel's frequency";
}

TEST(Ym2612Envelope, PhasesRunInOrderWithTheirRateDurations) {
    fm_start(44100);
    fm_sine(0, 4, 1083, 1);  // key code 18, key scale 0: ks_rate 18 >> 3 = 2
    fm_operator_write(0, 3, 0x50, 20);    // attack index 32 + 40 + 2 = 74: row 2, shift 1
    fm_operator_write(0, 3, 0x60, 10);    // decay index 54: row 2 (0.75 a step), shift 6
    fm_operator_write(0, 3, 0x70, 0);     // sustain holds
    fm_operator_write(0, 3, 0x80, 0x48);  // SL 4 = 128; release index 34 + 32 + 2 = 68: row 0, shift 2
    const Ym2612Operator& op = ym2612.ch[0].op[3];
    int16_t sample = 0;
    // Renders one sample at a time so that the envelope counter is read right after the state
    // changes. The limit counts samples while the result counts envelope clocks, about 0.4 per
    // sample at this rate: 44100 samples give some 17755 clocks, enough for the expected decay of
    // about 10923.
    auto run_until = [&](uint8_t state, int limit) {
        for (int i = 0; i < limit && op.state != state; ++i) {
            // ym2612_update adds to what the buffer holds, so the sample is cleared to keep
            // earlier output from piling up.
            sample = 0;
            ym2612_update(&sample, 1, false);
        }
        return ym2612.env_counter;
    };
    fm_key(0, 0x8);
    const uint32_t start = ym2612.env_counter;
    const uint32_t decay_at = run_until(ENV_DECAY, 44100);
    const uint32_t sustain_at = run_until(ENV_SUSTAIN, 44100);
    ASSERT_EQ(op.state, ENV_SUSTAIN);
    EXPECT_GT(decay_at - start, 100u) << "attack takes some time at this rate";
    EXPECT_LT(decay_at - start, 400u);
    // Linear decay: 128 / 0.75 firings every 64 clocks.
    EXPECT_NEAR(double(sustain_at - decay_at), 128 / 0.75 * 64, 128 / 0.75 * 64 * 0.05);
    const int32_t held = op.env_level;
    EXPECT_GE(held, 128);
    std::vector<int16_t> sustain = fm_render(4410);
    EXPECT_EQ(op.state, ENV_SUSTAIN);
    EXPECT_EQ(op.env_level, held) << "rate 0 holds the sustain level";
    EXPECT_GT(*std::max_element(sustain.begin(), sustain.end()), 1000);

    fm_key(0, 0x0);
    const uint32_t release_at = ym2612.env_counter;
    const uint32_t off_at = run_until(ENV_OFF, 44100 * 2);
    ASSERT_EQ(op.state, ENV_OFF);
    // Release moves 0.5 on average every 4 clocks. From a held level of 128 that is 895 / 0.5 * 4
    // = 7160 clocks to the bottom at 1023. The formula uses the level really held, as a decay step
    // may overshoot 128 a little.
    EXPECT_NEAR(double(off_at - release_at), (1023 - held) / 0.5 * 4, (1023 - held) / 0.5 * 4 * 0.05);
    const std::vector<int16_t> after = fm_render(1000);
    EXPECT_TRUE(std::all_of(after.begin(), after.end(), [](int16_t v) { return v == 0; }));
}

TEST(Ym2612Envelope, FastAttackJumpsToFullLevelInOneStep) {
    fm_start(44100);
    fm_sine(0, 4, 1083, 1);  // AR 31: index 94 and up
    fm_key(0, 0x8);
    const Ym2612Operator& op = ym2612.ch[0].op[3];
    EXPECT_EQ(op.env_level, 1023);
    int16_t sample = 0;
    while (ym2612.env_counter == 0) ym2612_update(&sample, 1, false);
    EXPECT_EQ(ym2612.env_counter, 1u);
    EXPECT_EQ(op.env_level, 0);
    EXPECT_EQ(op.state, ENV_SUSTAIN) << "sustain level 0: the attack ends in the sustain phase";
}

// With sustain level 0 the envelope goes from the attack straight to the sustain phase: a fast
// first decay rate takes nothing off, and a sustain rate of 0 holds full level for good. Any
// other sustain level decays to it first.
TEST(Ym2612Envelope, SustainLevelZeroHoldsFullLevelAfterTheAttack) {
    struct Case {
        uint8_t sl_rr;
        int32_t level;
    };
    for (const Case& c : {Case{0x0F, 0}, Case{0x1F, 32}, Case{0x3F, 96}}) {
        fm_start(44100);
        fm_sine(0, 4, 1083, 1);
        fm_operator_write(0, 3, 0x60, 0x1F);  // first decay rate 31
        fm_operator_write(0, 3, 0x80, c.sl_rr);
        fm_key(0, 0x8);
        fm_render(4410);
        const Ym2612Operator& op = ym2612.ch[0].op[3];
        EXPECT_EQ(op.state, ENV_SUSTAIN) << "SL " << (c.sl_rr >> 4);
        EXPECT_GE(op.env_level, c.level) << "SL " << (c.sl_rr >> 4);
        EXPECT_LE(op.env_level, c.level + 16) << "SL " << (c.sl_rr >> 4);
        if (c.level == 0) {
            EXPECT_EQ(op.env_level, 0) << "no decay step at SL 0";
        }
    }
}

// An inverted SSG-EG envelope keyed off releases from the level it was putting out, not from
// its mirror image; a plain one releases from where it is.
TEST(Ym2612SsgEg, KeyOffReleasesFromTheLevelHeard) {
    for (uint8_t shape : {uint8_t(0x0C), uint8_t(0x0E), uint8_t(0x08), uint8_t(0x00)}) {
        fm_start(ym2612_own_rate(ym2612_clock_ntsc));
        fm_sine(0, 4, 1083, 1);
        fm_operator_write(0, 3, 0x60, 24);
        fm_operator_write(0, 3, 0x80, 0xF0);  // release rate 0: the level stays where it is
        fm_operator_write(0, 3, 0x90, shape);
        fm_key(0, 0x8);
        fm_render(3 * 30);  // 30 clocks into the first slope: 120 (SSG-EG) or 30 from either end
        const Ym2612Operator& op = ym2612.ch[0].op[3];
        const uint32_t heard = op.level_out;
        fm_key(0, 0x0);
        EXPECT_EQ(op.state, ENV_RELEASE);
        fm_render(3 * 4);
        EXPECT_NEAR(double(op.level_out), double(heard), 4) << "shape " << int(shape) << ": no jump at the key off";
    }
}

// An alternating SSG-EG envelope saved on its rising half goes on rising after the load.
TEST(Ym2612SsgEg, SavedStateKeepsTheAlternatesHalf) {
    auto start = [] {
        fm_start(ym2612_own_rate(ym2612_clock_ntsc));
        fm_sine(0, 4, 1083, 1);
        fm_operator_write(0, 3, 0x60, 24);
        fm_operator_write(0, 3, 0x80, 0xFF);
        fm_operator_write(0, 3, 0x90, 0x0A);
    };
    start();
    fm_key(0, 0x8);
    for (int clock = 0; clock < 300 && !ym2612.ch[0].op[3].ssg_flip; ++clock) fm_render(3);
    ASSERT_EQ(ym2612.ch[0].op[3].ssg_flip, 1) << "past the first slope the output is inverted";
    fm_render(3 * 20);
    uint8_t block[ym2612_block_size], extra[ym2612_extra_size];
    std::memcpy(block, ym2612_state_block(), sizeof block);
    ym2612_save_extra(extra);
    const std::vector<int16_t> whole = fm_render(3000);
    start();
    std::memcpy(ym2612_state_block(), block, sizeof block);
    ym2612_post_load();
    ym2612_load_extra(extra);
    EXPECT_EQ(fm_render(3000), whole);
}

// The eight SSG-EG shapes, as the envelope's attenuation after each envelope clock, read as a
// drawing: '\' louder to quieter, '/' quieter to louder, 'J' a jump, '_' held silent, '-'
// held at full level (runs of one kind drawn once). The attack is instant and the decay rate
// makes one slope 128 clocks long.
TEST(Ym2612SsgEg, EachShapeFollowsItsCurve) {
    struct Case {
        uint8_t shape;
        const char* curve;
    };
    const Case cases[] = {
        {0x8, "\\J\\J\\J\\"}, {0x9, "\\J_"}, {0xA, "\\/\\/"}, {0xB, "\\J-"},
        {0xC, "/J/J/J/"},            {0xD, "/-"},     {0xE, "/\\/\\"}, {0xF, "/J_"},
    };
    for (const Case& c : cases) {
        fm_start(ym2612_own_rate(ym2612_clock_ntsc));
        fm_sine(0, 4, 1083, 1);
        fm_operator_write(0, 3, 0x60, 24);    // first decay rate 24: index 80, one step a clock
        fm_operator_write(0, 3, 0x80, 0xFF);  // sustain level 15: the whole slope is decay
        fm_operator_write(0, 3, 0x90, c.shape);
        fm_key(0, 0x8);
        const Ym2612Operator& op = ym2612.ch[0].op[3];
        while (op.state == ENV_ATTACK) fm_render(1);
        std::string drawn;
        int32_t last = int32_t(op.level_out);
        for (int clock = 0; clock < 560; ++clock) {
            fm_render(3);  // one envelope clock at the chip's own rate
            const int32_t now = int32_t(op.level_out), d = now - last;
            char k = 0;
            if (std::abs(d) > 200) k = 'J';
            else if (d > 0) k = '\\';
            else if (d < 0) k = '/';
            else if (now >= 1023) k = '_';
            else if (now == 0) k = '-';
            if (k && (drawn.empty() || drawn.back() != k)) drawn += k;
            last = now;
        }
        const std::string expected = c.curve;
        EXPECT_EQ(drawn.substr(0, expected.size()), expected) << "shape " << int(c.shape);
    }
}


// The per-sample order of the chip: LFO, envelope clock, each channel, mono mix.
std::vector<int16_t> fm_render_sample_by_sample(int n) {
    std::vector<int16_t> out(static_cast<size_t>(n), 0);
    Ym2612Work& w = ym2612_work;
    // Registers do not change during this call, so one refresh before the loop is enough. Channel
    // 3 is refreshed with separate operator frequencies when either of the two top mode bits is
    // set.
    for (Ym2612Channel& ch : ym2612.ch)
        if (ch.op[0].phase_step == -1) ym2612_refresh(ch, &ch == &ym2612.ch[2] && (ym2612.chip.mode & 0xC0));
    for (int i = 0; i < n; ++i) {
        ym2612_lfo_step();
        // Several operators can share one output slot, as in algorithm 7, and so add to it.
        // Zeroing also keeps channel 6 silent when the DAC is on and its calculation is skipped.
        for (int32_t& o : w.channel_out) o = 0;
        ym2612.env_clock += ym2612.chip.env_clock_step;
        // A loop and not a single test, because at output rates below about 17.8 kHz more than one
        // envelope clock falls into a sample.
        while (ym2612.env_clock >= ym2612.chip.env_clock_period) {
            ym2612.env_clock -= ym2612.chip.env_clock_period;
            ++ym2612.env_counter;
            ym2612_env_step();
        }
        int32_t sum = 0;
        for (int c = 0; c < 6; ++c) {
            if (c < 5 || !ym2612.dac_enable) ym2612_channel_calc(ym2612.ch[c]);
            sum += w.channel_out[c];
        }
        out[size_t(i)] = int16_t(std::clamp(sum, -32768, 32767));
    }
    return out;
}

// A patch that passes through every envelope state on several channels and algorithms.
void fm_busy_patch() {
    fm_write(0, 0x22, 0x0B);
    for (int c = 0; c < 6; ++c) {
        // Channels 0 to 5 get algorithms 2 to 7 and feedback 0 to 5, so both the chained and the
        // parallel connections are rendered.
        fm_channel_write(c, 0xB0, uint8_t(c << 3 | (c + 2) % 8));
        fm_channel_write(c, 0xB4, uint8_t(0xC0 | (c % 4) << 4 | (c + 1) % 8));
        for (int slot = 0; slot < 4; ++slot) {
            fm_operator_write(c, slot, 0x30, uint8_t(slot << 4 | (c + slot) % 16));
            fm_operator_write(c, slot, 0x40, uint8_t(slot == 3 ? 4 : 24 + 6 * slot));
            fm_operator_write(c, slot, 0x50, uint8_t((slot << 6) | (8 + 5 * c + slot) % 32));
            fm_operator_write(c, slot, 0x60, uint8_t((slot & 1) << 7 | (4 + 3 * c) % 32));
            // Sustain rate 0 makes channel 2 hold its level, while the other channels go on
            // falling after their decay.
            fm_operator_write(c, slot, 0x70, uint8_t(c == 2 ? 0 : 2 + slot));
            fm_operator_write(c, slot, 0x80, uint8_t(((c + slot) % 16) << 4 | (6 + c) % 16));
        }
        fm_channel_write(c, 0xA4, uint8_t((2 + c % 5) << 3 | c % 8));
        // The cast keeps the low byte: channel 5 has 0x33 * 6 = 0x132 and writes 0x32, which with
        // the high bits 5 makes F-number 1330.
        fm_channel_write(c, 0xA0, uint8_t(0x33 * (c + 1)));
        fm_key(c, 0xF);
    }
    fm_operator_write(4, 3, 0x60, 0x01);  // a slow decay towards the bottom
    fm_operator_write(4, 3, 0x80, 0xF5);
}

// Rendered in three parts: the patch, a change mid-decay (decay rate 0 with sustain level 0,
// whose zero-increment row still moves it to sustain), and the release of every key.
template <typename Render>
std::vector<int16_t> fm_busy_run(Render render) {
    // Both renderers work on the same global chip, so each run has to begin with a reset or the
    // second would start from the first one's leftovers.
    fm_start(44100);
    fm_busy_patch();
    std::vector<int16_t> out = render(9000);
    fm_operator_write(4, 3, 0x60, 0x00);
    fm_operator_write(4, 3, 0x80, 0x05);
    std::vector<int16_t> part = render(4000);
    out.insert(out.end(), part.begin(), part.end());
    for (int c = 0; c < 6; ++c) fm_key(c, 0);
    part = render(30000);
    out.insert(out.end(), part.begin(), part.end());
    return out;
}

TEST(Ym2612Render, BlocksMatchTheSampleBySampleOrder) {
    const std::vector<int16_t> expected = fm_busy_run(fm_render_sample_by_sample);
    // The lambda supplies the one-argument call that the template makes, since fm_render also
    // takes a stereo argument.
    const std::vector<int16_t> actual = fm_busy_run([](int n) { return fm_render(n); });
    ASSERT_EQ(actual.size(), expected.size());
    // The size serves as the mark for no difference and also ends the search at the first
    // mismatch, so a failure reports one sample index and not thousands of lines.
    size_t first_difference = actual.size();
    for (size_t i = 0; i < actual.size() && first_difference == actual.size(); ++i)
        if (actual[i] != expected[i]) first_difference = i;
    EXPECT_EQ(first_difference, actual.size()) << "block rendering diverges at this sample";
    EXPECT_TRUE(std::any_of(actual.begin(), actual.end(), [](int16_t v) { return v != 0; }));
}

TEST(Ym2612Render, FeedbackModulatesOnlyOperatorOne) {
    auto render_op = [](int slot, uint8_t feedback) {
        fm_start(44100);
        fm_sine(0, 4, 1083, 1);
        // Operator 4 is silenced before the chosen slot is opened. In the other order, choosing
        // slot 3 would mute the very operator under test.
        fm_operator_write(0, 3, 0x40, 0x7F);
        fm_operator_write(0, slot, 0x40, 0x00);
        fm_channel_write(0, 0xB0, uint8_t(feedback << 3 | 7));
        fm_key(0, 0xF);
        return fm_render(2000);
    };
    const std::vector<int16_t> op4 = render_op(3, 7), op1 = render_op(0, 0), op1_fb = render_op(0, 7);
    // Operator 1 reaches the output through its history, one sample late.
    EXPECT_EQ(op1[0], 0);
    // op4 was rendered with feedback 7 and op1 without, so their equality, shifted by one sample,
    // also shows that feedback leaves operator 4 alone.
    EXPECT_TRUE(std::equal(op4.begin(), op4.end() - 1, op1.begin() + 1)) << "without feedback it is the same sine";
    EXPECT_NE(op1_fb, op1) << "feedback 7 bends operator 1";
    EXPECT_TRUE(std::any_of(op4.begin(), op4.end(), [](int16_t v) { return v > 8000; }));
}

TEST(Ym2612Mixing, TotalLevel127IsSilent) {
    fm_start(44100);
    for (int c = 0; c < 6; ++c) {
        fm_sine(c, 4, 1083, 1);
        for (int slot = 0; slot < 4; ++slot) fm_operator_write(c, slot, 0x40, 0x7F);
        fm_key(c, 0xF);
    }
    const std::vector<int16_t> out = fm_render(2000);
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](int16_t v) { return v == 0; }));
}

TEST(Ym2612Mixing, SixFullChannelsSaturateInsteadOfWrapping) {
    fm_start(44100);
    for (int c = 0; c < 6; ++c) {
        fm_sine(c, 4, 1083, 1);
        for (int slot = 0; slot < 4; ++slot) fm_operator_write(c, slot, 0x40, 0);
        fm_key(c, 0xF);
    }
    // The channels are identical and keyed together, so their peaks coincide. Even with one
    // operator per channel at the level table's peak of 8168 the sum would be 49008, well past 16
    // bits.
    const std::vector<int16_t> out = fm_render(4410);
    EXPECT_EQ(*std::max_element(out.begin(), out.end()), 32767);
    EXPECT_EQ(*std::min_element(out.begin(), out.end()), -32768);
    // A rising wave through the clip stays at the top instead of wrapping to the bottom.
    for (size_t i = 1; i < out.size(); ++i) {
        // At 440 Hz a wave lasts about 100 samples, so it cannot fall from the clip to below zero
        // within one sample. A negative value after 32767 would be a wrapped sum.
        if (out[i - 1] == 32767) {
            EXPECT_GT(out[i], 0) << "sample " << i;
        }
    }

    fm_start(44100);
    fm_sine(0, 4, 1083, 1);
    fm_key(0, 0x8);
    std::vector<int16_t> buffer(2000, 30000);  // what the DAC and tone generator left there
    // The FM output is added to the 30000 already present: its peaks hit the ceiling, and its
    // troughs must pull the sum below 26000, so the old contents are neither replaced nor left
    // alone.
    ym2612_update(buffer.data(), 2000, false);
    EXPECT_EQ(*std::max_element(buffer.begin(), buffer.end()), 32767);
    EXPECT_LT(*std::min_element(buffer.begin(), buffer.end()), 30000 - 4000);
}

TEST(Ym2612Mixing, StereoPanningAndMonoLayout) {
    struct Case {
        const char* proves;
        uint8_t pan;
        bool left, right;
    };
    const Case cases[] = {
        {"both speakers", 0xC0, true, true},
        {"left only", 0x80, true, false},
        {"right only", 0x40, false, true},
        {"muted in stereo", 0x00, false, false},
    };
    for (const Case& c : cases) {
        fm_start(44100);
        fm_sine(3, 4, 1083, 1);
        fm_channel_write(3, 0xB4, c.pan);
        fm_key(3, 0x8);
        const std::vector<int16_t> stereo = fm_render(1000, true);
        bool left = false, right = false;
        for (size_t i = 0; i < stereo.size(); i += 2) {
            left |= stereo[i] != 0;
            right |= stereo[i + 1] != 0;
        }
        EXPECT_EQ(left, c.left) << c.proves;
        EXPECT_EQ(right, c.right) << c.proves;

        // The chip restarts with the same patch so that frame i of both renders comes from the
        // same moment. Only the sides that are switched on are compared, which leaves the muted
        // case to the last expectation.
        fm_start(44100);
        fm_sine(3, 4, 1083, 1);
        fm_channel_write(3, 0xB4, c.pan);
        fm_key(3, 0x8);
        const std::vector<int16_t> mono = fm_render(1000, false);
        int mismatches = 0;
        for (size_t i = 0; i < mono.size(); ++i) {
            if (c.left && mono[i] != stereo[2 * i]) ++mismatches;
            if (c.right && mono[i] != stereo[2 * i + 1]) ++mismatches;
        }
        EXPECT_EQ(mismatches, 0) << c.proves << ": a frame is one mono sample or a left, right pair";
        EXPECT_TRUE(std::any_of(mono.begin(), mono.end(), [](int16_t v) { return v != 0; }))
            << c.proves << ": mono ignores panning";
    }
}

TEST(Ym2612Dac, DacReplacesChannelSixWhoseEnvelopesStillRun) {
    fm_start(44100);
    fm_sine(5, 4, 1083, 1);
    fm_key(5, 0x8);
    fm_write(0, 0x2B, 0x80);
    fm_write(0, 0x2A, 0xFF);
    EXPECT_EQ(ym2612.dac_enable, 0x80u);
    // The DAC byte is centred on 128 and scaled by 64: (255 - 128) * 64 = 8128. The render below
    // still gives zeros, so ym2612_update does not mix this value in itself.
    EXPECT_EQ(ym2612.dac_out, 127 * 64);
    const std::vector<int16_t> with_dac = fm_render(500);
    EXPECT_TRUE(std::all_of(with_dac.begin(), with_dac.end(), [](int16_t v) { return v == 0; }));
    const Ym2612Operator& op = ym2612.ch[5].op[3];
    EXPECT_EQ(op.phase, 0u) << "channel 6 phases stand still";
    EXPECT_NE(op.state, ENV_ATTACK) << "its envelope ran through the attack";
    EXPECT_EQ(op.env_level, 0);
    // There is no new key on here: the note becomes audible because its envelope already stands at
    // full level and its phase now starts to move.
    fm_write(0, 0x2B, 0x00);
    const std::vector<int16_t> without = fm_render(500);
    EXPECT_TRUE(std::any_of(without.begin(), without.end(), [](int16_t v) { return v != 0; }));
}

// Energy of a signal at frequency f (Goertzel), for harmonics of a known tone.
double tone_power(const std::vector<int32_t>& s, double f, double rate) {
    const double w = 2 * 3.14159265358979 * f / rate, c = 2 * std::cos(w);
    double a = 0, b = 0;
    for (int32_t v : s) {
        const double n = v + c * a - b;
        b = a;
        a = n;
    }
    return (a * a + b * b - c * a * b) / double(s.size() * s.size());
}

// Through the console's output DAC a quiet sine gains the ladder's crossover distortion: the
// jump at every zero crossing, an odd function, adds odd harmonics far above the even ones,
// on both speakers alike, and a channel panned off still carries the offset.
TEST(Ym2612Dac, LadderGivesAQuietSineOddHarmonics) {
    const int32_t rate = ym2612_own_rate(ym2612_clock_ntsc);
    fm_start(rate);
    fm_sine(0, 4, 653, 1);                 // 490 Hz
    fm_operator_write(0, 3, 0x40, 0x30);   // total level 48: -36 dB, a few steps of 9 bits
    fm_key(0, 0x8);
    fm_render(3000);
    const int n = 32768;
    std::vector<int32_t> left(static_cast<size_t>(n)), right(static_cast<size_t>(n));
    ym2612_render_console(left.data(), right.data(), n, true);
    const double f = fm_expected_frequency(ym2612_clock_ntsc, 4, 653, 1);
    const double h1 = tone_power(left, f, rate), h2 = tone_power(left, 2 * f, rate);
    const double h3 = tone_power(left, 3 * f, rate), h5 = tone_power(left, 5 * f, rate);
    EXPECT_GT(10 * std::log10(h3 / h1), -30) << "third harmonic";
    EXPECT_GT(10 * std::log10(h5 / h1), -36) << "fifth harmonic";
    EXPECT_GT(10 * std::log10(h3 / h2), 20) << "odd far above even";
    EXPECT_EQ(left, right);

    // The chip's own sum has no such harmonics.
    fm_start(rate);
    fm_sine(0, 4, 653, 1);
    fm_operator_write(0, 3, 0x40, 0x30);
    fm_key(0, 0x8);
    fm_render(3000);
    std::vector<int32_t> plain(size_t(n), 0);
    ym2612_mix(plain.data(), n, false);
    EXPECT_LT(10 * std::log10(tone_power(plain, 3 * f, rate) / tone_power(plain, f, rate)), -40);

    fm_channel_write(0, 0xB4, 0x80);  // left only
    ym2612_render_console(left.data(), right.data(), 4096, true);
    const int32_t rest = 5 * 128;
    for (int i = 0; i < 4096; ++i)
        ASSERT_TRUE(right[size_t(i)] == rest + 128 || right[size_t(i)] == rest - 128) << "sample " << i;
    EXPECT_NE(*std::min_element(right.begin(), right.begin() + 4096), *std::max_element(right.begin(), right.begin() + 4096))
        << "the offset follows the sign on the speaker the channel is not panned to";
}

TEST(Ym2612Rate, RateZeroAdvancesNothing) {
    fm_start(0);
    fm_sine(0, 4, 1083, 1);
    fm_write(0, 0x22, 0x0F);
    fm_key(0, 0x8);
    fm_render(100);
    EXPECT_EQ(ym2612.ch[0].op[3].phase, 0u);
    EXPECT_EQ(ym2612.env_counter, 0u);
    EXPECT_EQ(ym2612.lfo_phase, 0u);
}

TEST(Ym2612State, ReloadRestoresRegistersAndStaysSilent) {
    fm_start(44100);
    fm_sine(0, 4, 1083, 1);
    fm_sine(4, 2, 600, 3);
    fm_channel_write(4, 0xB4, 0x80);
    fm_write(0, 0x26, 200);
    fm_write(0, 0x27, 0x0A);
    fm_write(0, 0x2B, 0x80);
    fm_write(0, 0x2A, 0x40);
    fm_key(0, 0x8);
    fm_render(10);
    const Ym2612Channel ch0 = ym2612.ch[0], ch4 = ym2612.ch[4];
    const uint32_t pan = ym2612.pan;
    uint8_t block[ym2612_block_size];
    std::memcpy(block, ym2612_state_block(), sizeof block);

    // The reset wipes the patch, so whatever matches afterwards came from the block. The output
    // rate has to be the same as before, because fc is derived from tables scaled to it.
    fm_start(44100);
    std::memcpy(ym2612_state_block(), block, sizeof block);
    ym2612_post_load();
    EXPECT_EQ(ym2612.ch[0].fc, ch0.fc) << "each channel keeps its own block and F-number";
    EXPECT_EQ(ym2612.ch[0].block_fnum, ch0.block_fnum);
    EXPECT_EQ(ym2612.ch[4].fc, ch4.fc);
    EXPECT_EQ(ym2612.ch[4].block_fnum, ch4.block_fnum);
    EXPECT_EQ(ym2612.ch[4].op[0].mul, ch4.op[0].mul);
    EXPECT_EQ(ym2612.pan, pan);
    EXPECT_EQ(ym2612.chip.tb, 200u);
    EXPECT_EQ(ym2612.chip.mode, 0x0A);
    EXPECT_EQ(ym2612.dac_enable, 0x80u);
    EXPECT_EQ(ym2612.dac_out, (0x40 - 128) * 64);
    EXPECT_EQ(std::memcmp(ym2612_state_block(), block, sizeof block), 0) << "the block is unchanged";
    for (const Ym2612Channel& ch : ym2612.ch)
        for (const Ym2612Operator& op : ch.op) {
            EXPECT_EQ(op.state, ENV_OFF);
            EXPECT_EQ(op.key, 0u);
        }
    // With the DAC off all six channels are calculated again, so the silence that follows covers
    // channel 6 too.
    fm_write(0, 0x2B, 0x00);
    const std::vector<int16_t> out = fm_render(500);
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](int16_t v) { return v == 0; }));
    fm_key(0, 0x8);
    const std::vector<int16_t> keyed = fm_render(500);
    EXPECT_TRUE(std::any_of(keyed.begin(), keyed.end(), [](int16_t v) { return v != 0; }))
        << "the next key on sounds";

    // A reset chip saved and reloaded keeps both speakers on.
    fm_start(44100);
    std::memcpy(block, ym2612_state_block(), sizeof block);
    fm_start(44100);
    std::memcpy(ym2612_state_block(), block, sizeof block);
    ym2612_post_load();
    // Two speaker bits for each of six channels make 0xFFF.
    EXPECT_EQ(ym2612.pan, 0xFFFu);
}

TEST(Ym2612State, HostileBlocksLoadSafely) {
    // A fixed seed gives the same bytes on every run, so a failing round can be repeated.
    std::mt19937 random(2612);
    for (int round = 0; round < 20; ++round) {
        fm_start(44100);
        uint8_t* block = ym2612_state_block();
        for (size_t i = 0; i < ym2612_block_size; ++i) block[i] = uint8_t(random());
        ym2612_post_load();
        EXPECT_LE(ym2612.addr_a1, 1u);
        // Key everything and run: every index stays inside its table (the sanitizers watch).
        for (int c = 0; c < 6; ++c) fm_key(c, 0xF);
        std::vector<int16_t> out = fm_render(3000, true);
        for (int line = 0; line < 300; ++line) ym2612_timer_line();
        EXPECT_LE(ym2612.chip.ta, 1023u);
        EXPECT_LE(ym2612.chip.tb, 255u);
    }
}

}  // namespace
