// Single instructions: the places where this core settles what the manual leaves open, or
// differs from it, plus the rules that are easy to get wrong.
#include <gtest/gtest.h>

#include <vector>

#include "tests/cpu68k/cpu_harness.h"

namespace {

struct Reg { int n; uint32_t v; };  // 0-7 D0-D7, 8-15 A0-A7
// The address goes through CpuHarness::byte(), so it is cut to 24 bits and everything from
// 0xE00000 up lands in the mirrored work RAM.
struct Byte { uint32_t a; uint8_t v; };
constexpr int D0 = 0, D1 = 1, A0 = 8, A1 = 9, A6 = 14, A7 = 15;
// As a stored long this is 00 FF 10 00, which is where the single bytes expected by the PEA and
// MOVEM rows come from.
constexpr uint32_t M = 0xFF1000;  // data in work RAM
// Must equal the A7 that CpuHarness sets up, because the rows that push to the stack list no A7
// input and state their results relative to SP.
constexpr uint32_t SP = 0xFF8000;

// One row per instruction, filled by position, so the order of the fields matters to the tables
// below. Registers missing from out must keep their input value.
struct Case {
    const char* what;
    std::vector<uint16_t> code;
    std::vector<Reg> in;
    uint32_t ccr_in;
    std::vector<Byte> mem_in;
    std::vector<Reg> out;
    int ccr_out;  // XNZVC, or -1 when not checked
    // Only the listed bytes are compared. A byte that must stay untouched has to be listed too, as
    // MOVEP.L does with M + 1 expected to be 0.
    std::vector<Byte> mem_out;
    uint32_t pc_out = 0;  // 0: the address after the code
};

// Gives each row a fresh harness, so no register, flag or memory byte carries over from the row
// before. The code goes to 0x1000 in the cartridge image, and the expectations describe the state
// after exactly one instruction.
void run_cases(const std::vector<Case>& cases) {
    for (const Case& k : cases) {
        CpuHarness h;
        uint32_t at = 0x1000;
        // Leaves at just past the last word, the default for the expected PC: two words give
        // 0x1004.
        for (uint16_t w : k.code) {
            h.put16(at, w);
            at += 2;
        }
        // Runs after the harness constructor, so an A7 given by the row replaces the initial stack
        // pointer.
        for (const Reg& r : k.in) (r.n < 8 ? h.c.d[r.n] : h.c.a[r.n - 8]) = r.v;
        for (const Byte& b : k.mem_in) h.byte(b.a) = b.v;
        h.set_ccr(k.ccr_in);
        h.set_pc(0x1000);
        // Taken after the inputs are in place, so it holds the values that unlisted registers are
        // compared with.
        Cpu68kContext before = h.c;
        // The rows rely on a budget of 0 still executing one instruction; a larger budget could
        // run on into the words after it.
        h.run(0);
        for (int n = 0; n < 16; ++n) {
            uint32_t want = n < 8 ? before.d[n] : before.a[n - 8];
            for (const Reg& r : k.out)
                if (r.n == n) want = r.v;
            uint32_t got = n < 8 ? h.c.d[n] : h.c.a[n - 8];
            EXPECT_EQ(got, want) << k.what << ": register " << (n < 8 ? "D" : "A") << n % 8;
        }
        // The mask drops the system byte that sr() puts above the flags, so a change of interrupt
        // level or mode is not seen here.
        if (k.ccr_out >= 0) {
            EXPECT_EQ(h.sr() & 0x1F, uint32_t(k.ccr_out)) << k.what << ": CCR";
        }
        for (const Byte& b : k.mem_out) EXPECT_EQ(h.byte(b.a), b.v) << k.what << ": byte " << std::hex << b.a;
        // Since 0 selects the default, a row cannot ask for a PC of 0.
        EXPECT_EQ(h.pc(), k.pc_out ? k.pc_out : at) << k.what << ": PC";
    }
}

}  // namespace

// Shows that these opcodes neither trap nor change state. Had ILLEGAL gone through its vector, the
// PC would be 0x110 and A7 lower by the exception frame; the row wants 0x1002 and A7 unchanged.
// 0x7101 must not load 1 into D0.
TEST(Instructions, NoOpsLeaveEverythingUnchanged) {
    run_cases({
        {"ILLEGAL", {0x4AFC}, {{D0, 5}}, 0x1F, {}, {}, 0x1F, {}},
        {"TRAPV with V set", {0x4E76}, {}, 0x02, {}, {}, 0x02, {}},
        {"MOVEQ with bit 8 set", {0x7101}, {}, 0x04, {}, {}, 0x04, {}},
    });
}

// Where one register is used twice, the order of updates shows: MOVE.L (A0)+,(A0)+ steps A0 to M +
// 4 before the destination is taken, and ends at M + 8. For the index rows, D1 = 0x00018000 is
// -0x8000 as a word but +0x18000 as a long. Extension 0x90FE holds displacement -2, so M + 0x10 -
// 2 = M + 0x0E. The PC base is 0x1002, giving 0x1012.
TEST(Instructions, AddressingModes) {
    run_cases({
        {"MOVE.B (A7)+,D0 steps A7 by 2", {0x101F}, {{A7, M}}, 0, {{M, 0x80}}, {{D0, 0x80}, {A7, M + 2}}, 0x08, {}},
        {"MOVE.B D0,-(A7) steps A7 by 2", {0x1F00}, {{A7, M + 2}, {D0, 0x12}}, 0, {}, {{A7, M}}, 0, {{M, 0x12}}},
        {"MOVE.B (A6)+,D0 steps by 1", {0x101E}, {{A6, M}}, 0, {{M, 0}}, {{A6, M + 1}}, 0x04, {}},
        {"MOVE.L (A0)+,(A0)+ writes at A0 + 4", {0x20D8}, {{A0, M}}, 0,
         {{M, 0x11}, {M + 1, 0x22}, {M + 2, 0x33}, {M + 3, 0x44}}, {{A0, M + 8}}, 0,
         {{M + 4, 0x11}, {M + 5, 0x22}, {M + 6, 0x33}, {M + 7, 0x44}}},
        {"d8(A0,D1.W) sign-extends the index", {0x43F0, 0x1000}, {{A0, M}, {D1, 0x00018000}}, 0, {}, {{A1, M - 0x8000}}, -1, {}},
        {"d8(A0,D1.L) uses all of it", {0x43F0, 0x1800}, {{A0, M}, {D1, 0x00018000}}, 0, {}, {{A1, M + 0x18000}}, -1, {}},
        {"d8(A0,A1.W) with a negative displacement", {0x41F0, 0x90FE}, {{A0, M}, {A1, 0x10}}, 0, {}, {{A0, M + 0x0E}}, -1, {}},
        {"d16(PC) is relative to the extension word", {0x41FA, 0x0010}, {}, 0, {}, {{A0, 0x1012}}, -1, {}},
    });
}

TEST(Instructions, RegisterDirectGeneralisation) {
    run_cases({
        {"ORI.B #1,A0 works on the low byte", {0x0008, 0x0001}, {{A0, 0x12345680}}, 0, {}, {{A0, 0x12345681}}, 0x08, {}},
        {"MOVE.B D0,A0 writes the low byte with flags", {0x1040}, {{D0, 0xFF}, {A0, 0x12345600}}, 0, {}, {{A0, 0x123456FF}}, 0x08, {}},
        {"CLR.W A0 clears the low word", {0x4248}, {{A0, 0x12345678}}, 0, {}, {{A0, 0x12340000}}, 0x04, {}},
        {"ADDQ.B #1,A0 adds to the whole register", {0x5208}, {{A0, 0xFF}}, 0x1F, {}, {{A0, 0x100}}, 0x1F, {}},
        {"BSET #31,A0", {0x08C8, 0x001F}, {{A0, 1}}, 0, {}, {{A0, 0x80000001}}, 0x04, {}},
    });
}

// The predecrement form of MOVEM reverses its mask, so 0x8080 means D0 and A0; A0 is stored first,
// at M + 0x0C, with its starting value 0x00FF1010. In the postincrement row the 0x77 loaded for A0
// is lost to the final address M + 8. LINK A6 sets A6 to SP - 4 after the push and then adds -8,
// giving SP - 12.
TEST(Instructions, DataMovement) {
    run_cases({
        {"MOVEM.L D0/A0,-(A0) stores A0 from before", {0x48E0, 0x8080}, {{A0, M + 0x10}, {D0, 0xD0D0D0D0}}, 0, {},
         {{A0, M + 8}}, -1, {{M + 0x0C, 0x00}, {M + 0x0D, 0xFF}, {M + 0x0E, 0x10}, {M + 0x0F, 0x10}, {M + 8, 0xD0}}},
        {"MOVEM.L (A0)+,D0/A0: the final address wins", {0x4CD8, 0x0101}, {{A0, M}}, 0,
         {{M, 0x11}, {M + 7, 0x77}}, {{D0, 0x11000000}, {A0, M + 8}}, -1, {}},
        {"MOVEM.W (A0),D1 sign-extends", {0x4C90, 0x0002}, {{A0, M}}, 0, {{M, 0x80}}, {{D1, 0xFFFF8000}}, -1, {}},
        {"MOVEP.W 0(A0),D0 keeps the upper word", {0x0108, 0x0000}, {{A0, M}, {D0, 0xAAAA5555}}, 0,
         {{M, 0x12}, {M + 2, 0x34}}, {{D0, 0xAAAA1234}}, -1, {}},
        {"MOVEP.L D0,0(A0)", {0x01C8, 0x0000}, {{A0, M}, {D0, 0x11223344}}, 0, {}, {}, -1,
         {{M, 0x11}, {M + 2, 0x22}, {M + 4, 0x33}, {M + 6, 0x44}, {M + 1, 0}}},
        {"MOVE from CCR D0", {0x42C0}, {{D0, 0xFFFFFFFF}}, 0x11, {}, {{D0, 0xFFFF0011}}, 0x11, {}},
        {"PEA pushes the address", {0x4850}, {{A0, M}}, 0, {}, {{A7, SP - 4}}, -1, {{SP - 2, 0x10}, {SP - 3, 0xFF}}},
        {"LINK A6,#-8", {0x4E56, 0xFFF8}, {{A6, 0x11223344}}, 0, {}, {{A6, SP - 4}, {A7, SP - 12}}, -1,
         {{SP - 4, 0x11}, {SP - 1, 0x44}}},
        {"LINK A7 pushes its value from before the push", {0x4E57, 0x0000}, {}, 0, {}, {{A7, SP - 4}}, -1,
         {{SP - 3, 0xFF}, {SP - 2, 0x80}, {SP - 1, 0x00}}},
        {"UNLK A7 leaves the loaded value", {0x4E5F}, {{A7, M}}, 0, {{M + 1, 0xFF}, {M + 2, 0x20}}, {{A7, 0x00FF2000}}, -1, {}},
        {"EXG D0,A1", {0xC189}, {{D0, 1}, {A1, 2}}, 0, {}, {{D0, 2}, {A1, 1}}, -1, {}},
        {"SWAP sets N from bit 31", {0x4840}, {{D0, 0x00008000}}, 0x13, {}, {{D0, 0x80000000}}, 0x18, {}},
        {"EXT.W keeps the upper word", {0x4880}, {{D0, 0x12345680}}, 0, {}, {{D0, 0x1234FF80}}, 0x08, {}},
    });
}

// Pins the core's own division results: a zero divisor acts as 1, so 0x12345 gives a quotient too
// big for 16 bits, which sets V, clears C and leaves N, Z and D0 alone. DIVS puts the remainder in
// the upper word with the dividend's sign: -7 / 2 is -3 remainder -1, or 0xFFFFFFFD. The extended
// and decimal rows can clear Z but not set it, so multi-precision chains can test the whole
// result.
TEST(Instructions, Arithmetic) {
    run_cases({
        {"ADDX.W zero result keeps Z", {0xD141}, {{D0, 0xFFFF}, {D1, 1}}, 0x04, {}, {{D0, 0}}, 0x15, {}},
        {"ADDX.W nonzero result clears Z", {0xD141}, {{D0, 1}, {D1, 1}}, 0x04, {}, {{D0, 2}}, 0x00, {}},
        {"ADDX.L adds X", {0xD181}, {{D0, 1}, {D1, 1}}, 0x10, {}, {{D0, 3}}, 0x00, {}},
        {"NEGX.L 0 with X clear keeps Z", {0x4080}, {{D0, 0}}, 0x04, {}, {{D0, 0}}, 0x04, {}},
        {"NEG.W 0x8000", {0x4440}, {{D0, 0x8000}}, 0, {}, {{D0, 0x8000}}, 0x1B, {}},
        {"SUBQ.B #8,D0 (quick 0 means 8)", {0x5100}, {{D0, 0x05}}, 0, {}, {{D0, 0xFD}}, 0x19, {}},
        {"CMPA.W sign-extends", {0xB0FC, 0xFFFF}, {{A0, 0xFFFFFFFF}}, 0, {}, {}, 0x04, {}},
        {"CMPM.B (A7)+ steps by 2", {0xBF0F}, {{A7, M}}, 0, {{M, 3}, {M + 2, 3}}, {{A7, M + 4}}, 0x04, {}},
        {"DIVU #0 of 0x1234 divides by 1", {0x80FC, 0x0000}, {{D0, 0x1234}}, 0, {}, {{D0, 0x1234}}, 0x00, {}},
        {"DIVU #0 of 0x12345 overflows", {0x80FC, 0x0000}, {{D0, 0x12345}}, 0x0D, {}, {{D0, 0x12345}}, 0x0E, {}},
        {"DIVS 0x80000000 by -1 gives 0", {0x81FC, 0xFFFF}, {{D0, 0x80000000}}, 0x1F, {}, {{D0, 0}}, 0x10, {}},
        {"DIVS -7 by 2", {0x81FC, 0x0002}, {{D0, 0xFFFFFFF9}}, 0, {}, {{D0, 0xFFFFFFFD}}, 0x08, {}},
        {"DIVS -32768 fits", {0x81FC, 0xFFFF}, {{D0, 0x8000}}, 0, {}, {{D0, 0x00008000}}, 0x08, {}},
        {"MULS.W #-1 by 2", {0xC1FC, 0xFFFF}, {{D0, 2}}, 0, {}, {{D0, 0xFFFFFFFE}}, 0x08, {}},
        {"MULU.W uses the low words", {0xC0C1}, {{D0, 0x1234FFFF}, {D1, 0x0002FFFF}}, 0, {}, {{D0, 0xFFFE0001}}, 0x08, {}},
        {"ABCD 45 + 38", {0xC101}, {{D0, 0x45}, {D1, 0x38}}, 0, {}, {{D0, 0x83}}, 0x08, {}},
        {"ABCD 99 + 01 carries and keeps Z", {0xC101}, {{D0, 0x99}, {D1, 0x01}}, 0x04, {}, {{D0, 0x00}}, 0x15, {}},
        {"SBCD 00 - 70 borrows", {0x8101}, {{D0, 0x00}, {D1, 0x70}}, 0, {}, {{D0, 0x30}}, 0x11, {}},
        {"SBCD 42 - 17 - X", {0x8101}, {{D0, 0x42}, {D1, 0x17}}, 0x10, {}, {{D0, 0x24}}, 0x00, {}},
        {"SBCD 00 - 60 - X borrows to 39", {0x8101}, {{D0, 0x00}, {D1, 0x60}}, 0x10, {}, {{D0, 0x39}}, 0x11, {}},
        {"SBCD -(A1),-(A0)", {0x8109}, {{A0, M + 1}, {A1, M + 3}}, 0, {{M, 0x50}, {M + 2, 0x01}},
         {{A0, M}, {A1, M + 2}}, 0x00, {{M, 0x49}}},
    });
}

// NBCD computes 0 - operand - X in decimal, on the low byte only: 0x45 with X gives 100 - 45 - 1 =
// 54 and a borrow. Z is cleared by a nonzero result and otherwise kept. The d16(A0) row expects PC
// 0x1004, so the displacement must be consumed once although the operand is both read and written.
TEST(Instructions, DecimalNegate) {
    run_cases({
        {"NBCD 00 without X gives 00, keeps Z", {0x4800}, {{D0, 0x1200}}, 0x04, {}, {}, 0x04, {}},
        {"NBCD 00 with X gives 99 and borrows", {0x4800}, {{D0, 0x1200}}, 0x14, {}, {{D0, 0x1299}}, 0x19, {}},
        {"NBCD 01 gives 99, clears Z", {0x4800}, {{D0, 0x01}}, 0x04, {}, {{D0, 0x99}}, 0x19, {}},
        {"NBCD 45 with X gives 54", {0x4800}, {{D0, 0x45}}, 0x10, {}, {{D0, 0x54}}, 0x11, {}},
        {"NBCD (A0)+", {0x4818}, {{A0, M}}, 0, {{M, 0x38}}, {{A0, M + 1}}, 0x11, {{M, 0x62}}},
        {"NBCD -(A7) steps by 2", {0x4827}, {{A7, M + 2}}, 0, {{M, 0x10}}, {{A7, M}}, 0x19, {{M, 0x90}}},
        {"NBCD d16(A0) reads its displacement", {0x4828, 0x0010}, {{A0, M}}, 0, {{M + 0x10, 0x99}},
         {}, 0x11, {{M + 0x10, 0x01}}},
        {"NBCD abs.L", {0x4839, 0x00FF, 0x1000}, {}, 0x10, {{M, 0x00}}, {}, 0x19, {{M, 0x99}}},
    });
}

// The source address is decremented before the destination. With A7 as both, starting at M + 4,
// the source is M + 2 and the destination M; 0x80 + 0x80 gives 0 with X, V and C set, while Z
// stays clear because it was clear on entry.
TEST(Instructions, ExtendedMemoryForms) {
    run_cases({
        {"ADDX.B -(A1),-(A0)", {0xD109}, {{A0, M + 2}, {A1, M + 4}}, 0x10, {{M + 1, 1}, {M + 3, 2}},
         {{A0, M + 1}, {A1, M + 3}}, 0x00, {{M + 1, 4}, {M + 3, 2}}},
        {"ADDX.B -(A7),-(A7) steps by 2", {0xDF0F}, {{A7, M + 4}}, 0, {{M, 0x80}, {M + 2, 0x80}},
         {{A7, M}}, 0x13, {{M, 0x00}}},
        {"ADDX.W zero result keeps Z", {0xD149}, {{A0, M + 2}, {A1, M + 4}}, 0x04,
         {{M, 0xFF}, {M + 1, 0xFF}, {M + 2, 0}, {M + 3, 1}}, {{A0, M}, {A1, M + 2}}, 0x15,
         {{M, 0}, {M + 1, 0}}},
        {"ADDX.L carries through X", {0xD189}, {{A0, M + 4}, {A1, M + 8}}, 0x14,
         {{M, 0x7F}, {M + 1, 0xFF}, {M + 2, 0xFF}, {M + 3, 0xFF}}, {{A0, M}, {A1, M + 4}}, 0x0A,
         {{M, 0x80}, {M + 1, 0}, {M + 2, 0}, {M + 3, 0}}},
        {"SUBX.W borrows with X", {0x9149}, {{A0, M + 2}, {A1, M + 4}}, 0x10,
         {{M, 0}, {M + 1, 0}, {M + 2, 0}, {M + 3, 0}}, {{A0, M}, {A1, M + 2}}, 0x19,
         {{M, 0xFF}, {M + 1, 0xFF}}},
        {"SUBX.L nonzero result clears Z", {0x9189}, {{A0, M + 4}, {A1, M + 8}}, 0x04,
         {{M + 3, 5}, {M + 7, 3}}, {{A0, M}, {A1, M + 4}}, 0x00, {{M + 3, 2}}},
    });
}

// Register counts are taken modulo 64, not modulo the operand size: 64 acts as 0, while 17 empties
// a word. LSR.W by 16 of 0x8000 still moves bit 15 into C and X; by 17 both are 0. ROXR.W turns 17
// bits including X, so a count of 17 restores the value. Bit numbers wrap at 32 for a register and
// at 8 in memory, hence #9 tests bit 1 there.
TEST(Instructions, ShiftsAndBits) {
    run_cases({
        {"LSR.W by 17", {0xE268}, {{D0, 0xFFFF}, {D1, 17}}, 0x10, {}, {{D0, 0}}, 0x04, {}},
        {"ASR.W by 20 of 0x8000", {0xE260}, {{D0, 0x8000}, {D1, 20}}, 0, {}, {{D0, 0xFFFF}}, 0x19, {}},
        {"LSL.L by 32 of 1", {0xE3A8}, {{D0, 1}, {D1, 32}}, 0, {}, {{D0, 0}}, 0x15, {}},
        {"LSR.W by 16 of 0x8000", {0xE268}, {{D0, 0x8000}, {D1, 16}}, 0, {}, {{D0, 0}}, 0x15, {}},
        {"ROXR.W by 17 sets C = X", {0xE270}, {{D0, 0x1234}, {D1, 17}}, 0x10, {}, {{D0, 0x1234}}, 0x11, {}},
        {"LSL.W by a count of 0 clears C, keeps X", {0xE368}, {{D0, 0x8000}, {D1, 64}}, 0x13, {}, {}, 0x18, {}},
        {"ROXL.W by 0 copies X into C", {0xE370}, {{D0, 1}, {D1, 0}}, 0x10, {}, {}, 0x11, {}},
        {"ROL.B #1 keeps X", {0xE318}, {{D0, 0x81}}, 0x00, {}, {{D0, 0x03}}, 0x01, {}},
        {"ASL.B #2 sets V when the sign changes", {0xE500}, {{D0, 0x20}}, 0, {}, {{D0, 0x80}}, 0x0A, {}},
        {"ASL.W (A0) of 0x4000", {0xE1D0}, {{A0, M}}, 0, {{M, 0x40}}, {}, 0x0A, {{M, 0x80}, {M + 1, 0}}},
        {"ASL.W (A0) of 0xC000", {0xE1D0}, {{A0, M}}, 0, {{M, 0xC0}}, {}, 0x19, {{M, 0x80}}},
        {"ROR.L #8 (count field 0)", {0xE098}, {{D0, 0x12345678}}, 0, {}, {{D0, 0x78123456}}, 0x00, {}},
        {"BTST #9,D0 tests bit 9", {0x0800, 0x0009}, {{D0, 0x200}}, 0x04, {}, {}, 0x00, {}},
        {"BTST #9,(A0) tests bit 1", {0x0810, 0x0009}, {{A0, M}}, 0, {{M, 0xFD}}, {}, 0x04, {}},
        {"BCHG D1,D0 modulo 32", {0x0340}, {{D0, 1}, {D1, 32}}, 0, {}, {{D0, 0}}, 0x00, {}},
        {"BSET D1,(A0) modulo 8", {0x03D0}, {{A0, M}, {D1, 15}}, 0, {}, {}, 0x04, {{M, 0x80}}},
        {"TAS (A0) never writes", {0x4AD0}, {{A0, M}}, 0x03, {{M, 0}}, {}, 0x04, {{M, 0}}},
        {"TAS D0 sets bit 7", {0x4AC0}, {{D0, 0x1200}}, 0x03, {}, {{D0, 0x1280}}, 0x04, {}},
        {"TAS D0 of a negative byte", {0x4AC0}, {{D0, 0x81}}, 0, {}, {{D0, 0x81}}, 0x08, {}},
        {"Scc writes 0xFF when true", {0x57D0}, {{A0, M}}, 0x04, {{M, 0x12}}, {}, 0x04, {{M, 0xFF}}},
        {"SF D0", {0x51C0}, {{D0, 0x12345678}}, 0, {}, {{D0, 0x12345600}}, 0, {}},
    });
}

// A trap goes through the vector at 0x18, which the harness points to 0x118, and pushes six bytes:
// the SR, then the return PC 0x1002, whose last byte is at SP - 1. Only N changes among the flags:
// 0x07 becomes 0x0F, and 0x08 becomes 0x00.
TEST(Instructions, Chk) {
    run_cases({
        {"CHK.W D1,D0 with D0 = -1 traps with N", {0x4181}, {{D0, 0xFFFF}, {D1, 3}}, 0x07, {},
         {{A7, SP - 6}}, 0x0F, {{SP - 1, 0x02}}, 0x118},
        {"CHK.W D1,D0 above the bound traps without N", {0x4181}, {{D0, 5}, {D1, 3}}, 0x08, {},
         {{A7, SP - 6}}, 0x00, {{SP - 1, 0x02}}, 0x118},
        {"CHK.W within the bound", {0x4181}, {{D0, 3}, {D1, 3}}, 0x0F, {}, {}, 0x0F, {}},
        {"CHK.L compares 32 bits", {0x4101}, {{D0, 0x10000}, {D1, 0x20000}}, 0, {}, {}, 0, {}},
    });
}

// Displacements count from the word after the opcode, 0x1002, even when extension words follow:
// BEQ.L with 0x10 lands at 0x1012. DBcc counts in the low word only, so 0x12340000 becomes
// 0x1234FFFF and the loop ends. RTR pops a word for the CCR and then a long for the PC, six bytes
// in all.
TEST(Instructions, ProgramControl) {
    run_cases({
        {"BRA.S -2 branches to itself", {0x60FE}, {}, 0, {}, {}, -1, {}, 0x1000},
        {"BEQ.L taken", {0x67FF, 0x0000, 0x0010}, {}, 0x04, {}, {}, -1, {}, 0x1012},
        {"BEQ.L not taken skips both words", {0x67FF, 0x0000, 0x0010}, {}, 0x00, {}, {}, -1, {}, 0x1006},
        {"BNE.W taken", {0x6600, 0x0100}, {}, 0x00, {}, {}, -1, {}, 0x1102},
        {"BSR.W pushes the word after its extension", {0x6100, 0x0010}, {}, 0, {}, {{A7, SP - 4}}, -1,
         {{SP - 2, 0x10}, {SP - 1, 0x04}}, 0x1012},
        {"BSR.S", {0x6110}, {}, 0, {}, {{A7, SP - 4}}, -1, {{SP - 1, 0x02}}, 0x1012},
        {"DBF expiring", {0x51C8, 0xFFFE}, {{D0, 0x12340000}}, 0, {}, {{D0, 0x1234FFFF}}, -1, {}},
        {"DBF looping", {0x51C8, 0xFFFE}, {{D0, 0x12340002}}, 0, {}, {{D0, 0x12340001}}, -1, {}, 0x1000},
        {"DBEQ with Z set falls through", {0x57C8, 0xFFFE}, {{D0, 5}}, 0x04, {}, {}, -1, {}},
        {"RTS ignores the top byte", {0x4E75}, {{A7, M}}, 0, {{M, 0x12}, {M + 1, 0x34}, {M + 2, 0x56}, {M + 3, 0x78}},
         {{A7, M + 4}}, -1, {}, 0x345678},
        {"RTR restores the CCR", {0x4E77}, {{A7, M}}, 0, {{M + 1, 0x1F}, {M + 4, 0x20}}, {{A7, M + 6}}, 0x1F, {}, 0x2000},
        {"JSR (A0) pushes the next address", {0x4E90}, {{A0, 0x3000}}, 0, {}, {{A7, SP - 4}}, -1,
         {{SP - 2, 0x10}, {SP - 1, 0x02}}, 0x3000},
        {"MOVE to CCR takes the low byte", {0x44FC, 0xFF15}, {}, 0, {}, {}, 0x15, {}},
        {"EORI to CCR", {0x0A3C, 0x001F}, {}, 0x05, {}, {}, 0x1A, {}},
    });
}
