// T-states and refresh counts of single instructions, and how a run uses its budget.
#include <string>
#include <vector>

#include "tests/z80/z80_fixture.h"

namespace {

// Each test pokes a few opcodes, runs them and compares registers, T-states and the cycle counter
// with known values. z80_run_cycles returns the budget it was given, so what an instruction really
// cost is read from z.cycles, which holds the overrun as a negative number; run_one turns that
// into T-states. The tables call SetUp again for each row because the rows share z and the static
// Z80Bus memory. The last test runs one program twice, with and without directly mapped RAM, and
// compares the two final contexts.
constexpr uint8_t ZF = 0x40;

struct TimingCase {
    const char* name;
    std::initializer_list<uint8_t> bytes;
    int32_t t_states;
    uint8_t m1_fetches;  // R advance
    uint8_t f = 0;
    // B = 2 lets DJNZ and OTIR go round again, and BC above 1 does the same for LDIR. Rows wanting
    // the last round override it: 0x0100 takes B to 0 in DJNZ, 0x0001 takes BC to 0 in LDIR.
    uint16_t bc = 0x0202;
};

TEST_F(Z80Test, InstructionTStatesAndRefresh) {
    // A repeating block instruction costs 5 more T-states than its last round, 21 against 16. In
    // the DD CB rows the displacement and final opcode do not advance R, hence 2 fetches for four
    // bytes. DD before ED is consumed in the same run, 4 + 8 = 12, whereas DD before FD ends the
    // one-cycle run after 4.
    const TimingCase cases[] = {
        {"NOP", {0x00}, 4, 1},
        {"LD BC,nn", {0x01, 0x34, 0x12}, 10, 1},
        {"LD A,(HL)", {0x7E}, 7, 1},
        {"LD (HL),n", {0x36, 0x55}, 10, 1},
        {"INC (HL)", {0x34}, 11, 1},
        {"JR d", {0x18, 0x10}, 12, 1},
        {"JR NZ not taken", {0x20, 0x10}, 7, 1, ZF},
        {"JR NZ taken", {0x20, 0x10}, 12, 1},
        {"DJNZ taken", {0x10, 0x10}, 13, 1},
        {"DJNZ falling through", {0x10, 0x10}, 8, 1, 0, 0x0100},
        {"CALL nn", {0xCD, 0x00, 0x10}, 17, 1},
        {"CALL Z not taken", {0xCC, 0x00, 0x10}, 10, 1},
        {"CALL Z taken", {0xCC, 0x00, 0x10}, 17, 1, ZF},
        {"RET", {0xC9}, 10, 1},
        {"RET Z taken", {0xC8}, 11, 1, ZF},
        {"RET Z not taken", {0xC8}, 5, 1},
        {"RST 38h", {0xFF}, 11, 1},
        {"PUSH BC", {0xC5}, 11, 1},
        {"POP BC", {0xC1}, 10, 1},
        {"EX (SP),HL", {0xE3}, 19, 1},
        {"IN A,(n)", {0xDB, 0x00}, 11, 1},
        {"HALT", {0x76}, 4, 1},
        {"RLC B", {0xCB, 0x00}, 8, 2},
        {"BIT 0,(HL)", {0xCB, 0x46}, 12, 2},
        {"RLC (HL)", {0xCB, 0x06}, 15, 2},
        {"LD IX,nn", {0xDD, 0x21, 0x34, 0x12}, 14, 2},
        {"LD A,(IX+d)", {0xDD, 0x7E, 0x05}, 19, 2},
        {"LD (IY+d),n", {0xFD, 0x36, 0x05, 0x55}, 19, 2},
        {"INC (IX+d)", {0xDD, 0x34, 0x05}, 23, 2},
        {"ADD IX,BC", {0xDD, 0x09}, 15, 2},
        {"INC IXH", {0xDD, 0x24}, 8, 2},
        {"PUSH IX", {0xDD, 0xE5}, 15, 2},
        {"EX (SP),IY", {0xFD, 0xE3}, 23, 2},
        {"JP (IX)", {0xDD, 0xE9}, 8, 2},
        {"DD before an unindexed opcode", {0xDD, 0x00}, 8, 2},
        {"an earlier of repeated prefixes runs alone", {0xDD, 0xFD, 0x21}, 4, 1},
        {"BIT 0,(IX+d)", {0xDD, 0xCB, 0x05, 0x46}, 20, 2},
        {"RLC (IX+d)", {0xDD, 0xCB, 0x05, 0x06}, 23, 2},
        {"SET 0,(IY+d),B", {0xFD, 0xCB, 0x05, 0xC0}, 23, 2},
        {"NEG", {0xED, 0x44}, 8, 2},
        {"SBC HL,BC", {0xED, 0x42}, 15, 2},
        {"LD (nn),BC", {0xED, 0x43, 0x00, 0x10}, 20, 2},
        {"LD A,I", {0xED, 0x57}, 9, 2},
        {"RLD", {0xED, 0x6F}, 18, 2},
        {"IM 2", {0xED, 0x5E}, 8, 2},
        {"OUT (C),B", {0xED, 0x41}, 12, 2},
        {"undefined ED opcode", {0xED, 0x00}, 8, 2},
        {"DD before ED is ignored", {0xDD, 0xED, 0x44}, 12, 3},
        {"LDI", {0xED, 0xA0}, 16, 2},
        {"LDIR going round again", {0xED, 0xB0}, 21, 2},
        {"LDIR on its last byte", {0xED, 0xB0}, 16, 2, 0, 0x0001},
        {"OTIR going round again", {0xED, 0xB3}, 21, 2},
    };
    for (const TimingCase& t : cases) {
        SCOPED_TRACE(t.name);
        SetUp();
        poke(0x0100, t.bytes);
        // Little-endian 0x1000 on top of the stack, so RET, POP and EX (SP) pick up an address
        // inside Z80 RAM.
        poke(0x1F00, {0x00, 0x10});
        z.sp = 0x1F00;
        // Memory operands land in RAM well away from the code at 0x0100; (IX+5) becomes 0x1005.
        // SetUp alone would leave IX and IY at 0xFFFF.
        z.hl = z.de = z.ix = z.iy = 0x1000;
        z.f = t.f;
        z.bc = t.bc;
        z.r = 0;
        EXPECT_EQ(run_one(), t.t_states);
        EXPECT_EQ(z.r, t.m1_fetches);
    }
}

TEST_F(Z80Test, LastInstructionOverrunsAndTheOverrunIsCarried) {
    poke(0x0100, {0xDD, 0x34, 0x00});  // INC (IX+0), then NOPs
    z.ix = 0x1000;
    EXPECT_EQ(z80_run_cycles(&z, 1), 1);
    EXPECT_EQ(z.pc, 0x0103);
    // The instruction costs 23 T-states against a budget of 1: 1 - 23 = -22.
    EXPECT_EQ(z.cycles, -22);
    // -22 + 22 leaves exactly 0, and an instruction starts only while the counter is above zero.
    EXPECT_EQ(z80_run_cycles(&z, 22), 22);
    EXPECT_EQ(z.pc, 0x0103) << "the carried overrun used this whole run";
    EXPECT_EQ(z80_run_cycles(&z, 5), 5);
    EXPECT_EQ(z.pc, 0x0105) << "a NOP, then a second one overrunning";
    // The first NOP leaves 5 - 4 = 1, enough to start the second, which ends at -3.
    EXPECT_EQ(z.cycles, -3);
    EXPECT_EQ(z80_run_cycles(&z, 0), 0);
    EXPECT_EQ(z.pc, 0x0105) << "an empty run executes nothing";
}

TEST_F(Z80Test, CorruptCycleCounterIsNotCarried) {
    for (int32_t corrupt : {INT32_MIN, -100000, INT32_MAX}) {
        SCOPED_TRACE(corrupt);
        SetUp();
        z.cycles = corrupt;
        EXPECT_EQ(z80_run_cycles(&z, 8), 8);
        // Zeroed memory is NOPs, so 8 T-states run two of them only if the counter started from
        // zero. A carried -100000 would run nothing, and INT32_MAX + 8 would not fit in int32_t.
        EXPECT_EQ(z.pc, 0x0102);
    }
}

TEST_F(Z80Test, RefreshCountsSevenBitsAndKeepsBitSeven) {
    // LD R,A; NOP; NOP; LD A,R
    poke(0x0100, {0xED, 0x4F, 0x00, 0x00, 0xED, 0x5F});
    z.a = 0xFE;
    z80_run_cycles(&z, 9 + 4 + 4 + 9);
    EXPECT_EQ(z.pc, 0x0106);
    EXPECT_EQ(z.a, 0x82) << "0xFE, 0xFF, then the low seven bits wrap under bit 7; LD A,R's own fetches count";
    // A plain 8-bit count would give 0x02 here: four fetches after 0xFE pass 0xFF, 0x80, 0x81 and
    // 0x82 only because bit 7 stays put.
    EXPECT_EQ(z.r, 0x82);
}

// Spins charged in closed form must leave every register, R, the flags and the carried cycles
// exactly as running their rounds one by one does: the same code run with nothing mapped
// directly (so that no spin is fast-forwarded) is the reference, slice by slice, with an
// interrupt arriving part of the way through.
TEST_F(Z80Test, FastForwardedSpinsMatchRoundByRound) {
    struct Case {
        const char* name;
        std::vector<uint8_t> code;  // at 0x0100; the interrupt handler at 0x0038 is EI; RETI
        uint16_t bc, de, hl;
        uint8_t a;
    };
    // The trailing JR returns to 0x0100, so a counter that has reached 0 starts again and takes
    // 256 rounds. Start values cover edges: E = 1 leaves the spin on its first round, while H =
    // 0x80 and A = 0x81 step from 0x80 to 0x7F, where DEC sets the overflow flag. The last two
    // rows have no counter and leave their spin only for the interrupt.
    const Case cases[] = {
        {"DJNZ $", {0x10, 0xFE, 0x18, 0xFC}, 0xC800, 0, 0, 0},
        {"DEC B; JR NZ,$-1", {0x05, 0x20, 0xFD, 0x18, 0xFB}, 0x9000, 0, 0, 0},
        {"DEC C; JR NZ,$-1", {0x0D, 0x20, 0xFD, 0x18, 0xFB}, 0x00F0, 0, 0, 0},
        {"DEC D; JR NZ,$-1", {0x15, 0x20, 0xFD, 0x18, 0xFB}, 0, 0x0200, 0, 0},
        {"DEC E; JR NZ,$-1", {0x1D, 0x20, 0xFD, 0x18, 0xFB}, 0, 0x0001, 0, 0},
        {"DEC H; JR NZ,$-1", {0x25, 0x20, 0xFD, 0x18, 0xFB}, 0, 0, 0x8000, 0},
        {"DEC L; JR NZ,$-1", {0x2D, 0x20, 0xFD, 0x18, 0xFB}, 0, 0, 0x00FF, 0},
        {"DEC A; JR NZ,$-1", {0x3D, 0x20, 0xFD, 0x18, 0xFB}, 0, 0, 0, 0x81},
        {"JR NZ,$ with Z clear", {0x20, 0xFE}, 0, 0, 0, 0},
        {"JR $", {0x18, 0xFE}, 0, 0, 0, 0},
    };
    // A DEC and taken JR NZ round costs 4 + 12 = 16 T-states, so 16 and 17 end on or just past a
    // round, 1 and 5 cut inside it, and 3000 spans many.
    const int32_t slices[] = {1, 5, 16, 17, 100, 228, 3000};
    for (const Case& t : cases) {
        for (int32_t slice : slices) {
            SCOPED_TRACE(std::string(t.name) + ", slices of " + std::to_string(slice));
            Z80Context runs[2];
            for (int direct = 0; direct < 2; ++direct) {
                SetUp();
                poke(0x0038, {0xFB, 0xED, 0x4D});
                // poke takes an initializer list, which a vector cannot become, so the bytes go in
                // one at a time.
                for (size_t i = 0; i < t.code.size(); ++i) poke(uint16_t(0x0100 + i), {t.code[i]});
                z.bc = t.bc, z.de = t.de, z.hl = t.hl, z.a = t.a, z.f = 0;
                z.im = 1;
                z.iff = 3;
                // The callbacks serve addresses below 0x2000 from the same zram, so both runs see
                // identical code and stack and differ only in the route. This has to follow SetUp,
                // which restores ram_size.
                if (!direct) z.ram_size = 0;
                for (int32_t done = 0; done < 20000; done += slice) {
                    // Raises the line before the slice that reaches or crosses a multiple of 4000.
                    // With slices of 3000 the first comes at done = 3000, since 3000 / 4000 is 0
                    // and 6000 / 4000 is 1. Both runs therefore get it at the same point.
                    if (done / 4000 != (done + slice) / 4000) z80_raise_irq(&z);
                    z80_run_cycles(&z, slice);
                }
                // A copy, because the next SetUp overwrites z.
                runs[direct] = z;
            }
            const Z80Context &stepped = runs[0], &forwarded = runs[1];
            EXPECT_EQ(forwarded.pc, stepped.pc);
            EXPECT_EQ(forwarded.bc, stepped.bc);
            EXPECT_EQ(forwarded.de, stepped.de);
            EXPECT_EQ(forwarded.hl, stepped.hl);
            EXPECT_EQ(forwarded.a, stepped.a);
            EXPECT_EQ(forwarded.f, stepped.f);
            EXPECT_EQ(forwarded.q, stepped.q);
            EXPECT_EQ(forwarded.r, stepped.r);
            EXPECT_EQ(forwarded.cycles, stepped.cycles);
            EXPECT_EQ(forwarded.sp, stepped.sp);
            EXPECT_EQ(forwarded.iff, stepped.iff);
            EXPECT_EQ(forwarded.irq_line, stepped.irq_line);
            // The comparisons above would also pass if neither run skipped anything, so a lower
            // instruction count proves that the shortcut was taken. Short slices are exempt: 17
            // T-states hold barely one round, leaving little or nothing to skip.
            if (slice >= 100) {
                EXPECT_LT(forwarded.instructions, stepped.instructions) << "nothing was fast-forwarded";
            }
        }
    }
}

}  // namespace
