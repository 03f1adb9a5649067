// The pop-up list behind menus and drop-down lists: a framed column of items over everything
// else, with its own message loop, chosen by a tap or by the arrows and Return.
#include <algorithm>

#include "platform/device.h"
#include "platform/menubar.h"
#include "platform/window_system.h"

namespace {

// Belongs to one run of the list. The modal loop changes it and paint reads it, so a change of
// selected or first needs an InvalidateRect to be seen.
struct PopupState {
    std::vector<PopupItem> items;
    int selected = -1;
    int first = 0;  // first row shown when the list scrolls
    // How many items are shown at once, separators included.
    int rows = 0;
    int row_h = 0;
    int sep_h = 0;
    // Item under the last button press, -1 when there is none; the release is compared with it.
    int pressed = -1;
    HFONT font = nullptr;
};

int item_height(const PopupState& s, int i) { return s.items[size_t(i)].separator ? s.sep_h : s.row_h; }

// The item under client point y, or -1.
int item_at(const PopupState& s, int y) {
    // Starts at 1 to skip the frame. With rows of 22 and separators of 7, an item, a separator and
    // an item cover y 1 to 22, 23 to 29 and 30 to 51, so y = 25 gives 1, the separator. Callers
    // must still ask selectable.
    int top = 1;
    for (int i = s.first; i < int(s.items.size()) && i < s.first + s.rows; ++i) {
        int h = item_height(s, i);
        if (y >= top && y < top + h) return i;
        top += h;
    }
    return -1;
}

// The range is checked before the item is read, so -1 for "none" may be passed in.
bool selectable(const PopupState& s, int i) {
    return i >= 0 && i < int(s.items.size()) && !s.items[size_t(i)].separator && !s.items[size_t(i)].grayed;
}

// Scrolls by the least that shows the selected item. With rows = 5, first = 0 and selected = 7,
// first becomes 3 and items 3 to 7 are shown.
void keep_in_view(PopupState& s) {
    if (s.selected < 0) return;
    if (s.selected < s.first) s.first = s.selected;
    if (s.selected >= s.first + s.rows) s.first = s.selected - s.rows + 1;
}

void paint(HWND hwnd) {
    PopupState* s = window_state<PopupState>(hwnd);
    PaintScope paint(hwnd);
    HDC hdc = paint.hdc;
    RECT r = paint.client;
    gdi_fill(hdc, r, ui::kPanel);
    gdi_frame(hdc, r, ui::kFrame);
    SelectObject(hdc, s->font);
    SetBkMode(hdc, TRANSPARENT);
    int top = 1, pad = ui_px(8);
    // Walks the rows just as item_at does, from top = 1 with the same heights; the two must stay
    // in step, or a tap would hit another item than the one drawn there.
    for (int i = s->first; i < int(s->items.size()) && i < s->first + s->rows; ++i) {
        const PopupItem& it = s->items[size_t(i)];
        int h = item_height(*s, i);
        RECT row{1, top, r.right - 1, top + h};
        if (it.separator) {
            gdi_fill(hdc, RECT{pad / 2, top + h / 2, r.right - pad / 2, top + h / 2 + 1}, ui::kGrayText);
        } else {
            bool hot = i == s->selected;
            if (hot) gdi_fill(hdc, row, ui::kHighlight);
            SetTextColor(hdc, it.grayed ? ui::kGrayText : hot ? ui::kHighlightText : ui::kText);
            RECT text{row.left + pad, row.top, row.right - pad, row.bottom};
            DrawTextW(hdc, it.text.c_str(), -1, &text, DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX);
        }
        top += h;
    }
    // Arrows at the edges tell that the list goes on.
    int n = int(s->items.size());
    if (s->first > 0) gdi_fill(hdc, RECT{r.right - pad, 2, r.right - 3, 4}, ui::kFrame);
    if (s->first + s->rows < n) gdi_fill(hdc, RECT{r.right - pad, r.bottom - 4, r.right - 3, r.bottom - 2}, ui::kFrame);
}

// Does the painting only. Keys and taps are dealt with in the loop of run_popup_list before they
// get here.
LRESULT popup_proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
    if (msg == WM_PAINT && window_state<PopupState>(hwnd)) {
        paint(hwnd);
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wparam, lparam);
}

}  // namespace

void popup_register_class() { window_register_builtin(L"vexo:popup", popup_proc, nullptr); }

// Blocks until an item is chosen or the list is left, and returns the item's index or one of the
// kPopup codes in choice. With no items, or if the window cannot be made, the result comes back as
// default-constructed.
PopupResult run_popup_list(HWND owner, const std::vector<PopupItem>& items, int selected,
                           const RECT& anchor, bool above, bool arrows_leave) {
    PopupResult result;
    if (items.empty()) return result;
    auto st = std::make_shared<PopupState>();
    st->items = items;
    // Needs st->items to be filled already. A separator, a grayed item or an index out of range
    // starts the list with nothing selected.
    st->selected = selectable(*st, selected) ? selected : -1;
    st->font = gdi_ui_font(ui_px(13), false);
    st->row_h = ui_px(22);
    st->sep_h = ui_px(7);

    // Size: the widest item, and as many rows as fit on the screen.
    HDC probe = GetDC(nullptr);
    SelectObject(probe, st->font);
    int widest = 0;
    for (auto& it : items) {
        SIZE sz{0, 0};
        GetTextExtentPoint32W(probe, it.text.c_str(), int(it.text.size()), &sz);
        widest = std::max<int>(widest, sz.cx);
    }
    ReleaseDC(nullptr, probe);
    const int sw = device().width, sh = device().height;
    // Text, padding on both sides and 2 for the frame, but no narrower than the anchor. With
    // padding 8, text 60 wide needs 78, and an anchor 100 wide makes it 100.
    int width = std::clamp<int>(widest + 2 * ui_px(8) + 2, int(anchor.right - anchor.left), sw);
    // Comes out as the larger of the spaces above and below the anchor. On a screen 320 high with
    // the anchor from 100 to 120, that is max(100, 200) = 200.
    int room = std::max(above ? int(anchor.top) : sh - int(anchor.bottom), std::max(int(anchor.top), sh - int(anchor.bottom)));
    // Begins with the two frame lines. With room 200 and rows of 22, nine rows give 2 + 198 = 200
    // and fit; a tenth would not.
    int height = 2;
    st->rows = 0;
    for (int i = 0; i < int(items.size()); ++i) {
        int h = item_height(*st, i);
        if (height + h > room) break;
        height += h;
        ++st->rows;
    }
    st->rows = std::max(1, st->rows);
    // Done before the first paint, so the list opens with the preselected item in sight.
    keep_in_view(*st);
    // The wanted side is kept if the list fits there or the other side is no better. Say sh = 320,
    // an anchor from 200 to 220, height 150 and above false: only 100 is left below and 200 above,
    // so the list goes above, at y = 50.
    bool place_above = above ? anchor.top >= height || anchor.top >= sh - anchor.bottom
                             : sh - anchor.bottom < height && anchor.top > sh - anchor.bottom;
    int x = std::clamp<int>(anchor.left, 0, std::max(0, sw - width));
    int y = place_above ? std::max(0, int(anchor.top) - height) : std::min<int>(anchor.bottom, sh - height);

    HWND popup = CreateWindowExW(0, L"vexo:popup", L"", WS_POPUP, x, y, width, height, owner, nullptr,
                                 nullptr, nullptr);
    Window* pw = window_get(popup);
    if (!pw) return result;
    pw->state = st;
    pw->layer = Layer::Popup;
    ShowWindow(popup, SW_SHOW);
    // Held for as long as the loop runs; the call with nullptr after the loop must stay paired
    // with it on any new way out.
    input_set_grab(popup);

    bool done = false;
    auto choose = [&](int i) {
        result.choice = i;
        done = true;
    };
    // Steps to the next selectable item, wrapping at both ends. Adding n keeps the remainder from
    // going negative: with n = 4, going up from 0 gives (0 - 1 + 4) % 4 = 3. With nothing selected
    // it starts at the first or last item. The count of n tries ends the search when no item can
    // be selected.
    auto move = [&](int dir) {
        int n = int(st->items.size());
        int i = st->selected;
        for (int k = 0; k < n; ++k) {
            i = i < 0 ? (dir > 0 ? 0 : n - 1) : (i + dir + n) % n;
            if (selectable(*st, i)) {
                st->selected = i;
                keep_in_view(*st);
                InvalidateRect(popup, nullptr, FALSE);
                return;
            }
        }
    };
    run_modal_loop([&] { return done || !IsWindow(popup); }, [&](MSG& m) {
        switch (m.message) {
            case WM_KEYDOWN:
                switch (m.wParam) {
                    case VK_UP: move(-1); break;
                    case VK_DOWN: move(1); break;
                    case VK_RETURN:
                    case VK_SPACE:
                        // With nothing selected the key does nothing and the list stays open.
                        if (selectable(*st, st->selected)) choose(st->selected);
                        break;
                    case VK_LEFT:
                        // Lets the caller act on the sideways move, as the list itself has no use
                        // for it.
                        if (arrows_leave) choose(kPopupLeft);
                        break;
                    case VK_RIGHT:
                        if (arrows_leave) choose(kPopupRight);
                        break;
                    case VK_ESCAPE:
                    case VK_F1:
                    case VK_F2: choose(kPopupCancel); break;
                    default: break;
                }
                // Keys without a meaning here are swallowed too, so they do not reach the windows
                // beneath.
                return true;
            case WM_KEYUP:
            case WM_CHAR: return true;
            case WM_LBUTTONDOWN:
            case WM_LBUTTONUP: {
                Window* w = window_get(popup);
                // rect and pt are compared in the same coordinates; item_at wants y from the top
                // of the list, hence the subtraction of rect.top below.
                bool inside = w && PtInRect(&w->rect, m.pt);
                if (m.message == WM_LBUTTONDOWN) {
                    if (!inside) {
                        // The tap is swallowed, but its place is handed back so that the caller
                        // can act on it.
                        result.tapped_outside = true;
                        result.tap = m.pt;
                        choose(kPopupCancel);
                    } else {
                        st->pressed = item_at(*st, int(m.pt.y - w->rect.top));
                        if (selectable(*st, st->pressed)) {
                            st->selected = st->pressed;
                            InvalidateRect(popup, nullptr, FALSE);
                        }
                    }
                } else if (inside && st->pressed >= 0) {
                    // An item is chosen only if press and release fall on the same one; sliding to
                    // another before letting go chooses nothing and leaves the list open. The test
                    // of pressed also drops the release of a tap that began before the list was
                    // up.
                    int i = item_at(*st, int(m.pt.y - w->rect.top));
                    if (i == st->pressed && selectable(*st, i)) choose(i);
                    st->pressed = -1;
                }
                return true;
            }
            // Other messages, such as WM_PAINT, go their usual way.
            default: return false;
        }
    });
    input_set_grab(nullptr);
    DestroyWindow(popup);
    return result;
}
