// The message box: a framed box over everything with a caption, the text and an OK button, held
// in its own loop until OK is pressed (tap, Return, Space or Escape).
#include <algorithm>

#include "platform/calllog.h"
#include "platform/device.h"
#include "platform/dialog.h"
#include "platform/text.h"
#include "platform/window_system.h"

namespace {

// Shared by MessageBoxW, which fills it in and waits on done, and box_proc, which paints from it
// and sets done. The body text is not held here: it is the window's own text.
struct BoxState {
    std::wstring caption;
    bool done = false;
    int caption_h = 0;
    // In client coordinates, worked out once from the measured text and used as it stands at each
    // paint.
    RECT text{};
};

// Messages that come before MessageBoxW has attached the state find no BoxState and get the
// default handling.
LRESULT box_proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
    BoxState* b = window_state<BoxState>(hwnd);
    if (!b) return DefWindowProcW(hwnd, msg, wparam, lparam);
    switch (msg) {
        case WM_PAINT: {
            PaintScope paint(hwnd);
            HDC hdc = paint.hdc;
            RECT r = paint.client;
            gdi_fill(hdc, r, ui::kPanel);
            gdi_fill(hdc, RECT{0, 0, r.right, b->caption_h}, ui::kBarBack);
            // The frame is drawn after both fills, as they would otherwise paint over its edges.
            gdi_frame(hdc, r, ui::kFrame);
            SetBkMode(hdc, TRANSPARENT);
            SelectObject(hdc, gdi_ui_font(ui_px(13), true));
            SetTextColor(hdc, ui::kBarText);
            RECT cap{ui_px(6), 0, r.right - ui_px(6), b->caption_h};
            DrawTextW(hdc, b->caption.c_str(), -1, &cap, DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX);
            SelectObject(hdc, gdi_ui_font(ui_px(13), false));
            SetTextColor(hdc, ui::kText);
            Window* w = window_get(hwnd);
            DrawTextW(hdc, w->text.c_str(), -1, &b->text, DT_WORDBREAK | DT_CENTER | DT_NOPREFIX);
            return 0;
        }
        // The OK button reports here with the id it was created with; setting done is what lets
        // the modal loop end.
        case WM_COMMAND:
            if (LOWORD(wparam) == IDOK) b->done = true;
            return 0;
        default: return DefWindowProcW(hwnd, msg, wparam, lparam);
    }
}

}  // namespace

void messagebox_register_class() { window_register_builtin(L"vexo:msgbox", box_proc, nullptr); }

// Returns IDOK however the box was closed, or 0 if its window could not be made. The last
// argument, the box type, is ignored, so there is one button in every case. A null text shows as
// empty and a null caption as "Error".
int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT) {
    std::wstring body = text ? text : L"";
    call_log("MessageBoxW(" + utf8_from_wide(body) + ")");
    auto st = std::make_shared<BoxState>();
    st->caption = caption ? caption : L"Error";
    st->caption_h = ui_px(22);
    const int sw = device().width, sh = device().height, pad = ui_px(8);
    int width = sw - 2 * ui_px(12);
    HDC probe = GetDC(nullptr);
    SelectObject(probe, gdi_ui_font(ui_px(13), false));
    // Must use the font and width that box_proc paints with, or the lines would break elsewhere
    // than measured. DT_CALCRECT draws nothing and only sets the rectangle.
    RECT measure{0, 0, width - 2 * pad, 0};
    DrawTextW(probe, body.c_str(), -1, &measure, DT_WORDBREAK | DT_CALCRECT | DT_NOPREFIX);
    ReleaseDC(nullptr, probe);
    int button_h = ui_px(24), button_w = ui_px(64);
    // With ui_px leaving sizes unchanged and text 32 high: 22 + 8 + 32 + 8 + 24 + 8 = 102, cut to
    // the screen height if larger.
    int height = std::min(sh, int(st->caption_h + pad + (measure.bottom - measure.top) + pad + button_h + pad));
    st->text = RECT{pad, st->caption_h + pad, width - pad, st->caption_h + pad + measure.bottom};
    HWND box = CreateWindowExW(0, L"vexo:msgbox", body.c_str(), WS_POPUP, (sw - width) / 2, (sh - height) / 2,
                               width, height, owner, nullptr, nullptr, nullptr);
    Window* bw = window_get(box);
    if (!bw) return 0;
    bw->state = st;
    bw->layer = Layer::Popup;
    HWND ok = CreateWindowExW(0, L"BUTTON", L"OK", WS_CHILD | WS_VISIBLE | WS_TABSTOP, (width - button_w) / 2,
                              height - pad - button_h, button_w, button_h, box,
                              reinterpret_cast<HMENU>(uintptr_t(IDOK)), nullptr, nullptr);
    SendMessageW(ok, WM_SETFONT, reinterpret_cast<WPARAM>(gdi_ui_font(ui_px(13), true)), 0);
    // Read before the box is shown and OK gets the focus, so that it still names the window to go
    // back to.
    HWND previous_focus = GetFocus();
    ShowWindow(box, SW_SHOW);
    SetFocus(ok);
    // The IsWindow test ends the loop if the box is destroyed by other means, when done would
    // never be set.
    run_modal_loop([&] { return st->done || !IsWindow(box); }, [&](MSG& m) {
        bool input = m.message == WM_LBUTTONDOWN || m.message == WM_LBUTTONUP || m.message == WM_KEYDOWN ||
                     m.message == WM_KEYUP || m.message == WM_CHAR;
        // Nothing beneath the box takes input while it is up.
        if (input && !window_within(m.hwnd, box)) return true;
        // Caught here, before the focused button could get the key.
        if (m.message == WM_KEYDOWN && m.wParam == VK_ESCAPE) {
            st->done = true;
            return true;
        }
        return false;
    });
    DestroyWindow(box);
    // The window that had the focus may have been destroyed while the box was up.
    if (IsWindow(previous_focus)) SetFocus(previous_focus);
    return IDOK;
}
