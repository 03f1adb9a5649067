// The 68000 as the frame scheduler and the save states drive it: reset from the vectors, run a
// cycle budget, raise an interrupt level, snapshot the registers.
#pragma once

#include <cstddef>
#include <cstdint>

// 0 = success; 1 when no cartridge image is in.
int cpu68k_reset();
void cpu68k_set_irq(int level);
int32_t cpu68k_run(int32_t cycles);
constexpr size_t cpu68k_snapshot_size = 68;
void cpu68k_snapshot(uint8_t* buffer);
