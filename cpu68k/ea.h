// Effective addresses: the twelve modes plus the byte steps of A7, as template parameters.
#pragma once

#include "cpu68k/core.h"

namespace cpu68k {

enum Ea : int {
    DR,   // Dn
    AR,   // An
    AI,   // (An)
    PI,   // (An)+
    PD,   // -(An)
    DI,   // d16(An)
    IX,   // d8(An,Xn)
    AW,   // abs.W
    AL,   // abs.L
    PCD,  // d16(PC)
    PCX,  // d8(PC,Xn)
    IMM,  // #imm
    PI7,  // (A7)+ with a byte operand: steps by 2 to keep the stack even
    PD7,  // -(A7) with a byte operand
    EA_COUNT,
    EA_NONE = EA_COUNT,
};

// The mode of a 6-bit EA field (mode, register) for an operand of B bytes.
constexpr Ea ea_decode(uint32_t mode, uint32_t reg, int bytes) {
    switch (mode & 7) {
    case 0: return DR;
    case 1: return AR;
    case 2: return AI;
    case 3: return bytes == 1 && reg == 7 ? PI7 : PI;
    case 4: return bytes == 1 && reg == 7 ? PD7 : PD;
    case 5: return DI;
    case 6: return IX;
    default:
        switch (reg & 7) {
        case 0: return AW;
        case 1: return AL;
        case 2: return PCD;
        case 3: return PCX;
        case 4: return IMM;
        default: return EA_NONE;
        }
    }
}

// Addressing classes, as sets of modes.
constexpr uint32_t ea_bit(Ea m) { return 1u << m; }
constexpr uint32_t EA_MEM_ALT = ea_bit(AI) | ea_bit(PI) | ea_bit(PD) | ea_bit(DI) | ea_bit(IX) |
                                ea_bit(AW) | ea_bit(AL) | ea_bit(PI7) | ea_bit(PD7);
constexpr uint32_t EA_DATA_ALT = ea_bit(DR) | EA_MEM_ALT;
constexpr uint32_t EA_ALT = EA_DATA_ALT | ea_bit(AR);
constexpr uint32_t EA_DATA = EA_DATA_ALT | ea_bit(PCD) | ea_bit(PCX) | ea_bit(IMM);
constexpr uint32_t EA_ALL = EA_DATA | ea_bit(AR);
constexpr uint32_t EA_CTRL_ALT = ea_bit(AI) | ea_bit(DI) | ea_bit(IX) | ea_bit(AW) | ea_bit(AL);
constexpr uint32_t EA_CTRL = EA_CTRL_ALT | ea_bit(PCD) | ea_bit(PCX);
constexpr uint32_t EA_REGS = ea_bit(DR) | ea_bit(AR);

constexpr bool ea_is_reg(Ea m) { return m == DR || m == AR; }
constexpr bool ea_is_pc(Ea m) { return m == PCD || m == PCX; }

// Brief extension word: index register 15-12, size 11, displacement 7-0.
inline uint32_t indexed(Cpu& s, uint32_t base) {
    uint32_t ext = stream16(s);
    uint32_t x = s.reg[ext >> 12];
    if (!(ext & 0x800)) x = uint32_t(int32_t(int16_t(x)));
    return base + x + uint32_t(int32_t(int8_t(ext)));
}

// The address of a memory operand; `r` is the 3-bit register field. (An)+ and -(An) update the
// register here, before the access.
template <int B, Ea M>
inline uint32_t ea_address(Cpu& s, uint32_t r) {
    uint32_t& an = s.reg[8 + (r & 7)];
    if constexpr (M == AI) return an;
    else if constexpr (M == PI || M == PI7) {
        uint32_t a = an;
        an = a + (M == PI7 ? 2 : B);
        return a;
    } else if constexpr (M == PD || M == PD7) {
        an -= (M == PD7 ? 2 : B);
        return an;
    } else if constexpr (M == DI) return an + uint32_t(int32_t(int16_t(stream16(s))));
    else if constexpr (M == IX) return indexed(s, an);
    else if constexpr (M == AW) return uint32_t(int32_t(int16_t(stream16(s))));
    else if constexpr (M == AL) return stream32(s);
    else if constexpr (M == PCD) {
        uint32_t base = pc_address(s);
        return base + uint32_t(int32_t(int16_t(stream16(s))));
    } else if constexpr (M == PCX) return indexed(s, pc_address(s));
    else return 0;
}

// Reads an operand; `op` supplies the register (low four bits for Dn/An, low three otherwise).
template <int B, Ea M>
inline uint32_t ea_read(Cpu& s, uint32_t op) {
    if constexpr (ea_is_reg(M)) return s.reg[op & 15] & size_mask<B>;
    else if constexpr (M == IMM) {
        if constexpr (B == 4) return stream32(s);
        else return stream16(s) & size_mask<B>;
    } else if constexpr (ea_is_pc(M)) return pc_read<B>(s, ea_address<B, M>(s, op));
    else return mem_read<B>(s, ea_address<B, M>(s, op));
}

// A read-modify-write operand: the address is computed once.
template <int B, Ea M>
struct Operand {
    uint32_t address;
    uint32_t read(Cpu& s, uint32_t op) {
        if constexpr (ea_is_reg(M)) return s.reg[op & 15] & size_mask<B>;
        else {
            address = ea_address<B, M>(s, op);
            return mem_read<B>(s, address);
        }
    }
    // Computes the address without reading (CLR, Scc, MOVE from SR).
    void locate(Cpu& s, uint32_t op) {
        if constexpr (!ea_is_reg(M)) address = ea_address<B, M>(s, op);
    }
    void write(Cpu& s, uint32_t op, uint32_t v) {
        if constexpr (ea_is_reg(M)) reg_store<B>(s.reg[op & 15], v);
        else mem_write<B>(s, address, v);
    }
};

}  // namespace cpu68k
