// The host program's face of the window system: how the device screen is shown on the desktop,
// and the application entry that the host program calls once the device is started.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/wintypes.h"

// The desktop view: its options and title are kept in host_view.cpp whichever backend runs; the
// SDL2 window (sdl2/sdl2_view.cpp) shows them, the headless backend has no window. F11 turns the
// view a quarter counter-clockwise, F12 a quarter clockwise (so the landscape layouts stand
// upright); F10 writes the device screen to `dump_path` as a binary PPM when one is given;
// Alt+Return switches between the window and the whole desktop. The window can be resized: the
// screen is scaled to fit with its aspect kept.
struct HostViewOptions {
    int scale = 1;           // integer zoom of the device screen in the window first opened
    int rotation = 0;        // quarter turns clockwise, 0..3
    std::string dump_path;   // where F10 writes the device screen; empty: F10 does nothing
    bool fullscreen = false;  // fill the desktop
    bool smooth = false;      // any scale that fits; else whole steps only (1x, 2x, ...)
};
void host_view_configure(const HostViewOptions& options);
const HostViewOptions& host_view_options();
// The smooth or whole-step fitting, switched while the window is open.
void host_view_set_smooth(bool smooth);
void host_view_close();  // closes the window at the end of the program
// The desktop window's title (UTF-8): the application names its program and game there.
void host_view_set_title(const std::string& title);
const std::string& host_view_title();
bool host_view_failed();  // the window could not be opened (the application was closed)
// Writes the device screen as a binary PPM (24-bit, as the view shows it before scaling).
bool host_dump_screen(const std::string& path);

// Host keys that the host program may take for features of its own before the device sees them.
// The hook answers true for a press it took; the device then never sees that press, and its
// release goes to the hook as well (a release whose press reached the device goes there).
enum class HostKey { Tab, Backspace, F5, F6, F7, F8, F9 };
using HostKeyHook = bool (*)(HostKey key, bool down);
void host_set_key_hook(HostKeyHook hook);  // null removes it
bool host_key_taken(HostKey key, bool down);

// What the host program asks of the application's run, set before app_main (host_run.cpp): the
// file chooser's first answer is a cartridge to start at once, and the run ends by itself after
// `frames` emulated frames (0: never), at_limit being called first while the screen still shows
// the game. The application counts its own frames.
// `options` are named choices of the command line that the application takes over its stored
// settings for this run (the names are the application's).
struct HostRun {
    bool cartridge_given = false;
    std::vector<std::pair<std::string, std::string>> options;
    uint64_t frames = 0;
    void (*at_limit)() = nullptr;
    bool stats = false;  // the application prints its speed figures on stderr at exit
};
void host_run_configure(const HostRun& run);
const HostRun& host_run();

// The application entry, provided by the application library that is linked into the host
// program (the demonstration application until the frontend replaces it).
int app_main(HINSTANCE instance);
