// Idle skipping for both processors: a wait loop that cannot see a change before its slice ends
// has the rest of the slice charged at once, exactly as its rounds would have run.
#pragma once

#include <cstdint>

#include "cpu68k/cpu68k.h"

struct IdleSkip {
    bool on = true;
    uint64_t cpu68k_cycles, cpu68k_skipped;
    uint64_t z80_cycles, z80_skipped;
    uint64_t pictures_kept;  // fast-loop frames that changed nothing the renderer reads
    // Z80 cycles after the current slice in which nothing but the Z80 acts: set by a frame loop
    // that has already run the 68000 over them and steps only the sound chips there. A Z80 wait
    // loop on its own RAM may then be skipped into them.
    int32_t z80_extension;
    // Z80 time already run by such a skip, which the next slices wait out.
    int32_t z80_ahead;
};
extern IdleSkip idle_skip;

// The 68000's loop hook, and the end of a run (a probe never outlives the run it began in).
int32_t idle_loop_68k(Cpu68kContext* ctx, uint32_t loop_pc, int32_t cycles_left);
void idle_run_end_68k();
// z80_run_cycles on the machine's Z80 with its loop hook installed while idle skipping is on.
int32_t z80_run_slice(int32_t cycles);
