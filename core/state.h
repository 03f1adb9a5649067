// The emulated console's state: one Machine record plus the core globals beside it. Plain
// records only; the operations on them are in core/machine.h and the chips' own headers.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/core_types.h"
#include "cpu68k/cpu68k.h"
#include "z80/z80.h"

// Small machine state saved raw as the "misc" block; its layout is file format.
struct MiscState {
    uint8_t poll_counter;
    uint8_t z80_run;
    uint8_t pad_th_phase[2];
    int16_t scanline;
    uint8_t z80_reset_held;  // 1 while the 68000 holds the Z80's reset line (0xA11200 bit 0 = 0)
    uint8_t hw_version;
    uint8_t pal;
    uint8_t sram_reg;
    uint16_t z80_bank;
    uint16_t z80_last_read;
    uint16_t z80_read_repeat;
    uint8_t pad_timeout[2];
    uint8_t sram_changed;
    uint8_t reserved1[13];
};
static_assert(sizeof(MiscState) == 32);
static_assert(offsetof(MiscState, scanline) == 4);
static_assert(offsetof(MiscState, hw_version) == 7);
static_assert(offsetof(MiscState, z80_bank) == 10);
static_assert(offsetof(MiscState, z80_read_repeat) == 14);
static_assert(offsetof(MiscState, pad_timeout) == 16);
static_assert(offsetof(MiscState, sram_changed) == 18);

// VDP register and port state, saved raw as the "video" block.
struct VideoState {
    uint8_t reg[32];
    uint32_t command;
    uint8_t command_pending;
    uint8_t access;
    uint16_t addr;
    uint32_t status;      // bit 7 (F) is read from irq_pending, bit 1 (DMA busy) from the time
    uint8_t irq_pending;  // VDP_VINT, VDP_HINT: raised and not yet taken by the 68000
    uint8_t reserved[19];
};
// Interrupts the VDP keeps pending until the 68000 takes them.
enum VdpIrq : uint8_t { VDP_VINT = 1, VDP_HINT = 2 };
static_assert(sizeof(VideoState) == 64);
static_assert(offsetof(VideoState, command) == 32);
static_assert(offsetof(VideoState, command_pending) == 36);
static_assert(offsetof(VideoState, access) == 37);
static_assert(offsetof(VideoState, addr) == 38);
static_assert(offsetof(VideoState, status) == 40);
static_assert(offsetof(VideoState, irq_pending) == 44);

// Memories the 68000 sees as words (ram, vram, the cartridge image) hold each word in host
// order: the byte at 68000 address a lives at byte index a ^ 1 on this little-endian host.
struct Machine {
    uint16_t ram[0x8000];
    uint16_t vram[0x8000];
    uint8_t zram[0x2000];
    uint8_t ioports[16];
    uint8_t reserved[112];
    uint16_t highpal[64];
    uint16_t cram[64];
    uint16_t vsram[64];
    uint8_t* rom;
    uint32_t romsize;
    MiscState misc;
    VideoState video;
};
static_assert(offsetof(Machine, vram) == 0x10000);
static_assert(offsetof(Machine, zram) == 0x20000);
static_assert(offsetof(Machine, ioports) == 0x22000);
static_assert(offsetof(Machine, highpal) == 0x22080);
static_assert(offsetof(Machine, cram) == 0x22100);
static_assert(offsetof(Machine, vsram) == 0x22180);
static_assert(offsetof(Machine, rom) == 0x22200);

struct CartRam {
    uint8_t* data;
    uint32_t start;
    uint32_t end;  // inclusive
    uint8_t detect_pending;
};

// Bank switching for images over 4 MB: block_of[bank] is the 512 KB block of the image buffer
// that currently holds that bank.
struct BankMap {
    uint8_t* swap_buffer;
    uint8_t block_of[16];
    uint32_t blocks;  // whole 512 KB blocks in the image
};

// 68000 cycles per line on a 60 Hz and on a 50 Hz machine.
constexpr int32_t cpu_line_cycles_ntsc = 488, cpu_line_cycles_pal = 487;

// The frame being run: its shape, fixed at the frame's start (register 1 bit 3 makes 240 picture
// lines on a 50 Hz machine only), and the beam position the H/V counter reads.
struct BeamState {
    int32_t picture_lines;  // 224 or 240
    int32_t lines;          // 262 or 312
    // The V counter reads the line number in 8 bits, and from line v_jump_line on the line
    // number less v_jump_back, so that the vertical blank counts up to 0xFF again.
    int32_t v_jump_line;
    int32_t v_jump_back;
    // Fast loop (misc.scanline -100): the 68000's frame cycle is run_end less its remaining
    // budget. The vertical blank runs first, over cycles 0 .. blank_cycles - 1, as the lines
    // from picture_lines on; the picture's lines follow from line 0.
    int32_t run_end;
    int32_t blank_cycles;
    int32_t line_cycles;
    uint32_t line_reciprocal;  // 2^32 / line_cycles, rounded up
    uint32_t hv_reads;         // H/V counter reads so far, for the fast loop's idle test
};

extern Machine machine;
extern BeamState beam;
extern uint32_t core_options;
extern uint32_t pads[2];
extern CartRam cart_ram;
extern BankMap bank_map;
extern int32_t cycles_68k_done;
// The budget of the 68000 slice that is running; between runs, the cycles the last one left, so
// that cycles_68k_done + cpu68k_budget - cpu68k_ctx.cycles is the 68000's frame cycle either way.
extern int32_t cpu68k_budget;
// DMA timing within the current frame, in 68000 cycles from its start: what transfers have held
// the 68000 so far, and when the VDP's last fill or copy ends.
extern int32_t dma_stall_cycles;
extern int32_t vdp_busy_until;
extern int32_t cycles_z80_done;
extern int32_t z80_slice_target;  // the frame cycle the running Z80 slice ends at
extern int32_t skip_render;
extern Cpu68kContext cpu68k_ctx;
extern Z80Context z80_ctx;

// The line the 68000 is on. The fast loop knows it from the 68000's frame cycle: the vertical
// blank first, then the picture's lines. The extra time it gives a busy 68000 after the picture
// holds at the vertical blank's first line, so the vertical blank of the next frame carries on
// from there without a step back.
inline int beam_line() {
    int64_t line = machine.misc.scanline;
    if (line <= -100) {
        int64_t at = int64_t(beam.run_end) - cpu68k_ctx.cycles;
        if (at < 0) at = 0;
        const bool blank = at < beam.blank_cycles;
        if (!blank) at -= beam.blank_cycles;
        line = int64_t((uint64_t(at) * beam.line_reciprocal) >> 32);
        if (blank) line += beam.picture_lines;
        else if (line > beam.picture_lines) line = beam.picture_lines;
    }
    if (line >= beam.lines) line = beam.lines - 1;
    return line < 0 ? 0 : int(line);
}

// The 68000 cycles from a point `cycles_left` before the end of its run to the next change of
// line, where the V counter may change; INT32_MAX when it cannot change before the run ends.
inline int32_t beam_cycles_to_next_line(int32_t cycles_left) {
    if (machine.misc.scanline > -100 || beam.line_cycles <= 0) return INT32_MAX;
    const int64_t at = int64_t(beam.run_end) - cycles_left;
    int64_t next;
    if (at < 0) {
        return 0;
    } else if (at < beam.blank_cycles) {
        next = (at / beam.line_cycles + 1) * beam.line_cycles;
    } else {
        const int64_t line = (at - beam.blank_cycles) / beam.line_cycles;
        if (line >= beam.picture_lines) return INT32_MAX;
        next = beam.blank_cycles + (line + 1) * beam.line_cycles;
    }
    return int32_t(std::min<int64_t>(next - at, INT32_MAX));
}

// Host-order word access into the word-organised memories.
inline uint16_t host_load16(const void* p) {
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}
inline void host_store16(void* p, uint16_t v) { std::memcpy(p, &v, 2); }
