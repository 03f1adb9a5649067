// The 68000 glue over the interpreter's context.
#include "core/m68k_side.h"

#include <cstring>

#include "core/idle_skip.h"
#include "core/state.h"

int cpu68k_reset() {
    if (!machine.rom) return 1;
    Cpu68kContext& c = cpu68k_ctx;
    for (int i = 0; i < 5; ++i) c.d[i] = 0;
    c.stopped = 0;
    c.sr_high = 0x27;
    c.a[7] = c.read32(0);
    c.pc_base = 0;
    c.pc = c.rebase_pc(reinterpret_cast<const uint16_t*>(uintptr_t(c.read32(4))));
    return 0;
}

void cpu68k_set_irq(int level) {
    if (cpu68k_ctx.irq_level == level) return;
    cpu68k_ctx.irq_level = uint8_t(level);
    cpu68k_irq_changed(&cpu68k_ctx);
}

int32_t cpu68k_run(int32_t cycles) {
    cpu68k_budget = cycles;
    cpu68k_ctx.cycles = cycles;
    cpu68k_ctx.loop_hook = idle_skip.on ? idle_loop_68k : nullptr;
    cpu68k_execute(&cpu68k_ctx);
    idle_run_end_68k();
    const int32_t done = cycles - cpu68k_ctx.cycles;
    // Between runs the time (cycles_68k_done + budget - cycles) stays where this run ended, once
    // the caller has counted `done`.
    cpu68k_budget = cpu68k_ctx.cycles;
    return done;
}

void cpu68k_snapshot(uint8_t* buffer) {
    std::memcpy(buffer, cpu68k_ctx.d, 32);
    std::memcpy(buffer + 32, cpu68k_ctx.a, 32);
    uint32_t pc = uint32_t(uintptr_t(cpu68k_ctx.pc) - cpu68k_ctx.pc_base);
    std::memcpy(buffer + 64, &pc, 4);
}
