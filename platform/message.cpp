// The message queue and the routing of host input: taps to the window under the pen, keys to the
// window with the focus, the host window's close and focus changes to the main window.
#include <algorithm>
#include <deque>

#include "platform/backend.h"
#include "platform/calllog.h"
#include "platform/device.h"
#include "platform/dialog.h"
#include "platform/window_system.h"

namespace {

// Host input is turned into messages here: input_tap, input_key and input_char choose a target
// window and append to one queue, which GetMessageW and PeekMessageW read through take_message.
// Queued messages go before a pending quit, and a quit before paint messages, which are made on
// demand from window_next_paint. pump feeds the queue from the backend and also answers other
// processes through instance_poll. SendMessageW passes the queue by and calls the window's
// procedure directly. run_modal_loop runs a whole message loop inside a handler.
struct Queue {
    std::deque<MSG> messages;
    bool quit = false;
    int quit_code = 0;
    HWND capture = nullptr;
    HWND grab = nullptr;
    HWND focus_before_host_left = nullptr;
};

Queue& queue() {
    static Queue q;
    return q;
}

// A range of 0 to 0 lets every message through; a window filter also accepts the windows within
// it.
bool matches(const MSG& m, HWND hwnd, UINT first, UINT last) {
    if (hwnd && !window_within(m.hwnd, hwnd)) return false;
    if (first == 0 && last == 0) return true;
    return m.message >= first && m.message <= last;
}

bool take_message(MSG* out, HWND hwnd, UINT first, UINT last, bool remove) {
    auto& q = queue();
    for (auto it = q.messages.begin(); it != q.messages.end();) {
        // Messages for windows destroyed since they were posted are dropped.
        if (it->hwnd && !window_get(it->hwnd)) {
            it = q.messages.erase(it);
            continue;
        }
        if (matches(*it, hwnd, first, last)) {
            *out = *it;
            if (remove) q.messages.erase(it);
            return true;
        }
        ++it;
    }
    // Given out once no queued message matches, whatever the message range, but never to a caller
    // that filters by window.
    if (q.quit && !hwnd) {
        *out = MSG{nullptr, WM_QUIT, WPARAM(q.quit_code), 0, 0, {0, 0}};
        if (remove) q.quit = false;
        return true;
    }
    // remove makes no difference to a paint message: the request is kept in the window, not in the
    // queue, until it is painted or DispatchMessageW clears it.
    if (first == 0 || (first <= WM_PAINT && last >= WM_PAINT)) {
        HWND p = window_next_paint();
        if (p && (!hwnd || window_within(p, hwnd))) {
            *out = MSG{p, WM_PAINT, 0, 0, 0, {0, 0}};
            return true;
        }
    }
    return false;
}

void post(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam, POINT pt = {0, 0}) {
    queue().messages.push_back(MSG{hwnd, msg, wparam, lparam, 0, pt});
}

// One disabled container is enough to refuse input. For null the loop does not run, and the last
// line answers false.
bool accepts_input(HWND hwnd) {
    for (Window* w = window_get(hwnd); w; w = window_container(w))
        if (!w->enabled()) return false;
    return hwnd != nullptr;
}

}  // namespace

// Polls the listener and the backend; true when a headless run has no input left.
static bool pump(int wait_ms) {
    instance_poll();
    // Before a device has started nothing will ever arrive.
    if (!backend().pump) return true;
    bool starved = false;
    backend().pump(wait_ms, &starved);
    return starved;
}

void host_pump(int wait_ms) { pump(wait_ms); }

BOOL PeekMessageW(MSG* msg, HWND hwnd, UINT first, UINT last, UINT remove) {
    if (!msg) return FALSE;
    host_pump(0);
    return take_message(msg, hwnd, first, last, (remove & PM_REMOVE) != 0) ? TRUE : FALSE;
}

BOOL GetMessageW(MSG* msg, HWND hwnd, UINT first, UINT last) {
    if (!msg) return FALSE;
    for (;;) {
        if (take_message(msg, hwnd, first, last, true)) return msg->message == WM_QUIT ? FALSE : TRUE;
        bool starved = pump(device_backend() == Backend::Sdl2 ? 10 : 0);
        // The pump that reported the end may itself have queued something, so the queue is looked
        // at once more without removing; the next round then takes it.
        if (starved && !take_message(msg, hwnd, first, last, false)) {
            // Nothing will ever arrive: a headless run that waits would hang, so it quits.
            call_log("GetMessageW: no input left, quitting");
            PostQuitMessage(0);
        }
    }
}

BOOL TranslateMessage(const MSG* msg) {
    if (!msg || msg->message != WM_KEYDOWN) return FALSE;
    UINT vk = UINT(msg->wParam);
    wchar_t ch = 0;
    // Letters come out in lower case whatever the shift state, and the keypad gives digits: 0x65
    // becomes '0' + 5 = '5'. Other keys, apart from the three named below, produce no character.
    if (vk >= '0' && vk <= '9') ch = wchar_t(vk);
    else if (vk >= 0x60 && vk <= 0x69) ch = wchar_t('0' + vk - 0x60);
    else if (vk >= 'A' && vk <= 'Z') ch = wchar_t(vk - 'A' + 'a');
    else if (vk == VK_BACK || vk == VK_SPACE || vk == VK_RETURN) ch = wchar_t(vk);
    if (!ch) return FALSE;
    // Put in front, so that the character arrives before messages already waiting, such as the
    // release of the same key.
    queue().messages.push_front(MSG{msg->hwnd, WM_CHAR, WPARAM(ch), msg->lParam, msg->time, msg->pt});
    return TRUE;
}

LRESULT DispatchMessageW(const MSG* msg) {
    if (!msg) return 0;
    Window* w = window_get(msg->hwnd);
    if (!w) return 0;
    LRESULT r = w->proc ? w->proc(msg->hwnd, msg->message, msg->wParam, msg->lParam) : 0;
    // A window that leaves its paint request standing would be asked again and again.
    if (msg->message == WM_PAINT)
        if (Window* after = window_get(msg->hwnd)) after->needs_paint = false;
    return r;
}

BOOL PostMessageW(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
    if (hwnd && !window_get(hwnd)) return FALSE;
    post(hwnd, msg, wparam, lparam);
    return TRUE;
}

LRESULT SendMessageW(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
    Window* w = window_get(hwnd);
    if (!w || !w->proc) return 0;
    return w->proc(hwnd, msg, wparam, lparam);
}

// Only sets a flag, so messages queued earlier are still delivered; a second call before then
// replaces the exit code.
void PostQuitMessage(int exit_code) {
    queue().quit = true;
    queue().quit_code = exit_code;
}

// A grab takes every tap. Otherwise the window under a press is remembered and also gets the
// release: pressed at x 10 and let go at x 200, a button still hears of it, with a point outside
// itself.
void input_tap(int x, int y, bool down) {
    auto& q = queue();
    HWND target;
    if (q.grab && window_get(q.grab)) {
        target = q.grab;
        q.capture = down ? target : nullptr;
    } else if (down) {
        target = window_at(x, y);
        q.capture = target;
    } else {
        target = q.capture && window_get(q.capture) ? q.capture : window_at(x, y);
        q.capture = nullptr;
    }
    // Checked after the capture is updated, so a refused release still ends the capture.
    if (!accepts_input(target)) return;
    POINT pt{x, y};
    ScreenToClient(target, &pt);
    // lParam holds client coordinates, the message's pt the screen point.
    post(target, down ? WM_LBUTTONDOWN : WM_LBUTTONUP, down ? 1 : 0,
         MAKELPARAM(unsigned(pt.x), unsigned(pt.y)), POINT{x, y});
}

void message_reset() { queue() = Queue{}; }

void input_set_grab(HWND hwnd) { queue().grab = hwnd; }

void input_key(UINT vk, bool down) {
    // While a window holds the grab, soft keys go to the key target like other keys and open no
    // menu.
    if (down && !queue().grab && menubar_soft_key(vk)) return;
    HWND target = window_key_target();
    if (!target) return;
    // The release carries repeat count 1 and bits 30 and 31, the usual Win32 marks for a key that
    // was down and is now going up.
    LPARAM flags = down ? 1 : LPARAM(0xC0000001u);
    post(target, down ? WM_KEYDOWN : WM_KEYUP, vk, flags);
}

bool input_wants_text() {
    HWND target = window_key_target();
    return target && (SendMessageW(target, WM_GETDLGCODE, 0, 0) & DLGC_WANTCHARS) != 0;
}

void input_char(wchar_t ch) {
    if (HWND target = window_key_target(); target && input_wants_text()) post(target, WM_CHAR, WPARAM(ch), 1);
}

void input_host_close() {
    // The application's main window: the lowest top-level window of its own that has no owner.
    for (HWND h : window_stack()) {
        Window* w = window_get(h);
        if (w && w->layer == Layer::Normal && !w->parent && !w->class_name.starts_with(L"vexo:")) {
            post(h, WM_CLOSE, 0, 0);
            return;
        }
    }
    // Without such a window nobody could answer WM_CLOSE, so the quit is asked for directly.
    PostQuitMessage(0);
}

void input_host_focus(bool gained) {
    auto& q = queue();
    if (!gained) {
        HWND f = GetFocus();
        if (!f) f = window_active();
        if (!f) return;
        q.focus_before_host_left = f;
        // With no focused window to take the focus from, the active one is told by hand.
        if (GetFocus())
            SetFocus(nullptr);
        else
            SendMessageW(f, WM_KILLFOCUS, 0, 0);
    } else if (window_get(q.focus_before_host_left)) {
        SetFocus(q.focus_before_host_left);
        q.focus_before_host_left = nullptr;
    }
}

void run_modal_loop(const std::function<bool()>& done, const MessageFilter& filter) {
    while (!done()) {
        MSG m;
        if (!GetMessageW(&m, nullptr, 0, 0)) {
            // GetMessageW has used up the quit; posting it again with the same code ends the outer
            // loops too.
            PostQuitMessage(int(m.wParam));
            return;
        }
        if (filter && filter(m)) continue;
        TranslateMessage(&m);
        DispatchMessageW(&m);
    }
}
