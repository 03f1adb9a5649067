// Program control and system instructions: branches, jumps, returns, traps, Scc, the status
// register and user stack pointer instructions, STOP, RESET and the line 1010/1111 traps.
#pragma once

#include "cpu68k/ops_alu.h"

namespace cpu68k {

inline int op_nop(Cpu&, uint32_t) { return nop_time; }

// A taken backward branch closes a loop: the loop hook may charge the rest of the slice.
inline void loop_closed(Cpu& s, int cost) {
    Cpu68kContext* c = s.ctx;
    if (!c->loop_hook) return;
    const int32_t left = s.cycles - cost;
    c->flags = uint8_t(s.flags);
    c->cycles = left;
    s.cycles -= c->loop_hook(c, pc_address(s), left);
    // A skip may end after a round that left other flags.
    s.flags = c->flags;
}

// 8-bit displacement: host-pointer arithmetic only.
inline int op_bcc_short(Cpu& s, uint32_t op) {
    if (!condition(s, op >> 8)) return bcc_not_taken;
    branch_by(s, int8_t(op));
    if (int8_t(op) < 0) [[unlikely]]
        loop_closed(s, bcc_taken);
    return bcc_taken;
}
inline int op_bcc_word(Cpu& s, uint32_t op) {
    uint32_t base = pc_address(s);
    int32_t d = int16_t(stream16(s));
    if (!condition(s, op >> 8)) return bcc_not_taken;
    jump_to(s, base + uint32_t(d));
    if (d < 0) [[unlikely]]
        loop_closed(s, bcc_taken);
    return bcc_taken;
}
inline int op_bcc_long(Cpu& s, uint32_t op) {
    uint32_t base = pc_address(s);
    uint32_t d = stream32(s);
    if (!condition(s, op >> 8)) return bcc_long_not_taken;
    jump_to(s, base + d);
    return bcc_long_taken;
}

inline int op_bsr_short(Cpu& s, uint32_t op) {
    push32(s, pc_address(s));
    branch_by(s, int8_t(op));
    return bsr_time;
}
inline int op_bsr_word(Cpu& s, uint32_t) {
    uint32_t base = pc_address(s);
    int32_t d = int16_t(stream16(s));
    push32(s, pc_address(s));
    jump_to(s, base + uint32_t(d));
    return bsr_time;
}
inline int op_bsr_long(Cpu& s, uint32_t) {
    uint32_t base = pc_address(s);
    uint32_t d = stream32(s);
    push32(s, pc_address(s));
    jump_to(s, base + d);
    return bsr_long_time;
}

inline int op_dbcc(Cpu& s, uint32_t op) {
    int32_t d = int16_t(stream16(s));
    if (condition(s, op >> 8)) return dbcc_true;
    uint32_t& dn = s.reg[op & 7];
    uint32_t low = (dn - 1) & 0xFFFF;
    dn = (dn & 0xFFFF0000) | low;
    if (low == 0xFFFF) return dbcc_expired;
    branch_by(s, d - 2);
    return dbcc_taken;
}

// Scc writes without reading first.
struct Scc {
    template <int, Ea M>
    static int run(Cpu& s, uint32_t op) {
        bool holds = condition(s, op >> 8);
        Operand<1, M> o;
        o.locate(s, op);
        o.write(s, op, holds ? 0xFF : 0x00);
        if constexpr (ea_is_reg(M)) return holds ? scc_reg_true : scc_reg_false;
        else return scc_mem_base + ea_time<1, M>;
    }
};

struct Jmp {
    template <int, Ea M>
    static int run(Cpu& s, uint32_t op) {
        jump_to(s, ea_address<4, M>(s, op));
        return control_time(jmp_time, M);
    }
};
struct Jsr {
    template <int, Ea M>
    static int run(Cpu& s, uint32_t op) {
        uint32_t target = ea_address<4, M>(s, op);
        push32(s, pc_address(s));
        jump_to(s, target);
        return control_time(jsr_time, M);
    }
};

inline int op_rts(Cpu& s, uint32_t) {
    jump_to(s, pop32(s));
    return rts_time;
}
inline int op_rtr(Cpu& s, uint32_t) {
    uint32_t ccr = mem_read<2>(s, s.reg[15]);
    s.reg[15] += 2;
    ccr_set(s, ccr & 0xFF);
    jump_to(s, pop32(s));
    return rtr_time;
}

inline int op_trap(Cpu& s, uint32_t op) {
    exception(s, 0x80 + 4 * (op & 15), pc_address(s));
    return trap_time;
}

template <uint32_t Vector>
int op_line_emulator(Cpu& s, uint32_t) {
    exception(s, Vector, pc_address(s) - 2);
    return line_emulator_time;
}

// The privilege check comes before any extension word is read; the violation stacks the
// opcode's own address.
inline bool privilege_violation(Cpu& s) {
    if (supervisor(s)) [[likely]]
        return false;
    exception(s, 0x20, pc_address(s) - 2);
    return true;
}

inline int op_rte(Cpu& s, uint32_t) {
    if (privilege_violation(s)) return rte_time;
    uint32_t sr = mem_read<2>(s, s.reg[15]);
    s.reg[15] += 2;
    uint32_t pc = pop32(s);
    jump_to(s, pc);
    sr_set(s, sr);
    sr_written(s);
    return rte_time;
}

template <bool Supervisor>
struct MoveToSr {
    template <int, Ea M>
    static int run(Cpu& s, uint32_t op) {
        constexpr int charge = move_to_sr_base + (M == IMM ? 0 : ea_time<2, M>);
        if constexpr (Supervisor) {
            if (privilege_violation(s)) return charge;
            sr_set(s, ea_read<2, M>(s, op));
            sr_written(s);
        } else {
            ccr_set(s, ea_read<2, M>(s, op) & 0xFF);
        }
        return charge;
    }
};

// MOVE from SR is not privileged on the 68000 (only on its successors).
struct MoveFromSr {
    template <int, Ea M>
    static int run(Cpu& s, uint32_t op) {
        Operand<2, M> o;
        o.locate(s, op);
        o.write(s, op, sr_compose(s));
        return move_from_sr_base + ea_time<2, M>;
    }
};

template <Alu O>
inline uint32_t logic_word(uint32_t a, uint32_t b) {
    return O == Alu::And ? a & b : O == Alu::Or ? a | b : a ^ b;
}
template <Alu O>
int op_logic_to_ccr(Cpu& s, uint32_t) {
    uint32_t v = stream16(s);
    ccr_set(s, logic_word<O>(ccr_compose(s), v) & 0xFF);
    return sr_immediate_time;
}
template <Alu O>
int op_logic_to_sr(Cpu& s, uint32_t) {
    if (privilege_violation(s)) return sr_immediate_time;
    uint32_t v = stream16(s);
    sr_set(s, logic_word<O>(sr_compose(s), v));
    sr_written(s);
    return sr_immediate_time;
}

template <bool ToUsp>
int op_move_usp(Cpu& s, uint32_t op) {
    if (privilege_violation(s)) return move_usp_time;
    uint32_t& an = s.reg[8 + (op & 7)];
    if (ToUsp) s.ctx->other_sp = an;
    else an = s.ctx->other_sp;
    return move_usp_time;
}

// STOP ends the run at once; a pending interrupt is taken at the start of the next one.
inline int op_stop(Cpu& s, uint32_t) {
    if (privilege_violation(s)) return stop_time;
    sr_set(s, stream16(s));
    s.ctx->stopped = 1;
    s.cycles = 0;
    return stop_time;
}

// RESET asserts the reset line, which resets no device of this console's model.
inline int op_reset(Cpu& s, uint32_t) {
    privilege_violation(s);
    return reset_time;
}

}  // namespace cpu68k
