// The run loop, program-counter rebasing, exception entry and interrupt acceptance.
#include "cpu68k/cpu68k.h"

#include "cpu68k/core.h"
#include "cpu68k/opcode_table.h"
#include "cpu68k/timing.h"

namespace cpu68k {

namespace {

// Where the instruction stream points when the PC lies outside the cartridge image and work RAM
// (the I/O area, the gap past a short image): zero words, so such code reads as
// ORI.B #0,D0 and runs on to the next region, as unmapped reads of the bus return 0.
constexpr uint32_t guard_words = 32;
const uint16_t guard[guard_words] = {};

}  // namespace

namespace {

void place_pc(Cpu& s, uint32_t address) {
    Cpu68kContext* c = s.ctx;
    // The stream is read as whole words; an odd target (an address error on the chip, which
    // this core never raises) runs from the word that holds it.
    uint32_t t = address & 0xFFFFFE;
    if ((t & 0xE00000) == 0xE00000) {
        const uint16_t* ram = c->ram_base;
        c->pc_base = uintptr_t(ram) - (t & 0xFF0000);
        s.begin = ram;
        s.end = ram + 0x8000;
        s.pc = ram + ((t & 0xFFFF) >> 1);
        return;
    }
    const uint8_t* rom = c->rom_base_ref ? *c->rom_base_ref : nullptr;
    uint32_t size = c->rom_size_ref ? *c->rom_size_ref : 0;
    if (size > 0xE00000) size = 0xE00000;
    if (rom && t < size) {
        const uint16_t* image = reinterpret_cast<const uint16_t*>(rom);
        c->pc_base = uintptr_t(rom);
        s.begin = image;
        s.end = image + ((size + 1) >> 1);
        s.pc = image + (t >> 1);
        return;
    }
    // The window stops where work RAM begins, so that running on into it reads the RAM.
    uint32_t words = (0xE00000 - t) >> 1;
    c->pc_base = uintptr_t(guard) - t;
    s.begin = guard;
    s.end = guard + (words < guard_words ? words : guard_words);
    s.pc = guard;
}

// Between two instructions: either the PC ran off its window, or a callback changed the
// interrupt level during the last instruction.
[[gnu::noinline]] void at_stream_end(Cpu& s) {
    const bool irq = s.irq_changed;
    s.irq_changed = false;
    place_pc(s, pc_address(s));
    if (irq && s.ctx->irq_level) irq_check(s);
}

}  // namespace

void jump_to(Cpu& s, uint32_t address) {
    place_pc(s, address);
    if (s.irq_changed) [[unlikely]]
        s.end = s.begin;
}

void exception(Cpu& s, uint32_t vector_address, uint32_t return_pc) {
    Cpu68kContext* c = s.ctx;
    if (!(c->sr_high & 0x20)) {
        uint32_t sp = s.reg[15];
        s.reg[15] = c->other_sp;
        c->other_sp = sp;
    }
    uint32_t sr = sr_compose(s);
    push32(s, return_pc);
    s.reg[15] -= 2;
    mem_write<2>(s, s.reg[15], sr);
    uint32_t target = mem_read<4>(s, vector_address);
    c->sr_high |= 0x20;
    jump_to(s, target);
}

void irq_check(Cpu& s) {
    Cpu68kContext* c = s.ctx;
    // Levels above 7 are never raised by this system; they are taken as level 7.
    uint32_t level = c->irq_level > 7 ? 7 : c->irq_level;
    if (level <= 6 && level <= uint32_t(c->sr_high & 7)) return;
    exception(s, 0x60 + 4 * level, pc_address(s));
    c->sr_high = uint8_t(0x20 | level);
    c->irq_level = c->irq_ack ? uint8_t(c->irq_ack(int32_t(level))) : 0;
    c->stopped = 0;
    s.cycles -= irq_time;
}

}  // namespace cpu68k

void cpu68k_execute(Cpu68kContext* ctx) {
    using namespace cpu68k;
    Cpu s{ctx, ctx->d, nullptr, nullptr, nullptr, ctx->cycles, ctx->flags & 15u, false};
    ctx->run = &s;
    // The PC handed in may come from the bus's rebase, which knows no bounds: place it in a
    // readable window first.
    jump_to(s, uint32_t(uintptr_t(ctx->pc) - ctx->pc_base));
    if (ctx->irq_level) irq_check(s);
    if (ctx->stopped) {
        // The placed PC is the one handed in wherever that was readable memory.
        ctx->pc = s.pc;
        ctx->cycles = 0;
        ctx->run = nullptr;
        return;
    }
    const Routine* table = opcode_table;
    while (s.cycles >= 0) {
        if (s.pc >= s.end) [[unlikely]]
            at_stream_end(s);
        uint32_t op = *s.pc++;
        s.cycles -= table[op](s, op);
    }
    ctx->pc = s.pc;
    ctx->flags = uint8_t(s.flags);
    ctx->cycles = s.cycles;
    ctx->run = nullptr;
}

void cpu68k_irq_changed(Cpu68kContext* ctx) {
    if (!ctx->run) return;
    cpu68k::Cpu& s = *static_cast<cpu68k::Cpu*>(ctx->run);
    s.irq_changed = true;
    s.end = s.begin;
}
