// The headless window backend: host input scripted by tests. Each pump of a message loop (the
// application's or a modal one's) delivers the next scripted event, so a test queues the taps
// and keys of a whole dialog before opening it and reads the outcome afterwards; a loop that
// waits with nothing left to deliver gets WM_QUIT instead of hanging.
#pragma once

#include <functional>

#include "platform/host.h"
#include "platform/wintypes.h"

struct BackendOps;

// headless/headless_window.cpp: the backend to give device_start.
const BackendOps& headless_backend();
void headless_tap(int x, int y);  // pen down and up at a device pixel
void headless_tap_down(int x, int y);
void headless_tap_up(int x, int y);
void headless_key(UINT vk, bool down);  // one transition of a device key
void headless_press(UINT vk);           // down and up
// One transition of a host key: the host program's hook first, then (Tab, Backspace) the device.
void headless_host_key(HostKey key, bool down);
void headless_type(const wchar_t* keys);  // digits and capital letters, pressed in turn
void headless_text(const wchar_t* text);  // typed text, as the host keyboard types it
void headless_host_close();             // the host window's close button
void headless_host_focus(bool gained);  // the host window gains or loses the focus
// Runs `step` when the script reaches it, from inside whatever loop is pumping.
void headless_call(std::function<void()> step);
// Waits until every window has painted, then runs `step`.
void headless_when_painted(std::function<void()> step);
size_t headless_pending();
// A fresh window system: every window, class, menu, GDI object and scripted event dropped
// (call after device_start).
void headless_reset();
