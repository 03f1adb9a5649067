// The menu bar: buttons along the bottom of the screen, each opening a pop-up menu or sending its
// command; the pop-ups' items keep their gray state per bar.
#include <algorithm>
#include <map>

#include "platform/calllog.h"
#include "platform/device.h"
#include "platform/menubar.h"
#include "platform/window_system.h"

namespace {

// SHCreateMenuBar builds a bar from its resource descriptions and copies each button's pop-up into
// a table of menus, whose flags EnableMenuItem and GetMenuState change and read. A tap comes to
// menubar_proc directly, while menubar_soft_key posts kOpenButton to the bar; both end in
// open_button. That runs the pop-ups one after another and hands the chosen command to
// send_command, which posts it to the parent. Flags are read at each opening, so a change shows
// the next time the pop-up opens.
constexpr UINT kOpenButton = WM_USER + 1;  // wParam: the button to open from a soft key

struct Menu {
    std::vector<MenuItemDesc> items;
};

struct Button {
    UINT command = 0;
    std::wstring text;
    HMENU popup = nullptr;
    RECT rect{};  // client coordinates
};

struct BarState {
    HWND parent = nullptr;
    std::vector<Button> buttons;
    int hot = -1;
};

// A menu handle is a number looked up in this table, not a pointer, so an unknown one gives null
// in menu_get.
struct Menus {
    std::map<uintptr_t, Menu> menus;
    uintptr_t next = 0x400000;
};

Menus& menus() {
    static Menus m;
    return m;
}

Menu* menu_get(HMENU h) {
    auto it = menus().menus.find(reinterpret_cast<uintptr_t>(h));
    return it == menus().menus.end() ? nullptr : &it->second;
}

HMENU menu_create(std::vector<MenuItemDesc> items) {
    auto h = menus().next++;
    menus().menus[h] = Menu{std::move(items)};
    return reinterpret_cast<HMENU>(h);
}

// Positions count separators, commands skip them, and the first match wins. In a menu of Open,
// separator, Exit, position 2 is Exit.
MenuItemDesc* find_item(HMENU menu, UINT item, UINT flags) {
    Menu* m = menu_get(menu);
    if (!m) return nullptr;
    if (flags & MF_BYPOSITION) return item < m->items.size() ? &m->items[item] : nullptr;
    for (auto& it : m->items)
        if (!(it.flags & MF_SEPARATOR) && it.command == item) return &it;
    return nullptr;
}

void layout(HWND hwnd, BarState& bar) {
    HDC hdc = GetDC(hwnd);
    // The same font as in paint, or the measured widths would not fit the drawn text.
    SelectObject(hdc, gdi_ui_font(ui_px(13), true));
    int x = 0, h = menubar_height();
    for (auto& b : bar.buttons) {
        SIZE sz{0, 0};
        GetTextExtentPoint32W(hdc, b.text.c_str(), int(b.text.size()), &sz);
        // With ui_px leaving sizes as they are, a text 40 wide gives 40 + 24 = 64, and one 10 wide
        // gives 34, raised to the minimum of 48.
        int w = std::max<int>(sz.cx + 2 * ui_px(12), ui_px(48));
        b.rect = RECT{x, 0, x + w, h};
        x += w;
    }
    ReleaseDC(hwnd, hdc);
}

void paint(HWND hwnd) {
    BarState* bar = window_state<BarState>(hwnd);
    PaintScope paint(hwnd);
    HDC hdc = paint.hdc;
    RECT r = paint.client;
    gdi_fill(hdc, r, ui::kMenuBarBack);
    gdi_fill(hdc, RECT{0, 0, r.right, 1}, ui::kGrayText);
    SetBkMode(hdc, TRANSPARENT);
    SelectObject(hdc, gdi_ui_font(ui_px(13), true));
    for (size_t i = 0; i < bar->buttons.size(); ++i) {
        const Button& b = bar->buttons[i];
        RECT br = b.rect;
        bool hot = int(i) == bar->hot;
        if (hot) gdi_fill(hdc, RECT{br.left, 1, br.right, br.bottom}, ui::kHighlight);
        SetTextColor(hdc, hot ? ui::kHighlightText : ui::kMenuBarText);
        DrawTextW(hdc, b.text.c_str(), -1, &br, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
        gdi_fill(hdc, RECT{br.right - 1, ui_px(5), br.right, br.bottom - ui_px(5)}, ui::kGrayText);
    }
}

// Takes a screen point, as that is what a pop-up reports for a tap outside it. The -1 for no
// button can go straight to open_button, whose loop then does not run.
int button_at(const BarState& bar, HWND hwnd, POINT screen) {
    POINT p = screen;
    ScreenToClient(hwnd, &p);
    for (size_t i = 0; i < bar.buttons.size(); ++i)
        if (PtInRect(&bar.buttons[i].rect, p)) return int(i);
    return -1;
}

// The device puts back the screen under a closed menu at once: the pop-up and the pressed button
// are gone before the command runs, so a screenshot it takes shows neither.
void send_command(BarState& bar, UINT command) {
    // The limit of 64 keeps a window that asks for painting again and again from holding the
    // command back forever.
    for (int i = 0; i < 64; ++i) {
        HWND p = window_next_paint();
        if (!p) break;
        UpdateWindow(p);
    }
    // Posted, not sent: the command runs from a message loop and not inside open_button.
    PostMessageW(bar.parent, WM_COMMAND, MAKEWPARAM(command, 0), 0);
}

// Opens button i's pop-up; arrows move to the neighbouring pop-ups, a tap on another button
// opens that one instead.
void open_button(HWND hwnd, int i, bool by_key) {
    BarState* bar = window_state<BarState>(hwnd);
    while (bar && i >= 0 && i < int(bar->buttons.size())) {
        Button& b = bar->buttons[size_t(i)];
        if (!b.popup) {
            send_command(*bar, b.command);
            break;
        }
        Menu* m = menu_get(b.popup);
        if (!m) break;
        std::vector<PopupItem> items;
        // The item marked at the start when a key opened the pop-up: the first that is neither
        // separator nor gray. With a gray item, a separator and a normal one it is 2; with nothing
        // to choose it stays -1.
        int first = -1;
        for (auto& it : m->items) {
            bool sep = (it.flags & MF_SEPARATOR) != 0;
            bool gray = (it.flags & (MF_GRAYED | MF_DISABLED)) != 0;
            if (first < 0 && !sep && !gray) first = int(items.size());
            // Separators are added too, so that a choice is also an index into the menu's own
            // items.
            items.push_back(PopupItem{it.text, gray, sep});
        }
        bar->hot = i;
        InvalidateRect(hwnd, nullptr, FALSE);
        Window* w = window_get(hwnd);
        RECT anchor = b.rect;
        // Button rectangles are relative to the bar; the pop-up is placed by screen coordinates.
        OffsetRect(&anchor, w->rect.left, w->rect.top);
        PopupResult res = run_popup_list(hwnd, items, by_key ? first : -1, anchor, true, true);
        // The bar can be destroyed while the pop-up is open, so its state is fetched again before
        // use.
        bar = window_state<BarState>(hwnd);
        if (!bar) return;
        // Cleared before send_command, whose painting then shows the button released.
        bar->hot = -1;
        InvalidateRect(hwnd, nullptr, FALSE);
        int n = int(bar->buttons.size());
        if (res.choice >= 0) {
            // The menu may have changed while it was open; take the item from the menu itself.
            if (Menu* now = menu_get(b.popup); now && size_t(res.choice) < now->items.size())
                send_command(*bar, now->items[size_t(res.choice)].command);
            break;
        }
        if (res.choice == kPopupLeft || res.choice == kPopupRight) {
            // Adding n - 1 steps left without going below zero: with three buttons, left from 0
            // gives (0 + 2) % 3 = 2, and right from 2 gives 3 % 3 = 0.
            int next = (i + (res.choice == kPopupLeft ? n - 1 : 1)) % n;
            if (next == i || !bar->buttons[size_t(next)].popup) break;
            i = next;
            by_key = true;
            continue;
        }
        if (res.tapped_outside) {
            int other = button_at(*bar, hwnd, res.tap);
            // A tap on the same button, or on one without a pop-up, only closes the open pop-up.
            if (other >= 0 && other != i && bar->buttons[size_t(other)].popup) {
                i = other;
                by_key = false;
                continue;
            }
        }
        break;
    }
}

LRESULT menubar_proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
    BarState* bar = window_state<BarState>(hwnd);
    // SHCreateMenuBar attaches the state after CreateWindowExW returns, so messages sent during
    // creation come through here.
    if (!bar) return DefWindowProcW(hwnd, msg, wparam, lparam);
    switch (msg) {
        case WM_PAINT: paint(hwnd); return 0;
        case WM_LBUTTONDOWN: {
            // A bar belongs to its window: while that window is disabled, so is the bar.
            if (!IsWindowEnabled(bar->parent)) return 0;
            POINT p = lparam_point(lparam);
            ClientToScreen(hwnd, &p);
            open_button(hwnd, button_at(*bar, hwnd, p), false);
            return 0;
        }
        case kOpenButton: open_button(hwnd, int(wparam), true); return 0;
        // The answer 0 stands both for an unknown command and for a button without a pop-up.
        case SHCMBM_GETSUBMENU:
            for (auto& b : bar->buttons)
                if (b.command == UINT(lparam)) return reinterpret_cast<LRESULT>(b.popup);
            return 0;
        default: return DefWindowProcW(hwnd, msg, wparam, lparam);
    }
}

}  // namespace

void menubar_register_class() { window_register_builtin(L"vexo:menubar", menubar_proc, nullptr); }

BOOL SHCreateMenuBar(SHMENUBARINFO* info) {
    if (!info || !IsWindow(info->hwndParent)) return FALSE;
    info->hwndMB = nullptr;
    const MenuBarDesc* desc = (info->dwFlags & SHCMBF_EMPTYBAR) ? nullptr : resources_menubar(info->nToolBarId);
    if (!desc && !(info->dwFlags & SHCMBF_EMPTYBAR)) return FALSE;
    auto bar = std::make_shared<BarState>();
    bar->parent = info->hwndParent;
    if (desc) {
        const MenuDesc* menu = resources_menu(desc->menu_id);
        for (auto& bd : desc->buttons) {
            Button b{bd.command, bd.text, nullptr, {}};
            // A negative or unknown index leaves the pop-up null, and such a button sends its
            // command at once.
            if (bd.popup >= 0 && menu && size_t(bd.popup) < menu->popups.size())
                b.popup = menu_create(menu->popups[size_t(bd.popup)]);
            bar->buttons.push_back(std::move(b));
        }
    }
    int h = menubar_height();
    HWND hwnd = CreateWindowExW(0, L"vexo:menubar", L"", WS_POPUP, 0, device().height - h, device().width, h,
                                info->hwndParent, nullptr, info->hInstRes, nullptr);
    Window* w = window_get(hwnd);
    if (!w) return FALSE;
    // State and layout come before ShowWindow: paint uses the state unchecked and needs the
    // rectangles.
    w->state = bar;
    w->layer = Layer::MenuBar;
    layout(hwnd, *bar);
    if (!(info->dwFlags & SHCMBF_HIDDEN)) ShowWindow(hwnd, SW_SHOWNA);
    info->hwndMB = hwnd;
    call_log("SHCreateMenuBar(" + std::to_string(info->nToolBarId) + ")");
    return TRUE;
}

// True means the key is used up; after false, input_key passes it on to the key target.
bool menubar_soft_key(UINT vk) {
    if (vk != VK_TSOFT1 && vk != VK_TSOFT2) return false;
    HWND active = window_active();
    const auto& stack = window_stack();
    // Searched from the top of the stack down, so the uppermost visible bar of the active window
    // gets the key.
    for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
        Window* w = window_get(*it);
        BarState* bar = window_state<BarState>(*it);
        if (!w || !bar || w->class_name != L"vexo:menubar" || !w->visible() || bar->parent != active) continue;
        size_t i = vk == VK_TSOFT1 ? 0 : 1;
        if (i >= bar->buttons.size()) return false;
        PostMessageW(*it, kOpenButton, i, 0);
        return true;
    }
    return false;
}

UINT EnableMenuItem(HMENU menu, UINT item, UINT flags) {
    MenuItemDesc* it = find_item(menu, item, flags);
    if (!it) return UINT(-1);
    UINT old = it->flags & (MF_GRAYED | MF_DISABLED);
    // flags carries both the new state and MF_BYPOSITION, so just the two gray bits are taken from
    // it; the item's other flags, such as MF_SEPARATOR, stay.
    it->flags = (it->flags & ~(MF_GRAYED | MF_DISABLED)) | (flags & (MF_GRAYED | MF_DISABLED));
    return old;
}

UINT GetMenuState(HMENU menu, UINT item, UINT flags) {
    MenuItemDesc* it = find_item(menu, item, flags);
    return it ? it->flags : UINT(-1);
}
