// CB-prefixed rotates, shifts and bit operations, and their DDCB / FDCB (IX+d) forms.
#include <utility>

#include "z80/z80_cb.h"

namespace z80 {
namespace {

// Whole DDCB d op / FDCB d op instruction, both prefixes included.
constexpr std::array<uint8_t, 256> make_indexed_cb_cycles() {
    std::array<uint8_t, 256> t{};
    for (int op = 0; op < 256; ++op) t[op] = uint8_t((op >> 6) == 1 ? 20 : 23);
    return t;
}
constexpr std::array<uint8_t, 256> indexed_cb_cycles = make_indexed_cb_cycles();

// Besides the memory operand, every form but BIT also copies the result into the register of
// the low field (undocumented; field 6 copies nothing).
template <int OP> void indexed_cb(Z& c, uint16_t address) {
    constexpr int x = OP >> 6, y = (OP >> 3) & 7, z = OP & 7;
    uint8_t v = mem_read(c, address);
    if constexpr (x == 1) {
        bit<y>(c, v, uint8_t(address >> 8));
    } else {
        uint8_t r = modify<x, y>(c, v);
        mem_write(c, address, r);
        if constexpr (z != 6) reg8<0, z>(c) = r;
    }
    c.q = x < 2 ? c.f : 0;
}

template <std::size_t... I> constexpr std::array<Handler, 256> make_cb_table(std::index_sequence<I...>) {
    return {&cb<int(I), Z>...};
}
template <std::size_t... I>
constexpr std::array<IndexedCbHandler, 256> make_indexed_table(std::index_sequence<I...>) {
    return {&indexed_cb<int(I)>...};
}
constexpr std::array<Handler, 256> cb_ops = make_cb_table(std::make_index_sequence<256>{});
constexpr std::array<IndexedCbHandler, 256> indexed_cb_ops = make_indexed_table(std::make_index_sequence<256>{});

// The displacement comes before the opcode, and neither is an M1 fetch.
template <int X> inline void indexed(Z& c) {
    uint16_t a = uint16_t(index_reg<X>(c) + int8_t(fetch(c)));
    c.wz = a;
    uint8_t op = fetch(c);
    c.cycles -= indexed_cb_cycles[op];
    indexed_cb_ops[op](c, a);
}

}  // namespace

void op_cb(Z& c) {
    uint8_t op = fetch_opcode(c);
    c.cycles -= cb_cycles[op];
    cb_ops[op](c);
}
void op_xycb_ix(Z& c) { indexed<1>(c); }
void op_xycb_iy(Z& c) { indexed<2>(c); }

}  // namespace z80
