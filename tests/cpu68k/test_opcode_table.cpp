/*
 * Builds a fresh opcode table with its binding counts and checks it against the opcode_table the
 * program uses. One test goes through all 65536 opcodes for gaps, overlaps and differences; the
 * other samples opcodes that must, or must not, map to the routine returned by opcode_nop().
 */
#include <gtest/gtest.h>

#include <memory>

#include "cpu68k/opcode_table.h"

using namespace cpu68k;

namespace {

// The arrays are not cleared on allocation, so opcode_table_generate has to write each entry, zero
// counts included.
struct Generated {
    std::unique_ptr<Routine[]> table{new Routine[65536]};
    std::unique_ptr<uint8_t[]> count{new uint8_t[65536]};
    Generated() { opcode_table_generate(table.get(), count.get()); }
};

}  // namespace

TEST(OpcodeTable, NoOpcodeIsBoundTwiceAndNoneIsEmpty) {
    Generated g;
    int twice = 0, empty = 0, first_twice = -1;
    for (uint32_t op = 0; op < 65536; ++op) {
        // Counts each overlapping opcode once, however often it was bound, and keeps the first for
        // the failure message.
        if (g.count[op] > 1 && twice++ == 0) first_twice = int(op);
        if (!g.table[op]) ++empty;
        EXPECT_EQ(opcode_table[op], g.table[op]) << std::hex << op;
    }
    EXPECT_EQ(twice, 0) << "first overlap at opcode 0x" << std::hex << first_twice;
    EXPECT_EQ(empty, 0);
}

TEST(OpcodeTable, UndefinedAndListedOpcodesRunTheNoOp) {
    Generated g;
    struct Row { uint16_t op; bool nop; const char* what; };
    const Row rows[] = {
        {0x4AFC, true, "ILLEGAL"},
        {0x4E76, true, "TRAPV"},
        {0x4808, true, "NBCD A0"},
        {0x483A, true, "NBCD d16(PC)"},
        {0x7100, true, "MOVEQ with bit 8 set"},
        {0x15C0, true, "MOVE.B D0,d16(PC): a PC-relative destination"},
        {0x003A, true, "ORI.B to d16(PC)"},
        {0x0088, true, "ORI.L to An: the An generalisation is byte and word only"},
        {0xD03D, true, "ADD.B with the nonexistent mode 7/5"},
        {0x4AFA, true, "TAS d16(PC)"},
        {0x083C, true, "BTST #n,#imm"},
        {0x0000, false, "ORI.B #,D0"},
        {0x0008, false, "ORI.B #,A0 (An generalisation)"},
        {0x42C0, false, "MOVE from CCR D0"},
        {0x4180, false, "CHK.W D0,D0"},
        {0x4100, false, "CHK.L D0,D0"},
        {0x60FF, false, "BRA with a 32-bit displacement"},
        {0xD100, false, "ADDX.B D0,D0"},
        {0xD108, false, "ADDX.B -(A0),-(A0)"},
        {0x9388, false, "SUBX.L -(A0),-(A1)"},
        {0x4800, false, "NBCD D0"},
        {0x4839, false, "NBCD abs.L"},
        {0xA000, false, "line 1010"},
        {0xFFFF, false, "line 1111"},
    };
    // Comparing with r.nop checks both directions: a defined opcode falling back to the no-op
    // fails too.
    for (const Row& r : rows)
        EXPECT_EQ(g.table[r.op] == opcode_nop(), r.nop) << r.what;
}
