// The Z80's memory map: its own 8 KB (twice), the YM2612, the bank register, the tone generator
// and a 32 KB window into the 68000's address space.
#include "core/z80_side.h"

#include "core/bus.h"
#include "core/state.h"
#include "sound/sound.h"

// A Z80 access through the bank window waits for the 68000 to give up its bus: 3.3 Z80 cycles
// on average as measured on consoles (the 68000's bus cycle is 4 of its clocks, 7 / 15 of a
// Z80 cycle each, and the arbiter's hand-over comes on top). Where in that cycle the access
// falls is modelled by the Z80's own position in its slice, so the wait needs no state of its
// own: 3 cycles, or 4 one time in three.
static void bank_window_wait() {
    z80_ctx.cycles -= 3 + (uint32_t(z80_ctx.cycles) % 3 == 0 ? 1 : 0);
}

// The 8 KB of RAM answer again at 0x2000-0x3FFF.
static uint8_t& ram_byte(uint16_t address) { return machine.zram[address & 0x1FFF]; }

uint8_t z80_read8(uint16_t address) {
    if (address < 0x4000) return ram_byte(address);
    if (address >= 0x8000) {
        bank_window_wait();
        return uint8_t(bus_read8(machine.misc.z80_bank * 0x8000u + (address & 0x7FFF)));
    }
    if (address < 0x6000) return (core_options & OPT_YM2612) ? ym2612_read_status() : 0;
    // Nothing drives the data bus here (the bank register is written only): it reads 0xFF, so
    // a Z80 that runs away executes RST 38 as the console's does.
    return 0xFF;
}

// The Z80's frame cycle in master clocks, for the sound chips' writes.
static void sound_time_z80() { sound_set_time((z80_slice_target - z80_ctx.cycles) * 15); }

void z80_write8(uint8_t value, uint16_t address) {
    if (address < 0x4000) {
        ram_byte(address) = value;
        return;
    }
    if (address < 0x6000) {
        sound_time_z80();
        fm_port_write(address & 3, value);
        return;
    }
    if ((address & 0xFFF9) == 0x7F11) {
        sound_time_z80();
        psg_port_write(value);
        return;
    }
    if (address < 0x6100) {
        machine.misc.z80_bank = uint16_t(((machine.misc.z80_bank >> 1) | (value << 8)) & 0x1FF);
        return;
    }
    if (address >= 0x8000) {
        bank_window_wait();
        bus_write8(machine.misc.z80_bank * 0x8000u + (address & 0x7FFF), value);
    }
}

static uint16_t z80_read16(uint16_t address) {
    return uint16_t(z80_read8(address) | (z80_read8(uint16_t(address + 1)) << 8));
}
static void z80_write16(uint16_t value, uint16_t address) {
    z80_write8(uint8_t(value), address);
    z80_write8(uint8_t(value >> 8), uint16_t(address + 1));
}
static uint8_t z80_port_in(uint16_t) { return 0xFF; }
static void z80_port_out(uint16_t, uint8_t) {}
static void z80_irq_ack() { z80_ctx.irq_line = 0; }

void z80_init() {
    std::memset(&z80_ctx, 0, sizeof z80_ctx);
    Z80Context& z = z80_ctx;
    z.read8 = z80_read8;
    z.read16 = z80_read16;
    z.write8 = z80_write8;
    z.write16 = z80_write16;
    z.port_in = z80_port_in;
    z.port_out = z80_port_out;
    // Only Z80 RAM is reached directly; anything else goes through the map.
    z.ram = machine.zram;
    z.ram_size = sizeof machine.zram;
    z.irq_ack = z80_irq_ack;
}

// The interrupt line, IFF1/IFF2, HALT and R survive this reset; only the mode returns to 0.
void z80_reset() {
    Z80Context& z = z80_ctx;
    constexpr uint8_t zero_flag = 0x40;
    z.a = z.a2 = 0;
    z.f = z.f2 = zero_flag;
    z.bc = z.de = z.hl = 0;
    z.bc2 = z.de2 = z.hl2 = 0;
    z.ix = z.iy = 0xFFFF;
    z.i = 0;
    z.cycles = 0;
    z.im = 0;
    z.ei_delay = 0;  // an EI at the end of the last slice does not outlive the reset
    z.pc = 0;
    z.sp = 0x2000;
    machine.misc.z80_read_repeat = 0;
}
