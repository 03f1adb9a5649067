// The application shell: one instance, the main window with its menu bar, the main loop that
// paces the running game, and the run state (idle, running, paused) with everything that moves
// between them.
#pragma once

#include "platform/window.h"

// Resources of the shell (resources.cpp registers them).
constexpr unsigned IDM_MAIN_BAR = 101;  // menu bar 101 opens the two pop-ups of menu 101
constexpr unsigned IDM_MAIN_MENU = 101;
constexpr unsigned IDS_GAME_PAUSED = 1;
enum ShellCommand : UINT {
    IDM_FILE = 102,  // the menu-bar buttons
    IDM_OPTIONS = 40015,
    IDM_KEYS = 40026,
    IDM_RESUME = 40029,
    IDM_SAVE_STATE = 40031,
    IDM_LOAD_STATE = 40032,
    IDM_LOAD_ROM = 40033,
    IDM_GRAB_IMAGE = 40034,
    IDM_EXIT = 40035,
    IDM_DISPLAY = 40036,
    IDM_SOUND = 40037,
    IDM_RESET = 40038,
};
// resources.cpp
void register_resources();

// shell.cpp: the platform family from the OS version and the platform text (app_state.h).
int32_t detect_platform();

// shell.cpp: the application entry in its three stages, so that tests can drive the loop.
// Start-up: 0 when the main window is up and the loop should run, 1 when another instance was
// brought forward instead (nothing else was done).
int shell_start(HINSTANCE instance);
// One pass of the main loop: a message handled, or (none waiting) a pacing step while running.
// False once WM_QUIT has arrived.
bool shell_step();
// After the loop: the game stopped, the settings saved, the window destroyed.
void shell_finish();

// shell.cpp: the main window and the run state.
LRESULT main_window_proc(HWND window, UINT msg, WPARAM wparam, LPARAM lparam);
int start_game();  // 0, or 1 when the cartridge cannot be loaded
void stop_game();
void pause_emulation(HWND window);
void resume_emulation(HWND window);
void enter_full_screen(HWND window);
// Resume and Reset of the "File" pop-up, enabled from the first cartridge chosen on.
void enable_game_menu_items();
extern HANDLE backlight_request;  // held while running with KeepBacklightOn

// shell.cpp: a run that ends by itself once `frames` frames have been emulated (0: never), for
// the host program's headless form; the exit path is the ordinary one.
void shell_set_frame_limit(uint64_t frames);
uint64_t shell_frames_run();
