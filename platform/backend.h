// Inside the platform library: what the portable services ask of the backend the host program
// chose (platform/sdl2 or platform/headless), given to device_start. A null entry has nothing
// to do on that backend.
#pragma once

#include "platform/device.h"
#include "platform/host.h"

struct WaveOut;  // an open wave output (waveout.cpp)

struct BackendOps {
    Backend kind = Backend::Headless;
    // Pulls host input and presents the screen, waiting up to wait_ms for input; *starved when
    // no input will ever come.
    void (*pump)(int wait_ms, bool* starved) = nullptr;
    void (*raise)() = nullptr;  // the desktop window comes forward
    void (*hold_screen_saver)(bool hold) = nullptr;
    // The sound device pulling from the wave output's queue; false when it cannot start.
    bool (*audio_open)(WaveOut* w) = nullptr;
    void (*audio_close)(WaveOut* w) = nullptr;
    // The desktop window after host_view_configure, host_view_set_smooth, host_view_set_title;
    // closed at the end; whether it could not be opened.
    void (*view_configured)() = nullptr;
    void (*view_refit)() = nullptr;
    void (*view_retitled)() = nullptr;
    void (*view_close)() = nullptr;
    bool (*view_failed)() = nullptr;
};

// device.cpp: the backend of the running device (one that does nothing before device_start).
const BackendOps& backend();

// host_view.cpp: the view's options as the backend changes them (turns, filling the desktop).
HostViewOptions& host_view_state();
