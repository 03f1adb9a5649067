// Colour RAM entries to host RGB565: each 3-bit channel fills the top of its host channel and
// the low bits are fixed, so black is not quite 0.
#include "video/video.h"

uint16_t cram_to_rgb565(uint16_t c) {
    return uint16_t(((c & 0x000E) << 12) | ((c & 0x00E0) << 3) | ((c & 0x0E00) >> 7) | 0x0841);
}

uint16_t (*colour_convert)(uint16_t value) = cram_to_rgb565;
