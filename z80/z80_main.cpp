// Unprefixed and DD/FD-prefixed opcodes. Each opcode is one instantiation of `op`, decoded at
// compile time from its fields x (bits 7-6), y (5-3), z (2-0), p (5-4) and q (3); X selects the
// HL, IX or IY form.
#include <algorithm>
#include <type_traits>
#include <utility>

#include "z80/z80_cb.h"

namespace z80 {
namespace {

// T-states of the unprefixed opcodes, not-taken case for conditional ones; 0 for the prefixes,
// whose handlers charge the whole instruction.
constexpr std::array<uint8_t, 256> main_cycles = {
    // 0   1   2   3   4   5   6   7   8   9   A   B   C   D   E   F
       4, 10,  7,  6,  4,  4,  7,  4,  4, 11,  7,  6,  4,  4,  7,  4,  // 0x
       8, 10,  7,  6,  4,  4,  7,  4, 12, 11,  7,  6,  4,  4,  7,  4,  // 1x
       7, 10, 16,  6,  4,  4,  7,  4,  7, 11, 16,  6,  4,  4,  7,  4,  // 2x
       7, 10, 13,  6, 11, 11, 10,  4,  7, 11, 13,  6,  4,  4,  7,  4,  // 3x
       4,  4,  4,  4,  4,  4,  7,  4,  4,  4,  4,  4,  4,  4,  7,  4,  // 4x
       4,  4,  4,  4,  4,  4,  7,  4,  4,  4,  4,  4,  4,  4,  7,  4,  // 5x
       4,  4,  4,  4,  4,  4,  7,  4,  4,  4,  4,  4,  4,  4,  7,  4,  // 6x
       7,  7,  7,  7,  7,  7,  4,  7,  4,  4,  4,  4,  4,  4,  7,  4,  // 7x
       4,  4,  4,  4,  4,  4,  7,  4,  4,  4,  4,  4,  4,  4,  7,  4,  // 8x
       4,  4,  4,  4,  4,  4,  7,  4,  4,  4,  4,  4,  4,  4,  7,  4,  // 9x
       4,  4,  4,  4,  4,  4,  7,  4,  4,  4,  4,  4,  4,  4,  7,  4,  // Ax
       4,  4,  4,  4,  4,  4,  7,  4,  4,  4,  4,  4,  4,  4,  7,  4,  // Bx
       5, 10, 10, 10, 10, 11,  7, 11,  5, 10, 10,  0, 10, 17,  7, 11,  // Cx
       5, 10, 10, 11, 10, 11,  7, 11,  5,  4, 10, 11, 10,  0,  7, 11,  // Dx
       5, 10, 10, 19, 10, 11,  7, 11,  5,  4, 10,  4, 10,  0,  7, 11,  // Ex
       5, 10, 10,  4, 10, 11,  7, 11,  5,  6, 10,  4, 10,  0,  7, 11,  // Fx
};
constexpr int jr_taken = 5, djnz_taken = 5, ret_taken = 6, call_taken = 7;

constexpr bool uses_memory_operand(int op) {
    int x = op >> 6, y = (op >> 3) & 7, z = op & 7;
    if (op == 0x76) return false;
    if (x == 1) return y == 6 || z == 6;
    if (x == 2) return z == 6;
    return x == 0 && y == 6 && (z == 4 || z == 5 || z == 6);
}

// DD/FD forms, prefix included: the (IX+d) operand costs its displacement fetch and the address
// addition; every other form is the prefix's 4 T-states on top of the plain instruction.
constexpr std::array<uint8_t, 256> make_index_cycles() {
    std::array<uint8_t, 256> t{};
    for (int op = 0; op < 256; ++op) {
        if (op == 0x34 || op == 0x35) t[op] = 23;
        else if (uses_memory_operand(op)) t[op] = 19;
        else if (op == 0xCB) t[op] = 0;
        else if (op == 0xDD || op == 0xED || op == 0xFD) t[op] = 4;
        else t[op] = uint8_t(4 + main_cycles[op]);
    }
    return t;
}
constexpr std::array<uint8_t, 256> index_cycles = make_index_cycles();

// The memory operand (HL), or (IX+d) / (IY+d) with its displacement fetched here.
template <int X, class C> [[gnu::always_inline]] inline uint16_t operand_address(C& c) {
    if constexpr (X == 0) {
        return c.hl;
    } else {
        uint16_t a = uint16_t(index_reg<X>(c) + int8_t(fetch(c)));
        c.wz = a;
        return a;
    }
}

template <class C> [[gnu::always_inline]] inline void add16(C& c, uint16_t& d, uint16_t v) {
    uint32_t r = uint32_t(d) + v;
    c.wz = uint16_t(d + 1);
    c.f = uint8_t((c.f & (SF | ZF | PF)) | ((r >> 16) & CF) | ((r >> 8) & (YF | XF)) |
                  (((d ^ v ^ r) >> 8) & HF));
    d = uint16_t(r);
}

template <class C> [[gnu::always_inline]] inline void daa(C& c) {
    uint8_t a = c.a, diff = 0, carry = c.f & CF, half;
    if ((c.f & HF) || (a & 0x0F) > 9) diff = 0x06;
    if (carry || a > 0x99) {
        diff |= 0x60;
        carry = CF;
    }
    if (c.f & NF) {
        half = ((c.f & HF) && (a & 0x0F) < 6) ? HF : 0;
        c.a = uint8_t(a - diff);
    } else {
        half = (a & 0x0F) > 9 ? HF : 0;
        c.a = uint8_t(a + diff);
    }
    c.f = uint8_t(flag.szp[c.a] | (c.f & NF) | carry | half);
}

// Bits 3 and 5 of SCF and CCF: from A when the previous instruction wrote the flags (q = F),
// else from A OR F.
template <class C> [[gnu::always_inline]] inline uint8_t scf_xy(const C& c) { return uint8_t(((c.q ^ c.f) | c.a) & (YF | XF)); }

template <class C> [[gnu::always_inline]] inline void jump_relative(C& c, int8_t d, int extra) {
    c.pc = uint16_t(c.pc + d);
    c.wz = c.pc;
    c.cycles -= extra;
}

// std::swap, forced inline: a register's address must not leave the run loop.
template <class T> [[gnu::always_inline]] inline void exchange(T& x, T& y) {
    T t = x;
    x = y;
    y = t;
}

// The run loop's copy of the registers: the hot ones live in locals for the whole run and the
// rest stay in the context. The memory callbacks are given `cycles` around each call (the bank
// window charges its wait there); the port callbacks, the loop hook and the ED instructions,
// which run on the context itself, get everything, and the loop hook may change the direct map.
struct RunState {
    Z& z;
    uint16_t pc, sp, bc, de, hl;
    uint8_t a, f, q, r;
    int32_t cycles;
    uint32_t executed = 0;  // instructions since the last store
    uint8_t*& ram;
    uint32_t& ram_size;
    uint8_t &a2, &f2, &i, &iff, &im, &r7, &ei_delay;
    uint16_t &ix, &iy, &wz, &bc2, &de2, &hl2;
    int32_t& ei_left;

    [[gnu::always_inline]] explicit RunState(Z& c)
        : z(c), ram(c.ram), ram_size(c.ram_size), a2(c.a2), f2(c.f2), i(c.i), iff(c.iff), im(c.im), r7(c.r7), ei_delay(c.ei_delay),
          ix(c.ix), iy(c.iy), wz(c.wz), bc2(c.bc2), de2(c.de2), hl2(c.hl2), ei_left(c.ei_left) {
        load();
    }
    [[gnu::always_inline]] void load() {
        pc = z.pc, sp = z.sp, bc = z.bc, de = z.de, hl = z.hl;
        a = z.a, f = z.f, q = z.q, r = z.r, cycles = z.cycles;
    }
    [[gnu::always_inline]] void store() {
        z.instructions += executed;
        executed = 0;
        z.pc = pc, z.sp = sp, z.bc = bc, z.de = de, z.hl = hl;
        z.a = a, z.f = f, z.q = q, z.r = r, z.cycles = cycles;
    }
    [[gnu::always_inline]] uint8_t read8(uint16_t address) {
        z.cycles = cycles;
        uint8_t v = z.read8(address);
        cycles = z.cycles;
        return v;
    }
    [[gnu::always_inline]] uint16_t read16(uint16_t address) {
        z.cycles = cycles;
        uint16_t v = z.read16(address);
        cycles = z.cycles;
        return v;
    }
    [[gnu::always_inline]] void write8(uint8_t v, uint16_t address) {
        z.cycles = cycles;
        z.write8(v, address);
        cycles = z.cycles;
    }
    [[gnu::always_inline]] void write16(uint16_t v, uint16_t address) {
        z.cycles = cycles;
        z.write16(v, address);
        cycles = z.cycles;
    }
    // Port accesses are rare: they see every register.
    [[gnu::always_inline]] uint8_t port_in(uint16_t port) {
        store();
        uint8_t v = z.port_in(port);
        load();
        return v;
    }
    [[gnu::always_inline]] void port_out(uint16_t port, uint8_t v) {
        store();
        z.port_out(port, v);
        load();
    }
    // Runs `f` on the context with every register handed over and taken back.
    template <class F> [[gnu::always_inline]] void on_context(F f) {
        store();
        f(z);
        load();
    }
};

template <class F> [[gnu::always_inline]] inline void on_context(Z& c, F f) { f(c); }
template <class F> [[gnu::always_inline]] inline void on_context(RunState& c, F f) { c.on_context(f); }
[[gnu::always_inline]] inline auto loop_hook_of(const Z& c) { return c.loop_hook; }
[[gnu::always_inline]] inline auto loop_hook_of(const RunState& c) { return c.z.loop_hook; }

// A jump onto itself in directly mapped RAM (DJNZ $, JR $, JR cc,$) changes nothing but B, R
// and the T-states, and the interrupt line is not looked at between its rounds, so all the
// rounds left in the slice are charged at once.
template <class C> [[gnu::always_inline]] inline bool spins_in_ram(const C& c, int length) {
    return c.cycles > 0 && uint32_t(c.pc) + length <= c.ram_size;
}
template <class C> [[gnu::always_inline]] inline void djnz_spin(C& c) {
    constexpr int32_t round = main_cycles[0x10] + djnz_taken;
    if (!spins_in_ram(c, 2)) return;
    // Rounds that go round again, ending at B = 1 so the last one falls through normally.
    int32_t k = std::min<int32_t>(hi(c.bc) - 1, (c.cycles + round - 1) / round);
    hi(c.bc) = uint8_t(hi(c.bc) - k);
    c.r = uint8_t(c.r + k);
    c.cycles -= k * round;
}
template <class C> [[gnu::always_inline]] inline void jr_spin(C& c, int32_t round) {
    if (!spins_in_ram(c, 2)) return;
    int32_t k = (c.cycles + round - 1) / round;
    c.r = uint8_t(c.r + k);
    c.cycles -= k * round;
}

// DEC r; JR NZ,$-1 counts r down to zero. The whole rounds that still start with more than the
// DEC's own cycles left (so that the JR runs too) and do not reach zero are charged at once,
// leaving the flags the last DEC set; the interpreter takes the rest.
template <class C> [[gnu::always_inline]] inline void dec_spin_rounds(C& c, uint8_t& reg) {
    constexpr int32_t dec = main_cycles[0x05], round = dec + main_cycles[0x20] + jr_taken;
    if (c.cycles <= dec || reg < 2) return;
    int32_t k = std::min<int32_t>(reg - 1, (c.cycles - dec + round - 1) / round);
    reg = uint8_t(reg - k);
    c.f = uint8_t((c.f & CF) | flag.dec[reg]);
    c.r = uint8_t(c.r + 2 * k);
    c.cycles -= k * round;
}
template <class C> [[gnu::always_inline]] inline void dec_spin(C& c) {
    if (!spins_in_ram(c, 3) || c.ram[c.pc + 1] != 0x20 || c.ram[c.pc + 2] != 0xFD) return;
    switch (c.ram[c.pc]) {
        case 0x05: dec_spin_rounds(c, hi(c.bc)); break;
        case 0x0D: dec_spin_rounds(c, lo(c.bc)); break;
        case 0x15: dec_spin_rounds(c, hi(c.de)); break;
        case 0x1D: dec_spin_rounds(c, lo(c.de)); break;
        case 0x25: dec_spin_rounds(c, hi(c.hl)); break;
        case 0x2D: dec_spin_rounds(c, lo(c.hl)); break;
        case 0x3D: dec_spin_rounds(c, c.a); break;
        default: break;
    }
}

// A taken backward jump closes a loop: the loop hook may charge the rest of the slice. Q is
// settled first (jumps write no flags) so that the hook sees what the next instruction sees.
template <class C> [[gnu::always_inline]] inline void loop_closed(C& c) {
    if (!loop_hook_of(c)) return;
    c.q = 0;
    on_context(c, [](Z& z) { z.loop_hook(&z); });
}

template <int X> void op_prefix(Z& c);
template <int X> void index_prefix(RunState& c);
void cb_prefix(RunState& c);

// Whether an unprefixed opcode sets the flags through the flag logic (POP AF and EX AF,AF'
// load F as a register and do not). The prefixes leave it to the instruction they lead to.
constexpr bool writes_flags(int op) {
    int x = op >> 6, z = op & 7;
    if (x == 0) return z == 4 || z == 5 || z == 7 || (z == 1 && (op & 8));
    if (x == 2) return true;
    return x == 3 && z == 6;
}
constexpr bool is_prefix(int op) { return op == 0xCB || op == 0xDD || op == 0xED || op == 0xFD; }

template <class C, int X, int OP> [[gnu::always_inline]] inline void op(C& c) {
    constexpr int x = OP >> 6, y = (OP >> 3) & 7, z = OP & 7, p = y >> 1, q = y & 1;
    constexpr uint8_t szp_keep = SF | ZF | PF;
    if constexpr (x == 0) {
        if constexpr (z == 0) {
            if constexpr (y == 0) {
            } else if constexpr (y == 1) {
                exchange(c.a, c.a2);
                exchange(c.f, c.f2);
            } else if constexpr (y == 2) {
                int8_t d = int8_t(fetch(c));
                if (--hi(c.bc) != 0) {
                    jump_relative(c, d, djnz_taken);
                    if (X == 0 && d == -2) djnz_spin(c);
                }
            } else if constexpr (y == 3) {
                int8_t d = int8_t(fetch(c));
                jump_relative(c, d, 0);
                if (X == 0 && d == -2) jr_spin(c, main_cycles[OP]);
                if (d < 0) loop_closed(c);
            } else {
                int8_t d = int8_t(fetch(c));
                if (condition<y - 4>(c)) {
                    jump_relative(c, d, jr_taken);
                    if (X == 0 && d == -2) jr_spin(c, main_cycles[OP] + jr_taken);
                    if (X == 0 && y == 4 && d == -3) dec_spin(c);
                    if (d < 0) loop_closed(c);
                }
            }
        } else if constexpr (z == 1) {
            if constexpr (q == 0) pair<X, p>(c) = fetch16(c);
            else add16(c, index_reg<X>(c), pair<X, p>(c));
        } else if constexpr (z == 2) {
            if constexpr (p < 2) {
                uint16_t a = p ? c.de : c.bc;
                if constexpr (q == 0) {
                    mem_write(c, a, c.a);
                    c.wz = uint16_t(((a + 1) & 0xFF) | (c.a << 8));
                } else {
                    c.a = mem_read(c, a);
                    c.wz = uint16_t(a + 1);
                }
            } else if constexpr (p == 2) {
                uint16_t nn = fetch16(c);
                if constexpr (q == 0) mem_write16(c, nn, index_reg<X>(c));
                else index_reg<X>(c) = mem_read16(c, nn);
                c.wz = uint16_t(nn + 1);
            } else {
                uint16_t nn = fetch16(c);
                if constexpr (q == 0) {
                    mem_write(c, nn, c.a);
                    c.wz = uint16_t(((nn + 1) & 0xFF) | (c.a << 8));
                } else {
                    c.a = mem_read(c, nn);
                    c.wz = uint16_t(nn + 1);
                }
            }
        } else if constexpr (z == 3) {
            if constexpr (q == 0) ++pair<X, p>(c);
            else --pair<X, p>(c);
        } else if constexpr (z <= 6 && y == 6) {
            uint16_t a = operand_address<X>(c);
            if constexpr (z == 4) {
                uint8_t v = uint8_t(mem_read(c, a) + 1);
                c.f = uint8_t((c.f & CF) | flag.inc[v]);
                mem_write(c, a, v);
            } else if constexpr (z == 5) {
                uint8_t v = uint8_t(mem_read(c, a) - 1);
                c.f = uint8_t((c.f & CF) | flag.dec[v]);
                mem_write(c, a, v);
            } else {
                mem_write(c, a, fetch(c));
            }
        } else if constexpr (z == 4) {
            uint8_t v = ++reg8<X, y>(c);
            c.f = uint8_t((c.f & CF) | flag.inc[v]);
        } else if constexpr (z == 5) {
            uint8_t v = --reg8<X, y>(c);
            c.f = uint8_t((c.f & CF) | flag.dec[v]);
        } else if constexpr (z == 6) {
            reg8<X, y>(c) = fetch(c);
        } else if constexpr (y == 0) {  // RLCA
            c.a = uint8_t((c.a << 1) | (c.a >> 7));
            c.f = uint8_t((c.f & szp_keep) | (c.a & (YF | XF | CF)));
        } else if constexpr (y == 1) {  // RRCA
            uint8_t carry = c.a & CF;
            c.a = uint8_t((c.a >> 1) | (c.a << 7));
            c.f = uint8_t((c.f & szp_keep) | (c.a & (YF | XF)) | carry);
        } else if constexpr (y == 2) {  // RLA
            uint8_t carry = c.a >> 7;
            c.a = uint8_t((c.a << 1) | (c.f & CF));
            c.f = uint8_t((c.f & szp_keep) | (c.a & (YF | XF)) | carry);
        } else if constexpr (y == 3) {  // RRA
            uint8_t carry = c.a & CF;
            c.a = uint8_t((c.a >> 1) | ((c.f & CF) << 7));
            c.f = uint8_t((c.f & szp_keep) | (c.a & (YF | XF)) | carry);
        } else if constexpr (y == 4) {
            daa(c);
        } else if constexpr (y == 5) {  // CPL
            c.a = uint8_t(~c.a);
            c.f = uint8_t((c.f & (szp_keep | CF)) | HF | NF | (c.a & (YF | XF)));
        } else if constexpr (y == 6) {  // SCF
            c.f = uint8_t((c.f & szp_keep) | CF | scf_xy(c));
        } else {  // CCF: H takes the old carry
            c.f = uint8_t(((c.f & (szp_keep | CF)) | ((c.f & CF) << 4) | scf_xy(c)) ^ CF);
        }
    } else if constexpr (x == 1) {
        if constexpr (y == 6 && z == 6) {
            halt(c);
        } else if constexpr (y == 6) {
            // LD (IX+d),H stores H itself: the prefix has been spent on the memory operand.
            uint16_t a = operand_address<X>(c);
            mem_write(c, a, reg8<0, z>(c));
        } else if constexpr (z == 6) {
            uint16_t a = operand_address<X>(c);
            reg8<0, y>(c) = mem_read(c, a);
        } else {
            reg8<X, y>(c) = reg8<X, z>(c);
        }
    } else if constexpr (x == 2) {
        if constexpr (z == 6) alu<y>(c, mem_read(c, operand_address<X>(c)));
        else alu<y>(c, reg8<X, z>(c));
    } else if constexpr (z == 0) {
        if (condition<y>(c)) {
            c.pc = c.wz = pop(c);
            c.cycles -= ret_taken;
        }
    } else if constexpr (z == 1) {
        if constexpr (q == 0 && p == 3) {
            uint16_t v = pop(c);
            c.a = uint8_t(v >> 8);
            c.f = uint8_t(v);
        } else if constexpr (q == 0) {
            pair<X, p>(c) = pop(c);
        } else if constexpr (p == 0) {
            c.pc = c.wz = pop(c);
        } else if constexpr (p == 1) {
            exchange(c.bc, c.bc2);
            exchange(c.de, c.de2);
            exchange(c.hl, c.hl2);
        } else if constexpr (p == 2) {
            c.pc = index_reg<X>(c);
        } else {
            c.sp = index_reg<X>(c);
        }
    } else if constexpr (z == 2) {
        uint16_t nn = fetch16(c);
        c.wz = nn;
        if (condition<y>(c)) {
            const bool back = nn < c.pc;
            c.pc = nn;
            if (back) loop_closed(c);
        }
    } else if constexpr (z == 3) {
        if constexpr (y == 0) {
            const uint16_t from = c.pc;
            c.pc = c.wz = fetch16(c);
            if (c.pc < from) loop_closed(c);
        } else if constexpr (y == 1) {
            if constexpr (X == 0 && std::is_same_v<C, RunState>) cb_prefix(c);
            else if constexpr (X == 0) op_cb(c);
            else if constexpr (X == 1) on_context(c, op_xycb_ix);
            else on_context(c, op_xycb_iy);
        } else if constexpr (y == 2) {
            uint8_t n = fetch(c);
            c.port_out(uint16_t((c.a << 8) | n), c.a);
            c.wz = uint16_t(((n + 1) & 0xFF) | (c.a << 8));
        } else if constexpr (y == 3) {
            uint16_t port = uint16_t((c.a << 8) | fetch(c));
            c.a = c.port_in(port);
            c.wz = uint16_t(port + 1);
        } else if constexpr (y == 4) {
            uint16_t& r = index_reg<X>(c);
            uint16_t v = uint16_t(mem_read(c, c.sp) | (mem_read(c, uint16_t(c.sp + 1)) << 8));
            mem_write(c, uint16_t(c.sp + 1), hi(r));
            mem_write(c, c.sp, lo(r));
            r = c.wz = v;
        } else if constexpr (y == 5) {
            exchange(c.de, c.hl);
        } else if constexpr (y == 6) {
            c.iff &= uint8_t(~(IFF1 | IFF2));
        } else {
            enable_interrupts(c);
        }
    } else if constexpr (z == 4) {
        uint16_t nn = fetch16(c);
        c.wz = nn;
        if (condition<y>(c)) {
            push(c, c.pc);
            c.pc = nn;
            c.cycles -= call_taken;
        }
    } else if constexpr (z == 5) {
        if constexpr (q == 0 && p == 3) {
            push(c, uint16_t((c.a << 8) | c.f));
        } else if constexpr (q == 0) {
            push(c, pair<X, p>(c));
        } else if constexpr (p == 0) {
            uint16_t nn = fetch16(c);
            push(c, c.pc);
            c.pc = c.wz = nn;
        } else if constexpr (p == 2) {
            on_context(c, op_ed);
        } else if constexpr (std::is_same_v<C, RunState>) {
            index_prefix<p == 1 ? 1 : 2>(c);
        } else {
            op_prefix<p == 1 ? 1 : 2>(c);
        }
    } else if constexpr (z == 6) {
        alu<y>(c, fetch(c));
    } else {
        push(c, c.pc);
        c.pc = c.wz = uint16_t(y * 8);
    }
    if constexpr (!is_prefix(OP)) c.q = writes_flags(OP) ? c.f : 0;
}

template <int X, std::size_t... I>
constexpr std::array<Handler, 256> make_table(std::index_sequence<I...>) {
    return {&op<Z, X, int(I)>...};
}
constexpr std::array<Handler, 256> index_ops[2] = {
    make_table<1>(std::make_index_sequence<256>{}),
    make_table<2>(std::make_index_sequence<256>{}),
};

// Of repeated DD/FD prefixes only the last one counts; each earlier one passes as a 4 T-state
// instruction of its own, so a program of nothing but prefixes still ends its slice.
template <int X> void op_prefix(Z& c) {
    uint8_t op = peek(c);
    if (op == 0xDD || op == 0xFD) {
        c.cycles -= 4;
        c.q = 0;
        return;
    }
    ++c.pc;
    refresh(c);
    c.cycles -= index_cycles[op];
    index_ops[X - 1][op](c);
}

}  // namespace

#define VEXO_Z80_CASES8(m, n) m(n) m(n + 1) m(n + 2) m(n + 3) m(n + 4) m(n + 5) m(n + 6) m(n + 7)
#define VEXO_Z80_CASES64(m, n)                                                                  \
    VEXO_Z80_CASES8(m, n) VEXO_Z80_CASES8(m, n + 8) VEXO_Z80_CASES8(m, n + 16)                 \
    VEXO_Z80_CASES8(m, n + 24) VEXO_Z80_CASES8(m, n + 32) VEXO_Z80_CASES8(m, n + 40)           \
    VEXO_Z80_CASES8(m, n + 48) VEXO_Z80_CASES8(m, n + 56)
#define VEXO_Z80_CASES(m) \
    VEXO_Z80_CASES64(m, 0x00) VEXO_Z80_CASES64(m, 0x40) VEXO_Z80_CASES64(m, 0x80) VEXO_Z80_CASES64(m, 0xC0)

namespace {

// The run loop's own forms of the DD/FD and CB prefixes, inlined into it. A repeated DD/FD
// prefix passes as a 4 T-state instruction of its own, as in op_prefix.
template <int X> [[gnu::always_inline]] inline void index_prefix(RunState& c) {
    uint8_t opcode = peek(c);
    if (opcode == 0xDD || opcode == 0xFD) {
        c.cycles -= 4;
        c.q = 0;
        return;
    }
    ++c.pc;
    refresh(c);
    c.cycles -= index_cycles[opcode];
    switch (opcode) {
#define VEXO_Z80_CASE(n) \
    case n:              \
        if constexpr (n != 0xDD && n != 0xFD) op<RunState, X, n>(c); \
        break;
        VEXO_Z80_CASES(VEXO_Z80_CASE)
#undef VEXO_Z80_CASE
    }
}
[[gnu::always_inline]] inline void cb_prefix(RunState& c) {
    uint8_t opcode = fetch_opcode(c);
    c.cycles -= cb_cycles[opcode];
    switch (opcode) {
#define VEXO_Z80_CASE(n) \
    case n: cb<n>(c); break;
        VEXO_Z80_CASES(VEXO_Z80_CASE)
#undef VEXO_Z80_CASE
    }
}

}  // namespace

// The unprefixed opcodes are dispatched in one function, their handlers inlined into it, with
// the registers in locals throughout: under GCC through a table of labels, each handler ending
// in its own dispatch, elsewhere by a switch.
void run_instructions(Z& z) {
    RunState c(z);
    uint8_t opcode;
#if defined(__GNUC__)
#define VEXO_Z80_OP(h, l) \
    op_##h##l : op<RunState, 0, 0x##h##l>(c); \
    VEXO_Z80_NEXT();
#define VEXO_Z80_LABEL(h, l) &&op_##h##l,
#define VEXO_Z80_NEXT()                      \
    do {                                     \
        if (c.cycles <= 0) goto done;        \
        opcode = fetch_opcode(c);            \
        c.cycles -= main_cycles[opcode];     \
        ++c.executed;                        \
        goto* labels[opcode];                \
    } while (0)
#define VEXO_Z80_ROW(m, h)                                                                     \
    m(h, 0) m(h, 1) m(h, 2) m(h, 3) m(h, 4) m(h, 5) m(h, 6) m(h, 7) m(h, 8) m(h, 9) m(h, A) \
    m(h, B) m(h, C) m(h, D) m(h, E) m(h, F)
#define VEXO_Z80_ALL(m)                                                                        \
    VEXO_Z80_ROW(m, 0) VEXO_Z80_ROW(m, 1) VEXO_Z80_ROW(m, 2) VEXO_Z80_ROW(m, 3)               \
    VEXO_Z80_ROW(m, 4) VEXO_Z80_ROW(m, 5) VEXO_Z80_ROW(m, 6) VEXO_Z80_ROW(m, 7)               \
    VEXO_Z80_ROW(m, 8) VEXO_Z80_ROW(m, 9) VEXO_Z80_ROW(m, A) VEXO_Z80_ROW(m, B)               \
    VEXO_Z80_ROW(m, C) VEXO_Z80_ROW(m, D) VEXO_Z80_ROW(m, E) VEXO_Z80_ROW(m, F)
    static const void* const labels[256] = {VEXO_Z80_ALL(VEXO_Z80_LABEL)};
    VEXO_Z80_NEXT();
    VEXO_Z80_ALL(VEXO_Z80_OP)
done:
#undef VEXO_Z80_ALL
#undef VEXO_Z80_ROW
#undef VEXO_Z80_NEXT
#undef VEXO_Z80_LABEL
#undef VEXO_Z80_OP
#else
#define VEXO_Z80_CASE(n) \
    case n: op<RunState, 0, n>(c); break;
    while (c.cycles > 0) {
        opcode = fetch_opcode(c);
        c.cycles -= main_cycles[opcode];
        ++c.executed;
        switch (opcode) { VEXO_Z80_CASES(VEXO_Z80_CASE) }
    }
#undef VEXO_Z80_CASE
#endif
    c.store();
}
#undef VEXO_Z80_CASES
#undef VEXO_Z80_CASES64
#undef VEXO_Z80_CASES8

}  // namespace z80
