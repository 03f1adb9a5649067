/*
 * Checks what a reset works out from the cartridge header and which machine state it clears or
 * keeps. The header tests edit the fixture's cartridge before start(), because region, cartridge
 * RAM and CPU vectors come from the image at that point. Results are read from the core's globals
 * and in places through the bus, as a game would see them. The reset tests call machine_reset
 * again on a started machine, with 0 for the soft kind and 1 for the kind that also clears the
 * memories.
 */
#include "tests/core/core_fixture.h"

namespace {

// In these rows bit 0x40 of the version goes with pal, 0x80 is clear for the Japanese results and
// 0x20 is set throughout. The row "a" asks for Europe and Japanese PAL together, and Europe's 0xE0
// wins over 0x60.
TEST_F(MachineTest, RegionDecision) {
    struct Case {
        const char* field;
        uint8_t version;
        uint8_t pal;
    } cases[] = {
        {"JUE ", 0xE0, 1},  // Europe wins
        {"JU  ", 0xA0, 0},
        {"J   ", 0x20, 0},
        {"8   ", 0xE0, 1},  // hex digit 8 is the Europe bit
        {"2   ", 0x60, 1},  // Japanese PAL
        {"    ", 0xA0, 0},  // nothing declared: USA
        {"F   ", 0xE0, 1},
        {"a   ", 0xE0, 1},  // lower-case hex digit 10 = 8 | 2
        {"Z   ", 0xA0, 0},  // neither a letter of the three nor a digit
        {"\x01J\x20U", 0xA0, 0},  // control bytes are skipped
    };
    for (const Case& c : cases) {
        cart.region(c.field);
        start();
        EXPECT_EQ(machine.misc.hw_version, c.version) << c.field;
        EXPECT_EQ(machine.misc.pal, c.pal) << c.field;
        EXPECT_EQ(machine.video.status & 1, c.pal) << c.field;
        EXPECT_EQ(bus_read8(0xA10001), c.version) << c.field;
    }
}

// The size is end - start + 1: 0x200000-0x23FFFF is exactly 0x40000 bytes and falls back to the
// default window 0x200000-0x203FFF, while one byte less is accepted.
TEST_F(MachineTest, CartRamDetection) {
    struct Case {
        const char* what;
        bool declared;
        uint32_t start, end;
        uint32_t want_start, want_end;
    } cases[] = {
        {"declared window", true, 0x200001, 0x20FFFF, 0x200000, 0x20FFFF},
        {"low byte masked off", true, 0x3000FF, 0x3001FF, 0x300000, 0x3001FF},
        {"end below start", true, 0x200000, 0x1FFFFF, 0x200000, 0x203FFF},
        {"256 KB is too large", true, 0x200000, 0x23FFFF, 0x200000, 0x203FFF},
        {"just under 256 KB", true, 0x200000, 0x23FFFE, 0x200000, 0x23FFFE},
        {"no declaration", false, 0, 0, 0x200000, 0x203FFF},
    };
    for (const Case& c : cases) {
        // A new cartridge for each row keeps one row's declaration out of the next.
        cart = TestCartridge();
        if (c.declared) cart.declare_ram(c.start, c.end);
        start();
        EXPECT_EQ(cart_ram.start, c.want_start) << c.what;
        EXPECT_EQ(cart_ram.end, c.want_end) << c.what;
        EXPECT_NE(cart_ram.data, nullptr) << c.what;
        EXPECT_EQ(cart_ram.detect_pending, 0) << c.what;
    }
}

TEST_F(MachineTest, HeaderKindWithoutBit6DeclaresNothing) {
    cart.declare_ram(0x300000, 0x3001FF, 0xB8);
    start();
    EXPECT_EQ(cart_ram.start, 0x200000u);
}

// Without a declaration the window starts at 0x200000. The smaller image ends right there, so the
// RAM is readable at once; the larger one covers the same addresses.
TEST_F(MachineTest, CartRamReadableFromStartOnlyWhenImageEndsBelowIt) {
    for (auto [size, reg] : {std::pair{0x200000u, 1}, std::pair{0x400000u, 0}}) {
        cart = TestCartridge(size);
        start();
        EXPECT_EQ(machine.misc.sram_reg, reg) << size;
    }
}

TEST_F(MachineTest, SoftResetKeepsRamButClearsVideoState) {
    start();
    bus_write16(0xFF1000, 0x1234);
    machine.zram[5] = 0x55;
    machine.cram[3] = 0x0EEE;
    machine.vram[7] = 0x7777;
    machine.video.reg[1] = 0x44;
    machine.misc.z80_run = 1;
    cart_ram.data[0] = 0xAB;
    uint32_t start_before = cart_ram.start;

    ASSERT_EQ(machine_reset(0), 0);
    EXPECT_EQ(bus_read16(0xFF1000), 0x1234);
    EXPECT_EQ(machine.zram[5], 0x55);
    EXPECT_EQ(machine.cram[3], 0x0EEE);
    EXPECT_EQ(machine.vram[7], 0);
    EXPECT_EQ(machine.video.reg[1], 0);
    EXPECT_EQ(machine.misc.z80_run, 0);
    // Detection ran once: the buffer and its contents stay.
    EXPECT_EQ(cart_ram.data[0], 0xAB);
    EXPECT_EQ(cart_ram.start, start_before);

    ASSERT_EQ(machine_reset(1), 0);
    EXPECT_EQ(bus_read16(0xFF1000), 0);
    EXPECT_EQ(machine.zram[5], 0);
    EXPECT_EQ(machine.cram[3], 0);
    EXPECT_EQ(cart_ram.data[0], 0xAB);
}

TEST_F(MachineTest, ResetWithoutCartridgeChangesNothing) {
    start();
    bus_write16(0xFF0000, 0xBEEF);
    cartridge_insert(nullptr, 0);
    machine.video.reg[1] = 0x40;
    EXPECT_EQ(machine_reset(1), 1);
    EXPECT_EQ(machine.video.reg[1], 0x40);
    EXPECT_EQ(bus_read16(0xFF0000), 0xBEEF);
}

TEST_F(MachineTest, CpuResetTakesVectors) {
    cart.put32(0, 0x00FF8000);
    cart.put32(4, 0x00000234);
    start();
    EXPECT_EQ(cpu68k_ctx.a[7], 0x00FF8000u);
    // The live PC is a host pointer, so the base is subtracted to get the 68000 address.
    EXPECT_EQ(uintptr_t(cpu68k_ctx.pc) - cpu68k_ctx.pc_base, 0x234u);
    EXPECT_EQ(cpu68k_ctx.sr_high, 0x27);
    uint8_t snap[cpu68k_snapshot_size];
    cpu68k_snapshot(snap);
    uint32_t pc;
    std::memcpy(&pc, snap + 64, 4);
    EXPECT_EQ(pc, 0x234u);
}

TEST_F(MachineTest, ScreenCells) {
    start();
    EXPECT_EQ(screen_cells(), 32);
    machine.video.reg[12] = 0x81;
    EXPECT_EQ(screen_cells(), 40);
}

}  // namespace
