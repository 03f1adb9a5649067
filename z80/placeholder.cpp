// Placeholder until the Z80 core lands: time passes, nothing executes.
#include "z80/z80.h"

int32_t z80_run_cycles(Z80Context*, int32_t cycles) { return cycles; }
void z80_raise_irq(Z80Context* ctx) {
    ctx->irq_vector = 0xFF;
    ctx->irq_line = 1;
}
