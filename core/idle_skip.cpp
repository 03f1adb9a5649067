// Idle skipping: the switch and the counts the benchmark reports.
#include "core/idle_skip.h"

#include "core/vexo_core.h"

IdleSkip idle_skip;

void core_set_idle_skip(bool on) { idle_skip.on = on; }

CoreIdleCounts core_idle_counts() {
    return {idle_skip.cpu68k_cycles, idle_skip.cpu68k_skipped, idle_skip.z80_cycles, idle_skip.z80_skipped};
}
