// The run loop and interrupt acceptance.
#include "z80/z80_cpu.h"

namespace z80 {
namespace {

// No instruction, with the interrupt taken after it, overruns a slice by more than this; a
// larger or positive carried count can only be a corrupt context and is dropped.
constexpr int32_t max_carried_overrun = 128;
constexpr int32_t irq_cycles_rst = 13, irq_cycles_vectored = 19;

void take_interrupt(Z& c) {
    if (!c.irq_line || !(c.iff & IFF1)) return;
    c.iff &= uint8_t(~(IFF1 | IFF2 | HALTED));
    refresh(c);
    push(c, c.pc);
    if (c.im == 2) {
        c.pc = c.read16(uint16_t((c.i << 8) | (c.irq_vector & 0xFF)));
        c.cycles -= irq_cycles_vectored;
    } else if (c.im == 1) {
        c.pc = 0x0038;
        c.cycles -= irq_cycles_rst;
    } else {
        // Mode 0 executes the vector as an instruction; only RST opcodes are supported (0xFF is
        // RST 38h), any other vector byte enters at the RST address of its bits 5-3.
        c.pc = uint16_t(c.irq_vector & 0x38);
        c.cycles -= irq_cycles_rst;
    }
    c.wz = c.pc;
    c.q = 0;
    if (c.irq_ack) c.irq_ack();
}

}  // namespace
}  // namespace z80

using namespace z80;

int32_t z80_run_cycles(Z80Context* ctx, int32_t cycles) {
    Z& c = *ctx;
    if (cycles <= 0) return cycles;
    int32_t carried = c.cycles;
    if (carried > 0 || carried < -max_carried_overrun) carried = 0;
    c.cycles = carried + cycles;
    c.r7 = c.r & 0x80;

    if (c.ei_delay) {
        c.ei_left = c.cycles;
        c.cycles = 1;
        c.ei_delay = 1;
    } else {
        take_interrupt(c);
    }
    for (;;) {
        if (c.iff & HALTED) {
            halt_rest_of_slice(c);
            break;
        }
        run_instructions(c);
        if (c.ei_delay != 1) break;
        c.ei_delay = 0;
        c.cycles += c.ei_left - 1;
        take_interrupt(c);
        if (c.cycles <= 0) break;
    }
    c.r = uint8_t((c.r & 0x7F) | c.r7);
    return cycles;
}

void z80_raise_irq(Z80Context* ctx) {
    ctx->irq_vector = 0xFF;
    ctx->irq_line = 1;
}
