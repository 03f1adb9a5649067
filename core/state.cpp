/*
 * Storage for the globals that state.h declares. Plain objects without an initializer start
 * zeroed, so machine.rom and cart_ram.data are null at first.
 */
#include "core/state.h"

Machine machine;
// A 60 Hz frame until the first reset.
BeamState beam{224, 262, 0xEB, 6, 0, 0, cpu_line_cycles_ntsc, 0, 0};
uint32_t core_options = 0xFFFFFFFF;
uint32_t pads[2];
CartRam cart_ram;
BankMap bank_map;
int32_t cycles_68k_done;
int32_t cpu68k_budget;
int32_t dma_stall_cycles;
int32_t vdp_busy_until;
int32_t cycles_z80_done;
int32_t z80_slice_target;
int32_t skip_render;
Cpu68kContext cpu68k_ctx;
Z80Context z80_ctx;
