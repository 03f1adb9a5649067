// The charge rules, written out from the timing tables rather than taken from the core, so that
// an excused case still pins the core's number.
#include "tools/conformance/m68000_charges.h"

namespace {

uint32_t line(uint32_t op) { return op >> 12; }
uint32_t size_field(uint32_t op) { return op >> 6 & 3; }  // 0 byte, 1 word, 2 long
// The size field plus bit 8. In the ADD, SUB, AND, OR and CMP lines it gives direction and size
// together; in MOVE the same bits are the destination's mode.
uint32_t opmode(uint32_t op) { return op >> 6 & 7; }
uint32_t ea_mode(uint32_t op) { return op >> 3 & 7; }
bool ea_reg(uint32_t op) { return ea_mode(op) < 2; }
bool ea_imm(uint32_t op) { return (op & 0x3F) == 0x3C; }
// Everything that is neither a register nor an immediate, PC-relative operands included.
bool ea_mem(uint32_t op) { return !ea_reg(op) && !ea_imm(op); }
bool alu_line(uint32_t op) { return line(op) == 0x8 || line(op) == 0x9 || line(op) == 0xC || line(op) == 0xD; }

// Effective-address time of the EA field, byte/word or long operand.
int ea_time(uint32_t op, bool lng) {
    static const int by_mode[7] = {0, 0, 4, 4, 6, 8, 10};
    static const int by_mode7[5] = {8, 12, 8, 10, 4};  // abs.W, abs.L, d16(PC), d8(PC,Xn), #imm
    uint32_t m = ea_mode(op), r = op & 7;
    int v = m < 7 ? by_mode[m] : r < 5 ? by_mode7[r] : 0;
    // A long operand takes one more bus access of 4 cycles, but registers stay at 0: d16(An) is 8
    // for a word and 12 for a long.
    return v && lng ? v + 4 : v;
}

// A charge per control mode.
struct ByMode { int ai, di, ix, aw, al, pcd, pcx; };
// Gives -1 for modes that are not control modes (registers, (An)+, -(An), #imm), which a rule can
// pass on as having no answer.
int by_control_mode(const ByMode& t, uint32_t op) {
    switch (ea_mode(op)) {
    case 2: return t.ai;
    case 5: return t.di;
    case 6: return t.ix;
    case 7:
        switch (op & 7) {
        case 0: return t.aw;
        case 1: return t.al;
        case 2: return t.pcd;
        case 3: return t.pcx;
        default: return -1;
        }
    default: return -1;
    }
}

// `cc` may carry higher opcode bits, as they are masked off. The flags are turned into bools
// first, so that N from bit 3 and V from bit 1 can be compared with each other.
bool condition(uint32_t cc, uint32_t sr) {
    bool c = sr & 1, v = sr & 2, z = sr & 4, n = sr & 8;
    switch (cc & 15) {
    case 0: return true;
    case 1: return false;
    case 2: return !c && !z;
    case 3: return c || z;
    case 4: return !c;
    case 5: return c;
    case 6: return !z;
    case 7: return z;
    case 8: return !v;
    case 9: return v;
    case 10: return !n;
    case 11: return n;
    case 12: return n == v;
    case 13: return n != v;
    case 14: return !z && n == v;
    default: return z || n != v;
    }
}

// The instruction's own charge, which a privilege violation makes.
int privileged_charge(uint32_t op) {
    if (op == 0x007C || op == 0x027C || op == 0x0A7C) return 20;  // ANDI/ORI/EORI to SR
    // #imm is set apart because ea_time would add 4 for it.
    if ((op & 0xFFC0) == 0x46C0) return ea_imm(op) ? 12 : 12 + ea_time(op, false);  // MOVE to SR
    if ((op & 0xFFF0) == 0x4E60) return 4;  // MOVE USP
    if (op == 0x4E73) return 20;             // RTE
    if (op == 0x4E70) return 124;            // RESET
    if (op == 0x4E72) return 1;              // STOP
    return -1;
}

// The extension word has one bit per register, whichever way round the list is stored, so counting
// bits is enough. MOVEM.L to -(A7) with 15 registers costs 8 + 8 * 15 = 128.
int movem_charge(const ChargeCase& k) {
    uint32_t op = k.opcode;
    int count = __builtin_popcount(k.ext);
    int per = (op & 0x40) ? 8 : 4;
    int base;
    // Bit 10 set means memory to registers. (An)+ exists only in that direction and -(An) only in
    // the other, and by_control_mode knows neither, so both are handled here.
    if (op & 0x400) base = ea_mode(op) == 3 ? 0 : by_control_mode({16, 24, 28, 24, 28, 28, 30}, op);
    else base = ea_mode(op) == 4 ? 8 : by_control_mode({16, 24, 28, 24, 28, -1, -1}, op);
    return base < 0 ? -1 : base + per * count;
}

// BCHG, BCLR, BSET on a data register, by the bit number's source (Dn or #n) and the type.
int bit_on_dn_charge(const ChargeCase& k) {
    // Type 0 is BTST, which has a rule of its own. Bit 8 tells a bit number in Dn from an
    // immediate one.
    const uint32_t op = k.opcode, type = op >> 6 & 3;  // 1 BCHG, 2 BCLR, 3 BSET
    if (ea_mode(op) != 0 || type == 0) return -1;
    if (op & 0x100) return type == 2 ? 10 : 8;
    return type == 3 ? 12 : 14;
}

}  // namespace

// Order matters: the first rule of a matching family that returns 0 or more decides, and -1 passes
// the case on. The privilege rule stands first because a violation replaces the usual charge of
// whatever instruction caused it.
const ChargeRule m68000_charge_rules[] = {
    {"", "privilege violation: the instruction's own charge (STOP 1)",
     [](const ChargeCase& k) { return k.vector == 0x20 ? privileged_charge(k.opcode) : -1; }},
    {"MOVE.b MOVE.w MOVE.l", "to -(An): 4 + ea(source) + 6, long 10", [](const ChargeCase& k) {
         // MOVE encodes its size in the top digit, where 2 is long, so size_field does not apply.
         // MOVE.L D0,-(A1) comes to 4 + 0 + 10 = 14.
         bool lng = line(k.opcode) == 2;
         return opmode(k.opcode) == 4 ? 4 + ea_time(k.opcode, lng) + (lng ? 10 : 6) : -1;
     }},
    {"ADD.w SUB.w AND.w OR.w", "<ea>,Dn word from memory or #imm: 8 + ea", [](const ChargeCase& k) {
         // Opmode 1 is the word form with Dn as destination. ADD.W (A0),D0 costs 8 + 4 = 12.
         uint32_t op = k.opcode;
         return alu_line(op) && opmode(op) == 1 && !ea_reg(op) ? 8 + ea_time(op, false) : -1;
     }},
    {"ADD.l SUB.l AND.l OR.l", "#imm,Dn long: 14", [](const ChargeCase& k) {
         return alu_line(k.opcode) && opmode(k.opcode) == 2 && ea_imm(k.opcode) ? 14 : -1;
     }},
    {"AND.l", "ANDI.L #imm,Dn: 14", [](const ChargeCase& k) { return (k.opcode & 0xFFF8) == 0x0280 ? 14 : -1; }},
    {"ADD SUB AND OR", "Dn,<ea> byte 4 + ea, long 6 + ea", [](const ChargeCase& k) {
         uint32_t op = k.opcode, sz = size_field(op);
         // Bit 8 selects Dn as source. Demanding a memory operand keeps out the ADDX, SUBX, ABCD
         // and SBCD encodings, which use modes 0 and 1 here. Word forms keep the recorded count,
         // and size 3 is an address-register operation.
         if (!alu_line(op) || !(op & 0x100) || !ea_mem(op) || sz == 1 || sz == 3) return -1;
         return (sz == 0 ? 4 : 6) + ea_time(op, sz == 2);
     }},
    {"ADDA.w SUBA.w CMPA.w", "Dn, An, #imm 4; otherwise 4 + ea", [](const ChargeCase& k) {
         // The immediate case needs its own branch, since ea_time would make it 8; registers come
         // out as 4 + 0.
         return opmode(k.opcode) == 3 ? (ea_imm(k.opcode) ? 4 : 4 + ea_time(k.opcode, false)) : -1;
     }},
    {"ADDA.l SUBA.l CMPA.l", "#imm: 6", [](const ChargeCase& k) {
         return opmode(k.opcode) == 7 && ea_imm(k.opcode) ? 6 : -1;
     }},
    {"CMPA.l", "Dn, An: 8", [](const ChargeCase& k) { return opmode(k.opcode) == 7 && ea_reg(k.opcode) ? 8 : -1; }},
    {"CMP.b CMP.w", "#imm: 4", [](const ChargeCase& k) {
         return line(k.opcode) == 0xB && opmode(k.opcode) < 2 && ea_imm(k.opcode) ? 4 : -1;
     }},
    {"CMP.l", "Dn, An 8; #imm 12; otherwise 8 + ea", [](const ChargeCase& k) {
         uint32_t op = k.opcode;
         if (line(op) != 0xB || opmode(op) != 2) return -1;
         // Registers need no case of their own: their ea_time is 0, which leaves 8.
         return ea_imm(op) ? 12 : 8 + ea_time(op, true);
     }},
    {"EOR", "Dn,Dn: byte, word 8; long 12", [](const ChargeCase& k) {
         uint32_t op = k.opcode;
         return line(op) == 0xB && (op & 0x100) && ea_mode(op) == 0 ? (size_field(op) == 2 ? 12 : 8) : -1;
     }},
    {"CLR NEG NEGX NOT", "memory: byte, word 4 + ea; long 6 + ea", [](const ChargeCase& k) {
         uint32_t sz = size_field(k.opcode);
         return ea_mem(k.opcode) && sz < 3 ? (sz == 2 ? 6 : 4) + ea_time(k.opcode, sz == 2) : -1;
     }},
    {"ASL.w ASR.w LSL.w LSR.w ROL.w ROR.w ROXL.w ROXR.w", "memory: 10 + ea", [](const ChargeCase& k) {
         // Size 3 marks the memory form, which shifts a word by one bit; register shifts keep the
         // recorded count.
         return size_field(k.opcode) == 3 ? 10 + ea_time(k.opcode, false) : -1;
     }},
    {"BCHG BCLR BSET", "on Dn: BCHG Dn 8, #n 14; BCLR Dn 10, #n 14; BSET Dn 8, #n 12", bit_on_dn_charge},
    {"BTST", "Dn,#imm: 8", [](const ChargeCase& k) { return (k.opcode & 0x100) && ea_imm(k.opcode) ? 8 : -1; }},
    {"MULU MULS", "70 + ea, #imm 70, whatever the operands", [](const ChargeCase& k) {
         // ea_time counts 4 for an immediate, which this charge leaves out.
         return ea_imm(k.opcode) ? 70 : 70 + ea_time(k.opcode, false);
     }},
    {"DIVU DIVS", "133 + ea, whatever the operands", [](const ChargeCase& k) { return 133 + ea_time(k.opcode, false); }},
    {"LEA", "(An) 12, d16(An) 20, d8(An,Xn) 26, abs.W 20, abs.L 24, d16(PC) 20, d8(PC,Xn) 22",
     [](const ChargeCase& k) { return by_control_mode({12, 20, 26, 20, 24, 20, 22}, k.opcode); }},
    {"PEA", "(An) 24, d16(An) 28, d8(An,Xn) 30, abs.W 28, abs.L 32, d16(PC) 28, d8(PC,Xn) 30",
     [](const ChargeCase& k) { return by_control_mode({24, 28, 30, 28, 32, 28, 30}, k.opcode); }},
    {"JMP", "(An) 16, d16(An) 22, d8(An,Xn) 24, abs.W 22, abs.L 26, d16(PC) 22, d8(PC,Xn) 24",
     [](const ChargeCase& k) { return by_control_mode({16, 22, 24, 22, 26, 22, 24}, k.opcode); }},
    {"JSR", "(An) 24, d16(An) 30, d8(An,Xn) 32, abs.W 30, abs.L 34, d16(PC) 30, d8(PC,Xn) 32",
     [](const ChargeCase& k) { return by_control_mode({24, 30, 32, 30, 34, 30, 32}, k.opcode); }},
    {"MOVEM",
     "to registers (An)+ 0, (An) 16, d16(An) 24, d8(An,Xn) 28, abs.W 24, abs.L 28, d16(PC) 28, "
     "d8(PC,Xn) 30; to memory -(An) 8, (An) 16, d16(An) 24, d8(An,Xn) 28, abs.W 24, abs.L 28; "
     "plus 4 per register, long 8",
     movem_charge},
    {"Bcc", "16-bit displacement not taken: 8", [](const ChargeCase& k) {
         uint32_t op = k.opcode;
         // A zero low byte announces the 16-bit displacement. Condition 1 is BSR, which always
         // branches. BNE (0x6600) with Z set is not taken and gives 8.
         return (op & 0xFF) == 0 && (op >> 8 & 15) != 1 && !condition(op >> 8, k.sr) ? 8 : -1;
     }},
    {"TRAP", "38", [](const ChargeCase&) { return 38; }},
    {"MOVEfromSR", "to Dn: 8", [](const ChargeCase& k) { return ea_mode(k.opcode) == 0 ? 8 : -1; }},
    {"MOVEtoSR MOVEtoCCR", "#imm: 12", [](const ChargeCase& k) { return ea_imm(k.opcode) ? 12 : -1; }},
    {"ADDX SUBX", "register form, byte and word: 8", [](const ChargeCase& k) {
         // Bit 3 selects the memory form, which keeps the recorded count, as does the long
         // register form.
         return !(k.opcode & 8) && size_field(k.opcode) < 2 ? 8 : -1;
     }},
    {"RESET", "124", [](const ChargeCase&) { return 124; }},
    {"STOP", "1, ending the run", [](const ChargeCase&) { return 1; }},
    {"CHK", "exception taken: 10 + ea + 34", [](const ChargeCase& k) {
         // 0x18 is the CHK vector. The 44 is 10 + 34, so a bound at (A0) gives 48.
         return k.vector == 0x18 ? 44 + ea_time(k.opcode, false) : -1;
     }},
};

const size_t m68000_charge_rule_count = sizeof m68000_charge_rules / sizeof m68000_charge_rules[0];
