// Integer arithmetic, comparison, logic, multiply and divide, BCD, TST, TAS, CHK.
#pragma once

#include "cpu68k/timing.h"

namespace cpu68k {

// Executes the integer arithmetic, logic and decimal instructions as functions that take the CPU
// state and opcode and return the time to charge. Structs carry a run template for operand size
// and addressing mode, while the op_ functions serve register pairs and paired memory forms. A
// handler usually reads its source, then its destination, passes both through a flag-setting
// helper such as alu, addx or bcd, and stores the result. All share s.reg, where 0-7 are data and
// 8-15 address registers, and s.flags. Helpers that fold in X or keep Z must capture them before
// new flags are computed.
enum class Alu { Or, And, Eor, Add, Sub, Cmp };

template <Alu O, int B>
inline uint32_t alu(Cpu& s, uint32_t d, uint32_t v) {
    if constexpr (O == Alu::Or) return logic_flags<B>(s, (d | v) & size_mask<B>);
    else if constexpr (O == Alu::And) return logic_flags<B>(s, d & v & size_mask<B>);
    else if constexpr (O == Alu::Eor) return logic_flags<B>(s, (d ^ v) & size_mask<B>);
    else if constexpr (O == Alu::Add) {
        uint32_t r = add_flags<B>(s, d, v, 0);
        x_from_c(s);
        return r;
    } else if constexpr (O == Alu::Sub) {
        uint32_t r = sub_flags<B>(s, d, v, 0);
        x_from_c(s);
        // Add and Sub copy the carry into X; the compare path below leaves X as it was, and
        // callers that compare drop the returned difference.
        return r;
    } else return sub_flags<B>(s, d, v, 0);
}

// <ea>,Dn
template <Alu O>
struct AluToReg {
    template <int B, Ea M>
    static int run(Cpu& s, uint32_t op) {
        uint32_t v = ea_read<B, M>(s, op);
        uint32_t& dn = s.reg[op >> 9 & 7];
        uint32_t r = alu<O, B>(s, dn, v);
        if constexpr (O == Alu::Cmp) return cmp_time<B, M>();
        else {
            reg_store<B>(dn, r);
            return alu_to_reg_time<B, M>();
        }
    }
};

// Dn,<ea>
template <Alu O>
struct AluToMem {
    template <int B, Ea M>
    static int run(Cpu& s, uint32_t op) {
        Operand<B, M> o;
        uint32_t d = o.read(s, op);
        // Memory is the left operand and Dn the right, so SUB computes memory minus Dn, the
        // reverse of AluToReg.
        o.write(s, op, alu<O, B>(s, d, s.reg[op >> 9 & 7]));
        if constexpr (O == Alu::Eor) return sized_time<B, M>(eor_time);
        else return alu_to_mem_time<B, M>();
    }
};

// ORI, ANDI, SUBI, ADDI, EORI, CMPI: the immediate precedes the destination's extension words.
template <Alu O>
struct AluImm {
    template <int B, Ea M>
    static int run(Cpu& s, uint32_t op) {
        // Both reads consume the instruction stream, so reading the destination first would take
        // the immediate for its extension words.
        uint32_t v = ea_read<B, IMM>(s, op);
        Operand<B, M> o;
        uint32_t d = o.read(s, op);
        uint32_t r = alu<O, B>(s, d, v);
        if constexpr (O == Alu::Cmp) return sized_time<B, M>(cmpi_time);
        else {
            o.write(s, op, r);
            return sized_time<B, M>(O == Alu::And ? andi_time : addi_time);
        }
    }
};

// ADDA, SUBA, CMPA: a word source is sign-extended and the whole An takes part.
template <Alu O>
struct AluAddr {
    template <int B, Ea M>
    static int run(Cpu& s, uint32_t op) {
        uint32_t v = uint32_t(sign_extend<B>(ea_read<B, M>(s, op)));
        // This is a reference, so when the source is (An)+ or -(An) on the same register, the
        // arithmetic below sees An already stepped.
        uint32_t& an = s.reg[8 + (op >> 9 & 7)];
        if constexpr (O == Alu::Add) an += v;
        else if constexpr (O == Alu::Sub) an -= v;
        else sub_flags<4>(s, an, v, 0);
        return adda_time<B, M>();
    }
};

// ADDQ, SUBQ: the quick field 0 means 8. An is changed whole, whatever the size, flags kept.
template <Alu O>
struct AluQuick {
    template <int B, Ea M>
    static int run(Cpu& s, uint32_t op) {
        // Field 3 gives ((3 + 7) & 7) + 1 = 3, and field 0 gives 7 + 1 = 8. The mask also drops
        // the opcode bits above the field.
        uint32_t q = (((op >> 9) + 7) & 7) + 1;
        if constexpr (M == AR) {
            // In this mode opcode bit 3 is set, so the low four bits already index 8-15.
            uint32_t& an = s.reg[op & 15];
            an = O == Alu::Add ? an + q : an - q;
        } else {
            Operand<B, M> o;
            uint32_t d = o.read(s, op);
            o.write(s, op, alu<O, B>(s, d, q));
        }
        return addq_time<B, M>();
    }
};

// Z is cleared by a nonzero result and otherwise kept, so multi-precision chains test all parts.
inline void z_sticky(Cpu& s, uint32_t old_flags) { s.flags &= old_flags | ~FLAG_Z; }

// ADDX, SUBX: d + v + X or d - v - X.
template <Alu O, int B>
inline uint32_t addx(Cpu& s, uint32_t d, uint32_t v) {
    // Saved first because the add or subtract replaces Z, which z_sticky then combines with the
    // old one. If a low part gave zero and the high part does not, Z ends clear; if the low part
    // was nonzero, a zero high part cannot set it again.
    uint32_t old = s.flags;
    uint32_t r = O == Alu::Add ? add_flags<B>(s, d, v, x_bit(s)) : sub_flags<B>(s, d, v, x_bit(s));
    z_sticky(s, old);
    x_from_c(s);
    return r;
}

template <Alu O, int B>
int op_addx_reg(Cpu& s, uint32_t op) {
    uint32_t& dx = s.reg[op >> 9 & 7];
    reg_store<B>(dx, addx<O, B>(s, dx, s.reg[op & 7]));
    return addx_reg_time;
}

template <bool WithX>
struct Neg {
    template <int B, Ea M>
    static int run(Cpu& s, uint32_t op) {
        uint32_t old = s.flags;
        Operand<B, M> o;
        uint32_t d = o.read(s, op);
        // The operand is subtracted from zero, so any nonzero operand borrows, and x_from_c passes
        // that borrow to X. NEGX also subtracts the incoming X and keeps Z sticky.
        uint32_t r = sub_flags<B>(s, 0, d, WithX ? x_bit(s) : 0);
        if (WithX) z_sticky(s, old);
        x_from_c(s);
        o.write(s, op, r);
        return sized_time<B, M>(clr_time);
    }
};

struct Not {
    template <int B, Ea M>
    static int run(Cpu& s, uint32_t op) {
        Operand<B, M> o;
        uint32_t d = o.read(s, op);
        // The complement is made on 32 bits, so the mask removes the ones above the operand: byte
        // 0x0F becomes 0xF0.
        o.write(s, op, logic_flags<B>(s, ~d & size_mask<B>));
        return sized_time<B, M>(clr_time);
    }
};

struct Tst {
    template <int B, Ea M>
    static int run(Cpu& s, uint32_t op) {
        logic_flags<B>(s, ea_read<B, M>(s, op));
        return tst_base + ea_time<B, M>;
    }
};

// TAS sets bit 7 of a register; to memory it never writes, as the console's bus cannot
// complete the read-modify-write cycle.
struct Tas {
    template <int, Ea M>
    static int run(Cpu& s, uint32_t op) {
        if constexpr (ea_is_reg(M)) {
            uint32_t& dn = s.reg[op & 7];
            // Flags describe the byte before bit 7 is set; testing afterwards would make N always
            // set.
            logic_flags<1>(s, dn);
            dn |= 0x80;
            return tas_reg_time;
        } else {
            logic_flags<1>(s, ea_read<1, M>(s, op));
            return tas_mem_base + ea_time<1, M>;
        }
    }
};

// (Ay)+ and -(Ay) for the two-register forms, with the A7 byte step.
template <int B>
inline uint32_t postinc_address(Cpu& s, uint32_t r) {
    // Callers pass the opcode shifted so the register number is in the low three bits, with other
    // bits above it. A7 steps by 2 for a byte, which keeps the stack pointer even.
    if (B == 1 && (r & 7) == 7) return ea_address<1, PI7>(s, r);
    return ea_address<B, PI>(s, r);
}
template <int B>
inline uint32_t predec_address(Cpu& s, uint32_t r) {
    if (B == 1 && (r & 7) == 7) return ea_address<1, PD7>(s, r);
    return ea_address<B, PD>(s, r);
}
// The -(Ay),-(Ax) form of ADDX, SUBX, ABCD and SBCD: the source is read first, then the
// destination, which takes the result.
template <int B, class F>
inline void predec_pair(Cpu& s, uint32_t op, F f) {
    uint32_t v = mem_read<B>(s, predec_address<B>(s, op));
    // The address is computed once and used for both read and write, so the register steps once
    // per operand. If both name A0 = 0x1004 at byte size, the source comes from 0x1003 and the
    // destination is 0x1002.
    uint32_t address = predec_address<B>(s, op >> 9);
    uint32_t d = mem_read<B>(s, address);
    mem_write<B>(s, address, f(d, v));
}
template <int B>
int op_cmpm(Cpu& s, uint32_t op) {
    // The source steps first, so naming one register twice compares two consecutive elements.
    // Nothing is written and X is kept.
    uint32_t v = mem_read<B>(s, postinc_address<B>(s, op));
    uint32_t d = mem_read<B>(s, postinc_address<B>(s, op >> 9));
    sub_flags<B>(s, d, v, 0);
    return B == 4 ? cmpm_time_l : cmpm_time_bw;
}

template <bool Signed>
struct Mul {
    template <int, Ea M>
    static int run(Cpu& s, uint32_t op) {
        uint32_t v = ea_read<2, M>(s, op);
        uint32_t& dn = s.reg[op >> 9 & 7];
        // Either product of two words fits 32 bits: the unsigned maximum is 0xFFFE0001, the signed
        // one 0x40000000. The whole of Dn is replaced.
        uint32_t r = Signed ? uint32_t(int32_t(int16_t(dn)) * int32_t(int16_t(v)))
                            : (dn & 0xFFFF) * v;
        dn = logic_flags<4>(s, r);
        return mul_time + (M == IMM ? 0 : ea_time<2, M>);
    }
};

// A zero divisor counts as 1: the zero-divide trap is never taken.
template <bool Signed>
struct Div {
    template <int, Ea M>
    static int run(Cpu& s, uint32_t op) {
        uint32_t v = ea_read<2, M>(s, op);
        uint32_t& dn = s.reg[op >> 9 & 7];
        constexpr int charge = div_time + ea_time<2, M>;
        if constexpr (!Signed) {
            uint32_t divisor = v ? v : 1;
            uint32_t q = dn / divisor, r = dn % divisor;
            // A quotient over 16 bits leaves Dn untouched, sets V, clears C and keeps N and Z.
            if (q > 0xFFFF) {
                s.flags = (s.flags & (FLAG_N | FLAG_Z)) | FLAG_V;
                return charge;
            }
            // Remainder goes in the high word, quotient in the low: 100000 / 3 is 33333 remainder
            // 1, stored as 0x00018235.
            dn = r << 16 | q;
            s.flags = flags_nz<2>(q);
        } else {
            int32_t divisor = v ? int16_t(v) : 1;
            if (dn == 0x80000000u && divisor == -1) {
                dn = 0;
                s.flags = 0;
                return charge;
            }
            int32_t dividend = int32_t(dn);
            // Dividing magnitudes as unsigned values avoids signed overflow on 0x80000000; the
            // signs are put back afterwards.
            uint32_t mag_n = dividend < 0 ? 0u - uint32_t(dividend) : uint32_t(dividend);
            uint32_t mag_d = divisor < 0 ? 0u - uint32_t(divisor) : uint32_t(divisor);
            uint32_t q = mag_n / mag_d, r = mag_n % mag_d;
            bool negative = (dividend < 0) != (divisor < 0);
            // The negative range reaches one further, so magnitude 0x8000 is accepted only for a
            // negative quotient, as -32768.
            if (negative ? q > 0x8000 : q > 0x7FFF) {
                s.flags = (s.flags & (FLAG_N | FLAG_Z)) | FLAG_V;
                return charge;
            }
            if (negative) q = 0u - q;
            // The remainder takes the dividend's sign: -7 / 2 gives quotient -3 and remainder -1,
            // stored as 0xFFFFFFFD.
            if (dividend < 0) r = 0u - r;
            dn = (r & 0xFFFF) << 16 | (q & 0xFFFF);
            s.flags = flags_nz<2>(q);
        }
        return charge;
    }
};

// CHK, CHK.L: only N changes; the bound is signed.
template <int B>
struct Chk {
    template <int, Ea M>
    static int run(Cpu& s, uint32_t op) {
        int32_t bound = sign_extend<B>(ea_read<B, M>(s, op));
        int32_t value = sign_extend<B>(s.reg[op >> 9 & 7]);
        constexpr int charge = chk_base + ea_time<B, M>;
        // An in-range value returns with flags untouched. With a negative bound no value can pass,
        // so the exception is taken whatever Dn holds.
        if (value >= 0 && value <= bound) return charge;
        s.flags = value < 0 ? s.flags | FLAG_N : s.flags & ~FLAG_N;
        exception(s, 0x18, pc_address(s));
        return charge + chk_taken;
    }
};

// Works on packed decimal bytes, two digits each, correcting the low digit first so that its carry
// or borrow reaches the high digit.
template <bool Add>
inline uint32_t bcd(Cpu& s, uint32_t d, uint32_t v) {
    uint32_t old = s.flags;
    uint32_t x = x_bit(s);
    uint32_t r, carry;
    if constexpr (Add) {
        v += x;
        uint32_t lo = (d & 0x0F) + (v & 0x0F);
        // Adding 6 skips the codes A-F: 0x19 + 0x28 has a low sum of 17, which becomes 23, and
        // 0x30 + 23 is 0x47.
        if (lo > 9) lo += 6;
        r = (d & 0xF0) + (v & 0xF0) + lo;
        carry = r > 0x99;
        // Removes one hundred in decimal terms: 0x95 + 0x07 reaches 0xA2 and leaves 0x02 with
        // carry.
        if (carry) r -= 0xA0;
    } else {
        // The borrow is taken from the sign of the whole difference: a range test on the
        // wrapped byte would miss it (0x00 - 0x70 must give 0x30 with a borrow).
        int32_t lo = int32_t(d & 0x0F) - int32_t(v & 0x0F) - int32_t(x);
        // Mirrors the addition: 0x42 - 0x15 has a low difference of -3, which becomes -9, and 0x30
        // - 9 is 0x27.
        if (lo < 0) lo -= 6;
        int32_t diff = int32_t(d & 0xF0) - int32_t(v & 0xF0) + lo;
        carry = diff < 0;
        if (carry) diff += 0xA0;
        r = uint32_t(diff);
    }
    r &= 0xFF;
    // Z can only survive, never be newly set, so a chain of bytes reports zero for the whole
    // number. V is carried over unchanged.
    s.flags = (r & 0x80 ? FLAG_N : 0) | (r ? 0 : old & FLAG_Z) | (old & FLAG_V) | (carry ? FLAG_C : 0);
    x_from_c(s);
    return r;
}

template <bool Add>
int op_bcd_reg(Cpu& s, uint32_t op) {
    uint32_t& dx = s.reg[op >> 9 & 7];
    reg_store<1>(dx, bcd<Add>(s, dx & 0xFF, s.reg[op & 7] & 0xFF));
    return bcd_reg_time;
}

template <bool Add>
int op_bcd_mem(Cpu& s, uint32_t op) {
    // Predecrement walks from the least significant byte, at the highest address, towards the most
    // significant, so X links successive digits pairs in the right order.
    predec_pair<1>(s, op, [&s](uint32_t d, uint32_t v) { return bcd<Add>(s, d, v); });
    return bcd_mem_time;
}

template <Alu O, int B>
int op_addx_mem(Cpu& s, uint32_t op) {
    // X and the sticky Z pass from one execution to the next through the CPU state, which lets a
    // loop of these add numbers of any length.
    predec_pair<B>(s, op, [&s](uint32_t d, uint32_t v) { return addx<O, B>(s, d, v); });
    return B == 4 ? addx_mem_time_l : addx_mem_time_bw;
}

// NBCD: 0 - operand - X, decimal.
struct Nbcd {
    template <int, Ea M>
    static int run(Cpu& s, uint32_t op) {
        Operand<1, M> o;
        uint32_t v = o.read(s, op);
        // Zero is the left operand: 0x01 with X clear gives 0x99 and a borrow, the ten's
        // complement.
        o.write(s, op, bcd<false>(s, 0, v));
        return ea_is_reg(M) ? nbcd_reg_time : nbcd_mem_base + ea_time<1, M>;
    }
};

}  // namespace cpu68k
