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
constexpr uint16_t page_mask = 0xE000;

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

inline uint8_t& hi(uint16_t& w) { return reinterpret_cast<uint8_t*>(&w)[1]; }
inline uint8_t& lo(uint16_t& w) { return reinterpret_cast<uint8_t*>(&w)[0]; }

// One M1 cycle; bit 7 of R is restored from r7 when a run ends or R is read.
inline void refresh(Z& c) { ++c.r; }

[[gnu::noinline]] inline void rebase_pc_page(Z& c, uint16_t address) {
    c.pc_page = address & page_mask;
    c.pc_base = c.rebase_pc(address);
}
[[gnu::noinline]] inline void rebase_sp_page(Z& c, uint16_t address) {
    c.sp_page = address & page_mask;
    c.sp_base = c.rebase_sp(address);
}

// The fetch and memory helpers are forced inline: left to itself GCC keeps shared out-of-line
// copies, and every instruction pays a call for each byte it fetches.
[[gnu::always_inline]] inline uint8_t fetch(Z& c) {
    uint16_t a = c.pc++;
    if (((a ^ c.pc_page) & page_mask) != 0) [[unlikely]] rebase_pc_page(c, a);
    return c.pc_base ? c.pc_base[a] : c.read8(a);
}
[[gnu::always_inline]] inline uint16_t fetch16(Z& c) {
    uint8_t l = fetch(c);
    return uint16_t(l | (fetch(c) << 8));
}
[[gnu::always_inline]] inline uint8_t fetch_opcode(Z& c) {
    refresh(c);
    return fetch(c);
}
[[gnu::always_inline]] inline uint8_t peek(Z& c) {
    uint16_t a = c.pc;
    if (((a ^ c.pc_page) & page_mask) != 0) [[unlikely]] rebase_pc_page(c, a);
    return c.pc_base ? c.pc_base[a] : c.read8(a);
}

// Data accesses inside the page PC runs from, when that page is directly mapped RAM, go to it
// straight: the memory map would reach the same bytes, only slower.
[[gnu::always_inline]] inline uint8_t* data_page(const Z& c, uint16_t a) {
    return ((a ^ c.pc_page) & page_mask) == 0 ? c.pc_base : nullptr;
}
[[gnu::always_inline]] inline uint8_t mem_read(Z& c, uint16_t a) {
    uint8_t* m = data_page(c, a);
    return m ? m[a] : c.read8(a);
}
[[gnu::always_inline]] inline void mem_write(Z& c, uint16_t a, uint8_t v) {
    if (uint8_t* m = data_page(c, a)) m[a] = v;
    else c.write8(v, a);
}
// A word straddling pages (or wrapping at 0xFFFF) goes through the map whole.
[[gnu::always_inline]] inline uint16_t mem_read16(Z& c, uint16_t a) {
    uint16_t b = uint16_t(a + 1);
    if ((((a ^ c.pc_page) | (b ^ c.pc_page)) & page_mask) == 0 && c.pc_base)
        return uint16_t(c.pc_base[a] | (c.pc_base[b] << 8));
    return c.read16(a);
}
[[gnu::always_inline]] inline void mem_write16(Z& c, uint16_t a, uint16_t v) {
    uint16_t b = uint16_t(a + 1);
    if ((((a ^ c.pc_page) | (b ^ c.pc_page)) & page_mask) == 0 && c.pc_base) {
        c.pc_base[a] = uint8_t(v);
        c.pc_base[b] = uint8_t(v >> 8);
    } else {
        c.write16(v, a);
    }
}

[[gnu::always_inline]] inline uint8_t stack_read(Z& c, uint16_t a) {
    if (((a ^ c.sp_page) & page_mask) != 0) [[unlikely]] rebase_sp_page(c, a);
    return c.sp_base ? c.sp_base[a] : c.read8(a);
}
[[gnu::always_inline]] inline void stack_write(Z& c, uint16_t a, uint8_t v) {
    if (((a ^ c.sp_page) & page_mask) != 0) [[unlikely]] rebase_sp_page(c, a);
    if (c.sp_base) c.sp_base[a] = v;
    else c.write8(v, a);
}
[[gnu::always_inline]] inline void push(Z& c, uint16_t v) {
    stack_write(c, --c.sp, uint8_t(v >> 8));
    stack_write(c, --c.sp, uint8_t(v));
}
[[gnu::always_inline]] inline uint16_t pop(Z& c) {
    uint8_t l = stack_read(c, c.sp++);
    return uint16_t(l | (stack_read(c, c.sp++) << 8));
}

template <int X> inline uint16_t& index_reg(Z& c) {
    static_assert(X >= 0 && X <= 2);
    if constexpr (X == 0) return c.hl;
    else if constexpr (X == 1) return c.ix;
    else return c.iy;
}

// Register field encoding B C D E H L - A; with an index prefix H and L become its halves.
template <int X, int R> inline uint8_t& reg8(Z& c) {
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
template <int X, int P> inline uint16_t& pair(Z& c) {
    static_assert(P >= 0 && P <= 3);
    if constexpr (P == 0) return c.bc;
    else if constexpr (P == 1) return c.de;
    else if constexpr (P == 2) return index_reg<X>(c);
    else return c.sp;
}

// Condition field encoding NZ Z NC C PO PE P M.
template <int Y> inline bool condition(const Z& c) {
    constexpr uint8_t masks[4] = {ZF, CF, PF, SF};
    bool set = (c.f & masks[Y >> 1]) != 0;
    return (Y & 1) ? set : !set;
}

[[gnu::always_inline]] inline void add8(Z& c, uint8_t v, unsigned carry) {
    unsigned r = c.a + v + carry;
    c.f = uint8_t(flag.sz[r & 0xFF] | ((r >> 8) & CF) | ((c.a ^ v ^ r) & HF) |
                  (((c.a ^ v ^ 0x80) & (c.a ^ r) & 0x80) >> 5));
    c.a = uint8_t(r);
}
[[gnu::always_inline]] inline uint8_t sub8_flags(Z& c, uint8_t v, unsigned carry) {
    unsigned r = c.a - v - carry;
    c.f = uint8_t(flag.sz[r & 0xFF] | NF | ((r >> 8) & CF) | ((c.a ^ v ^ r) & HF) |
                  (((c.a ^ v) & (c.a ^ r) & 0x80) >> 5));
    return uint8_t(r);
}

// ALU field encoding ADD ADC SUB SBC AND XOR OR CP.
template <int Y> [[gnu::always_inline]] inline void alu(Z& c, uint8_t v) {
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

void enable_interrupts(Z& c);
void halt(Z& c);

// Runs unprefixed instructions (and the prefixed ones they lead to) while cycles are left.
void run_instructions(Z& c);

void op_cb(Z& c);
void op_ed(Z& c);
void op_xycb_ix(Z& c);
void op_xycb_iy(Z& c);

}  // namespace z80
