// ED-prefixed opcodes: 16-bit arithmetic, port I/O through C, interrupt control, the I and R
// registers, RLD/RRD and the block transfers. The unassigned ones are 8 T-state no-ops.
#include <utility>

#include "z80/z80_cpu.h"

namespace z80 {
namespace {

constexpr bool is_block(int op) { return (op >> 6) == 2 && (op & 7) <= 3 && ((op >> 3) & 7) >= 4; }

// T-states of the whole instruction, prefix included; repeats that go round again add 5.
constexpr std::array<uint8_t, 256> make_ed_cycles() {
    std::array<uint8_t, 256> t{};
    constexpr uint8_t column[8] = {12, 12, 15, 20, 8, 14, 8, 9};
    for (int op = 0; op < 256; ++op) {
        int x = op >> 6, y = (op >> 3) & 7, z = op & 7;
        if (x == 1) t[op] = column[z];
        else if (is_block(op)) t[op] = 16;
        else t[op] = 8;
        if (x == 1 && z == 7) t[op] = y < 4 ? 9 : y < 6 ? 18 : 8;
    }
    return t;
}
constexpr std::array<uint8_t, 256> ed_cycles = make_ed_cycles();
constexpr int repeat_extra = 5;

inline void adc16(Z& c, uint16_t v) {
    uint16_t hl = c.hl;
    uint32_t r = uint32_t(hl) + v + (c.f & CF);
    c.wz = uint16_t(hl + 1);
    c.f = uint8_t(((r >> 8) & (SF | YF | XF)) | ((r & 0xFFFF) == 0 ? ZF : 0) | ((r >> 16) & CF) |
                  (((hl ^ v ^ r) >> 8) & HF) | (((hl ^ v ^ 0x8000) & (hl ^ r) & 0x8000) >> 13));
    c.hl = uint16_t(r);
}
inline void sbc16(Z& c, uint16_t v) {
    uint16_t hl = c.hl;
    uint32_t r = uint32_t(hl) - v - (c.f & CF);
    c.wz = uint16_t(hl + 1);
    c.f = uint8_t(((r >> 8) & (SF | YF | XF)) | ((r & 0xFFFF) == 0 ? ZF : 0) | ((r >> 16) & CF) | NF |
                  (((hl ^ v ^ r) >> 8) & HF) | (((hl ^ v) & (hl ^ r) & 0x8000) >> 13));
    c.hl = uint16_t(r);
}

// A repeat that goes round again re-executes from the ED prefix. Its extra cycles rewind PC
// through the flag logic, which leaves bits 13 and 11 of the new PC in flag bits 5 and 3.
inline void repeat(Z& c) {
    c.pc = uint16_t(c.pc - 2);
    c.wz = uint16_t(c.pc + 1);
    c.cycles -= repeat_extra;
    c.f = uint8_t((c.f & ~(YF | XF)) | ((c.pc >> 8) & (YF | XF)));
}

// The repeat of INIR, INDR, OTIR and OTDR also passes B through the flag logic once more:
// with a carry from the byte plus the port/L sum, B stepped towards the byte's sign sets H
// and flips P with its low three bits' parity; without one, B's own low bits flip P.
inline void repeat_io_flags(Z& c, uint8_t v, bool carry, uint8_t b) {
    uint8_t bits = b, h = c.f & HF;
    if (carry) {
        bool negative = v & 0x80;
        bits = uint8_t(negative ? b - 1 : b + 1);
        h = (b & 0x0F) == (negative ? 0x00 : 0x0F) ? HF : 0;
    }
    uint8_t odd = uint8_t((flag.szp[bits & 7] & PF) ^ PF);
    c.f = uint8_t((c.f & ~(HF | PF)) | h | ((c.f & PF) ^ odd));
}

// Kind 0 LDI LDD LDIR LDDR, 1 CPI CPD CPIR CPDR, 2 INI IND INIR INDR, 3 OUTI OUTD OTIR OTDR.
template <int Y, int Kind> void block(Z& c) {
    constexpr bool down = Y & 1, repeats = Y >= 6;
    constexpr uint16_t step = down ? 0xFFFF : 1;
    if constexpr (Kind == 0) {
        uint8_t v = mem_read(c, c.hl);
        mem_write(c, c.de, v);
        c.hl = uint16_t(c.hl + step);
        c.de = uint16_t(c.de + step);
        --c.bc;
        // Bits 3 and 5 are bits 3 and 1 of the byte moved plus A.
        uint8_t n = uint8_t(v + c.a);
        c.f = uint8_t((c.f & (SF | ZF | CF)) | (c.bc ? PF : 0) | (n & XF) | ((n << 4) & YF));
        if (repeats && c.bc) repeat(c);
    } else if constexpr (Kind == 1) {
        uint8_t v = mem_read(c, c.hl);
        uint8_t r = uint8_t(c.a - v);
        c.hl = uint16_t(c.hl + step);
        c.wz = uint16_t(c.wz + step);
        --c.bc;
        uint8_t half = (c.a ^ v ^ r) & HF;
        uint8_t n = uint8_t(r - (half ? 1 : 0));
        c.f = uint8_t((c.f & CF) | NF | (flag.sz[r] & (SF | ZF)) | half | (c.bc ? PF : 0) | (n & XF) |
                      ((n << 4) & YF));
        if (repeats && c.bc && r) repeat(c);
    } else {
        uint8_t v, k;
        if constexpr (Kind == 2) {
            v = c.port_in(c.bc);
            c.wz = uint16_t(c.bc + step);
            mem_write(c, c.hl, v);
            --hi(c.bc);
            k = uint8_t(lo(c.bc) + step);
        } else {
            v = mem_read(c, c.hl);
            --hi(c.bc);
            c.wz = uint16_t(c.bc + step);
            c.port_out(c.bc, v);
            k = 0;
        }
        c.hl = uint16_t(c.hl + step);
        if constexpr (Kind == 3) k = lo(c.hl);
        unsigned sum = unsigned(v) + k;
        uint8_t b = hi(c.bc);
        c.f = uint8_t(flag.sz[b] | ((v & 0x80) ? NF : 0) | (sum > 0xFF ? (HF | CF) : 0) |
                      (flag.szp[uint8_t((sum & 7) ^ b)] & PF));
        if (repeats && b) {
            repeat(c);
            repeat_io_flags(c, v, sum > 0xFF, b);
        }
    }
}

// IN r,(C), ADC/SBC HL, NEG, LD A,I/R, RRD/RLD and the block instructions set the flags.
constexpr bool ed_writes_flags(int op) {
    int x = op >> 6, y = (op >> 3) & 7, z = op & 7;
    if (x == 1) return z == 0 || z == 2 || z == 4 || (z == 7 && y >= 2 && y <= 5);
    return is_block(op);
}

template <int OP> void ed(Z& c) {
    constexpr int x = OP >> 6, y = (OP >> 3) & 7, z = OP & 7, p = y >> 1, q = y & 1;
    if constexpr (x == 1) {
        if constexpr (z == 0) {
            uint8_t v = c.port_in(c.bc);
            c.wz = uint16_t(c.bc + 1);
            c.f = uint8_t((c.f & CF) | flag.szp[v]);
            if constexpr (y != 6) reg8<0, y>(c) = v;
        } else if constexpr (z == 1) {
            uint8_t v = 0;  // OUT (C),0 for field 6
            if constexpr (y != 6) v = reg8<0, y>(c);
            c.port_out(c.bc, v);
            c.wz = uint16_t(c.bc + 1);
        } else if constexpr (z == 2) {
            if constexpr (q == 0) sbc16(c, pair<0, p>(c));
            else adc16(c, pair<0, p>(c));
        } else if constexpr (z == 3) {
            uint16_t nn = fetch16(c);
            if constexpr (q == 0) mem_write16(c, nn, pair<0, p>(c));
            else pair<0, p>(c) = mem_read16(c, nn);
            c.wz = uint16_t(nn + 1);
        } else if constexpr (z == 4) {
            uint8_t v = c.a;
            c.a = 0;
            c.a = sub8_flags(c, v, 0);
        } else if constexpr (z == 5) {
            // RETN and RETI (and their mirrors) both restore IFF1 from IFF2.
            c.pc = c.wz = pop(c);
            c.iff = uint8_t((c.iff & ~IFF1) | ((c.iff & IFF2) ? IFF1 : 0));
        } else if constexpr (z == 6) {
            constexpr uint8_t modes[8] = {0, 0, 1, 2, 0, 0, 1, 2};
            c.im = modes[y];
        } else if constexpr (y == 0) {
            c.i = c.a;
        } else if constexpr (y == 1) {
            c.r = c.a;
            c.r7 = c.a & 0x80;
        } else if constexpr (y == 2 || y == 3) {
            c.a = y == 2 ? c.i : uint8_t((c.r & 0x7F) | c.r7);
            c.f = uint8_t((c.f & CF) | flag.sz[c.a] | ((c.iff & IFF2) ? PF : 0));
        } else if constexpr (y == 4 || y == 5) {
            uint8_t v = mem_read(c, c.hl);
            uint8_t m;
            if constexpr (y == 4) {  // RRD
                m = uint8_t((c.a << 4) | (v >> 4));
                c.a = uint8_t((c.a & 0xF0) | (v & 0x0F));
            } else {  // RLD
                m = uint8_t((v << 4) | (c.a & 0x0F));
                c.a = uint8_t((c.a & 0xF0) | (v >> 4));
            }
            mem_write(c, c.hl, m);
            c.wz = uint16_t(c.hl + 1);
            c.f = uint8_t((c.f & CF) | flag.szp[c.a]);
        }
    } else if constexpr (is_block(OP)) {
        block<y, z>(c);
    }
    c.q = ed_writes_flags(OP) ? c.f : 0;
}

template <std::size_t... I> constexpr std::array<Handler, 256> make_ed_table(std::index_sequence<I...>) {
    return {&ed<int(I)>...};
}
constexpr std::array<Handler, 256> ed_ops = make_ed_table(std::make_index_sequence<256>{});

}  // namespace

void op_ed(Z& c) {
    uint8_t op = fetch_opcode(c);
    c.cycles -= ed_cycles[op];
    ed_ops[op](c);
}

}  // namespace z80
