// Internals shared by the Z80 instruction families: register access, fetches, stack, flag
// tables and the dispatch tables.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

#include "z80/z80.h"

namespace z80 {

static_assert(std::endian::native == std::endian::little, "register halves assume a little-endian host");

using Z = Z80Context;
using Handler = void (*)(Z&);
using IndexedCbHandler = void (*)(Z&, uint16_t address);

enum : uint8_t { CF = 0x01, NF = 0x02, PF = 0x04, XF = 0x08, HF = 0x10, YF = 0x20, ZF = 0x40, SF = 0x80 };
enum : uint8_t { IFF1 = 0x01, IFF2 = 0x02, HALTED = 0x04 };

struct FlagTables {
    uint8_t sz[256];   // S, Z and bits 3/5 of a result
    uint8_t szp[256];  // the same with P/V as parity
    uint8_t inc[256];  // S Z Y H X V of INC giving this result
    uint8_t dec[256];  // S Z Y H X V N of DEC giving this result
};

constexpr FlagTables make_flag_tables() {
    FlagTables t{};
    for (int v = 0; v < 256; ++v) {
        uint8_t sz = uint8_t((v & (SF | YF | XF)) | (v == 0 ? ZF : 0));
        t.sz[v] = sz;
        t.szp[v] = uint8_t(sz | ((std::popcount(unsigned(v)) & 1) ? 0 : PF));
        t.inc[v] = uint8_t(sz | (v == 0x80 ? PF : 0) | ((v & 0x0F) == 0 ? HF : 0));
        t.dec[v] = uint8_t(sz | NF | (v == 0x7F ? PF : 0) | ((v & 0x0F) == 0x0F ? HF : 0));
    }
    return t;
}
inline constexpr FlagTables flag = make_flag_tables();

[[gnu::always_inline]] inline uint8_t& hi(uint16_t& w) { return reinterpret_cast<uint8_t*>(&w)[1]; }
[[gnu::always_inline]] inline uint8_t& lo(uint16_t& w) { return reinterpret_cast<uint8_t*>(&w)[0]; }

// One M1 cycle; bit 7 of R is restored from r7 when a run ends or R is read.
template <class C> [[gnu::always_inline]] inline void refresh(C& c) { ++c.r; }

// The memory helpers take the context or the run loop's register copy (RunState), which keeps
// the hot registers in locals and passes `cycles` to the callbacks around each call. They are
// forced inline: left to itself GCC keeps shared out-of-line copies, and every instruction pays
// a call for each byte it fetches.
template <class C> [[gnu::always_inline]] inline uint8_t mem_read(C& c, uint16_t a) {
    if (a < c.ram_size) [[likely]] return c.ram[a];
    return c.read8(a);
}
template <class C> [[gnu::always_inline]] inline void mem_write(C& c, uint16_t a, uint8_t v) {
    if (a < c.ram_size) [[likely]] c.ram[a] = v;
    else c.write8(v, a);
}
template <class C> [[gnu::always_inline]] inline uint8_t fetch(C& c) { return mem_read(c, c.pc++); }
template <class C> [[gnu::always_inline]] inline uint16_t fetch16(C& c) {
    uint8_t l = fetch(c);
    return uint16_t(l | (fetch(c) << 8));
}
template <class C> [[gnu::always_inline]] inline uint8_t fetch_opcode(C& c) {
    refresh(c);
    return fetch(c);
}
template <class C> [[gnu::always_inline]] inline uint8_t peek(C& c) { return mem_read(c, c.pc); }

// A word not wholly in direct RAM (or wrapping at 0xFFFF) goes through the map whole.
template <class C> [[gnu::always_inline]] inline uint16_t mem_read16(C& c, uint16_t a) {
    if (uint32_t(a) + 1 < c.ram_size) return uint16_t(c.ram[a] | (c.ram[a + 1] << 8));
    return c.read16(a);
}
template <class C> [[gnu::always_inline]] inline void mem_write16(C& c, uint16_t a, uint16_t v) {
    if (uint32_t(a) + 1 < c.ram_size) {
        c.ram[a] = uint8_t(v);
        c.ram[a + 1] = uint8_t(v >> 8);
    } else {
        c.write16(v, a);
    }
}

template <class C> [[gnu::always_inline]] inline void push(C& c, uint16_t v) {
    mem_write(c, --c.sp, uint8_t(v >> 8));
    mem_write(c, --c.sp, uint8_t(v));
}
template <class C> [[gnu::always_inline]] inline uint16_t pop(C& c) {
    uint8_t l = mem_read(c, c.sp++);
    return uint16_t(l | (mem_read(c, c.sp++) << 8));
}

template <int X, class C> [[gnu::always_inline]] inline uint16_t& index_reg(C& c) {
    static_assert(X >= 0 && X <= 2);
    if constexpr (X == 0) return c.hl;
    else if constexpr (X == 1) return c.ix;
    else return c.iy;
}

// Register field encoding B C D E H L - A; with an index prefix H and L become its halves.
template <int X, int R, class C> [[gnu::always_inline]] inline uint8_t& reg8(C& c) {
    static_assert(R >= 0 && R <= 7 && R != 6, "field 6 is the memory operand");
    if constexpr (R == 0) return hi(c.bc);
    else if constexpr (R == 1) return lo(c.bc);
    else if constexpr (R == 2) return hi(c.de);
    else if constexpr (R == 3) return lo(c.de);
    else if constexpr (R == 4) return hi(index_reg<X>(c));
    else if constexpr (R == 5) return lo(index_reg<X>(c));
    else return c.a;
}

// Register-pair field encoding BC DE HL SP.
template <int X, int P, class C> [[gnu::always_inline]] inline uint16_t& pair(C& c) {
    static_assert(P >= 0 && P <= 3);
    if constexpr (P == 0) return c.bc;
    else if constexpr (P == 1) return c.de;
    else if constexpr (P == 2) return index_reg<X>(c);
    else return c.sp;
}

// Condition field encoding NZ Z NC C PO PE P M.
template <int Y, class C> [[gnu::always_inline]] inline bool condition(const C& c) {
    constexpr uint8_t masks[4] = {ZF, CF, PF, SF};
    bool set = (c.f & masks[Y >> 1]) != 0;
    return (Y & 1) ? set : !set;
}

template <class C> [[gnu::always_inline]] inline void add8(C& c, uint8_t v, unsigned carry) {
    unsigned r = c.a + v + carry;
    c.f = uint8_t(flag.sz[r & 0xFF] | ((r >> 8) & CF) | ((c.a ^ v ^ r) & HF) |
                  (((c.a ^ v ^ 0x80) & (c.a ^ r) & 0x80) >> 5));
    c.a = uint8_t(r);
}
template <class C> [[gnu::always_inline]] inline uint8_t sub8_flags(C& c, uint8_t v, unsigned carry) {
    unsigned r = c.a - v - carry;
    c.f = uint8_t(flag.sz[r & 0xFF] | NF | ((r >> 8) & CF) | ((c.a ^ v ^ r) & HF) |
                  (((c.a ^ v) & (c.a ^ r) & 0x80) >> 5));
    return uint8_t(r);
}

// ALU field encoding ADD ADC SUB SBC AND XOR OR CP.
template <int Y, class C> [[gnu::always_inline]] inline void alu(C& c, uint8_t v) {
    if constexpr (Y == 0) add8(c, v, 0);
    else if constexpr (Y == 1) add8(c, v, c.f & CF);
    else if constexpr (Y == 2) c.a = sub8_flags(c, v, 0);
    else if constexpr (Y == 3) c.a = sub8_flags(c, v, c.f & CF);
    else if constexpr (Y == 4) c.f = flag.szp[c.a &= v] | HF;
    else if constexpr (Y == 5) c.f = flag.szp[c.a ^= v];
    else if constexpr (Y == 6) c.f = flag.szp[c.a |= v];
    else {
        // CP takes bits 3 and 5 from the operand, not from the difference.
        sub8_flags(c, v, 0);
        c.f = uint8_t((c.f & ~(YF | XF)) | (v & (YF | XF)));
    }
}

// The line is looked at only after the instruction that follows EI: the run loop is given a
// budget of one instruction and the real remainder is kept in ei_left. A chain of EIs keeps
// postponing; if the slice runs out first, the next run starts with the delay still pending.
template <class C> [[gnu::always_inline]] inline void enable_interrupts(C& c) {
    c.iff |= IFF1 | IFF2;
    int32_t left = c.ei_delay == 1 ? c.ei_left + c.cycles - 1 : c.cycles;
    if (left <= 0) {
        c.cycles = left;
        c.ei_delay = 2;
    } else {
        c.ei_left = left;
        c.cycles = 1;
        c.ei_delay = 1;
    }
}

// A halted Z80 executes NOPs: R keeps counting while the rest of the slice is given up.
template <class C> [[gnu::always_inline]] inline void halt_rest_of_slice(C& c) {
    if (c.cycles > 0) {
        c.r = uint8_t(c.r + (c.cycles - 1) / 4 + 1);
        c.cycles = 0;
    }
}
// PC already points past the HALT, which is the address an interrupt pushes.
template <class C> [[gnu::always_inline]] inline void halt(C& c) {
    c.iff |= HALTED;
    halt_rest_of_slice(c);
}

// Runs unprefixed instructions (and the prefixed ones they lead to) while cycles are left.
void run_instructions(Z& c);

void op_cb(Z& c);
void op_ed(Z& c);
void op_xycb_ix(Z& c);
void op_xycb_iy(Z& c);

}  // namespace z80
