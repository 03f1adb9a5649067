// The application's shared state: what the shell, the display, the input and the files all
// read. The shell's operations that change it live with the shell.
#pragma once

#include <cstdint>

#include "platform/wintypes.h"

// 0 unrecognised, 1/2/3 Pocket PC on Windows CE 3/4/5, 4/5/6 Smartphone on Windows CE 3/4/5.
extern int32_t platform_kind;
// Every kind but 1-3 (0 included) takes the Smartphone paths.
inline bool is_pocket_pc() { return platform_kind >= 1 && platform_kind <= 3; }

enum RunState : int32_t { RUN_IDLE = 0, RUN_RUNNING = 1, RUN_PAUSED = 2 };
extern int32_t run_state;

extern HWND main_window;
extern HWND menu_bar;

// Full path of the current cartridge image; empty when none was chosen.
constexpr int rom_path_chars = 260;
extern wchar_t rom_path[rom_path_chars];
// The loaded image (the shell frees it) and its length.
extern uint8_t* rom_image;
extern uint32_t rom_size;

// The device's OEM text is "compaq ipaq h3800": its frame buffer sits at a fixed place.
extern bool ipaq_h3800;

// The paused screen's picture: a memory context with a DIB section selected, made by
// capture_paused_picture (display.h) and painted by the shell; null before the first pause.
extern HDC paused_dc;
extern HBITMAP paused_bitmap;
