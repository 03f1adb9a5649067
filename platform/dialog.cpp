// Modal dialogs from templates: the dialog window, its controls, its message loop with the
// keyboard navigation between controls, and the control helpers.
#include <algorithm>
#include <cwchar>
#include <string>

#include "platform/calllog.h"
#include "platform/device.h"
#include "platform/dialog.h"
#include "platform/menubar.h"
#include "platform/text.h"
#include "platform/window_system.h"


namespace {

// Shared between the window's state slot and DialogBoxIndirectParamW, so the result can still be
// read after the window is destroyed.
struct DialogState {
    bool ended = false;
    INT_PTR result = 0;
    bool done_button = false;
    HFONT font = nullptr;
};

// The class name test is what makes the cast valid: other window classes keep other types in the
// same state slot.
DialogState* dialog_of(HWND hwnd) {
    Window* w = window_get(hwnd);
    if (!w || w->class_name != L"vexo:dialog") return nullptr;
    return static_cast<DialogState*>(w->state.get());
}

// Dialog units to device pixels, across and down: normally 1.5 pixels at 96 pixels per inch
// both ways. A dialog wider than the screen would lose its right side, so there the units
// shrink until the dialog fills the screen between the title bar and the menu bar; as on the
// desktop, a unit across then differs from a unit down.
struct Scale {
    // A ratio in 64-bit integers; px drops the fraction. At 96 pixels per inch it is 288/192, so 7
    // units give 10 pixels.
    int64_t num, den;
    int px(int v) const { return int(v * num / den); }
};
struct DialogUnits {
    Scale across, down;
};

// Example at 96 pixels per inch on a screen 240 wide: a template 200 units across would need 300
// pixels, so across becomes 240/200, while 100 units down keep their 150 pixels if the room
// between the bars allows it.
DialogUnits dialog_units(const DLGTEMPLATE& tmpl) {
    const Scale normal{3 * int64_t(std::max(1, device().logpixels_y)), 2 * 96};
    // Templates without a positive size take the normal scale, which also keeps zero out of the
    // denominators below.
    if (tmpl.cx <= 0 || tmpl.cy <= 0 || normal.px(tmpl.cx) <= device().width) return {normal, normal};
    const int room = std::max(1, device().height - taskbar_height() - menubar_height());
    return {Scale{std::min(device().width, normal.px(tmpl.cx)), tmpl.cx},
            Scale{std::min(room, normal.px(tmpl.cy)), tmpl.cy}};
}

bool is_ctlcolor(UINT msg) { return msg == WM_CTLCOLORSTATIC || msg == WM_CTLCOLORBTN || msg == WM_CTLCOLORDLG; }

// Asks the application's procedure first. Its answer to WM_INITDIALOG is returned as it is, even
// when zero, and a non-zero answer to a colour message is the brush itself. For other messages
// non-zero just means handled, and the real result is read from the DWL_MSGRESULT slot. Zero
// passes the message on to DefDlgProcW.
LRESULT dialog_proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
    auto proc = reinterpret_cast<DLGPROC>(GetWindowLongW(hwnd, DWL_DLGPROC));
    if (proc) {
        INT_PTR r = proc(hwnd, msg, wparam, lparam);
        if (msg == WM_INITDIALOG || (is_ctlcolor(msg) && r)) return r;
        if (r) return GetWindowLongW(hwnd, DWL_MSGRESULT);
    }
    return DefDlgProcW(hwnd, msg, wparam, lparam);
}

// Collects the direct children that can take the focus now, in child list order. The list is built
// anew for each move, so controls hidden or disabled meanwhile drop out.
std::vector<HWND> tab_stops(HWND dlg) {
    std::vector<HWND> out;
    Window* d = window_get(dlg);
    if (!d) return out;
    for (HWND c : d->children) {
        Window* w = window_get(c);
        if (w && w->visible() && w->enabled() && (w->style & WS_TABSTOP)) out.push_back(c);
    }
    return out;
}

void move_focus(HWND dlg, int dir) {
    auto stops = tab_stops(dlg);
    if (stops.empty()) return;
    auto it = std::find(stops.begin(), stops.end(), GetFocus());
    int n = int(stops.size());
    // Adding n keeps the remainder from going negative: with 3 stops, going back from stop 0 gives
    // (0 - 1 + 3) % 3 = 2. If the focus is on none of the stops, a forward move starts at the
    // first and a backward one at the last.
    int i = it == stops.end() ? (dir > 0 ? 0 : n - 1) : (int(it - stops.begin()) + dir + n) % n;
    SetFocus(stops[size_t(i)]);
}

bool is_class(HWND hwnd, const wchar_t* name) {
    Window* w = window_get(hwnd);
    return w && wide_iequal(w->class_name, name);
}

// The keyboard part of a dialog's loop: controls that ask for keys get them, the rest move the
// focus (Tab, arrows), cancel (Escape) or accept (Return outside a button or list).
bool dialog_key(HWND dlg, MSG& m) {
    // True tells the modal loop that the key is used up; false lets the message go on to the
    // focused control.
    if (m.message != WM_KEYDOWN || !window_within(m.hwnd, dlg)) return false;
    HWND focus = GetFocus();
    LRESULT code = focus ? SendMessageW(focus, WM_GETDLGCODE, m.wParam, reinterpret_cast<LPARAM>(&m)) : 0;
    if (code & DLGC_WANTALLKEYS) return false;
    switch (m.wParam) {
        case VK_TAB: move_focus(dlg, 1); return true;
        case VK_UP:
        case VK_LEFT:
        case VK_DOWN:
        case VK_RIGHT:
            // A control can claim the arrows alone, in which case Tab, Escape and Return still
            // work for the dialog.
            if (code & DLGC_WANTARROWS) return false;
            move_focus(dlg, m.wParam == VK_UP || m.wParam == VK_LEFT ? -1 : 1);
            return true;
        case VK_ESCAPE: SendMessageW(dlg, WM_COMMAND, MAKEWPARAM(IDCANCEL, 0), 0); return true;
        case VK_RETURN:
            // Buttons and drop-down lists get Return themselves, so that it acts on the focused
            // control instead of accepting the whole dialog.
            if (focus && (is_class(focus, L"BUTTON") || is_class(focus, L"COMBOBOX"))) return false;
            SendMessageW(dlg, WM_COMMAND, MAKEWPARAM(IDOK, 0), 0);
            return true;
        default: return false;
    }
}

}  // namespace

void dialog_register_class() { window_register_builtin(L"vexo:dialog", dialog_proc, nullptr); }

bool dialog_has_done_button(HWND hwnd) {
    DialogState* d = dialog_of(hwnd);
    return d && d->done_button;
}

LRESULT DefDlgProcW(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
    switch (msg) {
        case WM_ERASEBKGND: {
            RECT r;
            GetClientRect(hwnd, &r);
            FillRect(reinterpret_cast<HDC>(wparam), &r, GetSysColorBrush(COLOR_STATIC));
            return 1;
        }
        // Closing counts as cancelling: the dialog procedure gets IDCANCEL and decides, and the
        // window is not destroyed here. The command is posted, so it arrives after the current
        // message is done.
        case WM_CLOSE: PostMessageW(hwnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, 0), 0); return 0;
        default: return DefWindowProcW(hwnd, msg, wparam, lparam);
    }
}

// Builds the dialog unshown, lets the procedure initialise it, runs the modal loop and then puts
// the owner and the focus back. Returns -1 if the template is not recognised or the window cannot
// be made, and 0 if the window vanished without EndDialog.
INT_PTR DialogBoxIndirectParamW(HINSTANCE instance, LPCDLGTEMPLATEW tmpl, HWND owner, DLGPROC proc, LPARAM param) {
    if (!resources_is_dialog(tmpl)) return -1;
    int top = taskbar_height();
    const DialogUnits units = dialog_units(*tmpl);
    // Template positions count from below the title bar, so its height is added to y and taken off
    // the greatest height.
    int x = units.across.px(tmpl->x), y = top + units.down.px(tmpl->y);
    int w = std::min(units.across.px(tmpl->cx), device().width);
    int h = std::min(units.down.px(tmpl->cy), device().height - top);
    HWND dlg = CreateWindowExW(0, L"vexo:dialog", tmpl->caption.c_str(), WS_POPUP, x, y, w, h, owner, nullptr,
                               instance, nullptr);
    Window* dw = window_get(dlg);
    if (!dw) return -1;
    auto st = std::make_shared<DialogState>();
    dw->state = st;
    // Stored before the controls are created, so messages that reach the dialog from then on go to
    // the application's procedure.
    SetWindowLongW(dlg, DWL_DLGPROC, reinterpret_cast<LONG_PTR>(proc));
    LOGFONTW lf{};
    // The font's points grow with the pixels per inch and shrink with the units down.
    const int64_t dpi = std::max(1, device().logpixels_y), points = std::max(1, tmpl->font_points);
    // Points times dpi / 72, scaled by the units down relative to their normal 1.5-based size. For
    // 8 points at 96 dpi with normal units this is 10.67, cut to 10; units half as tall give 5.
    // The minus sign asks for a character height rather than a cell height.
    lf.lfHeight = -LONG(points * dpi * units.down.num * 2 * 96 / (72 * units.down.den * 3 * dpi));
    lf.lfWeight = FW_NORMAL;
    // The structure starts zeroed and one element is left out of the copy, so a long face name
    // still ends in a null.
    std::wcsncpy(lf.lfFaceName, tmpl->font_face.c_str(), LF_FACESIZE - 1);
    st->font = CreateFontIndirectW(&lf);
    dw->font = st->font;
    call_log("DialogBoxIndirectParamW(" + utf8_from_wide(tmpl->caption) + ")");

    for (const auto& item : tmpl->items) {
        DWORD style = item.style | WS_CHILD | WS_VISIBLE;
        // Every control but statics and group boxes becomes a tab stop, whether or not the
        // template asks for it. The mask is needed because the button kind is a number in the low
        // four bits, not a flag.
        bool stop = !wide_iequal(item.class_name, L"STATIC") &&
                    !(wide_iequal(item.class_name, L"BUTTON") && (item.style & BS_TYPEMASK) == BS_GROUPBOX);
        if (stop) style |= WS_TABSTOP;
        HWND c = CreateWindowExW(0, item.class_name.c_str(), item.text.c_str(), style,
                                 units.across.px(item.x), units.down.px(item.y), units.across.px(item.cx),
                                 units.down.px(item.cy), dlg, reinterpret_cast<HMENU>(uintptr_t(item.id)),
                                 instance, nullptr);
        if (c) SendMessageW(c, WM_SETFONT, reinterpret_cast<WPARAM>(st->font), 0);
    }

    // Taken before WM_INITDIALOG, since the procedure may move the focus while it initialises.
    HWND previous_focus = GetFocus();
    // An owner that was already disabled, say by an outer dialog, must stay disabled afterwards,
    // so it is enabled again only if this call disabled it.
    bool owner_was_enabled = owner && IsWindowEnabled(owner);
    if (owner_was_enabled) EnableWindow(owner, FALSE);
    auto stops = tab_stops(dlg);
    HWND first = stops.empty() ? nullptr : stops.front();
    INT_PTR set_focus = SendMessageW(dlg, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), param);
    // The procedure may call EndDialog or destroy the window during WM_INITDIALOG; then the dialog
    // is not shown and no loop runs.
    if (IsWindow(dlg) && !st->ended) {
        // A non-zero answer accepts the proposed control. Zero means the procedure chose the focus
        // itself, which is honoured only if it really lies inside the dialog.
        if (set_focus || !window_within(GetFocus(), dlg)) SetFocus(first ? first : dlg);
        ShowWindow(dlg, SW_SHOW);
        run_modal_loop([&] { return st->ended || !IsWindow(dlg); }, [&](MSG& m) { return dialog_key(dlg, m); });
    }
    if (owner_was_enabled) EnableWindow(owner, TRUE);
    DestroyWindow(dlg);
    // Deleted after the dialog, because the dialog and its controls were given this font.
    DeleteObject(st->font);
    if (IsWindow(previous_focus)) SetFocus(previous_focus);
    else if (owner && IsWindow(owner)) SetFocus(owner);
    return st->ended ? st->result : 0;
}

// Only records the result and leaves destroying the window to DialogBoxIndirectParamW, so the
// procedure can go on using its handle. A second call before the loop ends overwrites the result.
BOOL EndDialog(HWND dialog, INT_PTR result) {
    DialogState* d = dialog_of(dialog);
    if (!d) return FALSE;
    d->ended = true;
    d->result = result;
    // An empty message wakes a loop that waits for input, so that it tests the ended flag again.
    PostMessageW(dialog, WM_NULL, 0, 0);
    return TRUE;
}

BOOL SHInitDialog(SHINITDLGINFO* info) {
    if (!info) return FALSE;
    DialogState* d = dialog_of(info->hDlg);
    if (!d) return FALSE;
    // Without SHIDIM_FLAGS the flags word is ignored, and both the button and the size stay as
    // they are.
    if (info->dwMask & SHIDIM_FLAGS) {
        d->done_button = (info->dwFlags & SHIDIF_DONEBUTTON) != 0;
        if (info->dwFlags & (SHIDIF_SIZEDLG | SHIDIF_SIZEDLGFULLSCREEN | SHIDIF_FULLSCREENNOMENUBAR)) {
            int top = taskbar_height();
            // The full-screen variant without a menu bar gains the space at the bottom; the title
            // bar keeps its space in all three cases.
            int bottom = (info->dwFlags & SHIDIF_FULLSCREENNOMENUBAR) ? 0 : menubar_height();
            MoveWindow(info->hDlg, 0, top, device().width, device().height - top - bottom, TRUE);
        }
    }
    // Comes after done_button is set, so the refreshed bar can pick up the new value.
    taskbar_refresh();
    return TRUE;
}

// Looks at direct children only and returns the first with this id, so of two controls sharing an
// id the later one is not reachable here.
HWND GetDlgItem(HWND dialog, int id) {
    Window* d = window_get(dialog);
    if (!d) return nullptr;
    for (HWND c : d->children)
        if (Window* w = window_get(c); w && w->id == id) return c;
    return nullptr;
}

int GetDlgCtrlID(HWND control) {
    Window* w = window_get(control);
    return w && w->child() ? w->id : 0;
}

LRESULT SendDlgItemMessageW(HWND dialog, int id, UINT msg, WPARAM wparam, LPARAM lparam) {
    return SendMessageW(GetDlgItem(dialog, id), msg, wparam, lparam);
}

BOOL CheckDlgButton(HWND dialog, int id, UINT check) {
    HWND c = GetDlgItem(dialog, id);
    if (!c) return FALSE;
    SendMessageW(c, BM_SETCHECK, check, 0);
    return TRUE;
}

UINT IsDlgButtonChecked(HWND dialog, int id) { return UINT(SendDlgItemMessageW(dialog, id, BM_GETCHECK, 0, 0)); }

// Both ends of the range belong to it and ids without a control are skipped. A check value outside
// the range clears the whole group.
BOOL CheckRadioButton(HWND dialog, int first, int last, int check) {
    if (!window_get(dialog)) return FALSE;
    for (int id = first; id <= last; ++id)
        if (HWND c = GetDlgItem(dialog, id)) SendMessageW(c, BM_SETCHECK, id == check ? BST_CHECKED : BST_UNCHECKED, 0);
    return TRUE;
}

BOOL SetDlgItemTextW(HWND dialog, int id, LPCWSTR text) {
    HWND c = GetDlgItem(dialog, id);
    return c ? SetWindowTextW(c, text) : FALSE;
}

UINT GetDlgItemTextW(HWND dialog, int id, LPWSTR buffer, int size) {
    HWND c = GetDlgItem(dialog, id);
    if (!c) {
        // A missing control leaves an empty string rather than the caller's old buffer contents.
        if (buffer && size > 0) buffer[0] = 0;
        return 0;
    }
    return UINT(GetWindowTextW(c, buffer, size));
}

// Accepts spaces, a minus sign if signed, digits and again spaces, and nothing else: "12a" fails.
// Failures return 0 with translated left FALSE, which is how a caller tells them from a real 0.
UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL is_signed) {
    if (translated) *translated = FALSE;
    Window* w = window_get(GetDlgItem(dialog, id));
    if (!w) return 0;
    const std::wstring& t = w->text;
    size_t i = 0;
    while (i < t.size() && t[i] == L' ') ++i;
    bool negative = false;
    if (is_signed && i < t.size() && t[i] == L'-') {
        negative = true;
        ++i;
    }
    if (i >= t.size() || t[i] < L'0' || t[i] > L'9') return 0;
    uint64_t v = 0;
    for (; i < t.size() && t[i] >= L'0' && t[i] <= L'9'; ++i) {
        v = v * 10 + uint64_t(t[i] - L'0');
        // Tested after each digit, so v stays far below the 64-bit limit however long the text is.
        // The negative range reaches one further: -2147483648 passes, 2147483648 fails as a signed
        // number.
        if (v > (is_signed ? (negative ? 0x80000000ull : 0x7FFFFFFFull) : 0xFFFFFFFFull)) return 0;
    }
    while (i < t.size() && t[i] == L' ') ++i;
    if (i != t.size()) return 0;
    if (translated) *translated = TRUE;
    // A negative value comes back as its two's complement pattern, -5 as 0xFFFFFFFB, for the
    // caller to cast to int.
    return negative ? UINT(-int64_t(v)) : UINT(v);
}

BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL is_signed) {
    // The same bits give different text: 0xFFFFFFFF is written as -1 when signed and as 4294967295
    // otherwise.
    std::wstring text = is_signed ? std::to_wstring(int32_t(value)) : std::to_wstring(value);
    return SetDlgItemTextW(dialog, id, text.c_str());
}
