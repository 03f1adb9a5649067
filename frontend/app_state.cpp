/*
 * Defines the shared globals with their starting values: platform unrecognised, run state idle, no
 * image loaded.
 */
#include "frontend/app_state.h"

int32_t platform_kind = 0;
int32_t run_state = RUN_IDLE;
HWND main_window = nullptr;
HWND menu_bar = nullptr;
wchar_t rom_path[rom_path_chars] = {};
uint8_t* rom_image = nullptr;
uint32_t rom_size = 0;
bool ipaq_h3800 = false;
HDC paused_dc = nullptr;
HBITMAP paused_bitmap = nullptr;
