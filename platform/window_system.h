// Inside the window system: the window records, the screen's ownership map, input routing and
// the backends' hooks. Only platform/ sources include this.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/gdi.h"
#include "platform/window.h"

// Stacking layers of top-level windows, bottom to top.
enum class Layer { Taskbar, Normal, MenuBar, Popup };

struct Window {
    HWND handle = nullptr;
    std::wstring class_name;
    WNDPROC proc = nullptr;
    std::wstring text;
    DWORD style = 0, ex_style = 0;
    RECT rect{};       // screen coordinates
    HWND parent = nullptr;  // child: its parent; top-level: its owner
    std::vector<HWND> children;
    int id = 0;
    LONG_PTR user_data = 0;
    LONG_PTR dialog_slots[3] = {0, 0, 0};  // DWL_MSGRESULT, DWL_DLGPROC, DWL_USER
    HBRUSH background = nullptr;
    HFONT font = nullptr;
    HINSTANCE instance = nullptr;
    Layer layer = Layer::Normal;
    bool needs_paint = false;
    bool needs_erase = false;
    bool destroying = false;
    std::shared_ptr<void> state;  // the control or dialog behind a built-in class

    bool child() const { return (style & WS_CHILD) != 0; }
    bool visible() const { return (style & WS_VISIBLE) != 0; }
    bool enabled() const { return (style & WS_DISABLED) == 0; }
};

// The client point a mouse message carries in its LPARAM (signed: it may lie left of or above the window).
inline POINT lparam_point(LPARAM lparam) {
    return POINT{LONG(int16_t(LOWORD(lparam))), LONG(int16_t(HIWORD(lparam)))};
}

// Records (window.cpp).
Window* window_get(HWND hwnd);
// The window a child sits in; null for a top-level window, whose `parent` is its owner.
inline Window* window_container(const Window* w) { return w->child() ? window_get(w->parent) : nullptr; }
// The record a built-in class keeps behind its window, or null.
template <typename T>
T* window_state(HWND hwnd) {
    Window* w = window_get(hwnd);
    return w ? static_cast<T*>(w->state.get()) : nullptr;
}
// Top-level windows from the bottom of the stack to the top.
const std::vector<HWND>& window_stack();
void window_bring_to_top(HWND hwnd);
// Whether `hwnd` is `ancestor` or one of its children, at any depth.
bool window_within(HWND hwnd, HWND ancestor);
// Visible on screen: it and every ancestor visible.
bool window_shown(HWND hwnd);
// The screen rectangle that a window may draw in (its rectangle within its ancestors').
RECT window_visible_rect(HWND hwnd);
// Which window shows at each screen pixel (0 where none), recomputed after layout changes.
const std::vector<uint32_t>& window_owner_map();
uint32_t window_key(HWND hwnd);
HWND window_at(int x, int y);
// Every window that shows within `rect` paints again.
void window_expose(const RECT& rect);
void window_layout_changed();
// A window that needs painting, or null.
HWND window_next_paint();
// Registers a built-in class (controls, dialogs, the menu bar, the taskbar).
void window_register_builtin(const wchar_t* name, WNDPROC proc, HBRUSH background);
// The built-in classes, registered with the first window (controls.cpp, dialog.cpp,
// menubar.cpp, popup_list.cpp, taskbar.cpp, messagebox.cpp, filedialog.cpp).
void controls_register_classes();
void dialog_register_class();
void menubar_register_class();
void popup_register_class();
void taskbar_register_class();
void messagebox_register_class();
void filedialog_register_class();
// Tears down every window and class (a fresh device in tests).
void window_system_reset();
// The window with the keyboard focus, or the active top-level window.
HWND window_key_target();
// The active top-level window: the topmost visible enabled one of the normal layer.
HWND window_active();
// The top of the chain of owners (the application's main window for a dialog).
HWND window_root_owner(HWND hwnd);

// Input from the backends (message.cpp): taps and keys become messages for the window under the
// pen or with the focus; closing or leaving the host window reaches the main window.
void input_tap(int x, int y, bool down);
// The key listener that device_key_event calls (registered with the first window).
void input_key(UINT vk, bool down);
// Typed text: while the focus window takes characters (its WM_GETDLGCODE answers
// DLGC_WANTCHARS) the host keyboard types, as WM_CHAR to that window, and only the keys a
// dialog moves by (Return, Escape, Tab, the arrows, Backspace) stay keys.
bool input_wants_text();
void input_char(wchar_t ch);
// While a pop-up list is open every tap goes to it, even over disabled windows.
void input_set_grab(HWND hwnd);
void input_host_close();
void input_host_focus(bool gained);
// A modal loop that handles a message itself before dispatching it (dialogs, menus).
using MessageFilter = std::function<bool(MSG&)>;
// Runs messages until `done` answers true; WM_QUIT ends it too (and stays queued).
void message_reset();  // drops every queued message and the quit request
void run_modal_loop(const std::function<bool()>& done, const MessageFilter& filter);
// Pulls host input and presents the screen; waits up to `wait_ms` for input.
void host_pump(int wait_ms);

// The single-instance listener (instance.cpp), polled by the pump.
void instance_claim(const std::wstring& class_name);
void instance_poll();
void instance_release_all();

// Drawing helpers for the built-in windows (gdi.cpp, text.cpp).
uint16_t rgb565(COLORREF color);
// An RGB 5-6-5 pixel as full 8-bit channels, the top bits repeated into the low ones.
constexpr COLORREF color_of_565(uint16_t p) {
    unsigned r = (p >> 11) & 0x1F, g = (p >> 5) & 0x3F, b = p & 0x1F;
    return RGB((r << 3) | (r >> 2), (g << 2) | (g >> 4), (b << 3) | (b >> 2));
}
void gdi_fill(HDC hdc, const RECT& rect, COLORREF color);
void gdi_frame(HDC hdc, const RECT& rect, COLORREF color, int width = 1);
void gdi_line(HDC hdc, int x0, int y0, int x1, int y1, COLORREF color);
void gdi_disc(HDC hdc, int cx, int cy, int radius, COLORREF color);
void gdi_reset();
// Fonts for the built-in windows: the system face at `pixels` character height.
HFONT gdi_ui_font(int pixels, bool bold);
// The scale from 96 pixels per inch to the device's.
int ui_px(int pixels_at_96);

// A built-in window's WM_PAINT: the context from BeginPaint and the client rectangle, ended
// when it goes out of scope.
struct PaintScope {
    explicit PaintScope(HWND hwnd) : hwnd(hwnd), hdc(BeginPaint(hwnd, &ps)) { GetClientRect(hwnd, &client); }
    ~PaintScope() { EndPaint(hwnd, &ps); }
    PaintScope(const PaintScope&) = delete;
    PaintScope& operator=(const PaintScope&) = delete;
    HWND hwnd;
    PAINTSTRUCT ps{};
    HDC hdc;
    RECT client{};
};

// Shared look of the built-in windows.
namespace ui {
constexpr COLORREF kBarBack = RGB(0, 51, 102), kBarText = RGB(255, 255, 255);
constexpr COLORREF kMenuBarBack = RGB(214, 219, 228), kMenuBarText = RGB(0, 0, 0);
constexpr COLORREF kPanel = RGB(255, 255, 255), kText = RGB(0, 0, 0);
constexpr COLORREF kGrayText = RGB(150, 150, 150), kFrame = RGB(64, 64, 64);
constexpr COLORREF kHighlight = RGB(0, 84, 166), kHighlightText = RGB(255, 255, 255);
constexpr COLORREF kFace = RGB(224, 224, 224);
}  // namespace ui

// A pop-up list (menus, drop-down lists, the file chooser share it) (popup_list.cpp).
struct PopupItem {
    std::wstring text;
    bool grayed = false;
    bool separator = false;
};
enum : int { kPopupCancel = -1, kPopupLeft = -2, kPopupRight = -3 };
struct PopupResult {
    int choice = kPopupCancel;
    bool tapped_outside = false;
    POINT tap{};  // where the tap that closed the list fell
};
// Shows `items` in a box placed at `anchor` (above or below it, whichever fits), runs its own
// loop and answers the chosen index.
PopupResult run_popup_list(HWND owner, const std::vector<PopupItem>& items, int selected,
                           const RECT& anchor, bool above, bool arrows_leave);

// The title bar at the top of the screen shows the active window's title and, for dialogs that
// asked for one, an "ok" button (taskbar.cpp).
void taskbar_ensure();
void taskbar_refresh();
// Dialogs (dialog.cpp): whether a dialog asked for the "ok" button.
bool dialog_has_done_button(HWND hwnd);
// Menu bars (menubar.cpp): handles a soft key for the topmost bar; false when none took it.
bool menubar_soft_key(UINT vk);
