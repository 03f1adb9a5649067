// The shell library's screen calls: full screen (the title bar hidden or shown) and the input
// panel, which this device does not have.
#pragma once

#include "platform/window.h"

constexpr DWORD SHFS_SHOWTASKBAR = 0x0001, SHFS_HIDETASKBAR = 0x0002, SHFS_SHOWSIPBUTTON = 0x0004,
                SHFS_HIDESIPBUTTON = 0x0008, SHFS_SHOWSTARTICON = 0x0010, SHFS_HIDESTARTICON = 0x0020;
enum SIPSTATE { SIP_UP = 0, SIP_DOWN = 1, SIP_FORCEDOWN = 2, SIP_UNCHANGED = 3, SIP_INPUTDIALOG = 4 };

// taskbar.cpp
BOOL SHFullScreen(HWND hwnd, DWORD state);
BOOL SHSipPreference(HWND hwnd, SIPSTATE state);
