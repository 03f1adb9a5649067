// Display output: frame-buffer access and geometry, the sixteen line blitters that scale and
// rotate each finished picture line straight into the frame buffer, the keypad bitmap and the
// paused picture.
#pragma once

#include <cstdint>

#include "core/vexo_core.h"
#include "platform/gx.h"

// display.cpp: geometry and state.
extern GXDisplayProperties display_geometry;  // all zero when display set-up failed
extern GXKeyList default_keys;                // the Game API's keys, seeds the key defaults
extern uint8_t* frame_buffer;                 // device pixel (0, 0), or null when none is held
extern bool draw_per_frame;                   // acquire and release around every frame
extern bool raw_frame_buffer;                 // from the display driver; Game API never opened
extern int32_t picture_top;                   // added to every row of the portrait layouts
extern CoreLineFn line_blitter;
// The line output of the frame being run (the core's line_callback): line_blitter inside
// render_frame, else null.
extern CoreLineFn frame_line_callback;
extern uint16_t prev_line[320];  // an earlier source line, for the blending layouts

// The iPAQ H3800's frame buffer: physically landscape at a fixed address, pixel (0, 0) here.
constexpr uint32_t ipaq_h3800_frame_address = 0xAC0755A0;
// Our device's screen memory at the physical address the H3800 gives it, or null when the
// address is not screen memory of this device (another device, or not the H3800's layout).
uint8_t* ipaq_h3800_frame_pointer(uint32_t physical);

// Raw frame buffer first, then the Game API. Always 0.
int display_init(HWND window);
// Chooses line_blitter from the width and the layout settings; also keeps picture_top so that
// the chosen layout stays on the screen.
void select_line_blitter();
// Runs one frame (run_one) with the picture going to the screen. 1 when no frame buffer could
// be obtained (the frame is then not run), else 0.
int render_frame(void (*run_one)());
// keypad_images.cpp: the keypad bitmap of the current layout, into the frame buffer.
void draw_keypad_image();
// The visible picture into paused_dc and paused_bitmap (app_state.h), replacing those of an
// earlier pause.
void capture_paused_picture(HWND window);
// The paused screen of a 480-wide display is that of a 240-wide one at twice the size: 2 there,
// else 1.
int32_t paused_scale();

// display.cpp: a 16-bit 5-6-5 bottom-up DIB section of width x height; *bits gets its pixels.
HBITMAP create_dib565(HDC dc, int width, int height, void** bits);

// A frame buffer held for a moment outside a frame. On a display acquired per frame it opens
// the display when needed and begins a draw, and undoes both on release; elsewhere it answers
// the held pointer.
struct FrameBufferHold {
    uint8_t* pointer = nullptr;
    bool began = false, opened = false;
};
FrameBufferHold frame_buffer_hold();
void frame_buffer_release(FrameBufferHold& hold);

// Pixel arithmetic on RGB 5-6-5 values.
constexpr uint16_t mean2(uint32_t a, uint32_t b) { return uint16_t((a + b) >> 1); }
constexpr uint16_t half_sum(uint16_t a, uint16_t b) {
    return uint16_t(((a >> 1) & 0x7BEF) + ((b >> 1) & 0x7BEF));
}
// One half, one quarter and one eighth of each colour field within its own bits.
constexpr uint16_t H(uint16_t x) { return uint16_t((x >> 1) & 0x7BEF); }
constexpr uint16_t Q(uint16_t x) { return uint16_t((x >> 2) & 0x39E7); }
constexpr uint16_t E(uint16_t x) { return uint16_t((x >> 3) & 0x18E3); }

// Every blitter with its name and the screen it is made for (display.cpp).
struct BlitterEntry {
    const char* name;
    CoreLineFn blitter;
    int w, h;
};
extern const BlitterEntry all_blitters[16];

// Line blitters: (line 0-223, 320 pixels) -> 0. blit_240.cpp
int32_t blit_240_portrait(int32_t n, const uint16_t* s);
int32_t blit_240_portrait_large(int32_t n, const uint16_t* s);
int32_t blit_240_landscape_left(int32_t n, const uint16_t* s);
int32_t blit_240_landscape_right(int32_t n, const uint16_t* s);
// blit_480.cpp
int32_t blit_480_portrait(int32_t n, const uint16_t* s);
int32_t blit_480_portrait_large(int32_t n, const uint16_t* s);
int32_t blit_480_landscape_left(int32_t n, const uint16_t* s);
int32_t blit_480_landscape_right(int32_t n, const uint16_t* s);
// blit_176.cpp
int32_t blit_176_portrait(int32_t n, const uint16_t* s);
int32_t blit_176_portrait_smooth(int32_t n, const uint16_t* s);
int32_t blit_176_portrait_large(int32_t n, const uint16_t* s);
int32_t blit_176_portrait_large_smooth(int32_t n, const uint16_t* s);
int32_t blit_176_landscape_left(int32_t n, const uint16_t* s);
int32_t blit_176_landscape_left_smooth(int32_t n, const uint16_t* s);
int32_t blit_176_landscape_right(int32_t n, const uint16_t* s);
int32_t blit_176_landscape_right_smooth(int32_t n, const uint16_t* s);
// display.cpp: draws nothing, for a geometry too small for any layout.
int32_t blit_none(int32_t n, const uint16_t* s);
// display.cpp: the line output of a frame: lines 0-223 go to line_blitter as they are; of a
// 240-line picture, the middle line of every 15 is left out and the others are numbered 0-223.
int32_t picture_line(int32_t n, const uint16_t* s);
// Writes out the lines a blitter still holds (the landscape layouts write a few lines at a
// time); render_frame calls it after every frame.
void blit_flush();
