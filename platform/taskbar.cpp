// The title bar along the top of the screen: it sits below every application window, shows the
// active window's title and, for a dialog that asked for it, the "ok" button that sends IDOK.
#include "platform/aygshell.h"
#include "platform/device.h"
#include "platform/menubar.h"
#include "platform/window_system.h"

namespace {

HWND g_taskbar = nullptr;

// Painting and the click test both take the button's box from here, so what is drawn is what can
// be hit. If ui_px left its numbers unchanged, a screen 240 wide with a bar 26 high would give
// left 200, top 3, right 236, bottom 23.
RECT ok_button_rect() {
    int h = taskbar_height(), w = ui_px(36);
    return RECT{device().width - w - ui_px(4), ui_px(3), device().width - ui_px(4), h - ui_px(3)};
}

// Worked out afresh at each paint and click, so no stored target can outlive its dialog. Null
// means no button is drawn and clicks do nothing.
HWND done_target() {
    HWND a = window_active();
    return a && dialog_has_done_button(a) ? a : nullptr;
}

LRESULT taskbar_proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
    switch (msg) {
        case WM_PAINT: {
            PaintScope paint(hwnd);
            HDC hdc = paint.hdc;
            RECT r = paint.client;
            gdi_fill(hdc, r, ui::kBarBack);
            SetBkMode(hdc, TRANSPARENT);
            SetTextColor(hdc, ui::kBarText);
            SelectObject(hdc, gdi_ui_font(ui_px(13), true));
            HWND active = window_active();
            Window* aw = window_get(active);
            // The 44 units kept free on the right are the button's 36, its margin of 4 and a gap
            // of 4. They stay free even when no button shows.
            RECT text{ui_px(6), 0, r.right - ui_px(44), r.bottom};
            if (aw) DrawTextW(hdc, aw->text.c_str(), -1, &text, DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX);
            if (done_target()) {
                RECT ok = ok_button_rect();
                gdi_frame(hdc, ok, ui::kBarText);
                SelectObject(hdc, gdi_ui_font(ui_px(12), true));
                DrawTextW(hdc, L"ok", -1, &ok, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
            }
            return 0;
        }
        case WM_LBUTTONDOWN: {
            POINT p = lparam_point(lparam);
            RECT ok = ok_button_rect();
            // Posted rather than sent, so this handler returns before the dialog acts on IDOK.
            if (HWND target = done_target(); target && PtInRect(&ok, p))
                PostMessageW(target, WM_COMMAND, MAKEWPARAM(IDOK, 0), 0);
            return 0;
        }
        // Forgetting the handle lets taskbar_ensure create a new bar later.
        case WM_DESTROY: g_taskbar = nullptr; return 0;
        default: return DefWindowProcW(hwnd, msg, wparam, lparam);
    }
}

}  // namespace

int taskbar_height() { return device().kind == DeviceKind::Smartphone176 ? 20 : ui_px(26); }
int menubar_height() { return device().kind == DeviceKind::Smartphone176 ? 20 : ui_px(26); }

void taskbar_register_class() { window_register_builtin(L"vexo:taskbar", taskbar_proc, nullptr); }

void taskbar_ensure() {
    if (window_get(g_taskbar)) return;
    g_taskbar = CreateWindowExW(0, L"vexo:taskbar", L"", WS_POPUP, 0, 0, device().width, taskbar_height(),
                                nullptr, nullptr, nullptr, nullptr);
    if (Window* w = window_get(g_taskbar)) {
        // The window is created hidden, so it is already in its layer when first shown. SW_SHOWNA
        // shows it without activating it, which leaves the application's window the active one.
        w->layer = Layer::Taskbar;
        window_bring_to_top(g_taskbar);
        ShowWindow(g_taskbar, SW_SHOWNA);
    }
}

void taskbar_refresh() {
    // No background erase is asked for, because WM_PAINT fills the whole client area itself.
    if (window_get(g_taskbar)) InvalidateRect(g_taskbar, nullptr, FALSE);
}

BOOL SHFullScreen(HWND hwnd, DWORD state) {
    if (!IsWindow(hwnd)) return FALSE;
    taskbar_ensure();
    // hwnd is only checked, since there is one bar for all windows. With both flags set the bar
    // ends up shown, as the show step runs last.
    if (state & SHFS_HIDETASKBAR) ShowWindow(g_taskbar, SW_HIDE);
    if (state & SHFS_SHOWTASKBAR) ShowWindow(g_taskbar, SW_SHOWNA);
    return TRUE;
}

BOOL SHSipPreference(HWND hwnd, SIPSTATE) { return IsWindow(hwnd) ? TRUE : FALSE; }
