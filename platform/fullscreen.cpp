/*
 * Validates the requesting window, then folds a mask of show and hide bits into three remembered
 * flags, which full_screen_state hands back by value. SHSipPreference makes the same window check
 * but just logs its value, leaving those flags alone.
 */
#include "platform/fullscreen.h"

#include <string>

#include "platform/calllog.h"
#include "platform/system.h"
#include "platform/window.h"

namespace {

FullScreenState state{false, false, false};

// Applies one show/hide pair of the flags; false when both are asked.
bool apply(DWORD flags, DWORD show, DWORD hide, bool* hidden) {
    if ((flags & show) && (flags & hide)) return false;
    if (flags & hide) *hidden = true;
    if (flags & show) *hidden = false;
    return true;
}

}  // namespace

BOOL SHFullScreen(HWND hwndRequester, DWORD dwState) {
    if (!IsWindow(hwndRequester)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // Works on a copy, so a conflict in a later pair does not leave earlier pairs half applied. A
    // pair with neither bit set keeps its previous value.
    FullScreenState next = state;
    if (!apply(dwState, SHFS_SHOWTASKBAR, SHFS_HIDETASKBAR, &next.taskbar_hidden) ||
        !apply(dwState, SHFS_SHOWSIPBUTTON, SHFS_HIDESIPBUTTON, &next.sip_button_hidden) ||
        !apply(dwState, SHFS_SHOWSTARTICON, SHFS_HIDESTARTICON, &next.start_icon_hidden)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    state = next;
    call_log("SHFullScreen(" + std::to_string(dwState) + ") = 1");
    return TRUE;
}

BOOL SHSipPreference(HWND hwnd, SIPSTATE st) {
    if (!IsWindow(hwnd)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    call_log("SHSipPreference(" + std::to_string(int(st)) + ") = 1");
    return TRUE;
}

FullScreenState full_screen_state() { return state; }
