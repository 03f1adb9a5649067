// Interrupt acceptance: the three modes, the acknowledge, when the line is looked at, EI's
// delay and HALT.
#include "tests/z80/z80_fixture.h"

namespace {

// Bits of z.iff. The halt state shares the field with the two interrupt flip-flops, so comparing
// the whole field with HALTED also shows that both flip-flops are clear.
constexpr uint8_t IFF1 = 0x01, IFF2 = 0x02, HALTED = 0x04;

struct ModeCase {
    const char* proves;
    uint8_t im, i;
    uint16_t expected_pc;
    int32_t expected_cycles;
};

TEST_F(Z80Test, InterruptModesEnterPushAndAcknowledge) {
    const ModeCase cases[] = {
        {"mode 0 executes vector 0xFF as RST 38h", 0, 0x12, 0x0038, 13},
        {"mode 1 enters at 0x0038", 1, 0x12, 0x0038, 13},
        {"mode 2 reads its entry from (I * 256) | 0xFF", 2, 0x12, 0x0456, 19},
        {"mode 2 table word can lie outside Z80 RAM", 2, 0x80, 0x0789, 19},
    };
    for (const ModeCase& t : cases) {
        SCOPED_TRACE(t.proves);
        SetUp();
        // Mode 2 table words, low byte first, present in every case though only mode 2 reads them.
        // I = 0x12 gives the table address 0x12FF, whose bytes 0x56, 0x04 form 0x0456; I = 0x80
        // gives 0x80FF and 0x0789.
        poke(0x12FF, {0x56, 0x04});
        poke(0x80FF, {0x89, 0x07});
        z.pc = 0x0234;
        z.sp = 0x1F00;
        z.im = t.im;
        z.i = t.i;
        z.iff = IFF1 | IFF2;
        // Bit 7 starts set, so the expected 0x86 shows the low bits counting up while bit 7 is
        // kept.
        z.r = 0x85;
        z80_raise_irq(&z);
        EXPECT_EQ(z.irq_vector, 0xFFu);
        EXPECT_EQ(run_one(), t.expected_cycles);  // the interrupt alone uses the whole budget
        EXPECT_EQ(z.pc, t.expected_pc);
        EXPECT_EQ(z.sp, 0x1EFE);
        EXPECT_EQ(peek16(0x1EFE), 0x0234);
        EXPECT_EQ(z.iff, 0);
        EXPECT_EQ(Z80Bus::acks, 1);
        EXPECT_EQ(z.irq_line, 0);
        EXPECT_EQ(z.r, 0x86) << "the acknowledge is an M1 cycle";
    }
}

TEST_F(Z80Test, DisabledInterruptWaitsWithLineHeldUntilAfterTheInstructionFollowingEi) {
    poke(0x0100, {0x00, 0xFB, 0x00, 0x00});  // NOP; EI; NOP; NOP
    z.im = 1;
    z80_raise_irq(&z);
    EXPECT_EQ(run_one(), 4);
    EXPECT_EQ(z.pc, 0x0101) << "IFF1 clear: not taken";
    EXPECT_EQ(z.irq_line, 1) << "nothing but the acknowledge clears the line";
    EXPECT_EQ(Z80Bus::acks, 0);
    z80_run_cycles(&z, 100);
    // The handler holds nothing but NOPs, so nothing is popped and SP still points at the return
    // address.
    EXPECT_EQ(peek16(z.sp), 0x0103) << "taken after the NOP that follows EI, not before it";
    EXPECT_EQ(Z80Bus::acks, 1);
}

struct EiCase {
    const char* proves;
    std::initializer_list<uint8_t> program;  // at 0x0100
    // EI takes 4 T-states, so a budget of 4 ends exactly behind it. A budget of 6 leaves 2 for the
    // second EI, which overruns, and the slice then ends inside the chain with one EI still to
    // come.
    int32_t first_budget;                    // first run; the second runs 100
    uint16_t pushed;
};

TEST_F(Z80Test, EiDelay) {
    const EiCase cases[] = {
        {"delay holds across a slice ending right after EI", {0xFB, 0x00, 0x00}, 4, 0x0102},
        {"a chain of EIs postpones to after the first other instruction", {0xFB, 0xFB, 0xFB, 0x00, 0x00}, 100, 0x0104},
        {"chain split by a slice end", {0xFB, 0xFB, 0xFB, 0x00, 0x00}, 6, 0x0104},
        {"the instruction after EI may be prefixed", {0xFB, 0xDD, 0x21, 0x34, 0x12, 0x00}, 100, 0x0105},
    };
    for (const EiCase& t : cases) {
        SCOPED_TRACE(t.proves);
        SetUp();
        poke(0x0100, t.program);
        z.im = 1;
        z80_raise_irq(&z);
        z80_run_cycles(&z, t.first_budget);
        // Where the first run already took the interrupt, this one adds no second acknowledge:
        // acceptance dropped the line and cleared both flip-flops.
        z80_run_cycles(&z, 100);
        EXPECT_EQ(Z80Bus::acks, 1);
        EXPECT_EQ(peek16(0x1FFE), t.pushed);
    }
}

TEST_F(Z80Test, EiDiKeepsInterruptsOut) {
    poke(0x0100, {0xFB, 0xF3, 0x00});  // EI; DI; NOP
    // The line is up before EI runs. The delay of EI covers the DI, which clears the flip-flops
    // again before the line could be accepted.
    z80_raise_irq(&z);
    z80_run_cycles(&z, 100);
    EXPECT_EQ(Z80Bus::acks, 0);
    EXPECT_EQ(z.irq_line, 1);
}

TEST_F(Z80Test, LineRaisedDuringARunIsTakenWhenTheNextRunBegins) {
    poke(0x0100, {0xD3, 0x00});  // OUT (0),A raises the line; then NOPs
    z.im = 1;
    z.iff = IFF1 | IFF2;
    Z80Bus::raise_on_out = &z;
    z80_run_cycles(&z, 40);
    EXPECT_EQ(z.irq_line, 1);
    EXPECT_EQ(Z80Bus::acks, 0);
    // Kept before the next run starts: if the pushed word equals it, no further instruction ran
    // between the two runs before the interrupt was taken.
    uint16_t pc = z.pc;
    z80_run_cycles(&z, 1);
    EXPECT_EQ(Z80Bus::acks, 1);
    EXPECT_EQ(peek16(z.sp), pc);
}

TEST_F(Z80Test, HaltEndsTheSliceAndAnInterruptStepsPastIt) {
    poke(0x0100, {0xFB, 0x00, 0x76, 0x3C});  // EI; NOP; HALT; INC A
    poke(0x0038, {0xFB, 0xED, 0x4D});        // EI; RETI
    z.im = 1;
    z.r = 0;
    EXPECT_EQ(z80_run_cycles(&z, 1000), 1000);
    EXPECT_EQ(z.iff & HALTED, HALTED);
    EXPECT_EQ(z.pc, 0x0103);
    EXPECT_EQ(z.cycles, 0) << "a halt gives up the slice without carrying anything";
    // EI, NOP and HALT make 3 fetches in 12 T-states. The other 988 count as 247 NOPs, with the +
    // 3 rounding a partial one up, so R is 250 & 0x7F = 122.
    EXPECT_EQ(z.r, (3 + (1000 - 12 + 3) / 4) & 0x7F) << "R counts the NOPs of the halt";

    z80_run_cycles(&z, 1000);
    EXPECT_EQ(z.pc, 0x0103) << "stays halted without an interrupt";

    z80_raise_irq(&z);
    // Enough for the acceptance (13), EI (4), RETI (14) and INC A (4), 35 T-states in all; the
    // rest goes to NOPs after it.
    z80_run_cycles(&z, 60);
    EXPECT_EQ(Z80Bus::acks, 1);
    EXPECT_EQ(z.a, 1) << "returned past the HALT and executed INC A";
    EXPECT_EQ(z.iff & HALTED, 0);
}

TEST_F(Z80Test, HaltWithInterruptsDisabledStaysHalted) {
    poke(0x0100, {0xF3, 0x76});  // DI; HALT
    z80_raise_irq(&z);
    z80_run_cycles(&z, 100);
    // Rounding this budget up to whole NOPs by adding 3 in 32 bits would overflow, which makes it
    // the edge case for the halt's arithmetic.
    EXPECT_EQ(z80_run_cycles(&z, INT32_MAX), INT32_MAX) << "the largest budget is given up whole";
    EXPECT_EQ(z.iff, HALTED);
    EXPECT_EQ(z.pc, 0x0102);
    EXPECT_EQ(Z80Bus::acks, 0);
}

TEST_F(Z80Test, EiThenHaltIsInterruptedAtTheHalt) {
    poke(0x0100, {0xFB, 0x76});  // EI; HALT
    z.im = 1;
    z80_raise_irq(&z);
    z80_run_cycles(&z, 100);
    EXPECT_EQ(Z80Bus::acks, 1);
    // The delay of EI covers the HALT, so the HALT executes first and the return address is the
    // one after it. The pending line is then taken in the same run instead of the halt giving up
    // the slice.
    EXPECT_EQ(peek16(0x1FFE), 0x0102);
    EXPECT_EQ(z.iff & HALTED, 0);
}

struct ReturnCase {
    const char* proves;
    uint8_t opcode;  // ED xx
    uint8_t iff_before, iff_after;
};

TEST_F(Z80Test, RetnAndRetiCopyIff2IntoIff1) {
    const ReturnCase cases[] = {
        {"RETN restores IFF1 from a set IFF2", 0x45, IFF2, IFF1 | IFF2},
        {"RETI does the same", 0x4D, IFF2, IFF1 | IFF2},
        {"a RETN mirror clears IFF1 from a clear IFF2", 0x55, IFF1, 0},
    };
    for (const ReturnCase& t : cases) {
        SCOPED_TRACE(t.proves);
        SetUp();
        poke(0x0100, {0xED, t.opcode});
        poke(0x1FFC, {0x34, 0x12});
        z.sp = 0x1FFC;
        // Each case starts with IFF1 and IFF2 different, so a return that left IFF1 alone would
        // fail.
        z.iff = t.iff_before;
        EXPECT_EQ(run_one(), 14);
        EXPECT_EQ(z.pc, 0x1234);
        EXPECT_EQ(z.iff, t.iff_after);
    }
}

}  // namespace
