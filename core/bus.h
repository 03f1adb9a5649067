// The 68000's view of the console: memory callbacks installed into the 68000 context.
#pragma once

#include <cstdint>

void bus_install();

uint32_t bus_read8(uint32_t address);
uint32_t bus_read16(uint32_t address);
uint32_t bus_read32(uint32_t address);
void bus_write8(uint32_t address, uint32_t value);
void bus_write16(uint32_t address, uint32_t value);
void bus_write32(uint32_t address, uint32_t value);
const uint16_t* bus_rebase_pc(const uint16_t* pc);

uint16_t io_read16(uint32_t address);
void io_write8(uint32_t address, uint8_t value);
void io_write16(uint32_t address, uint16_t value);
uint8_t pad_read(int pad);
// The sound chips' ports as both processors' writes reach them, after sound_set_time: a write
// that changes what a chip sounds first brings the chip's output up to that time.
void fm_port_write(int port, uint8_t value);
void psg_port_write(uint8_t value);

extern uint8_t z80_read_flag;
