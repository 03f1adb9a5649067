// Cycle charges: one instruction per row, run with a budget of 0, so the cycles used are its
// charge. A0 = 0xFF1000, A1 = 0xFF1100, A6 = 0xFF1200 point into work RAM.
#include <gtest/gtest.h>

#include <vector>

#include "tests/cpu68k/cpu_harness.h"

namespace {

// One instruction and its expected charge. `code` holds the opcode and its extension words in
// stream order. The trailing fields default to 0 and are filled by position, so a row that needs
// flags has to spell out D0 and D1 first: 10, 0, 0, 0x04 means 10 cycles with both registers 0 and
// Z set.
struct Row {
    const char* what;
    std::vector<uint16_t> code;
    // What run(0) returns, the budget minus the count left; hence 1 for STOP, which ends a run at
    // -1.
    int32_t cycles;
    // D0 is also the index register of the d8(An,D0) and d8(PC,D0) rows and the counter of the
    // DBcc rows, so changing its value can move an operand or turn a loop into an exit.
    uint32_t d0 = 0, d1 = 0, ccr = 0;
};

// Each row gets a fresh harness, because an instruction may change registers, SR, the stack or
// memory that the next charge depends on. No row sets operand memory, so a charge that hangs on
// it, such as CHK with (A0), rests on what a new harness holds there. The charge alone is checked;
// results and the PC are not compared.
void run_rows(const std::vector<Row>& rows) {
    for (const Row& r : rows) {
        CpuHarness h;
        uint32_t at = 0x1000;
        for (uint16_t w : r.code) {
            h.put16(at, w);
            at += 2;
        }
        h.c.a[0] = 0xFF1000;
        h.c.a[1] = 0xFF1100;
        h.c.a[6] = 0xFF1200;
        h.c.d[0] = r.d0;
        h.c.d[1] = r.d1;
        // Bits as in the 68000's CCR: 0x04 is Z, which decides the BEQ and BNE rows, and 0x02 is
        // V, which TRAPV tests.
        h.set_ccr(r.ccr);
        h.set_pc(0x1000);
        // With a budget of 0 the count is negative after one instruction, so no second one can add
        // its charge. Exception entry happens within the same step, so the TRAP rows and the taken
        // CHK rows include it.
        EXPECT_EQ(h.run(0), r.cycles) << r.what;
    }
}

}  // namespace

TEST(Timing, EffectiveAddressTimes) {
    run_rows({
        {"TST.W D0", {0x4A40}, 4},
        {"TST.W (A0)", {0x4A50}, 8},
        {"TST.W (A0)+", {0x4A58}, 8},
        {"TST.W -(A0)", {0x4A60}, 10},
        {"TST.W d16(A0)", {0x4A68, 0x0010}, 12},
        {"TST.W d8(A0,D0)", {0x4A70, 0x0000}, 14},
        {"TST.W abs.W", {0x4A78, 0x9000}, 12},
        {"TST.W abs.L", {0x4A79, 0x00FF, 0x1000}, 16},
        {"TST.B (A0)", {0x4A10}, 8},
        {"TST.L (A0)", {0x4A90}, 12},
        {"TST.L (A0)+", {0x4A98}, 12},
        {"TST.L -(A0)", {0x4AA0}, 14},
        {"TST.L d16(A0)", {0x4AA8, 0x0010}, 16},
        {"TST.L d8(A0,D0)", {0x4AB0, 0x0000}, 18},
        {"TST.L abs.W", {0x4AB8, 0x9000}, 16},
        {"TST.L abs.L", {0x4AB9, 0x00FF, 0x1000}, 20},
        {"CMP.W d16(PC),D0", {0xB07A, 0x0010}, 12},
        {"CMP.W d8(PC,D0),D0", {0xB07B, 0x0000}, 14},
        {"CMP.L d16(PC),D0", {0xB0BA, 0x0010}, 20},
    });
}

// MOVE adds the address times of both operands: MOVE.L (A0)+,d16(A1) is 4 + 8 + 12 = 24. A MOVEM
// mask comes before the address words and is bit-reversed for -(An), so D0/D1 is 0xC000 there and
// 0x0003 with (A0). The charge grows with the register count: pushing 15 longs is 8 + 15 * 8 =
// 128, two words 8 + 2 * 4 = 16. LEA prices the two indexed forms apart, 26 for An and 22 for PC,
// while PEA charges 30 for both.
TEST(Timing, DataMovement) {
    run_rows({
        {"MOVE.L D0,D1", {0x2200}, 4},
        {"MOVE.L D0,-(A7) counts the full -(An) time", {0x2F00}, 14},
        {"MOVE.W (A0),(A1)", {0x3290}, 12},
        {"MOVE.B -(A0),-(A1)", {0x1320}, 16},
        {"MOVE.L (A0)+,d16(A1)", {0x2358, 0x0010}, 24},
        {"MOVE.W #imm,abs.L", {0x33FC, 0x1234, 0x00FF, 0x1000}, 20},
        {"MOVEA.W (A0),A1", {0x3250}, 8},
        {"MOVEA.L #imm,A0", {0x207C, 0x0000, 0x1000}, 12},
        {"MOVEQ", {0x7001}, 4},
        {"MOVEM.L (A7)+,D0-D7/A0-A6", {0x4CDF, 0x7FFF}, 120},
        {"MOVEM.L D0-D7/A0-A6,-(A7)", {0x48E7, 0xFFFE}, 128},
        {"MOVEM.W (A0),D0-D1", {0x4C90, 0x0003}, 24},
        {"MOVEM.L d16(A0),D0", {0x4CE8, 0x0001, 0x0010}, 32},
        {"MOVEM.L abs.W,D0", {0x4CF8, 0x0001, 0x9000}, 32},
        {"MOVEM.L d8(A0,D0),D0", {0x4CF0, 0x0001, 0x0000}, 36},
        {"MOVEM.L abs.L,D0", {0x4CF9, 0x0001, 0x00FF, 0x1000}, 36},
        {"MOVEM.L d16(PC),D0", {0x4CFA, 0x0001, 0x0010}, 36},
        {"MOVEM.L d8(PC,D0),D0", {0x4CFB, 0x0001, 0x0000}, 38},
        {"MOVEM.W D0/D1,-(A0)", {0x48A0, 0xC000}, 16},
        {"MOVEM.W D0,(A0)", {0x4890, 0x0001}, 20},
        {"MOVEM.L D0,(A0)", {0x48D0, 0x0001}, 24},
        {"MOVEM.L D0,d16(A0)", {0x48E8, 0x0001, 0x0010}, 32},
        {"MOVEM.L D0,abs.W", {0x48F8, 0x0001, 0x9000}, 32},
        {"MOVEM.L D0,d8(A0,D0)", {0x48F0, 0x0001, 0x0000}, 36},
        {"MOVEM.L D0,abs.L", {0x48F9, 0x0001, 0x00FF, 0x1000}, 36},
        {"MOVEP.W", {0x0108, 0x0000}, 16},
        {"MOVEP.L", {0x01C8, 0x0000}, 24},
        {"LEA (A0)", {0x43D0}, 12},
        {"LEA d16(A0)", {0x43E8, 0x0010}, 20},
        {"LEA abs.W", {0x43F8, 0x9000}, 20},
        {"LEA d16(PC)", {0x43FA, 0x0010}, 20},
        {"LEA d8(PC,D0)", {0x43FB, 0x0000}, 22},
        {"LEA abs.L", {0x43F9, 0x00FF, 0x1000}, 24},
        {"LEA d8(A0,D0)", {0x43F0, 0x0000}, 26},
        {"PEA (A0)", {0x4850}, 24},
        {"PEA d16(A0)", {0x4868, 0x0010}, 28},
        {"PEA abs.W", {0x4878, 0x9000}, 28},
        {"PEA d16(PC)", {0x487A, 0x0010}, 28},
        {"PEA d8(A0,D0)", {0x4870, 0x0000}, 30},
        {"PEA d8(PC,D0)", {0x487B, 0x0000}, 30},
        {"PEA abs.L", {0x4879, 0x00FF, 0x1000}, 32},
        {"EXG", {0xC141}, 6},
        {"EXT.W", {0x4880}, 4},
        {"EXT.L", {0x48C0}, 4},
        {"SWAP", {0x4840}, 4},
        {"LINK", {0x4E56, 0xFFF0}, 16},
        {"UNLK", {0x4E5E}, 12},
        {"CLR.W D0", {0x4240}, 4},
        {"CLR.L D0", {0x4280}, 6},
        {"CLR.W (A0)", {0x4250}, 8},
        {"CLR.L (A0)", {0x4290}, 14},
        {"NEG.B -(A0)", {0x4420}, 10},
        {"NEGX.W abs.L", {0x4079, 0x00FF, 0x1000}, 16},
        {"NOT.L d16(A0)", {0x46A8, 0x0010}, 18},
        {"NOT.L D0", {0x4680}, 6},
        {"MOVE from CCR D0", {0x42C0}, 6},
        {"MOVE from CCR (A0)", {0x42D0}, 10},
    });
}

// An immediate source is not priced alike across the group: ADD.W #imm costs 12, as much as (A0),
// while CMP.W and ADDA.W with #imm cost 4, as much as a register, so one shared address table
// cannot serve them all. CHK adds 34 when it traps: 0xFFFF is -1 as a word and so below 0, which
// turns 10 into 44, and the long form from (A0) is 10 + 8 + 34 = 52. DIVS.W costs 133 for 100 / 7
// and for a zero divisor alike.
TEST(Timing, ArithmeticAndLogic) {
    run_rows({
        {"ADD.B D1,D0", {0xD001}, 4},
        {"ADD.B (A0),D0", {0xD010}, 8},
        {"ADD.W D1,D0", {0xD041}, 4},
        {"ADD.W A1,D0", {0xD049}, 4},
        {"ADD.W (A0),D0", {0xD050}, 12},
        {"ADD.W #imm,D0", {0xD07C, 0x0001}, 12},
        {"ADD.L D1,D0", {0xD081}, 8},
        {"ADD.L (A0),D0", {0xD090}, 14},
        {"ADD.L #imm,D0", {0xD0BC, 0x0000, 0x0001}, 14},
        {"SUB.W (A0),D0", {0x9050}, 12},
        {"OR.B #imm,D0", {0x803C, 0x0001}, 8},
        {"AND.L (A0),D0", {0xC090}, 14},
        {"ADD.B D0,(A0)", {0xD110}, 8},
        {"ADD.W D0,(A0)", {0xD150}, 12},
        {"ADD.L D0,(A0)", {0xD190}, 14},
        {"AND.L D0,(A0)", {0xC190}, 14},
        {"OR.W D0,-(A0)", {0x8160}, 14},
        {"ADDA.W D1,A0", {0xD0C1}, 4},
        {"ADDA.W #imm,A0", {0xD0FC, 0x0001}, 4},
        {"ADDA.W (A1),A0", {0xD0D1}, 8},
        {"ADDA.L D1,A0", {0xD1C1}, 8},
        {"ADDA.L #imm,A0", {0xD1FC, 0x0000, 0x0001}, 6},
        {"ADDA.L (A1),A0", {0xD1D1}, 14},
        {"SUBA.W D1,A0", {0x90C1}, 4},
        {"CMP.B (A0),D0", {0xB010}, 8},
        {"CMP.W D1,D0", {0xB041}, 4},
        {"CMP.W #imm,D0", {0xB07C, 0x0001}, 4},
        {"CMP.L D1,D0", {0xB081}, 8},
        {"CMP.L #imm,D0", {0xB0BC, 0x0000, 0x0001}, 12},
        {"CMP.L (A0),D0", {0xB090}, 16},
        {"CMPA.W D1,A0", {0xB0C1}, 4},
        {"CMPA.W #imm,A0", {0xB0FC, 0x0001}, 4},
        {"CMPA.W (A1),A0", {0xB0D1}, 8},
        {"CMPA.L D1,A0", {0xB1C1}, 8},
        {"CMPA.L #imm,A0", {0xB1FC, 0x0000, 0x0001}, 6},
        {"CMPA.L (A1),A0", {0xB1D1}, 14},
        {"EOR.W D1,D0", {0xB340}, 8},
        {"EOR.L D1,D0", {0xB380}, 12},
        {"EOR.B D1,(A0)", {0xB310}, 12},
        {"EOR.L D1,(A0)", {0xB390}, 20},
        {"ADDI.W #,D0", {0x0640, 0x0001}, 8},
        {"ADDI.L #,D0", {0x0680, 0x0000, 0x0001}, 16},
        {"ADDI.B #,(A0)", {0x0610, 0x0001}, 16},
        {"ADDI.L #,(A0)", {0x0690, 0x0000, 0x0001}, 28},
        {"SUBI.W #,D0", {0x0440, 0x0001}, 8},
        {"ORI.L #,D0", {0x0080, 0x0000, 0x0001}, 16},
        {"EORI.B #,(A0)", {0x0A10, 0x0001}, 16},
        {"ANDI.B #,D0", {0x0200, 0x0001}, 8},
        {"ANDI.L #,D0", {0x0280, 0x0000, 0x0001}, 14},
        {"ANDI.W #,(A0)", {0x0250, 0x0001}, 16},
        {"ANDI.L #,(A0)", {0x0290, 0x0000, 0x0001}, 28},
        {"CMPI.W #,D0", {0x0C40, 0x0001}, 8},
        {"CMPI.W #,(A0)", {0x0C50, 0x0001}, 12},
        {"CMPI.L #,D0", {0x0C80, 0x0000, 0x0001}, 14},
        {"CMPI.L #,(A0)", {0x0C90, 0x0000, 0x0001}, 20},
        {"ADDQ.B #1,D0", {0x5200}, 4},
        {"ADDQ.B #1,(A0)", {0x5210}, 12},
        {"ADDQ.W #1,D0", {0x5240}, 4},
        {"ADDQ.W #1,A0", {0x5248}, 8},
        {"ADDQ.L #1,D0", {0x5280}, 8},
        {"ADDQ.L #1,A0", {0x5288}, 8},
        {"ADDQ.L #1,(A0)", {0x5290}, 20},
        {"SUBQ.W #1,(A0)", {0x5350}, 12},
        {"ADDX.B D1,D0", {0xD101}, 8},
        {"SUBX.L D1,D0", {0x9181}, 8},
        {"CMPM.B", {0xB308}, 12},
        {"CMPM.W", {0xB348}, 12},
        {"CMPM.L", {0xB388}, 20},
        {"MULU.W D1,D0", {0xC0C1}, 70},
        {"MULS.W (A0),D0", {0xC1D0}, 74},
        {"MULU.W #imm,D0", {0xC0FC, 0x1234}, 70},
        {"DIVU.W #0,D0", {0x80FC, 0x0000}, 137},
        {"DIVS.W D1,D0", {0x81C1}, 133, 100, 7},
        {"DIVS.W D1,D0 by zero", {0x81C1}, 133, 0x7FFFFFFF, 0},
        {"DIVU.W (A0),D0 overflowing", {0x80D0}, 137, 0x12345},
        {"ABCD D1,D0", {0xC101}, 6},
        {"NBCD D0", {0x4800}, 6},
        {"NBCD (A0)", {0x4810}, 12},
        {"NBCD -(A0)", {0x4820}, 14},
        {"NBCD abs.L", {0x4839, 0x00FF, 0x1000}, 20},
        {"ADDX.W -(A1),-(A0)", {0xD149}, 18},
        {"SUBX.B -(A1),-(A0)", {0x9109}, 18},
        {"ADDX.L -(A1),-(A0)", {0xD189}, 30},
        {"SBCD -(A1),-(A0)", {0x8109}, 18},
        {"CHK.W D1,D0 within", {0x4181}, 10, 0, 5},
        {"CHK.W D1,D0 taken", {0x4181}, 44, 0xFFFF, 5},
        {"CHK.W (A0),D0", {0x4190}, 14},
        {"CHK.L D1,D0", {0x4101}, 10, 0, 5},
        {"CHK.L (A0),D0 taken", {0x4110}, 52, 1, 0},
        {"TAS D0", {0x4AC0}, 4},
        {"TAS (A0)", {0x4AD0}, 14},
        {"SEQ D0 false", {0x57C0}, 4},
        {"ST D0", {0x50C0}, 6},
        {"SEQ (A0) false", {0x57D0}, 12},
        {"ST (A0)", {0x50D0}, 12},
    });
}

// A register shift costs 6 plus 2 per bit, or 8 plus 2 per bit for longs, with a count from a
// register taken modulo 64: 63 gives 8 + 126 = 134, while 64 counts as 0 and gives 8. A memory
// shift moves one bit and costs 10 plus the address time. An immediate bit number adds 4 over the
// register form, except for BCHG on a data register, where it adds 6 (8 against 14).
TEST(Timing, ShiftsAndBits) {
    run_rows({
        {"LSL.W #1,D0", {0xE348}, 8},
        {"LSL.L #8,D0", {0xE188}, 24},
        {"ASL.L D1,D0 by 63", {0xE3A0}, 134, 1, 63},
        {"ASL.L D1,D0 by 64 (modulo 64)", {0xE3A0}, 8, 1, 64},
        {"ROR.B D1,D0 by 0", {0xE238}, 6, 1, 0},
        {"ROXR.W D1,D0 by 3", {0xE270}, 12, 1, 3},
        {"LSR.W (A0)", {0xE2D0}, 14},
        {"ROXL.W d16(A0)", {0xE5E8, 0x0010}, 18},
        {"BTST D1,D0", {0x0300}, 6},
        {"BTST #n,D0", {0x0800, 0x0001}, 10},
        {"BTST D1,(A0)", {0x0310}, 8},
        {"BTST D1,#imm", {0x033C, 0x0001}, 8},
        {"BTST #n,(A0)", {0x0810, 0x0001}, 12},
        {"BCHG D1,D0", {0x0340}, 8},
        {"BCHG #n,D0", {0x0840, 0x0001}, 14},
        {"BCHG D1,(A0)", {0x0350}, 12},
        {"BCHG #n,(A0)", {0x0850, 0x0001}, 16},
        {"BCLR D1,D0", {0x0380}, 10},
        {"BCLR #n,D0", {0x0880, 0x0001}, 14},
        {"BCLR D1,(A0)", {0x0390}, 12},
        {"BCLR #n,(A0)", {0x0890, 0x0001}, 16},
        {"BSET D1,D0", {0x03C0}, 8},
        {"BSET #n,D0", {0x08C0, 0x0001}, 12},
        {"BSET D1,(A0)", {0x03D0}, 12},
        {"BSET #n,(A0)", {0x08D0, 0x0001}, 16},
    });
}

// Bcc costs 10 taken and 8 not taken with a byte or word displacement; the 32-bit form, marked by
// 0xFF in the low opcode byte, adds 8 to either. DBcc is the other way round: looping with D0 = 5
// costs 10, expiring at 0 or a true condition 12. JSR and BSR cost 8 more than the matching JMP or
// BRA. TRAP and the line emulators are charged 38 and 34, but ILLEGAL, TRAPV with V set and the
// unassigned word just 4.
TEST(Timing, ProgramControlAndSystem) {
    run_rows({
        {"BEQ.S taken", {0x6702}, 10, 0, 0, 0x04},
        {"BEQ.S not taken", {0x6702}, 8},
        {"BNE.W taken", {0x6600, 0x0010}, 10},
        {"BNE.W not taken", {0x6600, 0x0010}, 8, 0, 0, 0x04},
        {"BEQ.L taken", {0x67FF, 0x0000, 0x0010}, 18, 0, 0, 0x04},
        {"BEQ.L not taken", {0x67FF, 0x0000, 0x0010}, 16},
        {"BRA.S", {0x6002}, 10},
        {"BRA.W", {0x6000, 0x0010}, 10},
        {"BRA.L", {0x60FF, 0x0000, 0x0010}, 18},
        {"BSR.S", {0x6110}, 18},
        {"BSR.W", {0x6100, 0x0010}, 18},
        {"BSR.L", {0x61FF, 0x0000, 0x0010}, 26},
        {"DBF looping", {0x51C8, 0xFFFE}, 10, 5},
        {"DBF expiring", {0x51C8, 0xFFFE}, 12, 0},
        {"DBT (condition true)", {0x50C8, 0xFFFE}, 12},
        {"JMP (A0)", {0x4ED0}, 16},
        {"JMP d16(A0)", {0x4EE8, 0x0010}, 22},
        {"JMP abs.W", {0x4EF8, 0x9000}, 22},
        {"JMP d16(PC)", {0x4EFA, 0x0010}, 22},
        {"JMP d8(A0,D0)", {0x4EF0, 0x0000}, 24},
        {"JMP d8(PC,D0)", {0x4EFB, 0x0000}, 24},
        {"JMP abs.L", {0x4EF9, 0x00FF, 0x1000}, 26},
        {"JSR (A0)", {0x4E90}, 24},
        {"JSR d16(A0)", {0x4EA8, 0x0010}, 30},
        {"JSR abs.W", {0x4EB8, 0x9000}, 30},
        {"JSR d16(PC)", {0x4EBA, 0x0010}, 30},
        {"JSR d8(A0,D0)", {0x4EB0, 0x0000}, 32},
        {"JSR d8(PC,D0)", {0x4EBB, 0x0000}, 32},
        {"JSR abs.L", {0x4EB9, 0x00FF, 0x1000}, 34},
        {"RTS", {0x4E75}, 16},
        {"RTR", {0x4E77}, 20},
        {"RTE", {0x4E73}, 20},
        {"NOP", {0x4E71}, 4},
        {"TRAP #0", {0x4E40}, 38},
        {"MOVE #imm,SR", {0x46FC, 0x2700}, 12},
        {"MOVE (A0),SR", {0x46D0}, 16},
        {"MOVE #imm,CCR", {0x44FC, 0x0000}, 12},
        {"MOVE D0,CCR", {0x44C0}, 12},
        {"MOVE (A0),CCR", {0x44D0}, 16},
        {"MOVE SR,D0", {0x40C0}, 8},
        {"MOVE SR,(A0)", {0x40D0}, 12},
        {"ANDI #,CCR", {0x023C, 0x001F}, 20},
        {"ORI #,SR", {0x007C, 0x0000}, 20},
        {"EORI #,SR", {0x0A7C, 0x0000}, 20},
        {"MOVE A0,USP", {0x4E60}, 4},
        {"MOVE USP,A0", {0x4E68}, 4},
        {"RESET", {0x4E70}, 124},
        {"STOP ends the run with -1 left", {0x4E72, 0x2700}, 1},
        {"ILLEGAL", {0x4AFC}, 4},
        {"TRAPV", {0x4E76}, 4, 0, 0, 0x02},
        {"unassigned 0x4E7A", {0x4E7A}, 4},
        {"line 1010", {0xA000}, 34},
        {"line 1111", {0xF123}, 34},
    });
}
