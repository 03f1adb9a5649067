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
// Starts the cartridge at `path` (a device path), which becomes rom_path. The file is read and
// checked first: one that cannot be loaded is reported with its reason and leaves the running
// game (if any) running. 0, or 1 when the cartridge cannot be loaded.
int start_game(const wchar_t* path);
int start_game();  // rom_path again
// Writes the cartridge RAM (a failure is reported and counts in the exit status) and goes idle.
void stop_game();
void pause_emulation(HWND window);
void resume_emulation(HWND window);
void enter_full_screen(HWND window);
// Resume and Reset of the "File" pop-up, enabled from the first cartridge chosen on.
void enable_game_menu_items();
extern HANDLE backlight_request;  // held while running with KeepBacklightOn

// shell.cpp: how the host program runs the application. With open_at_start the open-cartridge
// command runs as soon as the window is up (the host has given the file chooser its first
// answer). With frames, the run ends by itself once that many frames have been emulated:
// at_limit is called first (the screen still shows the game), then the ordinary exit path runs.
struct ShellRunOptions {
    bool open_at_start = false;
    uint64_t frames = 0;
    void (*at_limit)() = nullptr;
};
void shell_configure(const ShellRunOptions& options);
uint64_t shell_frames_run();  // frames emulated since the program started
// What app_main returns: 1 when the cartridge given at start-up could not be loaded or cartridge
// RAM could not be saved, else 0.
int shell_exit_status();
