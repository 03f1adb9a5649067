// DMA: 68000 memory to VRAM, CRAM or VSRAM, VRAM fill and VRAM copy, each completed inside the
// port write that starts it. Their memory effects are immediate; their time is not: a 68000
// transfer holds the 68000 for as long as the console's VDP takes to move the words, and a
// fill or copy keeps the VDP busy while the 68000 runs on, so that a transfer started before it
// ends waits for it.
#include "core/state.h"
#include "video/vdp.h"
#include "video/video.h"

uint32_t (*vdp_dma_read16)(uint32_t address);

namespace {

unsigned dma_length(const uint8_t* reg) { return reg[19] | unsigned(reg[20]) << 8; }

// Units the VDP moves per line, in the display and in the blank, in 32- and 40-cell mode: words
// for 68000 transfers, bytes for fills and copies.
enum DmaKind { TO_VRAM, TO_CRAM_VSRAM, FILL, COPY };
struct DmaRate {
    uint16_t display, blank;
};
constexpr DmaRate dma_rates[4][2] = {
    {{8, 83}, {9, 102}}, {{16, 167}, {18, 205}}, {{15, 166}, {17, 204}}, {{8, 83}, {9, 102}}};

// 68000 cycles to move `units` at the rate of the line the transfer starts in.
int32_t transfer_cycles(DmaKind kind, uint32_t units) {
    const VideoState& v = machine.video;
    const DmaRate& r = dma_rates[kind][v.reg[12] & 1];
    const bool blank = (v.status & 0x08) || !(v.reg[1] & 0x40);
    const uint32_t per_line = blank ? r.blank : r.display;
    const uint32_t line = machine.misc.pal ? cpu_line_cycles_pal : cpu_line_cycles_ntsc;
    return int32_t((units * line + per_line - 1) / per_line);
}

int32_t cpu_now() { return cycles_68k_done + cpu68k_budget - cpu68k_ctx.cycles; }

void hold_68000(int32_t cycles) {
    cpu68k_ctx.cycles -= cycles;
    dma_stall_cycles += cycles;
}

// A transfer started while a fill or copy still runs waits for it, and so does the 68000.
void wait_for_vdp() {
    const int32_t wait = vdp_busy_until - cpu_now();
    if (wait > 0) hold_68000(wait);
}

void occupy_vdp(DmaKind kind, uint32_t units) { vdp_busy_until = cpu_now() + transfer_cycles(kind, units); }

// The VRAM byte at VDP byte address b: high half of word b >> 1 for even b, low half for odd.
void vram_store_byte(unsigned b, uint8_t value) {
    ++vdp_generation;
    uint16_t& word = machine.vram[(b >> 1) & 0x7FFF];
    if (b & 1) word = uint16_t((word & 0xFF00) | value);
    else word = uint16_t((word & 0x00FF) | value << 8);
}

void dma_from_68000(unsigned len) {
    VideoState& v = machine.video;
    const uint8_t* reg = v.reg;
    uint32_t src = (reg[21] | uint32_t(reg[22]) << 8 | uint32_t(reg[23]) << 16) << 1;
    // The VDP cannot master the Z80, I/O and VDP areas.
    if (src >= 0x800000 && src < 0xE00000) return;
    if (!vdp_dma_read16) return;
    int count = int(len);
    // Colour RAM holds 64 entries; a long transfer into it is cut short.
    if (v.access == 3 && count > 128 - int(v.addr)) count = 128 - int(v.addr);
    if (count <= 0) return;
    const DmaKind kind = v.access == 3 || v.access == 5 ? TO_CRAM_VSRAM : TO_VRAM;
    wait_for_vdp();
    hold_68000(transfer_cycles(kind, uint32_t(count)));
    for (int i = 0; i < count; ++i, src += 2)
        vdp_data_write(uint16_t(vdp_dma_read16(src & 0xFFFFFF)));
}

uint8_t vram_load_byte(unsigned b) {
    const uint16_t word = machine.vram[(b >> 1) & 0x7FFF];
    return uint8_t(b & 1 ? word : word >> 8);
}

// VRAM copy moves len bytes (0: 65536) one at a time: the byte at source byte address
// (reg 22:reg 21) + i goes to addr, which then advances by the increment, so a block is copied
// as it is with an increment of 1. Both addresses wrap at the end of VRAM. A copy command's code
// bits read as a VRAM read, so the store does not depend on the access code.
void vram_copy(unsigned len) {
    VideoState& v = machine.video;
    const unsigned src = v.reg[21] | unsigned(v.reg[22]) << 8;
    const unsigned count = len ? len : 0x10000;
    wait_for_vdp();
    occupy_vdp(COPY, count);
    for (unsigned i = 0; i < count; ++i) {
        vram_store_byte(v.addr, vram_load_byte((src + i) & 0xFFFF));
        v.addr = uint16_t(v.addr + v.reg[15]);
    }
}

}  // namespace

bool vdp_dma_busy() { return vdp_busy_until > cpu_now(); }

void vdp_dma() {
    const uint8_t* reg = machine.video.reg;
    if (!(reg[1] & 0x10)) return;
    const unsigned len = dma_length(reg);
    switch (reg[23] >> 6) {
    case 0:
    case 1: dma_from_68000(len); break;
    case 2: break;  // the fill waits for its data word
    case 3: vram_copy(len); break;
    }
}

void vdp_fill(uint16_t value) {
    VideoState& v = machine.video;
    const unsigned len = dma_length(v.reg);
    wait_for_vdp();
    occupy_vdp(FILL, len + 1);
    vram_store_byte(v.addr, uint8_t(value));
    for (unsigned i = 0; i < len; ++i) {
        vram_store_byte(v.addr ^ 1u, uint8_t(value >> 8));
        v.addr = uint16_t(v.addr + v.reg[15]);
    }
}
