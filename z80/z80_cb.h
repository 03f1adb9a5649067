// The CB-prefixed rotates, shifts and bit operations on registers and (HL), shared by the
// context's dispatch table and the run loop, which inlines them.
#pragma once

#include "z80/z80_cpu.h"

namespace z80 {

constexpr std::array<uint8_t, 256> make_cb_cycles() {
    std::array<uint8_t, 256> t{};
    for (int op = 0; op < 256; ++op) {
        bool memory = (op & 7) == 6, bit = (op >> 6) == 1;
        t[op] = uint8_t(memory ? (bit ? 12 : 15) : 8);
    }
    return t;
}
inline constexpr std::array<uint8_t, 256> cb_cycles = make_cb_cycles();

// Shift field encoding RLC RRC RL RR SLA SRA SLL SRL; SLL shifts a 1 in.
template <int Y, class C> [[gnu::always_inline]] inline uint8_t shift(C& c, uint8_t v) {
    uint8_t r, carry;
    if constexpr (Y == 0) r = uint8_t((v << 1) | (v >> 7)), carry = v >> 7;
    else if constexpr (Y == 1) r = uint8_t((v >> 1) | (v << 7)), carry = v & 1;
    else if constexpr (Y == 2) r = uint8_t((v << 1) | (c.f & CF)), carry = v >> 7;
    else if constexpr (Y == 3) r = uint8_t((v >> 1) | ((c.f & CF) << 7)), carry = v & 1;
    else if constexpr (Y == 4) r = uint8_t(v << 1), carry = v >> 7;
    else if constexpr (Y == 5) r = uint8_t((v >> 1) | (v & 0x80)), carry = v & 1;
    else if constexpr (Y == 6) r = uint8_t((v << 1) | 1), carry = v >> 7;
    else r = uint8_t(v >> 1), carry = v & 1;
    c.f = uint8_t(flag.szp[r] | carry);
    return r;
}

// Bits 3 and 5 come from the register tested, or for a memory operand from MEMPTR's high byte.
template <int N, class C> [[gnu::always_inline]] inline void bit(C& c, uint8_t v, uint8_t xy_source) {
    uint8_t t = uint8_t(v & (1 << N));
    c.f = uint8_t((c.f & CF) | HF | (flag.szp[t] & (SF | ZF | PF)) | (xy_source & (YF | XF)));
}

template <int X, int Y, class C> [[gnu::always_inline]] inline uint8_t modify(C& c, uint8_t v) {
    if constexpr (X == 0) return shift<Y>(c, v);
    else if constexpr (X == 2) return uint8_t(v & ~(1 << Y));
    else return uint8_t(v | (1 << Y));
}

template <int OP, class C> [[gnu::always_inline]] inline void cb(C& c) {
    constexpr int x = OP >> 6, y = (OP >> 3) & 7, z = OP & 7;
    if constexpr (z == 6) {
        uint8_t v = mem_read(c, c.hl);
        if constexpr (x == 1) bit<y>(c, v, hi(c.wz));
        else mem_write(c, c.hl, modify<x, y>(c, v));
    } else {
        uint8_t& r = reg8<0, z>(c);
        if constexpr (x == 1) bit<y>(c, r, r);
        else r = modify<x, y>(c, r);
    }
    c.q = x < 2 ? c.f : 0;
}

}  // namespace z80
