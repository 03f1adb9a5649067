// Data movement: MOVE, MOVEA, MOVEQ, MOVEM, MOVEP, LEA, PEA, EXG, SWAP, EXT, CLR, LINK, UNLK,
// MOVE from CCR.
#pragma once

#include "cpu68k/timing.h"

namespace cpu68k {

// The destination register of MOVE: bits 11-9 with the mode's low bit selecting An.
inline uint32_t move_dest_reg(uint32_t op) { return (op >> 9 & 7) | (op >> 3 & 8); }

template <int B>
struct Move {
    template <Ea S, Ea D>
    static int run(Cpu& s, uint32_t op) {
        uint32_t v = ea_read<B, S>(s, op);
        if constexpr (D == AR && B != 1) {
            // MOVEA: sign-extended, no flags.
            s.reg[8 + (op >> 9 & 7)] = uint32_t(sign_extend<B>(v));
        } else {
            logic_flags<B>(s, v);
            if constexpr (ea_is_reg(D)) reg_store<B>(s.reg[move_dest_reg(op)], v);
            else mem_write<B>(s, ea_address<B, D>(s, op >> 9), v);
        }
        return move_base + ea_time<B, S> + (D == AR && B != 1 ? 0 : ea_time<B, D>);
    }
};

inline int op_moveq(Cpu& s, uint32_t op) {
    uint32_t v = uint32_t(int32_t(int8_t(op)));
    s.reg[op >> 9 & 7] = logic_flags<4>(s, v);
    return moveq_time;
}

// Registers to memory. -(An) walks the mask from A7 down to D0 and writes An once at the end,
// so a listed An is stored with its value from before the instruction.
template <int B>
struct MovemToMem {
    template <int, Ea M>
    static int run(Cpu& s, uint32_t op) {
        uint32_t mask = stream16(s);
        int count = 0;
        if constexpr (M == PD) {
            uint32_t& an = s.reg[8 + (op & 7)];
            uint32_t address = an;
            for (int k = 0; k < 16; ++k) {
                if (!(mask >> k & 1)) continue;
                address -= B;
                mem_write<B>(s, address, s.reg[15 - k]);
                ++count;
            }
            an = address;
            return movem_predec_base + count * (B == 4 ? movem_per_reg_l : movem_per_reg_w);
        } else {
            uint32_t address = ea_address<B, M>(s, op);
            for (int k = 0; k < 16; ++k) {
                if (!(mask >> k & 1)) continue;
                mem_write<B>(s, address, s.reg[k]);
                address += B;
                ++count;
            }
            return control_time(movem_to_mem_base, M) +
                   count * (B == 4 ? movem_per_reg_l : movem_per_reg_w);
        }
    }
};

// Memory to registers; word loads are sign-extended. With (An)+ the final address overrides
// any value loaded into An.
template <int B>
struct MovemToReg {
    template <int, Ea M>
    static int run(Cpu& s, uint32_t op) {
        uint32_t mask = stream16(s);
        uint32_t address;
        if constexpr (M == PI) address = s.reg[8 + (op & 7)];
        else address = ea_address<B, M>(s, op);
        int count = 0;
        for (int k = 0; k < 16; ++k) {
            if (!(mask >> k & 1)) continue;
            uint32_t v = ea_is_pc(M) ? pc_read<B>(s, address) : mem_read<B>(s, address);
            s.reg[k] = uint32_t(sign_extend<B>(v));
            address += B;
            ++count;
        }
        if constexpr (M == PI) s.reg[8 + (op & 7)] = address;
        return (M == PI ? movem_postinc_base : control_time(movem_to_reg_base, M)) +
               count * (B == 4 ? movem_per_reg_l : movem_per_reg_w);
    }
};

// MOVEP: bytes at every other address, most significant first. `ToMem` and `B` come from
// bits 7-6 of the opcode.
template <bool ToMem, int B>
int op_movep(Cpu& s, uint32_t op) {
    uint32_t address = s.reg[8 + (op & 7)] + uint32_t(int32_t(int16_t(stream16(s))));
    uint32_t& dn = s.reg[op >> 9 & 7];
    if constexpr (ToMem) {
        for (int i = B - 1; i >= 0; --i, address += 2) mem_write<1>(s, address, dn >> (8 * i));
    } else {
        uint32_t v = 0;
        for (int i = 0; i < B; ++i, address += 2) v = v << 8 | mem_read<1>(s, address);
        reg_store<B>(dn, v);
    }
    return B == 4 ? movep_time_l : movep_time_w;
}

struct Lea {
    template <int, Ea M>
    static int run(Cpu& s, uint32_t op) {
        s.reg[8 + (op >> 9 & 7)] = ea_address<4, M>(s, op);
        return control_time(lea_time, M);
    }
};
struct Pea {
    template <int, Ea M>
    static int run(Cpu& s, uint32_t op) {
        push32(s, ea_address<4, M>(s, op));
        return control_time(pea_time, M);
    }
};

// EXG: bits 7-3 are 01000 (Dx,Dy), 01001 (Ax,Ay) or 10001 (Dx,Ay).
template <uint32_t RxBase, uint32_t RyBase>
int op_exg(Cpu& s, uint32_t op) {
    uint32_t& rx = s.reg[RxBase + (op >> 9 & 7)];
    uint32_t& ry = s.reg[RyBase + (op & 7)];
    uint32_t t = rx;
    rx = ry;
    ry = t;
    return exg_time;
}

inline int op_swap(Cpu& s, uint32_t op) {
    uint32_t& dn = s.reg[op & 7];
    dn = dn >> 16 | dn << 16;
    logic_flags<4>(s, dn);
    return swap_time;
}

template <int B>
int op_ext(Cpu& s, uint32_t op) {
    uint32_t& dn = s.reg[op & 7];
    uint32_t v = B == 2 ? uint32_t(int32_t(int8_t(dn))) : uint32_t(int32_t(int16_t(dn)));
    reg_store<B>(dn, v);
    logic_flags<B>(s, v);
    return ext_time;
}

struct Clr {
    template <int B, Ea M>
    static int run(Cpu& s, uint32_t op) {
        Operand<B, M> o;
        o.locate(s, op);
        s.flags = FLAG_Z;
        o.write(s, op, 0);
        return sized_time<B, M>(clr_time);
    }
};

inline int op_link(Cpu& s, uint32_t op) {
    uint32_t& an = s.reg[8 + (op & 7)];
    int32_t d = int16_t(stream16(s));
    // LINK A7 pushes the stack pointer's value from before the push, as the chip does.
    uint32_t saved = an;
    s.reg[15] -= 4;
    mem_write<4>(s, s.reg[15], saved);
    an = s.reg[15];
    s.reg[15] += uint32_t(d);
    return link_time;
}

inline int op_unlk(Cpu& s, uint32_t op) {
    uint32_t& an = s.reg[8 + (op & 7)];
    uint32_t v = mem_read<4>(s, an);
    s.reg[15] = an + 4;
    an = v;
    return unlk_time;
}

struct MoveFromCcr {
    template <int, Ea M>
    static int run(Cpu& s, uint32_t op) {
        Operand<2, M> o;
        o.locate(s, op);
        o.write(s, op, ccr_compose(s));
        return move_from_ccr_base + ea_time<2, M>;
    }
};

}  // namespace cpu68k
