// The shell's menu bar: a row of buttons along the bottom of the screen with pop-up menus drawn
// above it, used by taps and by keys (the soft keys F1/F2 open the first and second button;
// arrows, Return and Escape work inside a pop-up).
#pragma once

#include "platform/resources.h"
#include "platform/window.h"


struct SHMENUBARINFO {
    DWORD cbSize;
    HWND hwndParent;
    DWORD dwFlags;
    UINT nToolBarId;
    HINSTANCE hInstRes;
    int nBmpId;
    int cBmpImages;
    HWND hwndMB;  // out: the bar
    COLORREF clrBk;
};
constexpr DWORD SHCMBF_EMPTYBAR = 0x0001, SHCMBF_HIDDEN = 0x0002;

// SendMessageW(bar, SHCMBM_GETSUBMENU, 0, button command) gives that button's pop-up.
constexpr UINT SHCMBM_GETSUBMENU = WM_USER + 401;

// The bar (menubar.cpp). Its height, and that of the title bar at the top of the screen: 26
// pixels on a Pocket PC at 96 pixels per inch (scaled with LOGPIXELSY), 20 on a Smartphone.
int menubar_height();
int taskbar_height();
BOOL SHCreateMenuBar(SHMENUBARINFO* info);
// Pop-up menus (menubar.cpp). EnableMenuItem answers the previous state, or -1 for no such item.
UINT EnableMenuItem(HMENU menu, UINT item, UINT flags);
UINT GetMenuState(HMENU menu, UINT item, UINT flags);
