// Idle skipping for both processors: a wait loop that cannot see a change before its slice ends
// has the rest of the slice charged at once, exactly as its iterations would have run it.
#pragma once

#include <cstdint>

struct IdleSkip {
    bool on = true;
    uint64_t cpu68k_cycles, cpu68k_skipped;
    uint64_t z80_cycles, z80_skipped;
};
extern IdleSkip idle_skip;
