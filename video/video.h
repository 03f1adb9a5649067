// The VDP as the rest of the system sees it: ports, colour conversion and the two renderers.
// Each part names the file that implements it; the renderers' insides are in line_render.h and
// fast_render.h, the VDP's own record in vdp.h.
#pragma once

#include <cstdint>

#include "core/core_types.h"

// The ports (vdp_ports.cpp).
void vdp_port_write(uint32_t address, uint16_t value);
uint16_t vdp_port_read(uint32_t address);

// Colours (vdp_colour.cpp).
uint16_t cram_to_rgb565(uint16_t value);
extern uint16_t (*colour_convert)(uint16_t value);
// Host pixels as the renderers make them (colours of highpal, shadowed or highlighted) to the
// console's own output levels as 0x00RRGGBB: the colours for screens that show 8 bits a
// channel. Any 16-bit value converts, channel by channel.
void rgb565_to_console_xrgb(const uint16_t* in, uint32_t* out, int count);

// DMA (vdp_dma.cpp): source reads go through the 68000 read path; the core installs it
// (bus_install).
extern uint32_t (*vdp_dma_read16)(uint32_t address);

// The status word (vdp_ports.cpp) as a read returns it, before the bits that take turns per read (FIFO,
// horizontal blank), and without the read's side effects.
uint16_t vdp_status();
// Whether a fill or copy still runs at the 68000's present time (status bit 1; vdp_dma.cpp).
bool vdp_dma_busy();

// Interrupts (vdp_ports.cpp): the vertical blank (VDP_VINT) and the line counter's end (VDP_HINT) each leave a
// request pending until the 68000 takes it. The VDP drives the level of the highest pending one
// whose enable (register 1 bit 5, register 0 bit 4) is set, through vdp_irq_output, which the
// core installs; so an enable set while a request waits raises the level at once, and one
// cleared before it is taken withdraws it.
extern void (*vdp_irq_output)(int level);
void vdp_irq_raise(uint8_t which);  // VDP_VINT or VDP_HINT (core/state.h)
// The level the pending requests and the enables make: 6, 4 or 0.
int vdp_irq_level();
// The 68000 took `level`: that request ends. Returns the level still requested.
int32_t vdp_irq_ack(int32_t level);

// Line renderer (line_render.cpp; the planes in line_planes*.cpp, the sprites in
// line_sprites.cpp, shadow and highlight in line_shadow.cpp): render_line(y) for each picture line y (0-223, or 0-239 in the 240-line mode:
// beam.picture_lines) after that line's CPU time. Each finished line of 320 pixels goes to
// line_callback, whose result is how many following lines to skip.
using LineCallback = CoreLineFn;
extern LineCallback line_callback;
extern int32_t line_skip;
void render_line(int32_t line);

// Fast renderer (fast_render.cpp, its sprites in fast_sprites.cpp): the whole picture at once into fast_frame (picture line y at row 8 + y,
// column 8 + x), 224 or 240 lines as beam.picture_lines says.
constexpr int fast_frame_width = 328;
constexpr int fast_frame_rows = 8 + 240 + 8;
extern uint16_t fast_frame[fast_frame_rows * fast_frame_width];
void fast_render_frame();

// Moved by everything that can change a picture (vdp_ports.cpp): VRAM, CRAM, VSRAM and register writes, resets
// and state loads. Code that writes the video memories directly moves it too.
extern uint64_t vdp_generation;
// Lines and pictures drawn again from an unchanged state (line_render.cpp) are handed over from the last time
// instead (off while idle skipping is, for comparing). Counts the lines so handed over.
extern bool keep_unchanged_pictures;
extern uint64_t lines_kept;
