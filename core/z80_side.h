// The Z80's memory map and its control from the 68000 side.
#pragma once

#include <cstdint>

void z80_init();
void z80_reset();
uint8_t z80_read8(uint16_t address);
void z80_write8(uint8_t value, uint16_t address);
