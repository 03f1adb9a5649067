// The host program's face of the window system: how the device screen is shown on the desktop,
// and the application entry that the host program calls once the device is started.
#pragma once

#include <cstdint>
#include <string>

#include "platform/wintypes.h"

// The SDL2 window (sdl2/sdl2_view.cpp). F11 turns the view a quarter counter-clockwise, F12 a
// quarter clockwise (so the landscape layouts stand upright); F9 writes the device screen to
// `dump_path` as a binary PPM when one is given.
struct HostViewOptions {
    int scale = 1;          // integer zoom of the device screen
    int rotation = 0;       // quarter turns clockwise, 0..3
    std::string dump_path;  // where F9 writes the device screen; empty: F9 does nothing
};
void host_view_configure(const HostViewOptions& options);
const HostViewOptions& host_view_options();
void host_view_close();  // closes the window at the end of the program
// The desktop window's title (UTF-8): the application names its program and game there.
void host_view_set_title(const std::string& title);
const std::string& host_view_title();
bool host_view_failed();  // the window could not be opened (the application was closed)
// Writes the device screen as a binary PPM (24-bit, as the view shows it before scaling).
bool host_dump_screen(const std::string& path);

// What the host program asks of the application's run, set before app_main (host_run.cpp): the
// file chooser's first answer is a cartridge to start at once, and the run ends by itself after
// `frames` emulated frames (0: never), at_limit being called first while the screen still shows
// the game. The application counts its own frames.
struct HostRun {
    bool cartridge_given = false;
    uint64_t frames = 0;
    void (*at_limit)() = nullptr;
    bool stats = false;  // the application prints its speed figures on stderr at exit
};
void host_run_configure(const HostRun& run);
const HostRun& host_run();

// The application entry, provided by the application library that is linked into the host
// program (the demonstration application until the frontend replaces it).
int app_main(HINSTANCE instance);
