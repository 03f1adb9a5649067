// The instruction stream never leaves valid memory: outside the image and work RAM it reads zero
// words (ORI.B #0,D0, 8 cycles each), and leaving a region sequentially or by a short branch
// rebases by the normal rule. Run under the sanitizer, any read past the buffers fails here.
#include <gtest/gtest.h>

#include "tests/cpu68k/cpu_harness.h"

namespace {

constexpr uint16_t NOP = 0x4E71;
constexpr uint16_t MOVEQ_5_D0 = 0x7005;

}  // namespace

TEST(Stream, JumpsOutsideImageAndRamReadZeros) {
    struct Row { uint32_t target; const char* what; };
    const Row rows[] = {
        {0x020000, "past the end of a 64 KB image"},
        {0xA10000, "the I/O area"},
        {0xDFFFF0, "just below work RAM"},
    };
    for (const Row& r : rows) {
        CpuHarness h;
        h.c.a[0] = r.target;
        h.c.d[0] = 0x12345678;
        h.code(0x1000, {0x4ED0});  // JMP (A0)
        h.set_pc(0x1000);
        // The count reaches 0 after the JMP and 99 zero-word instructions, so the 100th still
        // starts. At 4 bytes each the PC moves by 0x190; from 0xDFFFF0 that crosses into work RAM
        // after four, where the stream has to go on reading zeros.
        EXPECT_EQ(h.run(16 + 8 * 99), 16 + 8 * 100) << r.what;
        EXPECT_EQ(h.pc(), (r.target + 4 * 100) & 0xFFFFFF) << r.what;
        EXPECT_EQ(h.c.d[0], 0x12345678u) << r.what;
    }
}

TEST(Stream, InstructionRunningPastTheImageEndReadsZeroWords) {
    struct Row { uint32_t size; std::initializer_list<uint16_t> code; uint32_t pc; uint32_t d0; const char* what; };
    // The second row takes both of its addresses as 0 and leaves D0 alone. In the last row 0x12 is
    // the final byte of the image, so the immediate reads 0x12000000.
    const Row rows[] = {
        {0x1002, {0x203C}, 0x1006, 0, "MOVE.L #imm,D0 with its immediate past the end"},
        {0x1002, {0x23F9}, 0x100A, 0x12345678, "MOVE.L abs.L,abs.L: four words past the end"},
        {0x1006, {0x203C, 0x1234}, 0x1006, 0x12340000, "half of the immediate inside"},
        {0x1003, {0x203C, 0x1234}, 0x1006, 0x12000000, "an odd length keeps its last byte"},
    };
    for (const Row& r : rows) {
        CpuHarness h(r.size);
        h.c.d[0] = 0x12345678;
        h.code(0x1000, r.code);
        h.set_pc(0x1000);
        h.run(0);
        EXPECT_EQ(h.pc(), r.pc) << r.what;
        EXPECT_EQ(h.c.d[0], r.d0) << r.what;
    }
}

TEST(Stream, SequentialExecutionLeavingARegionIsRebased) {
    struct Row { uint32_t start; uint32_t next; const char* what; };
    const Row rows[] = {
        {0xFFFFFE, 0x000000, "the top of work RAM wraps to the cartridge"},
        {0xE0FFFE, 0xE10000, "the end of one RAM mirror runs into the next"},
        {0x00FFFE, 0x010000, "the end of the image runs into zero words"},
    };
    for (const Row& r : rows) {
        CpuHarness h;
        h.code(r.start, {NOP});
        // The image-end row gets no code: 0x010000 lies outside the 64 KB image, so a zero-word
        // ORI.B runs there, which moves the PC by 4 and leaves D0 at 0. The other rows place a
        // one-word MOVEQ.
        if (r.next != 0x010000) h.code(r.next, {MOVEQ_5_D0});
        h.set_pc(r.start);
        h.run(4);
        EXPECT_EQ(h.pc(), r.next + (r.next == 0x010000 ? 4 : 2)) << r.what;
        EXPECT_EQ(h.c.d[0], r.next == 0x010000 ? 0u : 5u) << r.what;
    }
}

TEST(Stream, ZeroWordsRunOnIntoWorkRam) {
    CpuHarness h;
    h.c.a[0] = 0xDFFFFC;
    h.code(0x1000, {0x4ED0});  // JMP (A0)
    h.code(0xE00000, {MOVEQ_5_D0});
    h.set_pc(0x1000);
    // The JMP leaves 8, the ORI.B at 0xDFFFFC takes its two words right up to the edge and leaves
    // 0, and the MOVEQ at 0xE00000 still starts.
    EXPECT_EQ(h.run(16 + 8), 16 + 8 + 4);
    EXPECT_EQ(h.c.d[0], 5u);
    EXPECT_EQ(h.pc(), 0xE00002u);
}

TEST(Stream, ShortBranchesLeavingTheWindowAreRebased) {
    struct Row { uint32_t at; std::initializer_list<uint16_t> code; uint32_t target; const char* what; };
    // A displacement counts from the word after the opcode: 0x60F0 at address 2 gives 4 - 16 =
    // -12, which is 0xFFFFF4 in 24 bits.
    const Row rows[] = {
        {0x0002, {0x60F0}, 0xFFFFF4, "BRA.S below address 0 lands at the top of RAM"},
        {0xFF0000, {0x60FC}, 0xFEFFFE, "BRA.S below the RAM buffer lands in the mirror below"},
        {0xFFFFF8, {0x6004}, 0x000000, "BRA.S past the top of RAM lands in the cartridge"},
        {0xFF0000, {0x51C8, 0xFFFC}, 0xFEFFFE, "DBF backwards out of the RAM buffer"},
    };
    for (const Row& r : rows) {
        CpuHarness h;
        h.code(r.at, r.code);
        h.code(r.target, {MOVEQ_5_D0});
        // DBF falls through once its counter drops to -1; starting at 1 it becomes 0, so the
        // branch is taken.
        h.c.d[0] = 1;
        h.set_pc(r.at);
        h.run(10);
        EXPECT_EQ(h.c.d[0], 5u) << r.what;
        EXPECT_EQ(h.pc(), (r.target + 2) & 0xFFFFFF) << r.what;
    }
}

TEST(Stream, OddTargetRunsFromTheWordHoldingIt) {
    CpuHarness h;
    h.c.a[0] = 0x2001;
    h.code(0x1000, {0x4ED0});
    h.code(0x2000, {MOVEQ_5_D0});
    h.set_pc(0x1000);
    // Bit 0 of the target is dropped for good, not just for the fetch: the PC afterwards is
    // 0x2002, not 0x2003.
    h.run(16);
    EXPECT_EQ(h.c.d[0], 5u);
    EXPECT_EQ(h.pc(), 0x2002u);
}

TEST(Stream, ProgramCounterHandedInOutsideTheImageIsPlacedFirst) {
    // As the bus's rebase leaves it: based on the image, far past its end.
    CpuHarness h;
    h.c.pc_base = uintptr_t(h.rom);
    // No jump has run to place this pointer, so the loop must do it before the first fetch. The
    // budget of 320 starts 41 instructions of 8 cycles.
    h.c.pc = reinterpret_cast<const uint16_t*>(uintptr_t(h.rom) + 0x50000);
    h.run(8 * 40);
    EXPECT_EQ(h.pc(), 0x50000u + 4 * 41);
}

TEST(Stream, NoImageMeansZeroWordsOutsideRam) {
    struct Row { bool size_ref; const char* what; };
    const Row rows[] = {{false, "no length known"}, {true, "no image"}};
    for (const Row& r : rows) {
        CpuHarness h;
        // `size_ref` true drops the image and keeps the length reference; false does the reverse.
        // Either one missing must be enough to read zeros.
        if (r.size_ref) h.rom = nullptr;
        else h.c.rom_size_ref = nullptr;
        h.c.d[0] = 7;
        h.set_pc(0x200);
        h.run(8 * 9);
        EXPECT_EQ(h.pc(), 0x200u + 4 * 10) << r.what;
        EXPECT_EQ(h.c.d[0], 7u) << r.what;
    }
}
