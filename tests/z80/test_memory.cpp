// PC and SP stay inside host memory: only Z80 RAM is reached directly, every other address goes
// through the memory map callbacks, whatever a program does.
#include <algorithm>
#include <random>

#include "tests/z80/z80_fixture.h"

namespace {

bool logged(const std::vector<uint16_t>& log, uint16_t a) { return std::find(log.begin(), log.end(), a) != log.end(); }

TEST_F(Z80Test, ProgramRunsOffTheEndOfZ80RamIntoTheMemoryMap) {
    poke(0x1FFE, {0x00, 0x3E});     // NOP; LD A,n with n the first byte past Z80 RAM
    poke(0x2000, {0x5A, 0x3C});     // n; INC A
    z.pc = 0x1FFE;
    z80_run_cycles(&z, 4 + 7 + 4);
    EXPECT_EQ(z.a, 0x5B);
    EXPECT_EQ(z.pc, 0x2002);
    EXPECT_TRUE(logged(Z80Bus::reads, 0x2000));
    EXPECT_TRUE(logged(Z80Bus::reads, 0x2001));
}

TEST_F(Z80Test, ProgramWrapsFromTheTopOfTheAddressSpaceBackIntoZ80Ram) {
    poke(0xFFFF, {0x3E});  // LD A,n whose operand is at 0x0000
    poke(0x0000, {0x77, 0x3C});
    z.pc = 0xFFFF;
    z80_run_cycles(&z, 7 + 4);
    EXPECT_EQ(z.a, 0x78);
    EXPECT_EQ(z.pc, 0x0002);
    EXPECT_TRUE(logged(Z80Bus::reads, 0xFFFF));
    EXPECT_FALSE(logged(Z80Bus::reads, 0x0000)) << "Z80 RAM is fetched directly";
}

struct StackCase {
    const char* proves;
    uint16_t sp;
    uint8_t opcode;  // PUSH BC or POP BC
    uint16_t sp_after;
    std::vector<uint16_t> mapped_reads, mapped_writes;
};

TEST_F(Z80Test, StackAccessesFollowTheAddress) {
    const StackCase cases[] = {
        {"push below 0x0000 wraps into the memory map", 0x0000, 0xC5, 0xFFFE, {}, {0xFFFF, 0xFFFE}},
        {"push straddling the end of Z80 RAM", 0x2001, 0xC5, 0x1FFF, {}, {0x2000}},
        {"push from the reset stack stays in Z80 RAM", 0x2000, 0xC5, 0x1FFE, {}, {}},
        {"pop at 0xFFFF takes its high byte from Z80 RAM", 0xFFFF, 0xC1, 0x0001, {0xFFFF}, {}},
        {"pop inside the memory map", 0x8000, 0xC1, 0x8002, {0x8000, 0x8001}, {}},
    };
    for (const StackCase& t : cases) {
        SCOPED_TRACE(t.proves);
        SetUp();
        poke(0x0100, {t.opcode});
        poke(0xFFFF, {0x11});
        poke(0x0000, {0x22});
        poke(0x8000, {0x33, 0x44});
        z.sp = t.sp;
        z.bc = 0xABCD;
        run_one();
        EXPECT_EQ(z.sp, t.sp_after);
        EXPECT_EQ(Z80Bus::reads, t.mapped_reads);
        EXPECT_EQ(Z80Bus::writes, t.mapped_writes);
        if (t.opcode == 0xC5) {
            EXPECT_EQ(peek16(t.sp_after), 0xABCD);
        } else {
            EXPECT_EQ(z.bc, peek16(t.sp));
        }
    }
}

// The idle skip's probe takes the direct map away from inside the loop hook: the very next
// fetch, data read and stack access must reach the callbacks.
TEST_F(Z80Test, DirectMapTakenAwayInTheLoopHookTakesEffectAtOnce) {
    static std::vector<uint16_t> seen;
    seen.clear();
    poke(0x0100, {0x00, 0x3A, 0x00, 0x10, 0xC5, 0x18, 0xF9});  // NOP; LD A,(1000h); PUSH BC; JR -7
    poke(0x1000, {0x5A});
    z.read8 = [](uint16_t a) {
        seen.push_back(a);
        return Z80Bus::read8(a);
    };
    z.write8 = [](uint8_t v, uint16_t a) {
        seen.push_back(a);
        Z80Bus::write8(v, a);
    };
    z.loop_hook = [](Z80Context* c) { c->ram_size = 0; };
    z80_run_cycles(&z, 4 + 13 + 11 + 12 + 4 + 13 + 11);
    EXPECT_EQ(z.a, 0x5A);
    EXPECT_EQ(z.sp, 0x1FFC);
    const std::vector<uint16_t> second_round = {0x0100, 0x0101, 0x0102, 0x0103, 0x1000, 0x0104, 0x1FFD, 0x1FFC};
    EXPECT_EQ(seen, second_round) << "the first round went to RAM directly, the second to the callbacks";
}

// Random code and registers over the whole address space: every run ends on its budget and
// AddressSanitizer sees no access outside the buffers.
TEST_F(Z80Test, RandomCodeNeverEscapesMemoryOrHangs) {
    std::mt19937 rng(1234);
    for (int round = 0; round < 20; ++round) {
        SetUp();
        for (uint8_t& b : Z80Bus::zram) b = uint8_t(rng());
        for (uint8_t& b : Z80Bus::outer) b = uint8_t(rng());
        z.pc = uint16_t(rng());
        z.sp = uint16_t(rng());
        z.bc = uint16_t(rng());
        z.hl = uint16_t(rng());
        z.im = uint8_t(rng());
        z.iff = uint8_t(rng() & 3);
        for (int run = 0; run < 200; ++run) {
            if (run % 50 == 0) z80_raise_irq(&z);
            Z80Bus::reads.clear();
            Z80Bus::writes.clear();
            ASSERT_EQ(z80_run_cycles(&z, 228), 228);
            ASSERT_LE(z.cycles, 0);
            ASSERT_GE(z.cycles, -64);
        }
    }
}

}  // namespace
