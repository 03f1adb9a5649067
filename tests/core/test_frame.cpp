#include "core/idle_skip.h"
#include "core/z80_side.h"
#include "tests/core/core_fixture.h"
#include "video/video.h"

namespace {

// A cartridge that enables interrupts and idles; the level 4 and level 6 handlers count into
// work RAM words 0xFF0000 and 0xFF0002.
class FrameTest : public MachineTest {
protected:
    void SetUp() override {
        cart.region("U   ");
        cart.put32(0x70, 0x300);
        cart.put32(0x78, 0x310);
        const uint16_t main_loop[] = {0x46FC, 0x2000, 0x60FE};  // move #$2000,sr; bra.s *
        const uint16_t hblank[] = {0x5279, 0x00FF, 0x0000, 0x4E73};  // addq.w #1,$FF0000; rte
        const uint16_t vblank[] = {0x5279, 0x00FF, 0x0002, 0x4E73};  // addq.w #1,$FF0002; rte
        put_code(0x200, main_loop);
        put_code(0x300, hblank);
        put_code(0x310, vblank);
    }
    template <size_t N>
    void put_code(uint32_t at, const uint16_t (&words)[N]) {
        for (size_t i = 0; i < N; ++i) cart.put16(at + 2 * uint32_t(i), words[i]);
    }
    uint16_t hints() { return bus_read16(0xFF0000); }
    uint16_t vints() { return bus_read16(0xFF0002); }
};

TEST_F(FrameTest, HorizontalInterruptSchedule) {
    struct Case {
        uint8_t interval;
        int per_frame;  // raised at lines R+1, 2(R+1), ... up to 224, where it waits for level 6
    } cases[] = {{0, 224}, {1, 112}, {10, 20}, {110, 2}, {223, 1}};
    for (const Case& c : cases) {
        start(0);
        machine.video.reg[0] = 0x10;
        machine.video.reg[1] = 0x60;
        machine.video.reg[10] = c.interval;
        machine_frame();
        uint16_t after_one = hints();
        machine_frame();
        EXPECT_EQ(hints() - after_one, c.per_frame) << "interval " << int(c.interval);
        EXPECT_EQ(vints(), 2) << "interval " << int(c.interval);
    }
}

TEST_F(FrameTest, InterruptsNeedTheirEnableBits) {
    start(0);
    machine.video.reg[0] = 0x00;
    machine.video.reg[1] = 0x40;
    machine.video.reg[10] = 0;
    machine_frame();
    EXPECT_EQ(hints(), 0);
    EXPECT_EQ(vints(), 0);
    // Both requests wait, and the vertical one shows in the status word's F bit.
    EXPECT_EQ(machine.video.irq_pending, VDP_VINT | VDP_HINT);
    EXPECT_EQ(vdp_status() & 0x88, 0x88u);
}

TEST_F(FrameTest, StoppedZ80TimeStillPasses) {
    for (uint32_t fast : {0u, uint32_t(OPT_FAST)}) {
        start(OPT_Z80 | fast);
        machine.misc.z80_run = 0;
        machine_frame();
        EXPECT_EQ(cycles_z80_done, fast ? 38 * 228 : 262 * 228) << fast;
    }
}

TEST_F(FrameTest, PalFrameIsLonger) {
    cart.region("E   ");
    start(0);
    machine_frame();
    EXPECT_GE(cycles_68k_done, 312 * 487);
    EXPECT_LT(cycles_68k_done, 312 * 487 + 46);
}

TEST_F(FrameTest, FastLoopStopsAnIdlingCpu) {
    const struct {
        const char* region;
        uint8_t reg1;
        int32_t vblank_budget;
        int picture_lines;
    } cases[] = {
        {"U   ", 0x60, 38 * 488, 224},
        {"E   ", 0x60, 88 * 487, 224},
        {"E   ", 0x68, 72 * 487, 240},  // 240 lines: the blank is 16 lines shorter
        {"U   ", 0x68, 38 * 488, 224},  // a 60 Hz machine ignores the bit
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.region) + (c.reg1 & 8 ? " with 240 lines" : ""));
        cart.region(c.region);
        start(OPT_FAST);
        machine.video.reg[1] = c.reg1;
        machine_frame();
        // The idle loop is caught before the first block: only the vertical blank's budget ran.
        EXPECT_GE(cycles_68k_done, c.vblank_budget);
        EXPECT_LT(cycles_68k_done, c.vblank_budget + 60);
        EXPECT_EQ(vints(), 1);
        EXPECT_EQ(machine.misc.scanline, -100);
        EXPECT_EQ(beam.picture_lines, c.picture_lines);
    }
}

TEST_F(FrameTest, TallFrameMovesTheVerticalBlank) {
    cart.region("E   ");
    start(0);
    machine.video.reg[0] = 0x10;
    machine.video.reg[1] = 0x68;
    machine.video.reg[10] = 0;
    machine_frame();
    const uint16_t after_one = hints();
    machine_frame();
    EXPECT_EQ(hints() - after_one, 240) << "every line 1-240, line 240's after level 6";
    EXPECT_GE(cycles_68k_done, 312 * 487) << "the frame keeps its length";
}

TEST_F(FrameTest, FastLoopRunsBusyCpuForTheWholeFrame) {
    // A counting loop never looks idle: addq.l #1,d1; bra.s back.
    const uint16_t busy[] = {0x46FC, 0x2000, 0x5281, 0x60FC};
    put_code(0x200, busy);
    start(OPT_FAST);
    machine_frame();
    EXPECT_GE(cycles_68k_done, 18544 + 18 * 6832);
}

TEST_F(FrameTest, SixButtonPhaseTimesOut) {
    start(OPT_SIX_BUTTON);
    bus_write8(0xA10003, 0x00);
    bus_write8(0xA10003, 0x40);
    EXPECT_EQ(machine.misc.pad_th_phase[0], 1);
    machine_frame();
    EXPECT_EQ(machine.misc.pad_th_phase[0], 0);
    EXPECT_EQ(machine.misc.pad_timeout[0], uint8_t(262));
}

// A Z80 loop proved idle is remembered from one slice to the next, so a later slice must see
// both a flag the 68000 sets and a change to the loop's own code in Z80 RAM. Both frame loops,
// with the skipping off and on, end in the same Z80 RAM and registers.
TEST_F(FrameTest, RememberedZ80LoopSeesItsFlagAndItsCodeChange) {
    const uint8_t program[] = {
        0x3A, 0x00, 0x10,  // 0000 wait: ld a,(1000h)
        0xB7,              // 0003       or a
        0x28, 0xFA,        // 0004       jr z,wait
        0x21, 0x02, 0x10,  // 0006       ld hl,1002h
        0x34,              // 0009       inc (hl)
        0xAF,              // 000A       xor a
        0x32, 0x00, 0x10,  // 000B       ld (1000h),a
        0x18, 0xF0,        // 000E       jr wait
    };
    for (uint32_t fast : {0u, uint32_t(OPT_FAST)}) {
        std::vector<uint8_t> ram[2];
        uint16_t pc[2] = {};
        for (bool skip : {false, true}) {
            SCOPED_TRACE(std::string(fast ? "fast loop" : "accurate loop") + (skip ? ", skipping" : ""));
            start(OPT_Z80 | OPT_YM2612 | fast);
            idle_skip.on = skip;
            const uint64_t skipped = idle_skip.z80_skipped;
            std::memcpy(machine.zram, program, sizeof program);
            machine.zram[0x1003] = 7;
            z80_reset();
            machine.misc.z80_run = 1;
            machine.misc.z80_reset_held = 0;
            for (int f = 0; f < 3; ++f) machine_frame();
            EXPECT_EQ(machine.zram[0x1002], 0) << "counted without a flag";
            machine.zram[0x1000] = 1;  // the 68000 sets the flag
            machine_frame();
            EXPECT_EQ(machine.zram[0x1002], 1) << "the flag was not seen";
            machine_frame();
            machine.zram[0x0001] = 0x03;  // now the loop waits on 1003h, which is set
            machine_frame();
            EXPECT_GT(machine.zram[0x1002], 1) << "the changed code was not run";
            ram[skip].assign(machine.zram, machine.zram + 0x2000);
            pc[skip] = z80_ctx.pc;
            EXPECT_EQ(idle_skip.z80_skipped > skipped, skip) << "what was skipped";
            idle_skip.on = true;
        }
        EXPECT_TRUE(ram[0] == ram[1]) << "Z80 RAM";
        EXPECT_EQ(pc[0], pc[1]);
    }
}

}  // namespace
