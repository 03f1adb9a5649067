// The opcode table, expanded from one bit-pattern string per instruction family. In a pattern
// '0' and '1' are fixed bits, "ss" the size field (00 byte, 01 word, 10 long), "mmm xxx" the EA
// mode and register, "XXX MMM" MOVE's destination; every other letter is a field the routine
// reads itself. Each family names the addressing modes it accepts; an opcode outside them (a
// PC-relative or immediate destination, modes 7/5-7/7, BTST #n,#imm) is left to the no-op
// routine, like every other bit pattern that encodes no MC68000 instruction.
#include "cpu68k/opcode_table.h"

#include <cstring>
#include <string>

#include "cpu68k/ops_alu.h"
#include "cpu68k/ops_data.h"
#include "cpu68k/ops_flow.h"
#include "cpu68k/ops_shift.h"

namespace cpu68k {

// Turns the pattern strings into a flat table that cpu68k_execute indexes with the raw opcode
// word. For each family a Binder parses the string into a Pattern, tries all 65536 opcodes against
// it, decodes size and addressing mode, and has the pick templates map those run-time values to
// one compiled routine. Combinations a family refuses yield null and leave the entry alone. The
// run loop calls entries without a null test, so a last pass fills the gaps with op_nop. A static
// object does this before main, so no 68000 code may run from another file's static constructor.
Routine opcode_table[65536];

Routine opcode_nop() { return op_nop; }

namespace {

// A parsed pattern: mask and value for the fixed bits, plus one bit mask per decoded field. "0000
// 0110 ss mmm xxx" gives mask 0xFF00, value 0x0600, size_bits 0x00C0, mode_bits 0x0038 and
// reg_bits 0x0007.
struct Pattern {
    uint32_t mask = 0, value = 0;
    uint32_t size_bits = 0, mode_bits = 0, reg_bits = 0, dmode_bits = 0, dreg_bits = 0;

    explicit Pattern(const char* text) {
        // Characters are assigned from bit 15 downwards and blanks do not count, so a pattern must
        // spell exactly sixteen bits. A seventeenth would shift by a negative count; a missing one
        // would leave the low bits free and match too many opcodes.
        int bit = 15;
        for (const char* p = text; *p; ++p) {
            if (*p == ' ') continue;
            uint32_t b = 1u << bit--;
            switch (*p) {
            case '0': mask |= b; break;
            case '1': mask |= b; value |= b; break;
            case 's': size_bits |= b; break;
            case 'm': mode_bits |= b; break;
            case 'x': reg_bits |= b; break;
            case 'M': dmode_bits |= b; break;
            case 'X': dreg_bits |= b; break;
            default: break;
            }
        }
    }
    // Field bits are not in the mask, so an opcode with an illegal size or mode still matches
    // here; the binders sort those out afterwards.
    bool matches(uint32_t op) const { return (op & mask) == value; }
};

// The bits of `op` selected by a contiguous field mask.
uint32_t field(uint32_t op, uint32_t bits) {
    // A pattern without the field has a zero mask, for which __builtin_ctz is undefined; such a
    // field reads as 0.
    if (!bits) return 0;
    // With bits 0x00C0, opcode 0x0640 gives 0x40 >> 6 = 1, the word size code.
    return (op & bits) >> __builtin_ctz(bits);
}

// Code 3 is no size and gives 0, for which the binders set nothing. Many instructions live in that
// gap, such as MOVE from SR beside NEGX and ADDA beside ADD.
int size_of(uint32_t code) { return code == 0 ? 1 : code == 1 ? 2 : code == 2 ? 4 : 0; }

// The routine of family F for size B and mode m, or null when m is not in the class.
template <class F, uint32_t Cls, int B, int M = 0>
Routine pick(Ea m) {
    // A template argument must be a constant, so the run-time mode is compared with each M in turn
    // by compile-time recursion. EA_NONE has the same value as EA_COUNT, so an undecodable mode
    // falls through every comparison and ends here as null.
    if constexpr (M == EA_COUNT) {
        return nullptr;
    } else {
        if (m == Ea(M)) {
            // The test has to be `if constexpr`: run<> is then not even instantiated for a mode
            // outside the class, so a family need not compile for modes it does not accept.
            if constexpr ((Cls >> M) & 1) return &F::template run<B, Ea(M)>;
            else return nullptr;
        }
        return pick<F, Cls, B, M + 1>(m);
    }
}

// The inner half of the MOVE lookup: the source mode is already a constant, and the same recursion
// finds the destination.
template <int B, uint32_t DstCls, Ea S, int D = 0>
Routine pick_move_dst(Ea d) {
    if constexpr (D == EA_COUNT) {
        return nullptr;
    } else {
        if (d == Ea(D)) {
            if constexpr ((DstCls >> D) & 1) return &Move<B>::template run<S, Ea(D)>;
            else return nullptr;
        }
        return pick_move_dst<B, DstCls, S, D + 1>(d);
    }
}
// The outer half: fixes the source mode, then hands over to pick_move_dst. Every permitted pair
// becomes a routine of its own; with EA_ALL (14 modes) and EA_ALT (11) that is 154 per size.
template <int B, uint32_t SrcCls, uint32_t DstCls, int S = 0>
Routine pick_move(Ea s, Ea d) {
    if constexpr (S == EA_COUNT) {
        return nullptr;
    } else {
        if (s == Ea(S)) {
            if constexpr ((SrcCls >> S) & 1) return pick_move_dst<B, DstCls, Ea(S)>(d);
            else return nullptr;
        }
        return pick_move<B, SrcCls, DstCls, S + 1>(s, d);
    }
}

using Predicate = bool (*)(uint32_t op);

// Writes routines into a table the caller owns and counts the bindings of each opcode. Both arrays
// need 65536 entries. A later binding replaces an earlier one, but the families in generate share
// no opcode, so a count above 1 means that two patterns have come to overlap.
struct Binder {
    Routine* table;
    uint8_t* count;

    void set(uint32_t op, Routine r) {
        // Null means the size or mode is not the family's; the entry stays free for another
        // pattern or for the final no-op fill.
        if (!r) return;
        table[op] = r;
        // Stops at 255 so that the count cannot wrap to 0 and look unbound.
        if (count[op] < 255) ++count[op];
    }

    // One routine for every opcode of the pattern.
    void bind(const char* text, Routine r, Predicate when = nullptr) {
        Pattern p(text);
        for (uint32_t op = 0; op < 65536; ++op)
            if (p.matches(op) && (!when || when(op))) set(op, r);
    }

    // One routine per size, no EA field.
    void bind_sizes(const char* text, Routine r1, Routine r2, Routine r4) {
        Pattern p(text);
        for (uint32_t op = 0; op < 65536; ++op) {
            if (!p.matches(op)) continue;
            // Size code 3 becomes 0 here and ends as a null routine, which set ignores.
            int b = size_of(field(op, p.size_bits));
            set(op, b == 1 ? r1 : b == 2 ? r2 : b == 4 ? r4 : nullptr);
        }
    }

    // Family F over the size field and the EA field; ClsBW and ClsL are the allowed modes.
    template <class F, uint32_t ClsBW, uint32_t ClsL = ClsBW>
    void bind_sized(const char* text) {
        Pattern p(text);
        for (uint32_t op = 0; op < 65536; ++op) {
            if (!p.matches(op)) continue;
            int b = size_of(field(op, p.size_bits));
            // The size must be known before the mode, because a byte operand on A7 steps by 2.
            // 0x0C1F (byte, mode 3, register 7) decodes to PI7, while 0x0C5F, the same with word
            // size, decodes to PI.
            Ea m = ea_decode(field(op, p.mode_bits), field(op, p.reg_bits), b);
            if (b == 1) set(op, pick<F, ClsBW, 1>(m));
            else if (b == 2) set(op, pick<F, ClsBW, 2>(m));
            else if (b == 4) set(op, pick<F, ClsL, 4>(m));
        }
    }

    // Family F at one size over the EA field.
    template <class F, uint32_t Cls, int B>
    void bind_ea(const char* text) {
        // The size comes from B and not from the opcode, and it also decides whether A7 steps by
        // 2.
        Pattern p(text);
        for (uint32_t op = 0; op < 65536; ++op) {
            if (!p.matches(op)) continue;
            set(op, pick<F, Cls, B>(ea_decode(field(op, p.mode_bits), field(op, p.reg_bits), B)));
        }
    }

    template <int B, uint32_t SrcCls, uint32_t DstCls>
    void bind_move(const char* text) {
        Pattern p(text);
        for (uint32_t op = 0; op < 65536; ++op) {
            if (!p.matches(op)) continue;
            Ea s = ea_decode(field(op, p.mode_bits), field(op, p.reg_bits), B);
            // MOVE's destination has its register above its mode, the reverse of the source field.
            // In 0x13C0 bits 11-9 are 1 and bits 8-6 are 7, so the destination is abs.L and the
            // source is D0.
            Ea d = ea_decode(field(op, p.dmode_bits), field(op, p.dreg_bits), B);
            set(op, pick_move<B, SrcCls, DstCls>(s, d));
        }
    }

    // A shift type in both directions: register forms with immediate and register count, and
    // the memory form.
    template <Shift T>
    void bind_shift(const char* reg_text, const char* mem_text) {
        for (int dir = 0; dir < 2; ++dir)
            for (int by_reg = 0; by_reg < 2; ++by_reg) {
                std::string t = reg_text;
                // Both letters must occur in reg_text, since find's result is used as an index
                // unchecked. For direction 1 with an immediate count, "1110 cccd ssi0 0rrr"
                // becomes "1110 ccc1 ss00 0rrr".
                t[t.find('d')] = char('0' + dir);
                t[t.find('i')] = char('0' + by_reg);
                // Indexed by direction, count kind and size. The routines take these as template
                // arguments, so all twelve are spelled out and the loop variables only choose
                // among them.
                Routine r[2][2][3] = {
                    {{op_shift_reg<T, false, false, 1>, op_shift_reg<T, false, false, 2>,
                      op_shift_reg<T, false, false, 4>},
                     {op_shift_reg<T, false, true, 1>, op_shift_reg<T, false, true, 2>,
                      op_shift_reg<T, false, true, 4>}},
                    {{op_shift_reg<T, true, false, 1>, op_shift_reg<T, true, false, 2>,
                      op_shift_reg<T, true, false, 4>},
                     {op_shift_reg<T, true, true, 1>, op_shift_reg<T, true, true, 2>,
                      op_shift_reg<T, true, true, 4>}},
                };
                bind_sizes(t.c_str(), r[dir][by_reg][0], r[dir][by_reg][1], r[dir][by_reg][2]);
            }
        // The memory form exists in word size only and sits in size code 3 of the register form,
        // which bind_sizes skips.
        std::string m = mem_text;
        size_t d = m.find('d');
        m[d] = '0';
        bind_ea<ShiftMem<T, false>, EA_MEM_ALT, 2>(m.c_str());
        m[d] = '1';
        bind_ea<ShiftMem<T, true>, EA_MEM_ALT, 2>(m.c_str());
    }
};

// Low byte 0x00 and 0xFF are not displacements here: they select the routines for a word and a
// long displacement. 0x6002 is short, 0x6000 is not.
bool short_displacement(uint32_t op) { return (op & 0xFF) != 0 && (op & 0xFF) != 0xFF; }
bool short_bcc(uint32_t op) { return short_displacement(op) && (op >> 8 & 15) != 1; }
bool not_bsr(uint32_t op) { return (op >> 8 & 15) != 1; }

// Byte and word operations accept An where the manual allows only Dn; long forms do not.
constexpr uint32_t EA_DATA_AN = EA_DATA | ea_bit(AR);

// Many encodings sit in slots that a neighbouring family's mode class leaves out. Widening a class
// can therefore take over another instruction's opcodes, with the later line winning.
void generate(Binder& b) {
    // Immediate logic and arithmetic, and their CCR/SR forms.
    b.bind_sized<AluImm<Alu::Or>, EA_ALT, EA_DATA_ALT>("0000 0000 ss mmm xxx");
    b.bind_sized<AluImm<Alu::And>, EA_ALT, EA_DATA_ALT>("0000 0010 ss mmm xxx");
    b.bind_sized<AluImm<Alu::Sub>, EA_ALT, EA_DATA_ALT>("0000 0100 ss mmm xxx");
    b.bind_sized<AluImm<Alu::Add>, EA_ALT, EA_DATA_ALT>("0000 0110 ss mmm xxx");
    b.bind_sized<AluImm<Alu::Eor>, EA_ALT, EA_DATA_ALT>("0000 1010 ss mmm xxx");
    b.bind_sized<AluImm<Alu::Cmp>, EA_ALT, EA_DATA_ALT>("0000 1100 ss mmm xxx");
    // The CCR and SR forms occupy the immediate mode (7/4) of the byte and word sizes, which
    // EA_ALT does not contain.
    b.bind("0000 0000 0011 1100", op_logic_to_ccr<Alu::Or>);
    b.bind("0000 0010 0011 1100", op_logic_to_ccr<Alu::And>);
    b.bind("0000 1010 0011 1100", op_logic_to_ccr<Alu::Eor>);
    b.bind("0000 0000 0111 1100", op_logic_to_sr<Alu::Or>);
    b.bind("0000 0010 0111 1100", op_logic_to_sr<Alu::And>);
    b.bind("0000 1010 0111 1100", op_logic_to_sr<Alu::Eor>);

    // Bit operations, MOVEP.
    b.bind_ea<Bit<BitOp::Tst, false>, EA_DATA, 1>("0000 rrr1 00 mmm xxx");
    b.bind_ea<Bit<BitOp::Chg, false>, EA_DATA_ALT, 1>("0000 rrr1 01 mmm xxx");
    b.bind_ea<Bit<BitOp::Clr, false>, EA_DATA_ALT, 1>("0000 rrr1 10 mmm xxx");
    b.bind_ea<Bit<BitOp::Set, false>, EA_DATA_ALT, 1>("0000 rrr1 11 mmm xxx");
    // An can be accepted here because bit 8 is clear. In the register-numbered forms above, mode 1
    // belongs to MOVEP, so their classes must leave An out.
    b.bind_ea<Bit<BitOp::Tst, true>, (EA_DATA_AN & ~ea_bit(IMM)), 1>("0000 1000 00 mmm xxx");
    b.bind_ea<Bit<BitOp::Chg, true>, EA_ALT, 1>("0000 1000 01 mmm xxx");
    b.bind_ea<Bit<BitOp::Clr, true>, EA_ALT, 1>("0000 1000 10 mmm xxx");
    b.bind_ea<Bit<BitOp::Set, true>, EA_ALT, 1>("0000 1000 11 mmm xxx");
    b.bind("0000 rrr1 0000 1aaa", op_movep<false, 2>);
    b.bind("0000 rrr1 0100 1aaa", op_movep<false, 4>);
    b.bind("0000 rrr1 1000 1aaa", op_movep<true, 2>);
    b.bind("0000 rrr1 1100 1aaa", op_movep<true, 4>);

    // MOVE, MOVEA (destination An in word and long size).
    b.bind_move<1, EA_ALL, EA_ALT>("0001 XXX MMM mmm xxx");
    // MOVE codes its size differently from the "ss" field (01 byte, 11 word, 10 long), hence three
    // fixed patterns instead of bind_sized.
    b.bind_move<4, EA_ALL, EA_ALT>("0010 XXX MMM mmm xxx");
    b.bind_move<2, EA_ALL, EA_ALT>("0011 XXX MMM mmm xxx");

    // Line 4: single-operand instructions and the system group.
    b.bind_sized<Neg<true>, EA_ALT, EA_DATA_ALT>("0100 0000 ss mmm xxx");
    b.bind_ea<MoveFromSr, EA_ALT, 2>("0100 0000 11 mmm xxx");
    b.bind_ea<Chk<4>, EA_DATA, 4>("0100 rrr1 00 mmm xxx");
    b.bind_ea<Chk<2>, EA_DATA, 2>("0100 rrr1 10 mmm xxx");
    b.bind_ea<Lea, EA_CTRL, 4>("0100 rrr1 11 mmm xxx");
    b.bind_sized<Clr, EA_ALT, EA_DATA_ALT>("0100 0010 ss mmm xxx");
    b.bind_ea<MoveFromCcr, EA_ALT, 2>("0100 0010 11 mmm xxx");
    b.bind_sized<Neg<false>, EA_ALT, EA_DATA_ALT>("0100 0100 ss mmm xxx");
    b.bind_ea<MoveToSr<false>, EA_ALL, 2>("0100 0100 11 mmm xxx");
    b.bind_sized<Not, EA_ALT, EA_DATA_ALT>("0100 0110 ss mmm xxx");
    b.bind_ea<MoveToSr<true>, EA_ALL, 2>("0100 0110 11 mmm xxx");
    b.bind_ea<Nbcd, EA_DATA_ALT, 1>("0100 1000 00 mmm xxx");
    // SWAP uses mode 0 of PEA's pattern, and EXT below uses mode 0 of the MOVEM stores; neither
    // class includes Dn.
    b.bind("0100 1000 0100 0rrr", op_swap);
    b.bind_ea<Pea, EA_CTRL, 4>("0100 1000 01 mmm xxx");
    b.bind("0100 1000 1000 0rrr", op_ext<2>);
    b.bind("0100 1000 1100 0rrr", op_ext<4>);
    b.bind_ea<MovemToMem<2>, EA_CTRL_ALT | ea_bit(PD), 2>("0100 1000 10 mmm xxx");
    b.bind_ea<MovemToMem<4>, EA_CTRL_ALT | ea_bit(PD), 4>("0100 1000 11 mmm xxx");
    b.bind_sized<Tst, EA_ALT, EA_DATA_ALT>("0100 1010 ss mmm xxx");
    b.bind_ea<Tas, EA_DATA_ALT, 1>("0100 1010 11 mmm xxx");
    // This is TAS with the immediate mode. The final fill would give the same routine, but binding
    // it here makes it count as a known opcode.
    b.bind("0100 1010 1111 1100", op_nop);  // ILLEGAL
    b.bind_ea<MovemToReg<2>, EA_CTRL | ea_bit(PI), 2>("0100 1100 10 mmm xxx");
    b.bind_ea<MovemToReg<4>, EA_CTRL | ea_bit(PI), 4>("0100 1100 11 mmm xxx");
    b.bind("0100 1110 0100 vvvv", op_trap);
    b.bind("0100 1110 0101 0rrr", op_link);
    b.bind("0100 1110 0101 1rrr", op_unlk);
    b.bind("0100 1110 0110 0rrr", op_move_usp<true>);
    b.bind("0100 1110 0110 1rrr", op_move_usp<false>);
    b.bind("0100 1110 0111 0000", op_reset);
    b.bind("0100 1110 0111 0001", op_nop);
    b.bind("0100 1110 0111 0010", op_stop);
    b.bind("0100 1110 0111 0011", op_rte);
    b.bind("0100 1110 0111 0101", op_rts);
    b.bind("0100 1110 0111 0110", op_nop);  // TRAPV
    b.bind("0100 1110 0111 0111", op_rtr);
    b.bind_ea<Jsr, EA_CTRL, 4>("0100 1110 10 mmm xxx");
    b.bind_ea<Jmp, EA_CTRL, 4>("0100 1110 11 mmm xxx");

    // Line 5: ADDQ, SUBQ, Scc, DBcc.
    b.bind_sized<AluQuick<Alu::Add>, EA_ALT>("0101 qqq0 ss mmm xxx");
    b.bind_sized<AluQuick<Alu::Sub>, EA_ALT>("0101 qqq1 ss mmm xxx");
    b.bind_ea<Scc, EA_DATA_ALT, 1>("0101 cccc 11 mmm xxx");
    // Takes mode 1 of the Scc pattern, which EA_DATA_ALT leaves free.
    b.bind("0101 cccc 1100 1rrr", op_dbcc);

    // Line 6: branches by displacement size; BSR is condition 1.
    b.bind("0110 cccc dddd dddd", op_bcc_short, short_bcc);
    // Condition 0 always holds in condition_table, so BRA needs no routine of its own. Condition 1
    // never holds, and its encodings are BSR's.
    b.bind("0110 cccc 0000 0000", op_bcc_word, not_bsr);
    b.bind("0110 cccc 1111 1111", op_bcc_long, not_bsr);
    b.bind("0110 0001 dddd dddd", op_bsr_short, short_displacement);
    b.bind("0110 0001 0000 0000", op_bsr_word);
    b.bind("0110 0001 1111 1111", op_bsr_long);

    b.bind("0111 rrr0 dddd dddd", op_moveq);

    // Line 8: OR, DIVU, DIVS, SBCD.
    b.bind_sized<AluToReg<Alu::Or>, EA_DATA_AN, EA_DATA>("1000 rrr0 ss mmm xxx");
    b.bind_sized<AluToMem<Alu::Or>, EA_MEM_ALT>("1000 rrr1 ss mmm xxx");
    b.bind_ea<Div<false>, EA_DATA_AN, 2>("1000 rrr0 11 mmm xxx");
    b.bind_ea<Div<true>, EA_DATA_AN, 2>("1000 rrr1 11 mmm xxx");
    // Register and predecrement forms take modes 0 and 1 of the "to memory" pattern, free because
    // EA_MEM_ALT has no registers. SUBX, ADDX, ABCD and EXG are placed the same way.
    b.bind("1000 rrr1 0000 0rrr", op_bcd_reg<false>);
    b.bind("1000 rrr1 0000 1rrr", op_bcd_mem<false>);

    // Line 9: SUB, SUBA, SUBX.
    b.bind_sized<AluToReg<Alu::Sub>, EA_ALL>("1001 rrr0 ss mmm xxx");
    b.bind_sized<AluToMem<Alu::Sub>, EA_MEM_ALT>("1001 rrr1 ss mmm xxx");
    // With size code 3, bit 8 gives the size of the address-register forms: clear for word, set
    // for long.
    b.bind_ea<AluAddr<Alu::Sub>, EA_ALL, 2>("1001 rrr0 11 mmm xxx");
    b.bind_ea<AluAddr<Alu::Sub>, EA_ALL, 4>("1001 rrr1 11 mmm xxx");
    b.bind_sizes("1001 rrr1 ss00 0rrr", op_addx_reg<Alu::Sub, 1>, op_addx_reg<Alu::Sub, 2>,
                 op_addx_reg<Alu::Sub, 4>);
    b.bind_sizes("1001 rrr1 ss00 1rrr", op_addx_mem<Alu::Sub, 1>, op_addx_mem<Alu::Sub, 2>,
                 op_addx_mem<Alu::Sub, 4>);

    // Line B: CMP, CMPA, EOR, CMPM.
    b.bind_sized<AluToReg<Alu::Cmp>, EA_ALL>("1011 rrr0 ss mmm xxx");
    b.bind_ea<AluAddr<Alu::Cmp>, EA_ALL, 2>("1011 rrr0 11 mmm xxx");
    b.bind_ea<AluAddr<Alu::Cmp>, EA_ALL, 4>("1011 rrr1 11 mmm xxx");
    // Unlike the other register-to-operand families, EOR also accepts Dn as destination. Mode 1
    // stays out of the class because CMPM below uses it.
    b.bind_sized<AluToMem<Alu::Eor>, EA_DATA_ALT>("1011 rrr1 ss mmm xxx");
    b.bind_sizes("1011 rrr1 ss00 1rrr", op_cmpm<1>, op_cmpm<2>, op_cmpm<4>);

    // Line C: AND, MULU, MULS, ABCD, EXG.
    b.bind_sized<AluToReg<Alu::And>, EA_DATA_AN, EA_DATA>("1100 rrr0 ss mmm xxx");
    b.bind_sized<AluToMem<Alu::And>, EA_MEM_ALT>("1100 rrr1 ss mmm xxx");
    b.bind_ea<Mul<false>, EA_DATA_AN, 2>("1100 rrr0 11 mmm xxx");
    b.bind_ea<Mul<true>, EA_DATA_AN, 2>("1100 rrr1 11 mmm xxx");
    b.bind("1100 rrr1 0000 0rrr", op_bcd_reg<true>);
    b.bind("1100 rrr1 0000 1rrr", op_bcd_mem<true>);
    b.bind("1100 rrr1 0100 0rrr", op_exg<0, 0>);
    b.bind("1100 rrr1 0100 1rrr", op_exg<8, 8>);
    b.bind("1100 rrr1 1000 1rrr", op_exg<0, 8>);

    // Line D: ADD, ADDA, ADDX.
    b.bind_sized<AluToReg<Alu::Add>, EA_ALL>("1101 rrr0 ss mmm xxx");
    b.bind_sized<AluToMem<Alu::Add>, EA_MEM_ALT>("1101 rrr1 ss mmm xxx");
    b.bind_ea<AluAddr<Alu::Add>, EA_ALL, 2>("1101 rrr0 11 mmm xxx");
    b.bind_ea<AluAddr<Alu::Add>, EA_ALL, 4>("1101 rrr1 11 mmm xxx");
    b.bind_sizes("1101 rrr1 ss00 0rrr", op_addx_reg<Alu::Add, 1>, op_addx_reg<Alu::Add, 2>,
                 op_addx_reg<Alu::Add, 4>);
    b.bind_sizes("1101 rrr1 ss00 1rrr", op_addx_mem<Alu::Add, 1>, op_addx_mem<Alu::Add, 2>,
                 op_addx_mem<Alu::Add, 4>);

    // Line E: shifts and rotates; d is the direction (1 = left), i the count kind.
    b.bind_shift<Shift::As>("1110 cccd ssi0 0rrr", "1110 000d 11 mmm xxx");
    b.bind_shift<Shift::Ls>("1110 cccd ssi0 1rrr", "1110 001d 11 mmm xxx");
    b.bind_shift<Shift::Rox>("1110 cccd ssi1 0rrr", "1110 010d 11 mmm xxx");
    b.bind_shift<Shift::Ro>("1110 cccd ssi1 1rrr", "1110 011d 11 mmm xxx");

    // The arguments are the 68000's vector addresses for the two unimplemented lines: vector 10 at
    // 4 * 10 = 0x28 and vector 11 at 0x2C.
    b.bind("1010 nnnn nnnn nnnn", op_line_emulator<0x28>);
    b.bind("1111 nnnn nnnn nnnn", op_line_emulator<0x2C>);
}

struct TableBuilder {
    TableBuilder() {
        // Static to keep 64 KB off the stack; the counts are not used after the table is built.
        static uint8_t count[65536];
        opcode_table_generate(opcode_table, count);
    }
};
const TableBuilder table_builder;

}  // namespace

// Rebuilds any table from scratch, so it can be called again on arrays of the caller's. Opcodes
// filled in at the end keep count 0, which tells them from those bound to op_nop on purpose:
// 0x4AFB has count 0, 0x4AFC has 1.
void opcode_table_generate(Routine* table, uint8_t* bind_count) {
    std::memset(bind_count, 0, 65536);
    for (uint32_t op = 0; op < 65536; ++op) table[op] = nullptr;
    Binder b{table, bind_count};
    generate(b);
    for (uint32_t op = 0; op < 65536; ++op)
        if (!table[op]) table[op] = op_nop;
}

}  // namespace cpu68k
