// The live state of one run and the helpers every instruction routine shares: the instruction
// stream, the memory callbacks, the status register and the flag rules.
#pragma once

#include <cstddef>
#include <cstdint>

#include "cpu68k/cpu68k.h"

static_assert(offsetof(Cpu68kContext, a) == offsetof(Cpu68kContext, d) + 32,
              "registers are addressed by their 4-bit number across d and a");

namespace cpu68k {

// Flag bits of `flags` (N, Z, C, V) and the X bit of `x_flag`.
constexpr uint32_t FLAG_N = 8, FLAG_Z = 4, FLAG_C = 2, FLAG_V = 1;
constexpr uint32_t X_BIT = 2;

// What a run keeps outside the record: the PC, the window of host memory it may read the
// instruction stream from, the remaining budget and N, Z, C, V.
struct Cpu {
    Cpu68kContext* ctx;
    uint32_t* reg;  // D0-D7 then A0-A7
    const uint16_t* pc;
    const uint16_t* begin;
    const uint16_t* end;
    int32_t cycles;
    uint32_t flags;
    // A callback changed the interrupt level (cpu68k_irq_changed): it is looked at once the
    // instruction in progress has ended. Until then `end` is held at `begin`, so that wherever
    // the instruction leaves the PC (a short branch back included), the next instruction
    // boundary finds it.
    bool irq_changed;
};

// An instruction routine: runs one opcode with the PC past the opcode word, returns its charge.
using Routine = int (*)(Cpu&, uint32_t opcode);

// The 68000 program counter of the host PC.
inline uint32_t pc_address(const Cpu& s) { return uint32_t(uintptr_t(s.pc) - s.ctx->pc_base); }

// Points the PC at a new 68000 address (top byte dropped), choosing the region's base.
void jump_to(Cpu& s, uint32_t address);

// Sequential execution reached the end of the stream window: rebase by the normal rule.
inline void stream_leave(Cpu& s) { jump_to(s, pc_address(s)); }

inline uint32_t stream16(Cpu& s) {
    if (s.pc >= s.end) [[unlikely]]
        stream_leave(s);
    return *s.pc++;
}
inline uint32_t stream32(Cpu& s) {
    uint32_t high = stream16(s);
    return high << 16 | stream16(s);
}

// Moves the PC by a displacement without a rebase, as short branches and DBcc do; a target
// outside the current window is rebased instead so that the stream never leaves valid memory.
inline void branch_by(Cpu& s, int32_t bytes) {
    uintptr_t target = uintptr_t(s.pc) + uintptr_t(intptr_t(bytes));
    if (target < uintptr_t(s.begin) || target >= uintptr_t(s.end) || (target & 1)) [[unlikely]] {
        jump_to(s, uint32_t(target - s.ctx->pc_base));
        return;
    }
    s.pc = reinterpret_cast<const uint16_t*>(target);
}

// Memory callbacks; the remaining count is stored first so that devices can see the time.
template <int B>
inline uint32_t mem_read(Cpu& s, uint32_t address) {
    Cpu68kContext* c = s.ctx;
    c->cycles = s.cycles;
    if constexpr (B == 1) return c->read8(address) & 0xFF;
    else if constexpr (B == 2) return c->read16(address) & 0xFFFF;
    else return c->read32(address);
}
template <int B>
inline uint32_t pc_read(Cpu& s, uint32_t address) {
    Cpu68kContext* c = s.ctx;
    c->cycles = s.cycles;
    if constexpr (B == 1) return c->fetch8(address) & 0xFF;
    else if constexpr (B == 2) return c->fetch16(address) & 0xFFFF;
    else return c->fetch32(address);
}
template <int B>
inline void mem_write(Cpu& s, uint32_t address, uint32_t value) {
    Cpu68kContext* c = s.ctx;
    c->cycles = s.cycles;
    if constexpr (B == 1) c->write8(address, value);
    else if constexpr (B == 2) c->write16(address, value);
    else c->write32(address, value);
    // A callback may take time from the 68000 (a write that starts a DMA transfer holds it for
    // the transfer), never give it.
    if (c->cycles < s.cycles) s.cycles = c->cycles;
}

inline void push32(Cpu& s, uint32_t value) {
    s.reg[15] -= 4;
    mem_write<4>(s, s.reg[15], value);
}
inline uint32_t pop32(Cpu& s) {
    uint32_t v = mem_read<4>(s, s.reg[15]);
    s.reg[15] += 4;
    return v;
}

// Operand sizes in bytes.
template <int B> constexpr uint32_t size_mask = B == 1 ? 0xFFu : B == 2 ? 0xFFFFu : 0xFFFFFFFFu;
template <int B> constexpr uint32_t size_msb = B == 1 ? 0x80u : B == 2 ? 0x8000u : 0x80000000u;
template <int B> constexpr int size_bits = B * 8;

template <int B>
inline int32_t sign_extend(uint32_t v) {
    if constexpr (B == 1) return int8_t(v);
    else if constexpr (B == 2) return int16_t(v);
    else return int32_t(v);
}

// Replaces the low byte, low word or whole register.
template <int B>
inline void reg_store(uint32_t& r, uint32_t v) {
    r = (r & ~size_mask<B>) | (v & size_mask<B>);
}

// The flag rules.
template <int B>
inline uint32_t flags_nz(uint32_t r) {
    r &= size_mask<B>;
    return (r & size_msb<B> ? FLAG_N : 0) | (r == 0 ? FLAG_Z : 0);
}
template <int B>
inline uint32_t logic_flags(Cpu& s, uint32_t r) {
    s.flags = flags_nz<B>(r);
    return r;
}
// d + v + carry, setting N, Z, V, C.
template <int B>
inline uint32_t add_flags(Cpu& s, uint32_t d, uint32_t v, uint32_t carry) {
    uint64_t wide = uint64_t(d & size_mask<B>) + (v & size_mask<B>) + carry;
    uint32_t r = uint32_t(wide) & size_mask<B>;
    s.flags = flags_nz<B>(r) | ((wide >> size_bits<B>) & 1 ? FLAG_C : 0) |
              ((v ^ r) & (d ^ r) & size_msb<B> ? FLAG_V : 0);
    return r;
}
// d - v - borrow, setting N, Z, V, C.
template <int B>
inline uint32_t sub_flags(Cpu& s, uint32_t d, uint32_t v, uint32_t borrow) {
    uint64_t wide = uint64_t(d & size_mask<B>) - (v & size_mask<B>) - borrow;
    uint32_t r = uint32_t(wide) & size_mask<B>;
    s.flags = flags_nz<B>(r) | ((wide >> size_bits<B>) & 1 ? FLAG_C : 0) |
              ((v ^ d) & (r ^ d) & size_msb<B> ? FLAG_V : 0);
    return r;
}
// X takes a copy of the new flags: its bit 1 is C.
inline void x_from_c(Cpu& s) { s.ctx->x_flag = uint8_t(s.flags); }
inline uint32_t x_bit(const Cpu& s) { return (s.ctx->x_flag >> 1) & 1; }

// Status register composition and decomposition.
inline uint32_t ccr_compose(const Cpu& s) {
    return (s.ctx->x_flag & X_BIT) << 3 | (s.flags & (FLAG_N | FLAG_Z)) | (s.flags & FLAG_V) << 1 |
           (s.flags & FLAG_C) >> 1;
}
inline uint32_t sr_compose(const Cpu& s) { return uint32_t(s.ctx->sr_high) << 8 | ccr_compose(s); }
inline void ccr_set(Cpu& s, uint32_t v) {
    s.flags = (v & (FLAG_N | FLAG_Z)) | (v & 1) << 1 | (v >> 1 & 1);
    s.ctx->x_flag = uint8_t(v >> 3);
}
// Writes the whole SR, exchanging the stack pointers when S changes.
inline void sr_set(Cpu& s, uint32_t v) {
    Cpu68kContext* c = s.ctx;
    ccr_set(s, v);
    uint8_t high = uint8_t(v >> 8);
    if ((high ^ c->sr_high) & 0x20) {
        uint32_t sp = s.reg[15];
        s.reg[15] = c->other_sp;
        c->other_sp = sp;
    }
    c->sr_high = high;
}
inline bool supervisor(const Cpu& s) { return s.ctx->sr_high & 0x20; }

// Exception entry: frame on the supervisor stack, new PC from the vector.
void exception(Cpu& s, uint32_t vector_address, uint32_t return_pc);
// Accepts a pending interrupt above the mask (level 7 always).
void irq_check(Cpu& s);
// After an instruction that wrote the whole SR.
inline void sr_written(Cpu& s) {
    if (s.ctx->irq_level) irq_check(s);
}

// Condition codes, indexed by (condition << 4) | flags.
struct ConditionTable {
    bool holds[256];
    constexpr ConditionTable() : holds() {
        for (uint32_t cc = 0; cc < 16; ++cc)
            for (uint32_t f = 0; f < 16; ++f) {
                bool n = f & FLAG_N, z = f & FLAG_Z, c = f & FLAG_C, v = f & FLAG_V;
                bool r = false;
                switch (cc) {
                case 0: r = true; break;
                case 1: r = false; break;
                case 2: r = !c && !z; break;
                case 3: r = c || z; break;
                case 4: r = !c; break;
                case 5: r = c; break;
                case 6: r = !z; break;
                case 7: r = z; break;
                case 8: r = !v; break;
                case 9: r = v; break;
                case 10: r = !n; break;
                case 11: r = n; break;
                case 12: r = n == v; break;
                case 13: r = n != v; break;
                case 14: r = !z && n == v; break;
                case 15: r = z || n != v; break;
                }
                holds[cc << 4 | f] = r;
            }
    }
};
inline constexpr ConditionTable condition_table{};
inline bool condition(const Cpu& s, uint32_t cc) { return condition_table.holds[(cc & 15) << 4 | s.flags]; }

}  // namespace cpu68k
