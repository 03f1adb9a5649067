// Cycle charges, in the shape of the instruction timing tables.
#pragma once

#include "cpu68k/ea.h"

namespace cpu68k {

// Effective-address time by mode: byte/word operand, long operand.
struct EaTime { int bw, l; };
constexpr EaTime ea_time_table[EA_COUNT] = {
    {0, 0},    // Dn
    {0, 0},    // An
    {4, 8},    // (An)
    {4, 8},    // (An)+
    {6, 10},   // -(An)
    {8, 12},   // d16(An)
    {10, 14},  // d8(An,Xn)
    {8, 12},   // abs.W
    {12, 16},  // abs.L
    {8, 12},   // d16(PC)
    {10, 14},  // d8(PC,Xn)
    {4, 8},    // #imm
    {4, 8},    // (A7)+ byte
    {6, 10},   // -(A7) byte
};
template <int B, Ea M>
constexpr int ea_time = M >= EA_COUNT ? 0 : B == 4 ? ea_time_table[M].l : ea_time_table[M].bw;

// Charges by control mode, for the instructions whose rows list each mode.
struct ControlTime { int ai, di, ix, aw, al, pcd, pcx; };
constexpr int control_time(const ControlTime& t, Ea m) {
    switch (m) {
    case AI: return t.ai;
    case DI: return t.di;
    case IX: return t.ix;
    case AW: return t.aw;
    case AL: return t.al;
    case PCD: return t.pcd;
    case PCX: return t.pcx;
    default: return 0;
    }
}
constexpr ControlTime lea_time{12, 20, 26, 20, 24, 20, 22};
constexpr ControlTime pea_time{24, 28, 30, 28, 32, 28, 30};
constexpr ControlTime jmp_time{16, 22, 24, 22, 26, 22, 24};
constexpr ControlTime jsr_time{24, 30, 32, 30, 34, 30, 32};
constexpr ControlTime movem_to_reg_base{16, 24, 28, 24, 28, 28, 30};  // (An)+: 0
constexpr ControlTime movem_to_mem_base{16, 24, 28, 24, 28, 0, 0};    // -(An): 8
constexpr int movem_postinc_base = 0, movem_predec_base = 8;
constexpr int movem_per_reg_w = 4, movem_per_reg_l = 8;

// MOVE, MOVEA: 4 + ea(source) + ea(destination).
constexpr int move_base = 4;

// Register or immediate operand vs. memory, by size (byte/word, long).
struct SizedTime { int reg_bw, reg_l, mem_bw, mem_l; };
// ADDI, SUBI, ORI, EORI / ANDI / CMPI: memory rows add ea.
constexpr SizedTime addi_time{8, 16, 12, 20};
constexpr SizedTime andi_time{8, 14, 12, 20};
constexpr SizedTime cmpi_time{8, 14, 8, 12};
// EOR Dn,<ea>.
constexpr SizedTime eor_time{8, 12, 8, 12};
// CLR, NEG, NEGX, NOT.
constexpr SizedTime clr_time{4, 6, 4, 6};
template <int B, Ea M>
constexpr int sized_time(const SizedTime& t) {
    if constexpr (ea_is_reg(M)) return B == 4 ? t.reg_l : t.reg_bw;
    else return (B == 4 ? t.mem_l : t.mem_bw) + ea_time<B, M>;
}

// ADD, SUB, AND, OR <ea>,Dn.
template <int B, Ea M>
constexpr int alu_to_reg_time() {
    if constexpr (B == 1) return 4 + ea_time<B, M>;
    else if constexpr (ea_is_reg(M)) return B == 2 ? 4 : 8;
    else return (B == 2 ? 8 : 6) + ea_time<B, M>;
}
// ADD, SUB, AND, OR Dn,<ea>.
template <int B, Ea M>
constexpr int alu_to_mem_time() {
    return (B == 1 ? 4 : B == 2 ? 8 : 6) + ea_time<B, M>;
}
// ADDA, SUBA, CMPA.
template <int B, Ea M>
constexpr int adda_time() {
    if constexpr (ea_is_reg(M)) return B == 2 ? 4 : 8;
    else if constexpr (M == IMM) return B == 2 ? 4 : 6;
    else return (B == 2 ? 4 : 6) + ea_time<B, M>;
}
// CMP <ea>,Dn.
template <int B, Ea M>
constexpr int cmp_time() {
    if constexpr (ea_is_reg(M)) return B == 4 ? 8 : 4;
    else if constexpr (M == IMM) return B == 4 ? 12 : 4;
    else return (B == 4 ? 8 : 4) + ea_time<B, M>;
}
// ADDQ, SUBQ.
template <int B, Ea M>
constexpr int addq_time() {
    if constexpr (M == DR) return B == 4 ? 8 : 4;
    else if constexpr (M == AR) return 8;
    else return (B == 4 ? 12 : 8) + ea_time<B, M>;
}
constexpr int addx_reg_time = 8;
constexpr int addx_mem_time_bw = 18, addx_mem_time_l = 30;
constexpr int cmpm_time_bw = 12, cmpm_time_l = 20;
constexpr int tst_base = 4;
constexpr int mul_time = 70;   // plus ea, none for #imm
constexpr int div_time = 133;  // plus ea
constexpr int bcd_reg_time = 6, bcd_mem_time = 18;
constexpr int nbcd_reg_time = 6, nbcd_mem_base = 8;
constexpr int chk_base = 10, chk_taken = 34;
constexpr int tas_reg_time = 4, tas_mem_base = 10;
constexpr int scc_reg_false = 4, scc_reg_true = 6, scc_mem_base = 8;
constexpr int shift_base_bw = 6, shift_base_l = 8, shift_per_bit = 2, shift_mem_base = 10;

// Bit operations: Dn,Dn; #n,Dn; Dn,<mem>; #n,<mem> (memory rows add ea).
struct BitTime { int reg_dyn, reg_static, mem_dyn, mem_static; };
constexpr BitTime btst_time{6, 10, 4, 8};
constexpr BitTime bchg_time{8, 14, 8, 12};
constexpr BitTime bclr_time{10, 14, 8, 12};
constexpr BitTime bset_time{8, 12, 8, 12};

constexpr int moveq_time = 4;
constexpr int movep_time_w = 16, movep_time_l = 24;
constexpr int exg_time = 6, ext_time = 4, swap_time = 4, link_time = 16, unlk_time = 12;
constexpr int move_from_ccr_base = 6;

constexpr int bcc_taken = 10, bcc_not_taken = 8, bcc_long_taken = 18, bcc_long_not_taken = 16;
constexpr int bsr_time = 18, bsr_long_time = 26;
constexpr int dbcc_true = 12, dbcc_expired = 12, dbcc_taken = 10;
constexpr int rts_time = 16, rtr_time = 20, rte_time = 20, nop_time = 4, trap_time = 38;
constexpr int move_to_sr_base = 12;  // plus ea, none for #imm; also MOVE to CCR
constexpr int move_from_sr_base = 8;
constexpr int sr_immediate_time = 20;  // ANDI, ORI, EORI to CCR or SR
constexpr int move_usp_time = 4;
constexpr int reset_time = 124;
constexpr int stop_time = 1;
constexpr int line_emulator_time = 34;
constexpr int irq_time = 46;

}  // namespace cpu68k
