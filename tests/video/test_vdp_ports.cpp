/*
 * Drives the VDP through its data, control and counter ports and checks what the writes and reads
 * leave in the global machine state. The helpers reg, command and data send the port words, and
 * the tests then look at registers, video memories, address, pending flag and interrupt level
 * directly. The fixture resets that state around each test, and table loops reset again where one
 * case could leak into the next. Order matters within a case: the address increment in register 15
 * is set before data moves, and a command's two words must follow each other.
 */
#include "tests/video/video_fixture.h"

namespace vdptest {
namespace {

using VdpPorts = VdpTest;

struct ControlCase {
    const char* what;
    std::vector<uint16_t> words;  // control port writes, in order
    uint8_t access;
    uint16_t addr;
    uint8_t pending;
};

// The access code takes its low two bits from bits 15-14 of the first word and the rest from bits
// 7-4 of the second; address bits 15-14 are the second word's low two bits. So 0x4010, 0x0010
// gives 1 + 4 = 5 at address 0x0010. Until the second word arrives, access and addr keep their old
// values.
TEST_F(VdpPorts, ControlPortWordsAndThePendingRule) {
    const ControlCase cases[] = {
        {"register write leaves the port state alone", {0x8F02}, 0, 0, 0},
        {"CRAM write at 0", {0xC000, 0x0000}, 3, 0x0000, 0},
        {"VRAM write at 0xC000 from the second word's low bits", {0x4000, 0x0003}, 1, 0xC000, 0},
        {"VSRAM write", {0x4010, 0x0010}, 5, 0x0010, 0},
        {"CRAM read", {0x0020, 0x0020}, 8, 0x0020, 0},
        {"VRAM read at 0x3FFE", {0x3FFE, 0x0000}, 0, 0x3FFE, 0},
        {"a first word alone only sets pending", {0x4123}, 0, 0, 1},
        {"0x8114 while pending is a second word", {0x4000, 0x8114}, 5, 0x0000, 0},
        {"a register write between commands keeps the last decode", {0xC002, 0x0000, 0x8F04}, 3, 2, 0},
    };
    for (const ControlCase& c : cases) {
        // Needed for each case: the lone first word leaves command_pending at 1, and the next
        // case's first word would be taken as a second one.
        reset_vdp();
        for (uint16_t w : c.words) vdp_port_write(ctrl_port, w);
        const VideoState& v = machine.video;
        EXPECT_EQ(v.access, c.access) << c.what;
        EXPECT_EQ(v.addr, c.addr) << c.what;
        EXPECT_EQ(v.command_pending, c.pending) << c.what;
    }
    reset_vdp();
    vdp_port_write(ctrl_port, 0x8F02);
    // Bits 12-8 are the register number and the low byte is the value, so 0x9F77 puts 0x77 in
    // register 31.
    vdp_port_write(ctrl_port, 0x9F77);
    EXPECT_EQ(machine.video.reg[15], 2);
    EXPECT_EQ(machine.video.reg[31], 0x77);  // stored though it has no effect
    vdp_port_write(ctrl_port, 0x4000);
    vdp_port_write(ctrl_port, 0x8114);
    // As a register write, 0x8114 would have put 0x14 in register 1, so the zero shows which way
    // it was decoded.
    EXPECT_EQ(machine.video.reg[1], 0) << "taken as a command's second word";
    EXPECT_EQ(machine.video.command, 0x40008114u);
}

TEST_F(VdpPorts, DataWritesGoWhereTheAccessCodeSays) {
    struct Case {
        const char* what;
        unsigned code, addr;
        // Points at the word that must change, at index address / 2: 0x1234 gives 0x091A. For
        // CRAM, 0x00A2 / 2 = 0x51 wraps to 0x11. The pointers outlive reset_vdp because it clears
        // the arrays in place.
        const uint16_t* cell;
    };
    const Case cases[] = {
        {"VRAM word", VRAM_W, 0x1234, &machine.vram[0x091A]},
        {"VRAM odd address writes the word holding it", VRAM_W, 0x1235, &machine.vram[0x091A]},
        {"CRAM entry", CRAM_W, 0x0022, &machine.cram[0x11]},
        {"CRAM address wraps into 64 entries", CRAM_W, 0x00A2, &machine.cram[0x11]},
        {"VSRAM entry", VSRAM_W, 0x004E, &machine.vsram[0x27]},
        {"VSRAM keeps all 64 entries", VSRAM_W, 0x007E, &machine.vsram[0x3F]},
    };
    for (const Case& c : cases) {
        // Some neighbouring cases share a cell, so without clearing, a value left by the first
        // could pass the second.
        reset_vdp();
        reg(15, 2);
        command(c.code, c.addr);
        data(0xA5C3);
        EXPECT_EQ(*c.cell, 0xA5C3) << c.what;
        // The address itself is neither wrapped nor aligned: 0x00A2 becomes 0x00A4, and the odd
        // 0x1235 becomes 0x1237.
        EXPECT_EQ(machine.video.addr, uint16_t(c.addr + 2)) << c.what;
    }
    // Reading codes store nothing but still advance.
    for (unsigned code : {unsigned(VRAM_R), unsigned(VSRAM_R), unsigned(CRAM_R), 7u, 12u, 15u}) {
        reset_vdp();
        reg(15, 4);
        // None of these codes has low bits 10, with which command would send a first word that
        // reads as a register write.
        command(code, 0x0040);
        data(0xFFFF);
        EXPECT_EQ(machine.vram[0x20], 0) << code;
        EXPECT_EQ(machine.cram[0x20], 0) << code;
        EXPECT_EQ(machine.vsram[0x20], 0) << code;
        EXPECT_EQ(machine.video.addr, 0x0044) << code;
    }
}

TEST_F(VdpPorts, ColourRamWritesKeepHighpalInStep) {
    reg(15, 2);
    command(CRAM_W, 0);
    // One command covers all 64 entries, since each write moves the address on by 2. The added
    // 0x1000 sets a bit outside the colour fields, which must survive in cram although the
    // conversion ignores it.
    for (unsigned i = 0; i < 64; ++i) data(uint16_t(i * 0x0111 + 0x1000));
    for (unsigned i = 0; i < 64; ++i) {
        EXPECT_EQ(machine.cram[i], uint16_t(i * 0x0111 + 0x1000)) << "all 16 bits kept";
        EXPECT_EQ(machine.highpal[i], cram_to_rgb565(machine.cram[i])) << i;
    }
}

TEST_F(VdpPorts, ColourConversion) {
    // A channel of 0 becomes 1 and a channel of 7 becomes 29 in the five-bit fields; green, with
    // six bits, gets 2 and 58. Thus 0x000E, full red alone, gives 29, 2, 1, packed as 0xE841.
    const struct {
        uint16_t in, out;
    } cases[] = {
        {0x0000, 0x0841}, {0x0EEE, 0xEF5D}, {0x000E, 0xE841}, {0x00E0, 0x0F41},
        {0x0E00, 0x085D}, {0xF111, 0x0841},  // bits outside 0x0EEE are ignored
    };
    for (auto c : cases) EXPECT_EQ(cram_to_rgb565(c.in), c.out) << std::hex << c.in;
    EXPECT_EQ(colour_convert, &cram_to_rgb565);
}

TEST_F(VdpPorts, DataReadsByAccessCode) {
    // The memories are filled directly so that only the read path is tested. Byte address 0x1000
    // is word 0x0800, 0x000A is CRAM entry 5 and 0x000E is VSRAM entry 7.
    machine.vram[0x0800] = 0x1111;
    machine.vram[0x0801] = 0x2222;
    machine.cram[5] = 0x0ABC;
    machine.vsram[7] = 0x0123;
    reg(15, 2);
    command(VRAM_R, 0x1000);
    EXPECT_EQ(vdp_port_read(data_port), 0x1111);
    // The port's mirror continues the same address sequence, so it returns the following word.
    EXPECT_EQ(vdp_port_read(data_port + 2), 0x2222);
    command(CRAM_R, 0x000A);
    EXPECT_EQ(vdp_port_read(data_port), 0x0ABC);
    command(VSRAM_R, 0x000E);
    EXPECT_EQ(vdp_port_read(data_port), 0x0123);
    command(VRAM_W, 0x1000);
    EXPECT_EQ(vdp_port_read(data_port), 0) << "a write code reads nothing";
    EXPECT_EQ(machine.video.addr, 0x1002) << "but advances";
    // A read neither looks at nor completes a half-written command.
    vdp_port_write(ctrl_port, 0x0000);
    EXPECT_EQ(vdp_port_read(data_port), 0);
    EXPECT_EQ(machine.video.command_pending, 1);
}

TEST_F(VdpPorts, DataWriteCompletesALoneFirstWord) {
    reg(15, 2);
    // Leaves 3 as the upper address bits. After a reset they would be 0, and the write below would
    // land at 0x0100.
    command(VRAM_W, 0xC000);                // second word 0x0003
    vdp_port_write(ctrl_port, 0x4100);      // first word alone: VRAM write at 0x0100 | 0xC000
    data(0xBEEF);
    // Unlike a data read, a data write does not leave the first word waiting: it takes effect with
    // the upper address bits of the previous command.
    EXPECT_EQ(machine.vram[0xC100 >> 1], 0xBEEF);
    EXPECT_EQ(machine.video.command_pending, 0);
    EXPECT_EQ(machine.video.addr, 0xC102);
}

TEST_F(VdpPorts, StatusReadDropsALoneFirstWord) {
    reg(15, 2);
    vdp_port_write(ctrl_port, 0x4000);
    // Read only for its side effect. With the first word still pending, 0x8F04 would complete a
    // command with access code 1 and leave register 15 alone.
    vdp_port_read(ctrl_port);
    EXPECT_EQ(machine.video.command_pending, 0);
    vdp_port_write(ctrl_port, 0x8F04);
    EXPECT_EQ(machine.video.reg[15], 4) << "the next word is a register write again";
    EXPECT_EQ(machine.video.access, 0) << "and not the command's second word";
}

TEST_F(VdpPorts, AddressIncrementWraps) {
    reg(15, 0x10);
    // 0xFFF8 + 0x10 wraps to 0x0008, which is word 4, and the second write moves the address on to
    // 0x0018.
    command(VRAM_W, 0xFFF8);
    data(1);
    data(2);
    EXPECT_EQ(machine.vram[0x7FFC], 1);
    EXPECT_EQ(machine.vram[0x0004], 2);
    EXPECT_EQ(machine.video.addr, 0x0018);
}

TEST_F(VdpPorts, StatusWordTakesTurnsOnFifoAndBlankBits) {
    machine.video.status = 0x09;
    machine.video.irq_pending = VDP_VINT;  // F
    // The count before the read picks the bits: its bit 1 sets 0x0004, and its bit 2 swaps 0x0200
    // for 0x0100. Read 6 therefore gives 0x352D. The test adds 0x80 for the pending vertical
    // request.
    const uint16_t expected[8] = {0x3629, 0x3629, 0x362D, 0x362D, 0x3529, 0x3529, 0x352D, 0x352D};
    for (int i = 0; i < 8; ++i) {
        // Reads alternate in pairs between the control port and its mirror, which share one
        // counter.
        const uint16_t s = vdp_port_read(ctrl_port + (i & 2));
        EXPECT_EQ(s, expected[i] | 0x80) << "read " << i;
    }
    EXPECT_EQ(machine.misc.poll_counter, 8);
    EXPECT_EQ(machine.video.status, 0x09u) << "a read clears nothing";
    EXPECT_EQ(machine.video.irq_pending, VDP_VINT) << "not even F";
    machine.misc.poll_counter = 0xFF;
    vdp_port_read(ctrl_port);
    EXPECT_EQ(machine.misc.poll_counter, 0);
}

// The level the VDP drives: its highest pending request whose enable is set, followed at every
// write of registers 0 and 1; taking a level ends that request only.
int driven_level = -1;
void record_level(int level) { driven_level = level; }

TEST_F(VdpPorts, InterruptLevelFollowsRequestsAndEnables) {
    struct Case {
        const char* what;
        // Bit 0x10 of register 0 enables the horizontal request at level 4, and bit 0x20 of
        // register 1 the vertical one at level 6.
        uint8_t pending, reg0, reg1;
        int level;
        int after_ack;  // the level once the 68000 has taken `level`
    } cases[] = {
        {"nothing pending", 0, 0x14, 0x64, 0, 0},
        {"vertical, enabled", VDP_VINT, 0x04, 0x64, 6, 0},
        {"vertical, not enabled", VDP_VINT, 0x14, 0x44, 0, 0},
        {"horizontal, enabled", VDP_HINT, 0x14, 0x44, 4, 0},
        {"horizontal, not enabled", VDP_HINT, 0x04, 0x64, 0, 0},
        {"both enabled: the vertical first, the horizontal still waits", VDP_VINT | VDP_HINT, 0x14, 0x64, 6, 4},
        {"both pending, only the horizontal enabled", VDP_VINT | VDP_HINT, 0x14, 0x44, 4, 0},
    };
    vdp_irq_output = record_level;
    for (const Case& c : cases) {
        // Setting the field directly drives no level; the register writes that follow do. Both are
        // needed, since the previous case may have left either enable on.
        machine.video.irq_pending = c.pending;
        reg(0, 0x04);
        reg(1, 0x44);
        EXPECT_EQ(driven_level, 0) << c.what << ": both enables off";
        // No case expects -1, so it still being there proves the output was not called.
        driven_level = -1;
        reg(2, 0x30);
        EXPECT_EQ(driven_level, -1) << c.what << ": other registers leave the level alone";
        // With both requests enabled the level passes through 4 here and reaches 6 at the next
        // write; only the final level is checked.
        reg(0, c.reg0);
        reg(1, c.reg1);
        EXPECT_EQ(driven_level, c.level) << c.what;
        EXPECT_EQ(vdp_irq_level(), c.level) << c.what;
        if (c.level) {
            EXPECT_EQ(vdp_irq_ack(c.level), c.after_ack) << c.what;
            EXPECT_EQ(machine.video.irq_pending, c.pending & (c.level == 6 ? VDP_HINT : VDP_VINT)) << c.what;
        }
    }
    machine.video.irq_pending = 0;
    // The last case left register 1 at 0x44, so the vertical enable is off here.
    vdp_irq_raise(VDP_VINT);
    EXPECT_EQ(driven_level, 0) << "raised with the enable off: it waits";
    EXPECT_EQ(vdp_port_read(ctrl_port) & 0x80, 0x80) << "and shows in F";
    reg(1, 0x64);
    EXPECT_EQ(driven_level, 6) << "the enable lets it in";
}

TEST_F(VdpPorts, HvCounter) {
    const struct {
        const char* what;
        int16_t scanline;
        int32_t cycles;
        uint8_t poll;
        uint16_t expected;
        uint8_t poll_after;
    } cases[] = {
        {"budget untouched", 100, 488, 0, 0x6406, 0},
        {"budget used up", 100, 0, 0, 0x64FA, 0},
        {"overrun past the budget", 223, -20, 0, 0xDF04, 0},
        {"the last line before the jump", 234, 488, 0, 0xEA06, 0},
        {"the first line after it", 235, 488, 0, 0xE506, 0},
        {"the last line of the frame", 261, 488, 0, 0xFF06, 0},
        {"a line past the frame reads as the last", 0x1FF, 100, 0, 0xFFC8, 0},
        {"extreme budgets stay defined", 0, INT32_MAX, 0, 0x00FA, 0},
        {"extreme negative budget", 0, INT32_MIN, 0, 0x00FA, 0},
    };
    for (auto c : cases) {
        machine.misc.scanline = c.scanline;
        machine.misc.poll_counter = c.poll;
        cpu68k_ctx.cycles = c.cycles;
        EXPECT_EQ(vdp_port_read(0xC00008), c.expected) << c.what;
        EXPECT_EQ(machine.misc.poll_counter, c.poll_after) << c.what;
    }
}

// The fast loop's V counter comes from the 68000's frame cycle: 38 lines of vertical blank
// first (lines 224-261), then the picture from line 0.
TEST_F(VdpPorts, FastLoopVCounterFollowsTheFrameCycle) {
    constexpr int32_t line = 488, blank = 38 * line;
    beam.blank_cycles = blank;
    beam.line_reciprocal = uint32_t((uint64_t(1) << 32) / line + 1);
    const struct {
        const char* what;
        int16_t scanline;
        int32_t at;  // frame cycle
        uint8_t v;
    } cases[] = {
        {"vertical blank starts at line 224", -100, 0, 0xE0},
        {"the last cycle of line 224", -100, line - 1, 0xE0},
        {"line 235, after the jump", -100, 11 * line, 0xE5},
        {"the last cycle of the blank", -100, blank - 1, 0xFF},
        {"the picture starts at line 0", -100, blank, 0x00},
        {"line 100 to its last cycle", -100, blank + 100 * line + line - 1, 100},
        {"line 223", -100, blank + 223 * line, 0xDF},
        {"time after the picture holds at line 224", -100, blank + 240 * line, 0xE0},
        {"far past the frame", -100, INT32_MAX, 0xE0},
        {"before the frame's start", -100, -50, 0xE0},
        {"below -100 as well", -300, blank + 5 * line, 5},
    };
    for (auto c : cases) {
        machine.misc.scanline = c.scanline;
        // A nonzero start shows both a clear and an increment; reading the counter must do
        // neither.
        machine.misc.poll_counter = 0x42;
        // The budget left is what lies between the cycle reached and the run's end.
        beam.run_end = 1000000;
        cpu68k_ctx.cycles = int32_t(1000000 - int64_t(c.at));
        if (c.at == INT32_MAX) beam.run_end = INT32_MAX, cpu68k_ctx.cycles = INT32_MIN;
        EXPECT_EQ(vdp_port_read(0xC00008) >> 8, c.v) << c.what;
        EXPECT_EQ(machine.misc.poll_counter, 0x42) << c.what;
    }
}

TEST_F(VdpPorts, PortDecode) {
    machine.misc.scanline = 5;
    cpu68k_ctx.cycles = 488;
    EXPECT_EQ(vdp_port_read(0xC0000A), 0x0506) << "H/V counter mirror";
    for (uint32_t a = 0xC0000C; a <= 0xC0001F; a += 2) EXPECT_EQ(vdp_port_read(a), 0) << std::hex << a;
    // Writes to the counter and beyond are dropped; the data and control ports have mirrors.
    vdp_port_write(0xC00008, 0x8F02);
    vdp_port_write(0xC00010, 0x8F02);
    EXPECT_EQ(machine.video.reg[15], 0);
    vdp_port_write(0xC00006, 0x8F02);
    EXPECT_EQ(machine.video.reg[15], 2);
    // The command is split across the control port and its mirror, which works only if both share
    // the pending state; the data then goes in through the data port's mirror.
    vdp_port_write(0xC00006, 0x4000);
    vdp_port_write(0xC00004, 0x0000);
    vdp_port_write(0xC00002, 0x1234);
    EXPECT_EQ(machine.vram[0], 0x1234);
    // A byte write arrives with the byte in both halves.
    vdp_port_write(0xC00005, 0x8383);
    // The doubled byte is both register number and value: 0x8383 writes 0x83 to register 3.
    // Repeating it gives the same result because a register write leaves nothing pending.
    vdp_port_write(0xC00005, 0x8383);
    EXPECT_EQ(machine.video.reg[3], 0x83);
}

}  // namespace
}  // namespace vdptest
