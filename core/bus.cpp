// The 68000 memory map: work RAM, cartridge RAM, ROM, and the I/O area behind io_read16 /
// io_write8 / io_write16, each path testing the most frequent region first.
#include "core/bus.h"

#include "core/m68k_side.h"
#include "core/state.h"
#include "core/z80_side.h"
#include "sound/sound.h"
#include "video/video.h"

uint8_t z80_read_flag;

static inline uint8_t* ram_bytes() { return reinterpret_cast<uint8_t*>(machine.ram); }
static inline bool is_ram(uint32_t a) { return (a & 0xE00000) == 0xE00000; }
static inline uint16_t ram_word(uint32_t a) { return host_load16(ram_bytes() + (a & 0xFFFE)); }
static inline void ram_store(uint32_t a, uint16_t v) { host_store16(ram_bytes() + (a & 0xFFFE), v); }

static inline bool in_cart_ram(uint32_t a) { return a >= cart_ram.start && a <= cart_ram.end; }
// Bytes of a multi-byte read that run past the window's end (or any byte while the buffer is
// missing) read as 0.
static inline uint32_t cart_ram_byte(uint32_t a) {
    return (cart_ram.data && a >= cart_ram.start && a <= cart_ram.end) ? cart_ram.data[a - cart_ram.start] : 0;
}
static inline bool cart_ram_readable(uint32_t a) { return (machine.misc.sram_reg & 1) && in_cart_ram(a); }

// The image buffer holds at least 4 zero bytes past the length rounded up to 4 (the loader
// allocates it so), which covers the bytes a word or long read at the very end touches.
static inline uint16_t rom_word(uint32_t a) { return host_load16(machine.rom + (a & ~1u)); }

uint32_t bus_read8(uint32_t address) {
    uint32_t a = address & 0xFFFFFF;
    if (is_ram(a)) return ram_bytes()[(a & 0xFFFF) ^ 1];
    if (cart_ram_readable(a)) return cart_ram_byte(a);
    if (a < machine.romsize) return machine.rom[a ^ 1];
    uint16_t w = io_read16(a & ~1u);
    return (a & 1) ? (w & 0xFF) : (w >> 8);
}

uint32_t bus_read16(uint32_t address) {
    uint32_t a = address & 0xFFFFFE;
    if (is_ram(a)) return ram_word(a);
    if (cart_ram_readable(a)) return (cart_ram_byte(a) << 8) | cart_ram_byte(a + 1);
    if (a < machine.romsize) return rom_word(a);
    return io_read16(a);
}

uint32_t bus_read32(uint32_t address) {
    uint32_t a = address & 0xFFFFFE;
    // A long read at RAM offset 0xFFFE takes its low half from offset 0, as the mirror does.
    if (is_ram(a)) return (uint32_t(ram_word(a)) << 16) | ram_word(a + 2);
    if (cart_ram_readable(a))
        return (cart_ram_byte(a) << 24) | (cart_ram_byte(a + 1) << 16) | (cart_ram_byte(a + 2) << 8) |
               cart_ram_byte(a + 3);
    if (a < machine.romsize) return (uint32_t(rom_word(a)) << 16) | rom_word(a + 2);
    return (uint32_t(io_read16(a)) << 16) | io_read16((a + 2) & 0xFFFFFF);
}

void bus_write8(uint32_t address, uint32_t value) {
    uint32_t a = address & 0xFFFFFF;
    if (is_ram(a)) {
        ram_bytes()[(a & 0xFFFF) ^ 1] = uint8_t(value);
        return;
    }
    io_write8(a, uint8_t(value));
}

void bus_write16(uint32_t address, uint32_t value) {
    uint32_t a = address & 0xFFFFFE;
    if (is_ram(a)) {
        ram_store(a, uint16_t(value));
        return;
    }
    io_write16(a, uint16_t(value));
}

void bus_write32(uint32_t address, uint32_t value) {
    uint32_t a = address & 0xFFFFFE;
    if (is_ram(a)) {
        ram_store(a, uint16_t(value >> 16));
        ram_store(a + 2, uint16_t(value));
        return;
    }
    io_write16(a, uint16_t(value >> 16));
    io_write16((a + 2) & 0xFFFFFF, uint16_t(value));
}

uint8_t pad_read(int pad) {
    uint8_t d = machine.ioports[pad + 1];
    uint8_t c = machine.ioports[pad + 4];
    uint32_t k = ~pads[pad];
    bool th = d & 0x40;
    uint32_t v;
    uint8_t phase = machine.misc.pad_th_phase[pad];
    bool six = core_options & OPT_SIX_BUTTON;
    if (six && phase == 2)
        v = th ? (k & 0x3F) : ((k >> 2) & 0x30);
    else if (six && phase == 3)
        v = th ? (((k >> 8) & 0x0F) | (k & 0x30)) : (((k & 0xC0) | 0x3C) >> 2);
    else
        v = th ? (k & 0x3F) : (((k >> 2) & 0x30) | (k & 3));
    return uint8_t(v | (c & d));
}

// With no Z80 to change it, a RAM byte that a program polls changes on every read, so waiting
// loops end.
static uint16_t z80_ram_read(uint32_t a) {
    MiscState& m = machine.misc;
    uint16_t offset = uint16_t(a & 0x1FFF);
    if (!(core_options & OPT_Z80)) {
        if (offset == m.z80_last_read) {
            uint16_t n = m.z80_read_repeat;
            if ((n & 15) == 15 && z80_read_flag == 0) {
                z80_read_flag = 1;
                return 0;
            }
            m.z80_read_repeat = uint16_t(n + 1);
            z80_read_flag = 0;
            return n;
        }
        m.z80_read_repeat = 0;
        m.z80_last_read = offset;
    }
    return uint16_t((machine.zram[offset] << 8) | machine.zram[(offset + 1) & 0x1FFF]);
}

uint16_t io_read16(uint32_t a) {
    if (a >= 0xA00000 && a <= 0xA03FFF) return z80_ram_read(a);
    if (a >= 0xA04000 && a <= 0xA04003) {
        if (core_options & OPT_YM2612) return uint16_t(ym2612_read_status() << 8);
        return uint16_t((machine.misc.poll_counter++ & 3) << 8);
    }
    if (a >= 0xA10000 && a <= 0xA1001F) {
        unsigned index = (a >> 1) & 15;
        uint8_t v;
        if (index == 0) v = machine.misc.hw_version;
        else if (index <= 2) v = pad_read(int(index - 1)) | (machine.ioports[index] & 0x80);
        else v = machine.ioports[index];
        return uint16_t(v * 0x101);
    }
    if (a == 0xA11100) return uint16_t(machine.misc.z80_run << 8);
    if (a >= 0xC00000 && a <= 0xC0001F) return vdp_port_read(a);
    return 0;
}

static void io_port_write(uint32_t a, uint8_t v) {
    unsigned index = (a >> 1) & 15;
    if ((core_options & OPT_SIX_BUTTON) && (index == 1 || index == 2)) {
        int p = int(index - 1);
        machine.misc.pad_timeout[p] = 0;
        if (!(machine.ioports[index] & 0x40) && (v & 0x40)) machine.misc.pad_th_phase[p]++;
    }
    machine.ioports[index] = v;
}

// Bank mapper: slot s of the cartridge area always shows image block s, so a bank change swaps
// whole 512 KB blocks. Banks and slots outside the image (or past the 16-entry table) are
// ignored: their source block does not exist.
static void bank_write(uint32_t a, uint8_t bank) {
    BankMap& b = bank_map;
    if (!b.swap_buffer) return;
    unsigned limit = b.blocks < 16 ? b.blocks : 16;
    unsigned s = (a >> 1) & 7;
    if (bank >= limit || s >= limit) return;
    unsigned from = b.block_of[bank];
    if (from == s) return;
    uint8_t* rom = machine.rom;
    std::memcpy(b.swap_buffer, rom + s * 0x80000u, 0x80000);
    std::memcpy(rom + s * 0x80000u, rom + from * 0x80000u, 0x80000);
    std::memcpy(rom + from * 0x80000u, b.swap_buffer, 0x80000);
    // The bank that block s held moves to the wanted bank's old block. It is found by looking
    // it up: block_of[s] names where bank s is, not which bank block s holds.
    for (unsigned held = 0; held < limit; ++held) {
        if (b.block_of[held] == s) {
            b.block_of[held] = uint8_t(from);
            break;
        }
    }
    b.block_of[bank] = uint8_t(s);
}

// The 68000's frame cycle in master clocks, for the sound chips' writes.
static void sound_time_68k() { sound_set_time((cycles_68k_done + cpu68k_budget - cpu68k_ctx.cycles) * 7); }

void fm_port_write(int port, uint8_t value) {
    if (!(core_options & OPT_YM2612)) return;
    if (ym2612_write_is_heard(port, value)) sound_catch_up();
    ym2612_write(port, value);
}

void psg_port_write(uint8_t value) {
    if (!(core_options & OPT_SN76496)) return;
    sound_catch_up_psg();
    sn76496_write(value);
}

void io_write8(uint32_t a, uint8_t v) {
    if (a == 0xC00011 || a == 0xA07F11) {
        sound_time_68k();
        psg_port_write(v);
        return;
    }
    if (a >= 0xC00000 && a <= 0xC0001F) {
        vdp_port_write(a, uint16_t(v * 0x101));
        return;
    }
    if (a >= 0xA00000 && a <= 0xA03FFF) {
        machine.zram[a & 0x1FFF] = v;
        return;
    }
    if (a >= 0xA04000 && a <= 0xA04003) {
        sound_time_68k();
        fm_port_write(int(a & 3), v);
        return;
    }
    if (a >= 0xA10000 && a <= 0xA1001F) {
        io_port_write(a, v);
        return;
    }
    // Both lines are bit 0 of the byte (bit 8 of the word); the other bits are not wired.
    if (a == 0xA11100) {
        machine.misc.z80_run = (v & 1) ^ 1;
        return;
    }
    // A Z80 held in reset does not run, whoever has its bus; released, it starts from address 0
    // with its registers as the reset left them. The YM2612 shares the reset line.
    if (a == 0xA11200) {
        if (!(v & 1)) {
            z80_reset();
            sound_time_68k();
            if ((core_options & OPT_YM2612) && ym2612_ready()) {
                sound_catch_up();
                ym2612_reset_pin();
            }
        }
        machine.misc.z80_reset_held = (v & 1) ^ 1;
        return;
    }
    if (a == 0xA06000) {
        machine.misc.z80_bank = uint16_t(((machine.misc.z80_bank >> 1) | (v << 8)) & 0x1FF);
        return;
    }
    if (!(machine.misc.sram_reg & 2) && in_cart_ram(a)) {
        if (cart_ram.data && cart_ram.data[a - cart_ram.start] != v) {
            cart_ram.data[a - cart_ram.start] = v;
            machine.misc.sram_changed = 1;
        }
        return;
    }
    if (a == 0xA130F1) {
        machine.misc.sram_reg = v;
        return;
    }
    if ((a & 0xFFFFF1) == 0xA130F1) bank_write(a, v);
}

void io_write16(uint32_t a, uint16_t v) {
    if (a >= 0xC00000 && a <= 0xC0001F) {
        vdp_port_write(a, v);
        return;
    }
    if (a >= 0xA10000 && a <= 0xA1001F) {
        io_port_write(a, uint8_t(v));
        return;
    }
    io_write8(a, uint8_t(v >> 8));
    io_write8((a + 1) & 0xFFFFFF, uint8_t(v));
}

const uint16_t* bus_rebase_pc(const uint16_t* pc) {
    Cpu68kContext& c = cpu68k_ctx;
    uint32_t t = uint32_t(uintptr_t(pc) - c.pc_base) & 0xFFFFFF;
    uintptr_t base;
    if (t < machine.romsize) base = uintptr_t(machine.rom);
    else if (t >= 0xE00000) base = uintptr_t(machine.ram) - (t & 0xFF0000);
    else base = uintptr_t(machine.rom);
    c.pc_base = base;
    return reinterpret_cast<const uint16_t*>(base + t);
}

void bus_install() {
    cpu68k_install_memory(cpu68k_ctx, {machine.ram, &machine.rom, &machine.romsize, bus_read8, bus_read16,
                                       bus_read32, bus_write8, bus_write16, bus_write32, bus_rebase_pc});
    // The VDP is the only source of 68000 interrupts.
    cpu68k_ctx.irq_ack = vdp_irq_ack;
    vdp_irq_output = cpu68k_set_irq;
    vdp_dma_read16 = bus_read16;
}
