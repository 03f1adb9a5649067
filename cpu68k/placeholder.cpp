// Placeholder until the instruction set lands: a processor that only spends its budget.
#include "cpu68k/cpu68k.h"

void cpu68k_execute(Cpu68kContext* ctx) { ctx->cycles = -1; }
