// The 65,536-entry opcode table and its generator.
#pragma once

#include <cstdint>

#include "cpu68k/core.h"

namespace cpu68k {

extern Routine opcode_table[65536];

// Runs the generator into `table` and counts how often each opcode was bound by an instruction
// pattern (0 = unassigned, filled with the no-op routine; 2 or more = overlapping patterns).
void opcode_table_generate(Routine* table, uint8_t* bind_count);

// The routine that unassigned opcodes, ILLEGAL and TRAPV run.
Routine opcode_nop();

}  // namespace cpu68k
