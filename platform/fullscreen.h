// The shell's full-screen switches: whether the taskbar, the input panel button and the Start
// icon show above an application's window, and where the input panel stands. The handheld has
// no input panel, and its taskbar lies below every application window, so a window that covers
// the screen hides it already; the calls keep and log what was asked.
#pragma once

#include "platform/wintypes.h"

constexpr DWORD SHFS_SHOWTASKBAR = 0x0001, SHFS_HIDETASKBAR = 0x0002, SHFS_SHOWSIPBUTTON = 0x0004,
                SHFS_HIDESIPBUTTON = 0x0008, SHFS_SHOWSTARTICON = 0x0010, SHFS_HIDESTARTICON = 0x0020;
enum SIPSTATE { SIP_UP = 0, SIP_DOWN = 1, SIP_FORCEDOWN = 2, SIP_UNCHANGED = 3, SIP_INPUTDIALOG = 4 };

// fullscreen.cpp. FALSE (ERROR_INVALID_HANDLE) for a window that does not exist, or
// (ERROR_INVALID_PARAMETER) for flags that both show and hide the same thing.
BOOL SHFullScreen(HWND hwndRequester, DWORD dwState);
BOOL SHSipPreference(HWND hwnd, SIPSTATE st);
// What the last successful SHFullScreen asked for each of the three: true while hidden.
struct FullScreenState {
    bool taskbar_hidden, sip_button_hidden, start_icon_hidden;
};
FullScreenState full_screen_state();
