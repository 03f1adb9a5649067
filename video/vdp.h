// The VDP's port-side pieces shared between its own files: data-port access and the DMA modes.
#pragma once

#include <cstdint>

void vdp_data_write(uint16_t value);
uint16_t vdp_data_read();
// Starts the transfer the current command asks for (68000 to VDP, or VRAM copy).
void vdp_dma();
// The data-port write that follows a fill command.
void vdp_fill(uint16_t value);
