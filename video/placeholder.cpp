// Placeholder until the VDP lands: ports read 0 and ignore writes, nothing is drawn.
#include "video/video.h"

uint16_t cram_to_rgb565(uint16_t c) {
    return uint16_t(((c & 0x000E) << 12) | ((c & 0x00E0) << 3) | ((c & 0x0E00) >> 7) | 0x0841);
}
uint16_t (*colour_convert)(uint16_t) = cram_to_rgb565;
uint32_t (*vdp_dma_read16)(uint32_t);
LineCallback line_callback;
int32_t line_skip;

void vdp_port_write(uint32_t, uint16_t) {}
uint16_t vdp_port_read(uint32_t) { return 0; }
void render_line(int32_t) {}
