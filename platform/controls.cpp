// The dialog controls: buttons (push, check, radio), number edit boxes, drop-down lists and
// statics, each a window class of its own so that applications can subclass them.
#include <algorithm>

#include "platform/dialog.h"
#include "platform/text.h"
#include "platform/window_system.h"

namespace {

// Kept for every BUTTON window, whichever look its style picks, and made by the first
// state<ButtonState> call for it.
struct ButtonState {
    // BM_SETCHECK stores its value here unfiltered, and painting draws a mark only for exactly
    // BST_CHECKED.
    UINT check = BST_UNCHECKED;
    // True from mouse down to mouse up, or as BM_SETSTATE leaves it. It changes the look, and
    // mouse up counts as a click only while it is set.
    bool pressed = false;
};

struct EditState {
    // Counted in wchar_t units and applied to typed characters only, so text that is already
    // longer stays as it is.
    size_t limit = 0;  // 0: no limit
};

struct ComboState {
    // The position in this list is the index that the CB_ messages and `selected` use.
    std::vector<std::wstring> items;
    // Either -1 for no selection or an index into items, so every change to items has to keep it
    // in step.
    int selected = -1;
    // Set while combo_open waits in run_popup_list, so that a second open request in that time
    // does nothing.
    bool dropped = false;
};

// The per-window state, created on the first call. The cast is unchecked, so each window procedure
// must ask for the same T every time. The window owns the object: the pointer must not outlive it,
// and the result is null once the handle no longer resolves.
template <typename T>
T* state(HWND hwnd) {
    Window* w = window_get(hwnd);
    if (!w) return nullptr;
    if (!w->state) w->state = std::make_shared<T>();
    return static_cast<T*>(w->state.get());
}

// Tells the parent through WM_COMMAND, with the control's id in the low word and the code in the
// high word. The parent's handler runs before this returns and may do anything, so callers update
// their state first and make this their last step.
void notify(HWND hwnd, UINT code) {
    Window* w = window_get(hwnd);
    if (w && w->parent)
        SendMessageW(w->parent, WM_COMMAND, MAKEWPARAM(unsigned(w->id), code), reinterpret_cast<LPARAM>(hwnd));
}

HFONT font_of(Window* w) { return w->font ? w->font : gdi_ui_font(ui_px(12), false); }

// Statics, check boxes and radio buttons take their colours from the parent, as dialogs expect.
HBRUSH static_colors(HWND hwnd, HDC hdc) {
    Window* w = window_get(hwnd);
    // The parent gets the control's own DC, so it can set text colours in it as well as return a
    // background brush.
    auto wp = reinterpret_cast<WPARAM>(hdc);
    auto lp = reinterpret_cast<LPARAM>(hwnd);
    LRESULT r = w && w->parent ? SendMessageW(w->parent, WM_CTLCOLORSTATIC, wp, lp) : 0;
    // A parent that leaves the message alone gets the default colours.
    return reinterpret_cast<HBRUSH>(r ? r : DefWindowProcW(hwnd, WM_CTLCOLORSTATIC, wp, lp));
}

// A control looks disabled while it or its dialog is.
bool drawn_enabled(HWND hwnd, const Window* w) { return IsWindowEnabled(hwnd) && IsWindowEnabled(w->parent); }

// What every control does alike: it shows focus and enabled state, so both repaint it.
LRESULT control_default(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
    // These three messages stop here and do not reach DefWindowProcW.
    if (msg == WM_SETFOCUS || msg == WM_KILLFOCUS || msg == WM_ENABLE) {
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wparam, lparam);
}

DWORD button_type(const Window* w) { return w->style & BS_TYPEMASK; }

// The buttons of one radio group: the run of sibling radio buttons around `hwnd`, broken by any
// other control or by an item with WS_GROUP.
std::vector<HWND> radio_group(HWND hwnd) {
    // Filled in child order, with hwnd among its members when hwnd is a radio button itself. A
    // window with no parent, or one absent from its parent's children, is returned alone.
    std::vector<HWND> group;
    Window* w = window_get(hwnd);
    Window* p = w ? window_get(w->parent) : nullptr;
    if (!p) return {hwnd};
    // The class is compared as well as the type bits, because other control classes use the same
    // low style bits for their own purposes.
    auto is_radio = [](Window* c) {
        DWORD t = c->style & BS_TYPEMASK;
        return wide_iequal(c->class_name, L"BUTTON") && (t == BS_AUTORADIOBUTTON || t == BS_RADIOBUTTON);
    };
    auto& kids = p->children;
    auto pos = std::find(kids.begin(), kids.end(), hwnd);
    if (pos == kids.end()) return {hwnd};
    // Walk back to the group's first button, then forward to its end. With radio buttons A
    // (WS_GROUP), B, C, D (WS_GROUP) and a start at C, begin stops at A and the forward pass
    // collects A, B and C.
    auto begin = pos;
    while (begin != kids.begin()) {
        // Not null here: hwnd was looked up above, and each earlier sibling is checked before
        // begin moves onto it.
        Window* c = window_get(*begin);
        if (c->style & WS_GROUP) break;
        Window* prev = window_get(*(begin - 1));
        if (!prev || !is_radio(prev)) break;
        --begin;
    }
    for (auto it = begin; it != kids.end(); ++it) {
        Window* c = window_get(*it);
        // WS_GROUP on the first button opens this group, while on a later one it opens the next,
        // hence the exception for begin.
        if (!c || !is_radio(c) || (it != begin && (c->style & WS_GROUP))) break;
        group.push_back(*it);
    }
    return group;
}

// The one path for a click, whether it comes from the mouse, the keyboard or BM_CLICK.
void button_click(HWND hwnd) {
    Window* w = window_get(hwnd);
    if (!w || !w->enabled()) return;
    auto* s = state<ButtonState>(hwnd);
    switch (button_type(w)) {
        // Any value other than BST_CHECKED, an indeterminate one included, turns into BST_CHECKED.
        case BS_AUTOCHECKBOX: s->check = s->check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED; break;
        case BS_AUTORADIOBUTTON:
            // The others are cleared by message, so each goes through its own window procedure and
            // repaints itself.
            for (HWND g : radio_group(hwnd))
                if (g != hwnd) SendMessageW(g, BM_SETCHECK, BST_UNCHECKED, 0);
            s->check = BST_CHECKED;
            break;
        // Push buttons and the non-automatic check and radio types keep their state; the parent
        // decides what the click means.
        default: break;
    }
    InvalidateRect(hwnd, nullptr, TRUE);
    // Sent after the check has changed, so a handler that asks with BM_GETCHECK reads the new
    // value.
    notify(hwnd, BN_CLICKED);
}

void paint_button(HWND hwnd) {
    Window* w = window_get(hwnd);
    auto* s = state<ButtonState>(hwnd);
    PaintScope paint(hwnd);
    HDC hdc = paint.hdc;
    RECT r = paint.client;
    bool focused = GetFocus() == hwnd, enabled = drawn_enabled(hwnd, w);
    SelectObject(hdc, font_of(w));
    SetBkMode(hdc, TRANSPARENT);
    DWORD type = button_type(w);
    if (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON) {
        gdi_fill(hdc, r, s->pressed ? ui::kHighlight : ui::kFace);
        gdi_frame(hdc, r, ui::kFrame, focused ? 2 : 1);
        SetTextColor(hdc, !enabled ? ui::kGrayText : s->pressed ? ui::kHighlightText : ui::kText);
        DrawTextW(hdc, w->text.c_str(), -1, &r, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
    } else if (type == BS_GROUPBOX) {
        HBRUSH bg = static_colors(hwnd, hdc);
        FillRect(hdc, &r, bg);
        // The frame's top edge is lowered so that it runs behind the caption instead of above it.
        gdi_frame(hdc, RECT{r.left, r.top + ui_px(6), r.right, r.bottom}, ui::kGrayText);
        RECT t{r.left + ui_px(6), r.top, r.right, r.top + ui_px(14)};
        // DT_CALCRECT only shrinks t to the caption's size. The fill that follows then cuts a gap
        // in the frame just as wide as the text.
        DrawTextW(hdc, w->text.c_str(), -1, &t, DT_SINGLELINE | DT_LEFT | DT_CALCRECT);
        FillRect(hdc, &t, bg);
        DrawTextW(hdc, w->text.c_str(), -1, &t, DT_SINGLELINE | DT_LEFT);
    } else {
        HBRUSH bg = static_colors(hwnd, hdc);
        FillRect(hdc, &r, bg);
        // Must follow static_colors, since the parent may have set a text colour in this DC while
        // answering.
        if (!enabled) SetTextColor(hdc, ui::kGrayText);
        int box = ui_px(12), cy = (r.top + r.bottom) / 2;
        // The bottom is the top plus box, not cy plus half of it, so an odd size keeps its full
        // height: box 15 at cy 20 spans 13 to 28.
        RECT b{r.left + 1, cy - box / 2, r.left + 1 + box, cy - box / 2 + box};
        bool checked = s->check == BST_CHECKED;
        COLORREF ink = enabled ? ui::kText : ui::kGrayText;
        if (type == BS_AUTORADIOBUTTON || type == BS_RADIOBUTTON) {
            int cx = (b.left + b.right) / 2;
            // The ring is an ink disc with a disc one pixel smaller in radius laid over it. For
            // box 12 the radii are 6 and 5, and the checked dot has 4.
            gdi_disc(hdc, cx, cy, box / 2, ink);
            gdi_disc(hdc, cx, cy, box / 2 - 1, s->pressed ? ui::kFace : ui::kPanel);
            if (checked) gdi_disc(hdc, cx, cy, box / 4 + 1, ink);
        } else {
            gdi_fill(hdc, b, s->pressed ? ui::kFace : ui::kPanel);
            gdi_frame(hdc, b, ink);
            if (checked) {
                // A tick: down from the left third, up to the top right.
                int x0 = b.left + 2, y0 = cy, x1 = b.left + box / 2 - 1, y1 = b.bottom - 3, x2 = b.right - 3, y2 = b.top + 2;
                // Two passes one pixel apart give the tick its thickness. With box 12, b.left 1
                // and cy 10, the first pass runs from (3,10) to (6,13) to (10,6).
                for (int t = 0; t < 2; ++t) {
                    gdi_line(hdc, x0, y0 + t, x1, y1 + t, ink);
                    gdi_line(hdc, x1, y1 + t, x2, y2 + t, ink);
                }
            }
        }
        RECT t{b.right + ui_px(5), r.top, r.right, r.bottom};
        DrawTextW(hdc, w->text.c_str(), -1, &t, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
        if (focused) {
            RECT f = t;
            // Measuring leaves the rectangle at the top of the row, so it is moved to centre on
            // cy, where the label was drawn.
            DrawTextW(hdc, w->text.c_str(), -1, &f, DT_SINGLELINE | DT_LEFT | DT_CALCRECT);
            int h = f.bottom - f.top;
            f.top = cy - h / 2;
            f.bottom = f.top + h;
            InflateRect(&f, 2, 0);
            gdi_frame(hdc, f, ui::kHighlight);
        }
    }
}

LRESULT button_proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
    Window* w = window_get(hwnd);
    auto* s = state<ButtonState>(hwnd);
    if (!w || !s) return 0;
    switch (msg) {
        case WM_PAINT: paint_button(hwnd); return 0;
        // Reported as erased without drawing, because paint_button fills the whole client area
        // itself.
        case WM_ERASEBKGND: return 1;
        case WM_GETDLGCODE: return DLGC_BUTTON;
        case WM_LBUTTONDOWN:
            // A group box takes neither focus nor a press, so the release that follows is ignored
            // too.
            if (button_type(w) != BS_GROUPBOX) {
                SetFocus(hwnd);
                s->pressed = true;
                InvalidateRect(hwnd, nullptr, FALSE);
            }
            return 0;
        case WM_LBUTTONUP: {
            // A release with no press on this button before it is not a click.
            if (!s->pressed) return 0;
            s->pressed = false;
            InvalidateRect(hwnd, nullptr, FALSE);
            RECT r;
            GetClientRect(hwnd, &r);
            // Letting go outside the button cancels the click; the pressed look has already been
            // cleared by then.
            if (PtInRect(&r, lparam_point(lparam))) button_click(hwnd);
            return 0;
        }
        case WM_KEYDOWN:
            // Keys click at key down and never show the pressed look.
            if (wparam == VK_SPACE || wparam == VK_RETURN) button_click(hwnd);
            return 0;
        case BM_CLICK: button_click(hwnd); return 0;
        case BM_GETCHECK: return LRESULT(s->check);
        case BM_SETCHECK:
            // An unchanged value causes no repaint. No BN_CLICKED is sent from here, so a parent
            // can set checks from its own click handler without being called again.
            if (s->check != UINT(wparam)) {
                s->check = UINT(wparam);
                InvalidateRect(hwnd, nullptr, TRUE);
            }
            return 0;
        case BM_GETSTATE: return LRESULT(s->check | (s->pressed ? BST_PUSHED : 0) | (GetFocus() == hwnd ? BST_FOCUS : 0));
        case BM_SETSTATE:
            // Changes the look only, with no click and no notification.
            s->pressed = wparam != 0;
            InvalidateRect(hwnd, nullptr, FALSE);
            return 0;
        default: return control_default(hwnd, msg, wparam, lparam);
    }
}

void paint_edit(HWND hwnd) {
    Window* w = window_get(hwnd);
    PaintScope paint(hwnd);
    HDC hdc = paint.hdc;
    RECT r = paint.client;
    bool enabled = drawn_enabled(hwnd, w);
    gdi_fill(hdc, r, enabled ? ui::kPanel : ui::kFace);
    gdi_frame(hdc, r, GetFocus() == hwnd ? ui::kHighlight : ui::kFrame, GetFocus() == hwnd ? 2 : 1);
    SelectObject(hdc, font_of(w));
    SetBkMode(hdc, TRANSPARENT);
    SetTextColor(hdc, enabled ? ui::kText : ui::kGrayText);
    RECT t{r.left + ui_px(4), r.top, r.right - ui_px(4), r.bottom};
    // DT_NOPREFIX shows an ampersand as typed instead of underlining the next character.
    DrawTextW(hdc, w->text.c_str(), -1, &t, DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX);
    if (GetFocus() == hwnd && enabled) {
        RECT m = t;
        // Measures the text to place the caret. It stands at the end because typing and backspace
        // work only there.
        DrawTextW(hdc, w->text.c_str(), -1, &m, DT_SINGLELINE | DT_LEFT | DT_NOPREFIX | DT_CALCRECT);
        int x = w->text.empty() ? t.left : int(m.right) + 1;
        // The minimum height keeps the caret visible when the text is empty.
        int h = std::max<int>(m.bottom - m.top, ui_px(12));
        int top = (r.top + r.bottom - h) / 2;
        gdi_fill(hdc, RECT{x, top, x + 1, top + h}, ui::kText);
    }
}

LRESULT edit_proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
    Window* w = window_get(hwnd);
    auto* s = state<EditState>(hwnd);
    if (!w || !s) return 0;
    switch (msg) {
        case WM_PAINT: paint_edit(hwnd); return 0;
        case WM_ERASEBKGND: return 1;
        case WM_GETDLGCODE: return DLGC_WANTCHARS;
        case WM_LBUTTONDOWN: SetFocus(hwnd); return 0;
        case WM_CHAR: {
            if (!w->enabled()) return 0;
            auto ch = wchar_t(wparam);
            // Handled ahead of the digit and limit tests, so a full or numeric box can still be
            // corrected.
            if (ch == VK_BACK) {
                if (w->text.empty()) return 0;
                w->text.pop_back();
            } else if (ch >= L' ' && ch != 0x7F) {
                if ((w->style & ES_NUMBER) && (ch < L'0' || ch > L'9')) return 0;
                if (s->limit && w->text.size() >= s->limit) return 0;
                w->text += ch;
            } else {
                return 0;
            }
            InvalidateRect(hwnd, nullptr, TRUE);
            // Reached only when the text has changed; refused characters and backspace in an empty
            // box return earlier.
            notify(hwnd, EN_CHANGE);
            return 0;
        }
        case EM_LIMITTEXT: s->limit = size_t(wparam); return 0;
        default: return control_default(hwnd, msg, wparam, lparam);
    }
}

void paint_static(HWND hwnd) {
    Window* w = window_get(hwnd);
    PaintScope paint(hwnd);
    HDC hdc = paint.hdc;
    RECT r = paint.client;
    HBRUSH bg = static_colors(hwnd, hdc);
    FillRect(hdc, &r, bg);
    SetBkMode(hdc, TRANSPARENT);
    // Only the static's own state greys it, whereas check boxes, edits and combos also follow
    // their parent's. It comes after static_colors so that the parent's colour does not replace
    // the grey.
    if (!IsWindowEnabled(hwnd)) SetTextColor(hdc, ui::kGrayText);
    // The low two style bits hold the alignment; a value other than SS_CENTER or SS_RIGHT is drawn
    // left-aligned.
    DWORD align = w->style & 0x3;
    UINT fmt = DT_WORDBREAK | (align == SS_CENTER ? DT_CENTER : align == SS_RIGHT ? DT_RIGHT : DT_LEFT);
    DrawTextW(hdc, w->text.c_str(), -1, &r, fmt);
}

LRESULT static_proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
    switch (msg) {
        case WM_PAINT: paint_static(hwnd); return 0;
        case WM_ERASEBKGND: return 1;
        default: return control_default(hwnd, msg, wparam, lparam);
    }
}

void combo_open(HWND hwnd) {
    auto* s = state<ComboState>(hwnd);
    Window* w = window_get(hwnd);
    // An empty list never opens, so entry 0 exists when it is used below as the starting row.
    if (!s || !w || !w->enabled() || s->items.empty() || s->dropped) return;
    std::vector<PopupItem> items;
    for (auto& t : s->items) items.push_back(PopupItem{t, false, false});
    s->dropped = true;
    // The list hangs from the closed box, not from the taller rectangle the template gives.
    RECT box = w->rect;
    box.bottom = std::min<LONG>(box.bottom, box.top + ui_px(20));
    PopupResult res = run_popup_list(hwnd, items, s->selected < 0 ? 0 : s->selected, box, false, false);
    // Looked up again because the window may have been destroyed while the list was open, which
    // would leave the old pointer dangling.
    s = state<ComboState>(hwnd);
    if (!s) return;
    s->dropped = false;
    // A negative choice means nothing was picked. Picking the current entry again changes nothing
    // and sends no CBN_SELCHANGE.
    if (res.choice >= 0 && res.choice != s->selected) {
        s->selected = res.choice;
        InvalidateRect(hwnd, nullptr, TRUE);
        notify(hwnd, CBN_SELCHANGE);
    }
}

void paint_combo(HWND hwnd) {
    Window* w = window_get(hwnd);
    auto* s = state<ComboState>(hwnd);
    PaintScope paint(hwnd);
    HDC hdc = paint.hdc;
    RECT r = paint.client;
    // The closed box is one text row high whatever the template gives for the open list.
    r.bottom = std::min<int>(r.bottom, ui_px(20));
    bool enabled = drawn_enabled(hwnd, w), focused = GetFocus() == hwnd;
    gdi_fill(hdc, r, enabled ? ui::kPanel : ui::kFace);
    // The arrow's box is square, as wide as the closed box is high.
    int aw = r.bottom - r.top;
    RECT arrow{r.right - aw, r.top, r.right, r.bottom};
    gdi_fill(hdc, arrow, ui::kFace);
    gdi_frame(hdc, arrow, ui::kFrame);
    int cx = (arrow.left + arrow.right) / 2, cy = (arrow.top + arrow.bottom) / 2;
    COLORREF ink = enabled ? ui::kText : ui::kGrayText;
    // Four one-pixel rows, each two pixels narrower than the one above (8, 6, 4, 2), make a
    // triangle pointing down.
    for (int i = 0; i < 4; ++i) gdi_fill(hdc, RECT{cx - 4 + i, cy - 2 + i, cx + 4 - i, cy - 1 + i}, ink);
    // Drawn after the arrow's box, which would otherwise cover the right end of a focused frame.
    gdi_frame(hdc, r, focused ? ui::kHighlight : ui::kFrame, focused ? 2 : 1);
    SelectObject(hdc, font_of(w));
    SetBkMode(hdc, TRANSPARENT);
    SetTextColor(hdc, ink);
    if (s->selected >= 0 && size_t(s->selected) < s->items.size()) {
        RECT t{r.left + ui_px(4), r.top, arrow.left - 2, r.bottom};
        DrawTextW(hdc, s->items[size_t(s->selected)].c_str(), -1, &t, DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX);
    }
}

LRESULT combo_proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
    Window* w = window_get(hwnd);
    auto* s = state<ComboState>(hwnd);
    if (!w || !s) return 0;
    // Taken before the message is handled, so CB_ADDSTRING can return it as the new entry's index
    // and CB_DELETESTRING can return one less as the new count.
    auto count = LRESULT(s->items.size());
    switch (msg) {
        case WM_PAINT: paint_combo(hwnd); return 0;
        case WM_ERASEBKGND: {
            // Below the closed box the control shows its parent's background.
            RECT r;
            GetClientRect(hwnd, &r);
            FillRect(reinterpret_cast<HDC>(wparam), &r, GetSysColorBrush(COLOR_STATIC));
            return 1;
        }
        case WM_GETDLGCODE: return 0;
        case WM_LBUTTONDOWN:
            SetFocus(hwnd);
            combo_open(hwnd);
            return 0;
        case WM_KEYDOWN:
            if (wparam == VK_RETURN || wparam == VK_SPACE) combo_open(hwnd);
            return 0;
        case CB_SHOWDROPDOWN:
            if (wparam) combo_open(hwnd);
            return TRUE;
        case CB_GETDROPPEDSTATE: return s->dropped ? TRUE : FALSE;
        case CB_ADDSTRING:
            if (!lparam) return CB_ERR;
            s->items.emplace_back(reinterpret_cast<LPCWSTR>(lparam));
            return count;
        case CB_DELETESTRING:
            if (LRESULT(wparam) >= count) return CB_ERR;
            s->items.erase(s->items.begin() + ptrdiff_t(wparam));
            // Keeps the selection on the same text: with entry 2 selected, deleting entry 0 makes
            // it 1. Deleting the selected entry leaves none, and the parent is not notified.
            if (s->selected == int(wparam)) s->selected = -1;
            else if (s->selected > int(wparam)) --s->selected;
            InvalidateRect(hwnd, nullptr, TRUE);
            return count - 1;
        case CB_GETCOUNT: return count;
        case CB_RESETCONTENT:
            s->items.clear();
            s->selected = -1;
            InvalidateRect(hwnd, nullptr, TRUE);
            return 0;
        case CB_SETCURSEL: {
            auto i = LRESULT(intptr_t(wparam));
            // An index outside the list, such as -1, clears the selection and returns CB_ERR.
            // Setting it this way sends no CBN_SELCHANGE; only a choice from the open list does.
            s->selected = (i >= 0 && i < count) ? int(i) : -1;
            InvalidateRect(hwnd, nullptr, TRUE);
            return s->selected < 0 ? CB_ERR : s->selected;
        }
        case CB_GETCURSEL: return s->selected < 0 ? CB_ERR : s->selected;
        case CB_GETLBTEXTLEN:
            // The length leaves out the terminating zero, so the buffer for CB_GETLBTEXT needs one
            // character more.
            return LRESULT(wparam) < count ? LRESULT(s->items[wparam].size()) : CB_ERR;
        case CB_GETLBTEXT: {
            if (LRESULT(wparam) >= count || !lparam) return CB_ERR;
            const auto& t = s->items[wparam];
            auto* out = reinterpret_cast<LPWSTR>(lparam);
            // The caller's buffer size is not known here; it must hold the text and the zero
            // written after it.
            std::copy(t.begin(), t.end(), out);
            out[t.size()] = 0;
            return LRESULT(t.size());
        }
        default: return control_default(hwnd, msg, wparam, lparam);
    }
}

}  // namespace

void controls_register_classes() {
    // radio_group looks for this class name when it collects siblings, so the two must stay the
    // same.
    window_register_builtin(L"BUTTON", button_proc, nullptr);
    window_register_builtin(L"EDIT", edit_proc, nullptr);
    window_register_builtin(L"STATIC", static_proc, nullptr);
    window_register_builtin(L"COMBOBOX", combo_proc, nullptr);
}
