#include <cstdlib>

#include "core/z80_side.h"
#include "sound/ym2612.h"
#include "tests/core/core_fixture.h"

namespace {

using BusTest = MachineTest;

TEST_F(BusTest, WorkRamMirrorsAndByteOrder) {
    start();
    bus_write32(0xFF0010, 0x11223344);
    EXPECT_EQ(bus_read16(0xE00010), 0x1122);  // mirrored every 64 KB from 0xE00000
    EXPECT_EQ(bus_read8(0xFF0013), 0x44);
    EXPECT_EQ(bus_read32(0x12FF0010), 0x11223344u);  // top byte ignored
    EXPECT_EQ(reinterpret_cast<uint8_t*>(machine.ram)[0x10 ^ 1], 0x11);
    // A long at offset 0xFFFE wraps to offset 0 for its low word.
    bus_write32(0xFFFFFE, 0xAAAABBBB);
    EXPECT_EQ(bus_read16(0xFF0000), 0xBBBB);
    EXPECT_EQ(bus_read32(0xFFFFFE), 0xAAAABBBBu);
}

TEST_F(BusTest, RomReadsAndTheZerosPastTheImage) {
    cart = TestCartridge(0x1000);
    cart.put32(0xFFC, 0xCAFEF00D);
    cart.put16(0x100, 0x5345);
    start();
    EXPECT_EQ(bus_read8(0xFFC), 0xCA);
    EXPECT_EQ(bus_read16(0xFFD), 0xCAFE);  // bit 0 ignored for words
    EXPECT_EQ(bus_read32(0xFFE), 0xF00D0000u);
    bus_write16(0x100, 0xFFFF);  // ROM is not writable
    EXPECT_EQ(bus_read16(0x100), 0x5345);
}

struct PadCase {
    const char* what;
    uint32_t options;
    uint32_t buttons;
    int th_rises;     // rising edges of TH written before the read
    bool th_high;     // TH level for the read
    uint8_t expected; // byte at 0xA10003
};

TEST_F(BusTest, PadProtocols) {
    const PadCase cases[] = {
        {"three-button TH high, nothing held", 0, 0, 0, true, 0x7F},
        {"three-button TH low, nothing held", 0, 0, 0, false, 0x33},
        {"three-button TH low, A and Start held", 0, PAD_A | PAD_START, 0, false, 0x03},
        {"three-button TH high, up and C held", 0, PAD_UP | PAD_C, 0, true, 0x5E},
        {"six-button phase 2 TH low reads 0000 low", OPT_SIX_BUTTON, 0, 2, false, 0x30},
        {"six-button phase 3 TH high: Z Y X Mode", OPT_SIX_BUTTON, PAD_Z | PAD_MODE, 3, true, 0x76},
        {"six-button phase 3 TH low: bits 0-3 set", OPT_SIX_BUTTON, PAD_A, 3, false, 0x2F},
        {"six-button phase 4 reads three-button again", OPT_SIX_BUTTON, 0, 4, false, 0x33},
        {"three-button option ignores the phases", 0, 0, 2, false, 0x33},
    };
    for (const PadCase& c : cases) {
        start(c.options);
        pads[0] = c.buttons;
        bus_write8(0xA10009, 0x40);  // TH is an output
        for (int i = 0; i < c.th_rises; ++i) {
            bus_write8(0xA10003, 0x00);
            bus_write8(0xA10003, 0x40);
        }
        bus_write8(0xA10003, c.th_high ? 0x40 : 0x00);
        EXPECT_EQ(bus_read8(0xA10003), c.expected) << c.what;
        EXPECT_EQ(bus_read16(0xA10002), c.expected * 0x101) << c.what;
    }
}

TEST_F(BusTest, PadTwoAndOutputLatch) {
    start(0);
    pads[1] = PAD_RIGHT;
    bus_write8(0xA1000B, 0x4F);      // TH and bits 0-3 outputs
    bus_write8(0xA10005, 0x45);      // written data reads back on the output bits
    EXPECT_EQ(bus_read8(0xA10005), 0x77);  // outputs OR onto the inputs
    bus_write8(0xA10005, 0x80);      // bit 7 of the data register reads back as stored
    EXPECT_EQ(bus_read8(0xA10005) & 0x80, 0x80);
    bus_write8(0xA10013, 0x5A);      // serial registers are stored
    EXPECT_EQ(bus_read8(0xA10013), 0x5A);
}

TEST_F(BusTest, Z80BusRequestResetAndBank) {
    start();
    bus_write8(0xA11100, 0x01);
    EXPECT_EQ(bus_read8(0xA11100) & 1, 0);
    bus_write16(0xA11100, 0x0000);
    EXPECT_EQ(bus_read8(0xA11100) & 1, 1);
    EXPECT_EQ(machine.misc.z80_run, 1);

    for (int i = 0; i < 8; ++i) bus_write8(0xA06000, 0);
    bus_write8(0xA06000, 1);  // the last write becomes bank bit 8
    EXPECT_EQ(machine.misc.z80_bank, 0x100);
    for (int i = 0; i < 9; ++i) bus_write8(0xA06000, 1);
    EXPECT_EQ(machine.misc.z80_bank, 0x1FF);

    z80_ctx.pc = 0x123;
    bus_write8(0xA11200, 1);
    EXPECT_EQ(z80_ctx.pc, 0x123);
    bus_write8(0xA11200, 0);
    EXPECT_EQ(z80_ctx.pc, 0);
}

// The YM2612's reset pin is the Z80's reset line: holding the Z80 in reset keys every note off
// and clears the registers and the timers; releasing it does nothing to the chip.
TEST_F(BusTest, Z80ResetResetsTheYm2612) {
    start(OPT_YM2612 | OPT_Z80);
    auto fm = [](uint8_t reg, uint8_t value) {
        bus_write8(0xA04000, reg);
        bus_write8(0xA04001, value);
    };
    fm(0x24, 0xFF);
    fm(0x27, 0x05);  // timer A running, its flag enabled
    fm(0x40, 0x10);
    fm(0x28, 0xF0);  // channel 1 keyed on
    for (int line = 0; line < 4; ++line) sound_line(line);
    ASSERT_EQ(ym2612_read_status() & 1, 1);
    ASSERT_EQ(ym2612.ch[0].op[0].key, 1u);
    bus_write8(0xA11200, 1);
    EXPECT_EQ(ym2612.ch[0].op[0].key, 1u) << "releasing the reset line leaves the chip";
    bus_write8(0xA11200, 0);
    EXPECT_EQ(ym2612_read_status(), 0) << "timer flags cleared";
    EXPECT_EQ(ym2612.regs[0x40], 0) << "registers cleared";
    EXPECT_EQ(ym2612.chip.mode, 0) << "timers stopped";
    for (const Ym2612Channel& ch : ym2612.ch)
        for (const Ym2612Operator& op : ch.op) {
            EXPECT_EQ(op.key, 0u);
            EXPECT_EQ(op.state, ENV_OFF);
        }
    fm(0x28, 0xF0);
    EXPECT_EQ(ym2612.ch[0].op[0].state, ENV_ATTACK) << "a key on after the reset starts the note";
}

TEST_F(BusTest, RepeatedZ80RamReadsWithoutZ80) {
    start(0);
    bus_write8(0xA00100, 0xAB);
    bus_write8(0xA00101, 0xCD);
    std::vector<uint32_t> got;
    for (int i = 0; i < 19; ++i) got.push_back(bus_read16(0xA00100));
    std::vector<uint32_t> want = {0xABCD, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 0, 15, 16};
    EXPECT_EQ(got, want);
    // Another address reads normally; the second 8 KB mirrors the first.
    bus_write8(0xA00203, 0xEE);
    EXPECT_EQ(bus_read8(0xA02203), 0xEE);

    start(OPT_Z80);  // with the Z80 emulated the memory reads as it is
    bus_write8(0xA00100, 0xAB);
    EXPECT_EQ(bus_read8(0xA00100), 0xAB);
    EXPECT_EQ(bus_read8(0xA00100), 0xAB);
}

TEST_F(BusTest, YmStatusWithoutFmCounts) {
    start(0);
    EXPECT_EQ(bus_read8(0xA04000), 0);
    EXPECT_EQ(bus_read8(0xA04000), 1);
    EXPECT_EQ(bus_read8(0xA04001), 0);  // low byte of the word; the counter still advances
    EXPECT_EQ(bus_read8(0xA04000), 3);
}

TEST_F(BusTest, CartRamWindowAndControl) {
    cart = TestCartridge(0x400000);  // image covers the window: not readable until enabled
    start();
    bus_write16(0x200010, 0x1234);
    EXPECT_EQ(cart_ram.data[0x10], 0x12);
    EXPECT_EQ(machine.misc.sram_changed, 1);
    EXPECT_EQ(bus_read16(0x200010), 0);  // ROM shows through
    bus_write8(0xA130F1, 1);
    EXPECT_EQ(bus_read16(0x200010), 0x1234);
    EXPECT_EQ(bus_read8(0x200011), 0x34);
    EXPECT_EQ(bus_read32(0x200010), 0x12340000u);
    // Past the window's end the bytes of a long read are 0, never past the buffer.
    cart_ram.data[0x3FFF] = 0x77;
    EXPECT_EQ(bus_read32(0x203FFE), 0x00770000u | (cart_ram.data[0x3FFE] << 24));
    bus_write8(0xA130F1, 3);  // write protect
    bus_write8(0x200010, 0x99);
    EXPECT_EQ(bus_read8(0x200010), 0x12);
}

TEST_F(BusTest, CartRamWindowWithoutBuffer) {
    start();
    std::free(cart_ram.data);
    cart_ram.data = nullptr;
    bus_write8(0x200000, 0x55);
    EXPECT_EQ(bus_read32(0x200000), 0u);
}

TEST_F(BusTest, BankMapperKeepsTrackOfEveryBank) {
    const uint32_t size = 10 * 0x80000;  // 5 MB
    cart = TestCartridge(size);
    for (uint32_t b = 1; b < 10; ++b) cart.put16(b * 0x80000, uint16_t(0xB000 + b));
    start();
    bank_map.swap_buffer = static_cast<uint8_t*>(std::malloc(0x80000));
    bank_map.blocks = 10;
    for (int i = 0; i < 10; ++i) bank_map.block_of[i] = uint8_t(i);
    auto slot_shows = [](int s) { return bus_read16(s * 0x80000u); };

    struct Step {
        uint32_t reg;
        uint8_t bank;
        int slot;
    } steps[] = {{0xA130F3, 5, 1}, {0xA130F5, 1, 2}, {0xA130F3, 2, 1}, {0xA130F7, 5, 3}, {0xA130FF, 9, 7},
                 {0xA130FF, 7, 7}, {0xA130F3, 1, 1}};
    for (const Step& s : steps) {
        bus_write8(s.reg, s.bank);
        EXPECT_EQ(slot_shows(s.slot), 0xB000 + s.bank) << "bank " << int(s.bank) << " in slot " << s.slot;
    }
    // Every bank is held by exactly one block, and the table says which.
    for (int bank = 1; bank < 10; ++bank)
        EXPECT_EQ(slot_shows(bank_map.block_of[bank]), 0xB000 + bank) << bank;

    uint8_t before[16];
    std::memcpy(before, bank_map.block_of, 16);
    bus_write8(0xA130F3, 10);  // no such bank in the image
    bus_write8(0xA130F3, 200);
    EXPECT_EQ(std::memcmp(before, bank_map.block_of, 16), 0);
    std::free(bank_map.swap_buffer);
    bank_map.swap_buffer = nullptr;
}

TEST_F(BusTest, RebaseFollowsTheRegion) {
    start();
    cpu68k_ctx.pc_base = 0;
    auto target = [](const uint16_t* pc) { return uintptr_t(pc) - cpu68k_ctx.pc_base; };
    auto rebase = [](uint32_t t) { return bus_rebase_pc(reinterpret_cast<const uint16_t*>(uintptr_t(t))); };
    const uint16_t* pc = rebase(0x00FF1234);
    EXPECT_EQ(cpu68k_ctx.pc_base, uintptr_t(machine.ram) - 0xFF0000);
    EXPECT_EQ(target(pc), 0xFF1234u);
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(pc), reinterpret_cast<uint8_t*>(machine.ram) + 0x1234);
    cpu68k_ctx.pc_base = 0;
    pc = rebase(0x01000200);
    EXPECT_EQ(cpu68k_ctx.pc_base, uintptr_t(machine.rom));
    EXPECT_EQ(target(pc), 0x200u);
}

using Z80SideTest = MachineTest;

TEST_F(Z80SideTest, MemoryMap) {
    cart.put8(0x100, 0x53);
    start(OPT_Z80);
    machine.zram[0x10] = 0x42;
    machine.zram[0x1FFF] = 0x24;
    const struct {
        uint16_t address;
        uint8_t value;
        const char* what;
    } reads[] = {
        {0x0010, 0x42, "RAM"},
        {0x2010, 0x42, "RAM again at 0x2000-0x3FFF"},
        {0x3FFF, 0x24, "the mirror's last byte"},
        {0x4000, 0, "FM off: the YM2612 reads as never busy"},
        {0x6000, 0xFF, "the bank register is written only"},
        {0x7000, 0xFF, "nothing answers"},
        {0x7EFF, 0xFF, "nothing answers"},
        {0x7F11, 0xFF, "the tone generator is written only"},
    };
    for (const auto& r : reads) EXPECT_EQ(z80_read8(r.address), r.value) << std::hex << r.address << ": " << r.what;
    z80_write8(0x77, 0x2010);
    EXPECT_EQ(machine.zram[0x10], 0x77) << "a write through the mirror";
    for (int i = 0; i < 9; ++i) z80_write8(1, 0x6000);
    EXPECT_EQ(machine.misc.z80_bank, 0x1FF);
    bus_write8(0xFF8001, 0x99);
    EXPECT_EQ(z80_read8(0x8001), 0x99);
    z80_write8(0x66, 0x8002);
    EXPECT_EQ(bus_read8(0xFF8002), 0x66);
    for (int i = 0; i < 9; ++i) z80_write8(0, 0x6000);
    EXPECT_EQ(z80_read8(0x8100), 0x53);  // 'S' of the header at 0x100
    z80_write8(0x11, 0x1FFF);
    EXPECT_EQ(machine.zram[0x1FFF], 0x11);
    EXPECT_EQ(z80_ctx.port_in(0x12), 0xFF);
}

// A Z80 that jumps where nothing answers reads 0xFF, RST 38, and lands in its interrupt
// handler's address with the return address stacked, as the console's does.
TEST_F(Z80SideTest, RunawayExecutesRst38) {
    start(OPT_Z80);
    machine.zram[0] = 0xC3, machine.zram[1] = 0x00, machine.zram[2] = 0x70;  // jp 7000h
    z80_reset();
    z80_run_cycles(&z80_ctx, 10 + 11);  // the jump and one RST
    EXPECT_EQ(z80_ctx.pc, 0x0038);
    EXPECT_EQ(z80_ctx.sp, 0x1FFE);
    EXPECT_EQ(machine.zram[0x1FFE] | machine.zram[0x1FFF] << 8, 0x7001);
}

TEST_F(Z80SideTest, ResetKeepsInterruptState) {
    start(OPT_Z80);
    z80_ctx.iff = 3;
    z80_ctx.irq_line = 1;
    z80_ctx.r = 0x55;
    z80_ctx.im = 2;
    z80_ctx.hl = 0x1234;
    z80_reset();
    EXPECT_EQ(z80_ctx.iff, 3);
    EXPECT_EQ(z80_ctx.irq_line, 1);
    EXPECT_EQ(z80_ctx.r, 0x55);
    EXPECT_EQ(z80_ctx.im, 0);
    EXPECT_EQ(z80_ctx.hl, 0);
    EXPECT_EQ(z80_ctx.ix, 0xFFFF);
    EXPECT_EQ(z80_ctx.sp, 0x2000);
    EXPECT_EQ(z80_ctx.f, 0x40);
    z80_ctx.irq_ack();
    EXPECT_EQ(z80_ctx.irq_line, 0);
}

}  // namespace
