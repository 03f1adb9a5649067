// Shifts, rotates and single-bit operations.
#pragma once

#include "cpu68k/timing.h"

namespace cpu68k {

enum class Shift { As, Ls, Rox, Ro };  // the type field, bits 4-3 (register) or 10-9 (memory)

// Shifts d by n (0-63) and sets the flags; counts at or above the operand size follow the
// chip: everything shifted out, the last bit out in C.
template <Shift T, bool Left, int B>
inline uint32_t shift(Cpu& s, uint32_t d, uint32_t n) {
    constexpr uint32_t bits = size_bits<B>;
    constexpr uint64_t mask = size_mask<B>;
    d &= size_mask<B>;
    if (n == 0) {
        s.flags = flags_nz<B>(d) | (T == Shift::Rox && x_bit(s) ? FLAG_C : 0);
        return d;
    }
    uint64_t r;
    uint32_t c;
    uint32_t v = 0;
    if constexpr (T == Shift::As || T == Shift::Ls) {
        if constexpr (Left) {
            r = n <= bits ? (uint64_t(d) << n) : 0;
            c = uint32_t(r >> bits) & 1;
            r &= mask;
            if constexpr (T == Shift::As) {
                // V: the sign changed at some point, i.e. the top n + 1 bits were not all equal.
                if (n >= bits) v = d != 0;
                else {
                    uint64_t top_mask = (uint64_t(1) << (n + 1)) - 1;
                    uint64_t top = (uint64_t(d) >> (bits - 1 - n)) & top_mask;
                    v = top != 0 && top != top_mask;
                }
            }
        } else if constexpr (T == Shift::Ls) {
            c = n <= bits ? uint32_t(uint64_t(d) >> (n - 1)) & 1 : 0;
            r = n < bits ? uint64_t(d) >> n : 0;
        } else {
            int64_t sd = sign_extend<B>(d);
            if (n >= bits) {
                r = sd < 0 ? mask : 0;
                c = sd < 0;
            } else {
                r = uint64_t(sd >> n) & mask;
                c = uint32_t(sd >> (n - 1)) & 1;
            }
        }
    } else if constexpr (T == Shift::Ro) {
        uint32_t k = n % bits;
        r = k == 0 ? d
            : Left ? ((uint64_t(d) << k) | (uint64_t(d) >> (bits - k))) & mask
                   : ((uint64_t(d) >> k) | (uint64_t(d) << (bits - k))) & mask;
        c = Left ? uint32_t(r) & 1 : uint32_t(r >> (bits - 1)) & 1;
    } else {
        // Through X: a (size + 1)-bit rotation.
        uint32_t k = n % (bits + 1);
        uint64_t w = uint64_t(x_bit(s)) << bits | d;
        constexpr uint64_t wide_mask = (uint64_t(1) << (bits + 1)) - 1;
        if (k) {
            w = Left ? ((w << k) | (w >> (bits + 1 - k))) & wide_mask
                     : ((w >> k) | (w << (bits + 1 - k))) & wide_mask;
        }
        r = w & mask;
        c = uint32_t(w >> bits) & 1;
    }
    s.flags = flags_nz<B>(uint32_t(r)) | (c ? FLAG_C : 0) | (v ? FLAG_V : 0);
    if constexpr (T != Shift::Ro) x_from_c(s);
    return uint32_t(r);
}

// Register form: count from bits 11-9 (1-8) or from that data register modulo 64.
template <Shift T, bool Left, bool RegisterCount, int B>
int op_shift_reg(Cpu& s, uint32_t op) {
    uint32_t n = RegisterCount ? s.reg[op >> 9 & 7] & 63 : (((op >> 9) + 7) & 7) + 1;
    uint32_t& dn = s.reg[op & 7];
    reg_store<B>(dn, shift<T, Left, B>(s, dn, n));
    return (B == 4 ? shift_base_l : shift_base_bw) + shift_per_bit * int(n);
}

// Memory form: one word, shifted by 1.
template <Shift T, bool Left>
struct ShiftMem {
    template <int, Ea M>
    static int run(Cpu& s, uint32_t op) {
        Operand<2, M> o;
        uint32_t d = o.read(s, op);
        o.write(s, op, shift<T, Left, 2>(s, d, 1));
        return shift_mem_base + ea_time<2, M>;
    }
};

enum class BitOp { Tst, Chg, Clr, Set };

// The bit number comes from Dn (bits 11-9) or the low byte of an extension word; a register
// operand uses all 32 bits (modulo 32), a memory byte modulo 8.
template <BitOp O, bool Static>
struct Bit {
    template <int, Ea M>
    static int run(Cpu& s, uint32_t op) {
        constexpr BitTime t = O == BitOp::Tst ? btst_time
                              : O == BitOp::Chg ? bchg_time
                              : O == BitOp::Clr ? bclr_time : bset_time;
        uint32_t n = Static ? stream16(s) & 0xFF : s.reg[op >> 9 & 7];
        if constexpr (ea_is_reg(M)) {
            uint32_t& r = s.reg[op & 15];
            uint32_t bit = 1u << (n & 31);
            s.flags = (s.flags & ~FLAG_Z) | (r & bit ? 0 : FLAG_Z);
            if constexpr (O == BitOp::Chg) r ^= bit;
            else if constexpr (O == BitOp::Clr) r &= ~bit;
            else if constexpr (O == BitOp::Set) r |= bit;
            return Static ? t.reg_static : t.reg_dyn;
        } else {
            uint32_t bit = 1u << (n & 7);
            uint32_t v;
            uint32_t address = 0;
            if constexpr (O == BitOp::Tst) {
                v = ea_read<1, M>(s, op);
            } else {
                address = ea_address<1, M>(s, op);
                v = mem_read<1>(s, address);
            }
            s.flags = (s.flags & ~FLAG_Z) | (v & bit ? 0 : FLAG_Z);
            if constexpr (O == BitOp::Chg) mem_write<1>(s, address, v ^ bit);
            else if constexpr (O == BitOp::Clr) mem_write<1>(s, address, v & ~bit);
            else if constexpr (O == BitOp::Set) mem_write<1>(s, address, v | bit);
            return (Static ? t.mem_static : t.mem_dyn) + ea_time<1, M>;
        }
    }
};

}  // namespace cpu68k
