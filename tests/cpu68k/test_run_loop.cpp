// The run loop: budget rule, interrupt acceptance, exception frames, STOP, PC rebasing.
#include <gtest/gtest.h>

#include <vector>

#include "tests/cpu68k/cpu_harness.h"

namespace {

// A zero budget leaves -4 after one of these, so each costs 4 cycles; the cycle sums in the tests
// below build on that.
constexpr uint16_t NOP = 0x4E71;
// Clear of the harness's exception handlers, which lie at 0x108 to 0x1FC (0x100 plus the vector
// address), so test code and handler code don't overlap.
constexpr uint32_t CODE = 0x1000;

}  // namespace

// The count is checked before an instruction starts and may go below zero while it runs. With
// budget 4 the first NOP leaves 0, which still admits a second, ending at -4 and CODE + 4; with
// budget 3 the first leaves -1 and the run ends.
TEST(RunLoop, BudgetDecidesHowManyInstructionsStart) {
    struct Row { int32_t budget; uint32_t pc; int32_t left; const char* what; };
    const Row rows[] = {
        {0, CODE + 2, -4, "a budget of 0 runs exactly one instruction"},
        {3, CODE + 2, -1, "an instruction starts while the count is >= 0"},
        {4, CODE + 4, -4, "a count that reaches 0 still starts the next one"},
        {-1, CODE, -1, "a negative budget runs none"},
    };
    for (const Row& r : rows) {
        CpuHarness h;
        h.code(CODE, {NOP, NOP, NOP, NOP});
        h.set_pc(CODE);
        h.run(r.budget);
        EXPECT_EQ(h.pc(), r.pc) << r.what;
        EXPECT_EQ(h.c.cycles, r.left) << r.what;
    }
}

// Acceptance is isolated from execution by a budget of -1, which admits no instruction, so any
// change of PC, stack or cycles comes from the interrupt alone.
TEST(RunLoop, InterruptMaskRules) {
    struct Row { uint8_t level, mask; bool taken; uint8_t sr_high; const char* what; };
    const Row rows[] = {
        {4, 3, true, 0x24, "level above the mask is taken"},
        {4, 4, false, 0x24, "level equal to the mask is not"},
        {7, 7, true, 0x27, "level 7 is taken whatever the mask"},
        {1, 0, true, 0x21, "level 1 over mask 0"},
        {3, 7, false, 0x27, "mask 7 holds off level 3"},
    };
    for (const Row& r : rows) {
        CpuHarness h;
        h.c.sr_high = uint8_t(0x20 | r.mask);
        h.c.irq_level = r.level;
        h.set_ccr(0x15);
        h.code(CODE, {NOP});
        h.set_pc(CODE);
        h.run(-1);
        // Autovectors follow 0x60 in steps of 4: level 4 uses 0x70, which the harness points at
        // 0x170.
        uint32_t vector = 0x60 + 4u * r.level;
        if (r.taken) {
            EXPECT_EQ(h.pc(), 0x100 + vector) << r.what;
            EXPECT_EQ(h.c.sr_high, r.sr_high) << r.what;
            // Acceptance consumes the request. Level 7 gets past even mask 7, so a request left
            // standing would be taken again.
            EXPECT_EQ(h.c.irq_level, 0) << r.what;
            EXPECT_EQ(h.c.cycles, -1 - 46) << r.what;
            EXPECT_EQ(h.c.a[7], 0xFF8000u - 6) << r.what;
            // The frame is 6 bytes, the SR word at A7 and the return PC at A7 + 2. The stacked SR
            // holds the mask from before acceptance: for level 4 over mask 3 it is 0x2315, while
            // sr_high has already become 0x24.
            EXPECT_EQ(h.get16(0xFF8000 - 6), 0x2015u | r.mask << 8) << r.what;
            EXPECT_EQ(h.get32(0xFF8000 - 4), CODE) << r.what;
        } else {
            EXPECT_EQ(h.pc(), CODE) << r.what;
            // A refused level stays pending, so a later drop of the mask can still let it in.
            EXPECT_EQ(h.c.irq_level, r.level) << r.what;
            EXPECT_EQ(h.c.cycles, -1) << r.what;
        }
    }
}

TEST(RunLoop, InterruptWithSmallBudgetRunsNoInstruction) {
    CpuHarness h;
    h.c.sr_high = 0x20;
    h.c.irq_level = 6;
    h.set_pc(CODE);
    // Acceptance is charged in full even when the budget can't cover it: 20 - 46 leaves -26, so
    // the handler's first instruction doesn't start and PC stays at 0x178.
    EXPECT_EQ(h.run(20), 46);
    EXPECT_EQ(h.pc(), 0x178u);
}

// a[7] holds the stack pointer of the current mode and other_sp the one of the other mode.
// Entering the handler has to swap them before pushing, or the frame would land on the user stack.
TEST(RunLoop, UserModeInterruptUsesSupervisorStack) {
    CpuHarness h;
    h.c.sr_high = 0x00;
    h.c.a[7] = 0xFF4000;     // user stack
    h.c.other_sp = 0xFF8000;  // supervisor stack
    h.c.irq_level = 4;
    h.set_pc(CODE);
    h.run(-1);
    EXPECT_EQ(h.c.a[7], 0xFF8000u - 6);
    EXPECT_EQ(h.c.other_sp, 0xFF4000u);
    // The SR is captured before the supervisor bit is set; a stacked 0x2000 would make the return
    // end in supervisor mode.
    EXPECT_EQ(h.get16(0xFF8000 - 6), 0x0000u);
    EXPECT_EQ(h.get32(0xFF8000 - 4), CODE);
    EXPECT_EQ(h.c.sr_high, 0x24);
}

TEST(RunLoop, StopWaitsForAnInterrupt) {
    CpuHarness h;
    h.c.irq_level = 6;  // held off by mask 7 until STOP lowers it
    h.code(CODE, {0x4E72, 0x2000, NOP});
    h.code(0x178, {0x7005});  // the level 6 handler: MOVEQ #5,D0
    h.set_pc(CODE);
    h.run(100);
    // STOP ends the run with the count at -1 rather than using up the 100 cycles. Level 6 is above
    // the new mask of 0 by now, but it is accepted only at the start of the next run.
    EXPECT_EQ(h.c.cycles, -1);
    EXPECT_EQ(h.c.stopped, 1u);
    EXPECT_EQ(h.pc(), CODE + 4);
    EXPECT_EQ(h.c.sr_high, 0x20);

    // 50 - 46 leaves 4, enough for the handler's MOVEQ to start. It leaves 0, so one more
    // instruction starts; the zero words there decode as ORI.B #0,D0, which keeps the 5.
    h.run(50);
    EXPECT_EQ(h.c.stopped, 0u);
    EXPECT_EQ(h.get32(h.c.a[7] + 2), CODE + 4) << "stacked PC is the instruction after STOP";
    EXPECT_EQ(h.c.d[0], 5u) << "the handler runs in the same run";
}

TEST(RunLoop, StoppedWithNothingToAcceptConsumesTheBudget) {
    struct Row { uint8_t level; const char* what; };
    const Row rows[] = {{0, "nothing pending"}, {2, "a level not above the mask"}};
    for (const Row& r : rows) {
        CpuHarness h;
        // Mask 2, so the pending level 2 in the second row is equal to it and can't wake the
        // processor.
        h.c.sr_high = 0x22;
        h.c.stopped = 1;
        h.c.irq_level = r.level;
        h.set_pc(CODE);
        h.run(488);
        // A run that begins stopped ends at exactly 0, unlike the run that executes STOP, which
        // ends at -1.
        EXPECT_EQ(h.c.cycles, 0) << r.what;
        EXPECT_EQ(h.pc(), CODE) << r.what;
        EXPECT_EQ(h.c.stopped, 1u) << r.what;
        EXPECT_EQ(h.c.a[7], 0xFF8000u) << r.what;
    }
}

// The harness starts with mask 7, which holds off level 4 until the instruction clears the mask
// bits: ANDI masks them out, EORI flips 7 to 0. The interrupt must then be taken in the same run,
// although the count is already negative.
TEST(RunLoop, SrWritingInstructionsCheckInterrupts) {
    struct Row { std::initializer_list<uint16_t> code; uint32_t next; const char* what; };
    const Row rows[] = {
        {{0x46FC, 0x2000}, CODE + 4, "MOVE #0x2000,SR"},
        {{0x027C, 0xF8FF}, CODE + 4, "ANDI #0xF8FF,SR"},
        {{0x0A7C, 0x0700}, CODE + 4, "EORI #0x0700,SR"},
    };
    for (const Row& r : rows) {
        CpuHarness h;
        h.c.irq_level = 4;
        h.code(CODE, r.code);
        h.set_pc(CODE);
        int32_t used = h.run(0);
        EXPECT_EQ(h.pc(), 0x170u) << r.what;
        EXPECT_EQ(h.get32(h.c.a[7] + 2), r.next) << r.what;
        // Both costs fall in one run: 12 + 46 = 58 for the MOVE, 20 + 46 = 66 for the two
        // immediate operations. Each row has two words, so the opcode alone picks the case.
        EXPECT_EQ(used, r.code.size() == 2 && *r.code.begin() == 0x46FC ? 12 + 46 : 20 + 46) << r.what;
    }
    // RTE restoring a lower mask.
    CpuHarness h;
    h.c.irq_level = 4;
    // A hand-built exception frame for RTE to pop: SR 0x2000 (mask 0), then PC 0x2000. Popping it
    // brings A7 back to 0xFF8000, and the interrupt that follows stacks 0x2000, the address RTE
    // returned to, not the one after RTE.
    h.c.a[7] = 0xFF7FFA;
    h.put16(0xFF7FFA, 0x2000);
    h.put32(0xFF7FFC, 0x2000);
    h.code(CODE, {0x4E73});
    h.set_pc(CODE);
    h.run(0);
    EXPECT_EQ(h.pc(), 0x170u);
    EXPECT_EQ(h.get32(h.c.a[7] + 2), 0x2000u);
}

// The levels a device sets on the 1st, 2nd, ... data write of a run (as a VDP enable bit does).
std::vector<uint8_t> levels_by_write;
// Kept at file scope because on_write is a plain function pointer and can't carry state. Set the
// list and zero this counter before each run, or levels from the previous case carry over.
size_t writes_seen;
// The level is stored before the core is told of the change. Writes beyond the end of the list
// leave the level alone but are still counted.
void set_level_on_write(CpuHarness& h, uint32_t, uint32_t) {
    if (writes_seen < levels_by_write.size()) {
        h.c.irq_level = levels_by_write[writes_seen];
        cpu68k_irq_changed(&h.c);
    }
    ++writes_seen;
}

// A level changed by a write is looked at once the writing instruction has ended, wherever that
// instruction left the PC, and not in the middle of it.
TEST(RunLoop, ALevelChangedByAWriteIsLookedAtAfterThatInstruction) {
    // Lies past the longest code row, so writing the target's NOPs doesn't overwrite the
    // instructions under test.
    constexpr uint32_t SUB = CODE + 0x20;
    struct Row {
        const char* what;
        std::initializer_list<uint16_t> code;
        uint32_t start;
        uint8_t mask;
        std::vector<uint8_t> levels;
        uint32_t stacked;  // the return address of the interrupt; 0: not taken
    };
    // In the last row the BSR.S at CODE + 2 has displacement -4, counted from CODE + 4, so it
    // lands on CODE. The stacked address must be that target, not the instruction after the
    // branch.
    const Row rows[] = {
        {"MOVE.W D0,(A0) raising level 6", {0x3080, NOP, NOP}, CODE, 0, {6}, CODE + 2},
        {"a level the mask holds off", {0x3080, NOP, NOP}, CODE, 6, {6}, 0},
        {"MOVEM.L D0-D1,(A0): raised by its first write, taken after both", {0x48D0, 0x0003, NOP}, CODE, 0, {6, 6},
         CODE + 4},
        {"MOVEM.L: raised and withdrawn within the instruction", {0x48D0, 0x0003, NOP}, CODE, 0, {6, 0}, 0},
        {"JSR (A1) whose push raises it: taken at the target", {0x4E91, NOP}, CODE, 0, {4}, SUB},
        {"BSR.S back to CODE, whose push raises it", {NOP, 0x61FC}, CODE + 2, 0, {4}, CODE},
    };
    for (const Row& r : rows) {
        CpuHarness h;
        h.c.sr_high = uint8_t(0x20 | r.mask);
        h.c.a[0] = 0xFF0000;
        h.c.a[1] = SUB;
        h.code(CODE, r.code);
        h.code(SUB, {NOP, NOP});
        h.code(0x170, {0x7204});  // level 4 handler: MOVEQ #4,D1
        h.code(0x178, {0x7206});  // level 6 handler: MOVEQ #6,D1
        levels_by_write = r.levels;
        writes_seen = 0;
        h.on_write = set_level_on_write;
        h.set_pc(r.start);
        const uint32_t sp = h.c.a[7];
        h.run(40);
        if (r.stacked) {
            // The level set by the last write is the one standing when the instruction ends, so it
            // decides which handler runs.
            const uint8_t level = r.levels.back();
            EXPECT_EQ(h.c.d[1], level) << r.what << ": the handler ran in the same run";
            // The handler's MOVEQ doesn't touch the stack, so the interrupt frame is still on top;
            // for JSR and BSR the subroutine's return address lies beneath it.
            EXPECT_EQ(h.get32(h.c.a[7] + 2), r.stacked) << r.what;
            EXPECT_EQ(h.c.sr_high, 0x20 | level) << r.what;
        } else {
            EXPECT_EQ(h.c.d[1], 0u) << r.what << ": no handler ran";
            // Comparing A7 is enough here, since the rows without an interrupt only write through
            // A0.
            EXPECT_EQ(h.c.a[7], sp) << r.what << ": no frame";
        }
    }

    // The last instruction of a run: taken as the next run starts.
    CpuHarness h;
    h.c.sr_high = 0x20;
    h.c.a[0] = 0xFF0000;
    levels_by_write = {6};
    writes_seen = 0;
    h.on_write = set_level_on_write;
    h.code(CODE, {0x3080, NOP, NOP, NOP});
    h.set_pc(CODE);
    // The MOVE leaves the count negative, so the run ends with level 6 still pending. This differs
    // from an instruction that writes SR, after which the interrupt is taken even with the budget
    // spent.
    h.run(0);
    EXPECT_EQ(h.pc(), CODE + 2);
    EXPECT_EQ(h.c.irq_level, 6);
    h.run(0);
    EXPECT_EQ(h.get32(h.c.a[7] + 2), CODE + 2);
}

TEST(RunLoop, CyclesAreStoredBeforeEveryCallback) {
    CpuHarness h;
    h.c.a[0] = 0xFF0000;
    h.code(CODE, {0x3080, NOP, 0x3080});  // MOVE.W D0,(A0); NOP; MOVE.W D0,(A0)
    h.set_pc(CODE);
    h.run(12);
    // The first MOVE takes 8 cycles and the NOP 4, so the second MOVE starts at 0 and its write
    // must see 0. Charging before the write would show -8.
    EXPECT_EQ(h.cycles_at_last_access, 12 - 8 - 4) << "the count before the second MOVE's charge";

    // A write callback may take time from the 68000 (as a DMA transfer holding the bus does), but
    // a callback's raise of the count is not picked up.
    CpuHarness t;
    t.c.a[0] = 0xFF0000;
    t.on_write = [](CpuHarness& m, uint32_t, uint32_t) { m.c.cycles -= 1000; };
    t.code(CODE, {0x3080, NOP, 0x3080});
    t.set_pc(CODE);
    // The callback takes the count from 12 to -988 and the MOVE's own 8 bring it to -996, so 1008
    // cycles are used and the NOP doesn't start.
    EXPECT_EQ(t.run(12), 1000 + 8) << "the first MOVE's write takes 1000 cycles and the run ends";
    EXPECT_EQ(t.pc(), CODE + 2);

    CpuHarness g;
    g.c.a[0] = 0xFF0000;
    g.on_write = [](CpuHarness& m, uint32_t, uint32_t) { m.c.cycles = 100000; };
    g.code(CODE, {0x3080, NOP, 0x3080});
    g.set_pc(CODE);
    // With the raise ignored the count runs 12, 4, 0, -8, which gives 20 cycles and all three
    // instructions.
    EXPECT_EQ(g.run(12), 20);
    EXPECT_EQ(g.pc(), CODE + 6);
}

TEST(RunLoop, MoveToSrKeepsEveryBit) {
    CpuHarness h;
    h.code(CODE, {0x46FC, 0xFFFF, 0x40C0});  // MOVE #0xFFFF,SR; MOVE SR,D0
    h.set_pc(CODE);
    // The MOVE to SR uses 12 cycles and leaves 0, so the read back still starts in this run.
    h.run(12);
    EXPECT_EQ(h.c.sr_high, 0xFF);
    // The high byte comes back whole, while the low byte keeps just the five condition codes: 0xFF
    // becomes 0x1F.
    EXPECT_EQ(h.c.d[0] & 0xFFFF, 0xFF1Fu);
}

TEST(RunLoop, JumpTargetsAreRebased) {
    struct Row { uint32_t target; uint32_t code_at; uint32_t pc_after; const char* what; };
    // target is what the JMP encodes, code_at where the harness places the bytes. For the mirror,
    // pc_after stays in 0xE01236 form: the PC isn't folded onto 0xFF1236, though both reach the
    // same RAM.
    const Row rows[] = {
        {0xFF1234, 0xFF1234, 0xFF1236, "work RAM"},
        {0x00E01234, 0xFF1234, 0xE01236, "a work RAM mirror"},
        {0x01000200, 0x200, 0x202, "the top byte is ignored"},
    };
    for (const Row& r : rows) {
        CpuHarness h;
        h.code(CODE, {0x4EF9, uint16_t(r.target >> 16), uint16_t(r.target)});  // JMP abs.L
        // The second word is a BRA.S to itself, which holds the PC at the target + 2 however often
        // it runs.
        h.code(r.code_at, {0x7005, 0x6000 | 0xFE});                              // MOVEQ #5,D0
        h.set_pc(CODE);
        EXPECT_EQ(h.run(26), 26 + 4) << r.what;
        EXPECT_EQ(h.c.d[0], 5u) << r.what;
        EXPECT_EQ(h.pc(), r.pc_after) << r.what;
    }
    // A short branch after a JMP into RAM stays in RAM.
    CpuHarness h;
    h.code(CODE, {0x4ED0});                // JMP (A0)
    // The displacement counts from 0xFF8002, so the branch lands on 0xFF8004 and skips the zero
    // word.
    h.code(0xFF8000, {0x6002, 0, 0x7007});  // BRA.S +2; MOVEQ #7,D0
    h.c.a[0] = 0xFF8000;
    h.set_pc(CODE);
    h.run(16 + 10);
    EXPECT_EQ(h.c.d[0], 7u);
    EXPECT_EQ(h.pc(), 0xFF8006u);
}

// TRAP n uses vector 0x80 + 4n, so TRAP #3 gives 0x8C. It stacks the following instruction so that
// RTE resumes after it; the line emulators stack the opcode's own address, which lets a handler
// read the opcode.
TEST(RunLoop, TrapsAndLineEmulators) {
    struct Row { uint16_t op; uint32_t vector; uint32_t stacked; int32_t cycles; const char* what; };
    const Row rows[] = {
        {0x4E43, 0x8C, CODE + 2, 38, "TRAP #3 stacks the next instruction"},
        {0x4E4F, 0xBC, CODE + 2, 38, "TRAP #15"},
        {0xA123, 0x28, CODE, 34, "line 1010 stacks its own address"},
        {0xF000, 0x2C, CODE, 34, "line 1111"},
        {0xFFFE, 0x2C, CODE, 34, "line 1111 0xFFFE"},
        {0xFFFF, 0x2C, CODE, 34, "line 1111 0xFFFF"},
    };
    for (const Row& r : rows) {
        CpuHarness h;
        h.code(CODE, {r.op});
        h.set_pc(CODE);
        EXPECT_EQ(h.run(0), r.cycles) << r.what;
        EXPECT_EQ(h.pc(), 0x100 + r.vector) << r.what;
        EXPECT_EQ(h.get32(h.c.a[7] + 2), r.stacked) << r.what;
        EXPECT_EQ(h.c.a[7], 0xFF8000u - 6) << r.what;
    }
}

TEST(RunLoop, PrivilegeViolations) {
    struct Row { std::initializer_list<uint16_t> code; int32_t cycles; const char* what; };
    const Row rows[] = {
        {{0x4E68}, 4, "MOVE USP,A0"},
        {{0x46FC, 0x2700}, 12, "MOVE #imm,SR"},
        {{0x007C, 0x0700}, 20, "ORI #imm,SR"},
        {{0x4E73}, 20, "RTE"},
        {{0x4E70}, 124, "RESET"},
        {{0x4E72, 0x2700}, 1, "STOP"},
    };
    for (const Row& r : rows) {
        CpuHarness h;
        h.c.sr_high = 0x00;
        h.c.a[7] = 0xFF4000;
        h.c.other_sp = 0xFF8000;
        h.code(CODE, r.code);
        h.set_pc(CODE);
        // The charge is the instruction's own figure, with nothing added for the exception: MOVE
        // to SR costs 12 and RESET 124 here just as when they are allowed.
        EXPECT_EQ(h.run(0), r.cycles) << r.what;
        EXPECT_EQ(h.pc(), 0x120u) << r.what;
        // The refused instruction's own address is stacked, not the next one.
        EXPECT_EQ(h.get32(0xFF8000 - 4), CODE) << r.what;
        EXPECT_EQ(h.c.a[7], 0xFF8000u - 6) << r.what;
        EXPECT_EQ(h.c.other_sp, 0xFF4000u) << r.what;
        // A refused STOP must not stop the processor, or the violation handler would never get to
        // run.
        EXPECT_EQ(h.c.stopped, 0u) << r.what;
    }
}

// On the 68000 user code may read SR, so both forms must complete without an exception, and the
// predecrement push must go to the user stack.
TEST(RunLoop, MoveFromSrIsNotPrivileged) {
    CpuHarness h;
    h.c.sr_high = 0x03;
    h.c.a[7] = 0xFF4000;
    h.c.other_sp = 0xFF8000;
    h.set_ccr(0x15);
    h.code(CODE, {0x40C0, 0x40E7});  // MOVE SR,D0; MOVE SR,-(A7)
    h.set_pc(CODE);
    EXPECT_EQ(h.run(0), 8);
    // High byte 0x03 (user mode, mask 3) over condition codes 0x15. The whole register can be
    // compared because D0 starts at zero.
    EXPECT_EQ(h.c.d[0], 0x0315u);
    EXPECT_EQ(h.run(0), 14);
    EXPECT_EQ(h.c.a[7], 0xFF4000u - 2);
    EXPECT_EQ(h.get16(0xFF4000 - 2), 0x0315u);
    EXPECT_EQ(h.pc(), CODE + 4);
}

TEST(RunLoop, LeavingSupervisorModeSwapsStacks) {
    CpuHarness h;
    h.code(CODE, {0x46FC, 0x0700, 0x4E68});  // MOVE #0x0700,SR; MOVE USP,A0
    h.set_pc(CODE);
    // Clearing the supervisor bit swaps the two stack pointers at once, so the next instruction
    // already runs in user mode.
    h.run(0);
    EXPECT_EQ(h.c.a[7], 0xFF4000u);
    EXPECT_EQ(h.c.other_sp, 0xFF8000u);
    EXPECT_EQ(h.c.sr_high, 0x07);
    h.run(0);
    // MOVE USP is now privileged and faults; the exception swaps the stacks back and pushes its
    // frame at the supervisor pointer that was put aside.
    EXPECT_EQ(h.pc(), 0x120u);
    EXPECT_EQ(h.c.a[7], 0xFF8000u - 6);
    EXPECT_EQ(h.get32(0xFF8000 - 4), CODE + 4);
}

TEST(RunLoop, ResetChangesOnlyTheCycleCount) {
    CpuHarness h;
    h.code(CODE, {0x4E70});
    h.set_pc(CODE);
    Cpu68kContext before = h.c;
    EXPECT_EQ(h.run(0), 124);
    // One compare covers D0 to A7, which relies on a following d directly in the context.
    EXPECT_EQ(0, std::memcmp(before.d, h.c.d, sizeof before.d + sizeof before.a));
    EXPECT_EQ(h.pc(), CODE + 2);
    EXPECT_EQ(h.c.sr_high, before.sr_high);
    // The log takes writes below 0xE00000, the cartridge image included; a write to work RAM
    // wouldn't show here.
    EXPECT_TRUE(h.unmapped_writes.empty());
}
