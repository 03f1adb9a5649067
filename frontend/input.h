// Input and frame pacing: the keys and screen keypad polled into the first joypad, one emulated
// frame, and the pacing step that decides from the tick counter how many frames are due.
#pragma once

#include <cstdint>
#include <string>

#include "platform/wintypes.h"

// The on-screen keypad (Pocket PC only; elsewhere all zero, so no tap hits a button). Entries
// are indexed by pad bit; radius 0 means the bit has no button. A hit is a square of the radius.
struct KeypadButton {
    int16_t x, y;
    int32_t radius;
};
struct KeypadLayout {
    UINT portrait_image, landscape_image;
    KeypadButton portrait[11];
    KeypadButton landscape[11];
};
extern KeypadLayout keypad_layout;
// The landscape keypad's START, in the strip's free end beside C (x 226-239: C's square, checked
// first, keeps the rest of this one's).
constexpr KeypadButton landscape_start = {232, 20, 19};
extern uint32_t keypad_bits;  // pad bits held by taps on the keypad

// Pacing state. pace_fps is set at every start and resume (settings_pace_fps).
extern int32_t pace_fps;
extern uint32_t pace_base_ms;
extern int32_t pace_frames;
// Frames run while set are emulated without drawing (the core's skip_render).
extern bool frame_skip_render;
extern uint64_t frames_emulated;  // every frame run since the program started

// input.cpp
void keypad_setup();  // the two tables and their images, at window creation on Pocket PC
// keypad_images.cpp: the keypad pictures as the program's images 112 and 115.
void keypad_images_register();
void build_active_keys();  // settings.active_keys from the configured keys and the layout
uint32_t keypad_hit(int32_t x, int32_t y);  // button 0..10, or 255 for none
// A tap on the main window (lparam as WM_LBUTTONDOWN / WM_LBUTTONUP carry it). True when the
// shell is to pause a running game or resume a paused one.
bool screen_tap(bool down, LPARAM lparam);
void pacing_restart();  // base = now, no frame counted: at game start
uint32_t read_pads();   // the first joypad's bits from the held keys and the screen keypad
// Called after every frame run_frame runs, before its sound is queued (which it may change).
extern void (*frame_done_hook)(uint32_t pads, int16_t* sound, int32_t sample_frames);
void run_frame();       // input, one core frame, its sound queued
// 1 when nothing ran (no cartridge, or no frame due yet), 0 when frames ran.
int pacing_step();

// input.cpp: the run's speed, for the host's --stats: the time between shown frames, in a
// histogram of 0.1 ms steps (nothing is allocated per frame), and the frames emulated meanwhile.
void frame_timing_reset();
void frame_timing_shown();  // a frame was just shown
// "600 frames in 10.0 s: 60.0 fps; frame time p50 16.7 ms, p90 .., p99 .., max .."
std::string frame_timing_text();
