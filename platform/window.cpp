// Window records, classes, geometry, visibility, focus and the default window procedure.
#include <algorithm>
#include <cwctype>
#include <map>

#include "platform/device.h"
#include "platform/dialog.h"
#include "platform/menubar.h"
#include "platform/window_system.h"

namespace {

// CreateWindowExW copies the procedure and background into the new window, so existing windows do
// not depend on this entry afterwards.
struct ClassRecord {
    WNDPROC proc = nullptr;
    HBRUSH background = nullptr;
    HINSTANCE instance = nullptr;
};

// The window system's shared state. Handles are keys into records rather than pointers, so code
// that has sent a message looks its window up again: the handler may have destroyed it.
struct Windows {
    std::map<std::wstring, ClassRecord> classes;
    std::map<uintptr_t, std::unique_ptr<Window>> records;
    // Also kept sorted by layer, which window_bring_to_top relies on to find the place for a
    // window.
    std::vector<HWND> stack;  // top-level windows, bottom first
    // Not set back by window_system_reset, so a handle from before a reset does not come to name a
    // new window.
    uintptr_t next_serial = 0x10010;
    HWND focus = nullptr;
    // One window key per screen pixel, row by row, 0 where there is no window. Stale while
    // layout_dirty is set.
    std::vector<uint32_t> owner_map;
    bool layout_dirty = true;
    bool builtins_registered = false;
};

Windows& sys() {
    static Windows w;
    return w;
}

// Lower-cased so that class names match regardless of case, both when registered and when looked
// up.
std::wstring class_key(LPCWSTR name) {
    std::wstring k = name ? name : L"";
    for (auto& c : k) c = wchar_t(std::towlower(wint_t(c)));
    return k;
}

// Rectangles that do not meet collapse to zero size: spans 0..10 and 20..30 give left 20 and right
// 10, and right is raised to 20. mark_owner needs this, as it fills from left to right.
RECT intersect(const RECT& a, const RECT& b) {
    RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
           std::min(a.bottom, b.bottom)};
    if (r.right < r.left) r.right = r.left;
    if (r.bottom < r.top) r.bottom = r.top;
    return r;
}

// Right and bottom edges are exclusive, so rectangles that merely touch do not overlap.
bool overlaps(const RECT& a, const RECT& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// Writes the window's key over its clipped pixels, then lets the children overwrite their parts,
// later siblings over earlier ones. A hidden window returns before its children and so hides them
// too. The clip must lie within the map, since its edges index it directly.
void mark_owner(Window* w, const RECT& clip, std::vector<uint32_t>& map, int width) {
    if (!w->visible()) return;
    RECT r = intersect(w->rect, clip);
    uint32_t key = window_key(w->handle);
    for (int y = r.top; y < r.bottom; ++y)
        std::fill(map.begin() + y * width + r.left, map.begin() + y * width + r.right, key);
    for (HWND c : w->children)
        if (Window* cw = window_get(c)) mark_owner(cw, r, map, width);
}

// Child rectangles are stored in screen coordinates, so moving a parent has to shift its whole
// subtree.
void move_children(Window* w, int dx, int dy) {
    for (HWND c : w->children) {
        Window* cw = window_get(c);
        if (!cw) continue;
        OffsetRect(&cw->rect, dx, dy);
        move_children(cw, dx, dy);
    }
}

// Just sets flags, on hidden windows too; the painting happens later, through window_next_paint or
// UpdateWindow.
void invalidate_tree(Window* w) {
    w->needs_paint = w->needs_erase = true;
    for (HWND c : w->children)
        if (Window* cw = window_get(c)) invalidate_tree(cw);
}

}  // namespace

// A window counts as being within itself, so DestroyWindow and ShowWindow also catch focus on the
// very window they handle.
bool window_within(HWND hwnd, HWND ancestor) {
    for (Window* w = window_get(hwnd); w; w = window_container(w))
        if (w->handle == ancestor) return true;
    return false;
}

Window* window_get(HWND hwnd) {
    auto& s = sys();
    // Null finds nothing, as serials start above 0, and neither does the handle of a destroyed
    // window.
    auto it = s.records.find(reinterpret_cast<uintptr_t>(hwnd));
    return it == s.records.end() ? nullptr : it->second.get();
}

// Handles are serial numbers, so the low 32 bits tell windows apart as long as the counter stays
// within them; 0 is left to mean no window.
uint32_t window_key(HWND hwnd) { return uint32_t(reinterpret_cast<uintptr_t>(hwnd)); }

const std::vector<HWND>& window_stack() { return sys().stack; }

void window_bring_to_top(HWND hwnd) {
    auto& st = sys().stack;
    Window* w = window_get(hwnd);
    // Children are not in the stack; their order is that of their parent's list.
    if (!w || w->child()) return;
    st.erase(std::remove(st.begin(), st.end(), hwnd), st.end());
    // Within its layer, above everything of that layer.
    auto pos = std::find_if(st.begin(), st.end(), [&](HWND h) {
        Window* o = window_get(h);
        return o && o->layer > w->layer;
    });
    // In a stack with layers 0, 0, 1 a window of layer 0 goes in at index 2, just below the higher
    // layer. Erasing it first keeps the handle from being listed twice.
    st.insert(pos, hwnd);
    window_layout_changed();
    invalidate_tree(w);
}

// A child is shown only if its ancestors up to the top-level window are visible too. The climb
// stops there, so a hidden owner does not hide the windows it owns.
bool window_shown(HWND hwnd) {
    Window* w = window_get(hwnd);
    while (w) {
        if (!w->visible()) return false;
        if (!w->child()) return true;
        w = window_get(w->parent);
    }
    return false;
}

// Clipped by its containers and the screen, but not by windows lying over it; the owner map
// settles those.
RECT window_visible_rect(HWND hwnd) {
    Window* w = window_get(hwnd);
    if (!w) return RECT{0, 0, 0, 0};
    RECT r = w->rect;
    for (Window* p = window_container(w); p; p = window_container(p)) r = intersect(r, p->rect);
    return intersect(r, RECT{0, 0, device().width, device().height});
}

void window_layout_changed() { sys().layout_dirty = true; }

const std::vector<uint32_t>& window_owner_map() {
    auto& s = sys();
    int width = device().width, height = device().height;
    if (s.owner_map.size() != size_t(width) * size_t(height)) s.layout_dirty = true;
    if (s.layout_dirty) {
        // Rebuilt at the next lookup, so a run of layout changes costs one pass. Windows are drawn
        // into it bottom first, and higher ones overwrite the keys of those below.
        s.owner_map.assign(size_t(width) * size_t(height), 0);
        RECT screen{0, 0, width, height};
        for (HWND h : s.stack)
            if (Window* w = window_get(h)) mark_owner(w, screen, s.owner_map, width);
        s.layout_dirty = false;
    }
    return s.owner_map;
}

HWND window_at(int x, int y) {
    // Tested before the lookup, because a point off the screen would index outside the map or land
    // in another row.
    if (x < 0 || y < 0 || x >= device().width || y >= device().height) return nullptr;
    uint32_t key = window_owner_map()[size_t(y) * size_t(device().width) + size_t(x)];
    return key ? reinterpret_cast<HWND>(uintptr_t(key)) : nullptr;
}

// Marks whole windows, not just the exposed part, including any that are covered by others at that
// place.
void window_expose(const RECT& rect) {
    for (auto& [serial, w] : sys().records)
        if (window_shown(w->handle) && overlaps(w->rect, rect)) w->needs_paint = w->needs_erase = true;
    device_screen_touch();
}

// A window before its children, the children in their order.
static HWND next_paint_in(HWND hwnd) {
    Window* w = window_get(hwnd);
    if (!w) return nullptr;
    // A hidden window is passed over but keeps its flag, so it can still be painted once it is
    // shown.
    if (w->needs_paint && window_shown(hwnd)) return hwnd;
    for (HWND c : w->children)
        if (HWND p = next_paint_in(c)) return p;
    return nullptr;
}

HWND window_next_paint() {
    // Lower windows first, so the ones above are drawn last where they overlap in time.
    for (HWND h : sys().stack)
        if (HWND p = next_paint_in(h)) return p;
    return nullptr;
}

// Replaces an entry of the same name, whereas RegisterClassW refuses one.
void window_register_builtin(const wchar_t* name, WNDPROC proc, HBRUSH background) {
    sys().classes[class_key(name)] = ClassRecord{proc, background, nullptr};
}

static void ensure_builtins() {
    if (sys().builtins_registered) return;
    // Set before the calls below, so that one of them coming back through CreateWindowExW or
    // RegisterClassW would not start the registration again.
    sys().builtins_registered = true;
    controls_register_classes();
    dialog_register_class();
    menubar_register_class();
    popup_register_class();
    taskbar_register_class();
    messagebox_register_class();
    filedialog_register_class();
    set_key_listener(input_key);
}

void window_system_reset() {
    auto& s = sys();
    instance_release_all();
    message_reset();
    // Records are dropped without WM_DESTROY, so window procedures are not told.
    s.records.clear();
    s.stack.clear();
    s.classes.clear();
    s.focus = nullptr;
    s.layout_dirty = true;
    // The class table was just emptied; this makes the next registration or window creation fill
    // in the built-in classes again.
    s.builtins_registered = false;
    gdi_reset();
}

// The active window is worked out on demand, not stored: the topmost one of the normal layer that
// is visible and enabled. Disabling a dialog's owner is thus enough to pass it over.
HWND window_active() {
    auto& st = sys().stack;
    for (auto it = st.rbegin(); it != st.rend(); ++it) {
        Window* w = window_get(*it);
        if (w && w->layer == Layer::Normal && w->visible() && w->enabled()) return *it;
    }
    return nullptr;
}

HWND window_key_target() {
    if (sys().focus && window_get(sys().focus)) return sys().focus;
    return window_active();
}

// Follows child and owner links alike, since both use the parent field, and stops at the last
// window that still has a record.
HWND window_root_owner(HWND hwnd) {
    Window* w = window_get(hwnd);
    while (w && w->parent && window_get(w->parent)) w = window_get(w->parent);
    return w ? w->handle : nullptr;
}

ATOM RegisterClassW(const WNDCLASSW* wc) {
    if (!wc || !wc->lpszClassName || !wc->lpfnWndProc || IS_INTRESOURCE(wc->lpszClassName)) return 0;
    // Built-in classes go in first, so a program's class of the same name is refused instead of
    // being overwritten later.
    ensure_builtins();
    auto key = class_key(wc->lpszClassName);
    if (sys().classes.count(key)) return 0;
    sys().classes[key] = ClassRecord{wc->lpfnWndProc, wc->hbrBackground, wc->hInstance};
    // The value matters only as nonzero: CreateWindowExW refuses an atom in place of a class name.
    return ATOM(sys().classes.size());
}

// Passed by pointer with WM_CREATE from the creator's stack, so a handler must not keep the
// address beyond the message.
struct CREATESTRUCTW_ {
    LPVOID lpCreateParams;
};

// Builds the record, links it into the parent's children or the top-level stack, and only then
// sends WM_CREATE, so the handler can already use the handle. Null comes back for an unknown
// class, a child without a live parent, or a handler that refused or destroyed the window.
HWND CreateWindowExW(DWORD ex_style, LPCWSTR class_name, LPCWSTR title, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                     LPVOID param) {
    ensure_builtins();
    if (!class_name || IS_INTRESOURCE(class_name)) return nullptr;
    auto& s = sys();
    auto cls = s.classes.find(class_key(class_name));
    if (cls == s.classes.end()) return nullptr;
    Window* parent_w = window_get(parent);
    if ((style & WS_CHILD) && !parent_w) return nullptr;

    auto rec = std::make_unique<Window>();
    Window* w = rec.get();
    w->handle = reinterpret_cast<HWND>(s.next_serial++);
    w->class_name = class_name;
    w->proc = cls->second.proc;
    w->background = cls->second.background;
    w->text = title ? title : L"";
    w->style = style;
    w->ex_style = ex_style;
    w->instance = instance;
    // For a window without WS_CHILD this is the owner, which takes it along when destroyed.
    w->parent = parent_w ? parent : nullptr;
    if (style & WS_CHILD) {
        // A child has no menu, so that argument carries its control id.
        w->id = int(reinterpret_cast<uintptr_t>(menu));
        int px = parent_w->rect.left, py = parent_w->rect.top;
        // Given relative to the parent, stored in screen coordinates: a 50x20 child at (5, 4) in a
        // parent at (10, 26) becomes 15, 30, 65, 50. Negative sizes count as 0.
        w->rect = RECT{px + x, py + y, px + x + std::max(0, width), py + y + std::max(0, height)};
    } else {
        // The default place of a window is between the title bar and the menu bar.
        if (x == CW_USEDEFAULT) x = 0;
        if (y == CW_USEDEFAULT) y = taskbar_height();
        if (width == CW_USEDEFAULT) width = device().width;
        if (height == CW_USEDEFAULT) height = device().height - taskbar_height() - menubar_height();
        w->rect = RECT{x, y, x + std::max(0, width), y + std::max(0, height)};
    }
    HWND handle = w->handle;
    // The table takes ownership; w stays usable because the Window itself does not move.
    s.records[reinterpret_cast<uintptr_t>(handle)] = std::move(rec);
    if (w->child())
        parent_w->children.push_back(handle);
    else {
        if (!class_key(class_name).starts_with(L"vexo:")) {
            taskbar_ensure();
            instance_claim(w->class_name);
        }
        s.stack.push_back(handle);
        window_bring_to_top(handle);
    }
    window_layout_changed();
    w->needs_paint = w->needs_erase = true;

    CREATESTRUCTW_ create{param};
    // Answering -1 to WM_CREATE cancels the creation, and the window then goes through the normal
    // destruction.
    if (SendMessageW(handle, WM_CREATE, 0, reinterpret_cast<LPARAM>(&create)) == -1) {
        DestroyWindow(handle);
        return nullptr;
    }
    // The handler may have destroyed the window without answering -1, so the old pointer cannot be
    // relied on.
    w = window_get(handle);
    if (!w) return nullptr;
    // A new window takes the focus only when nothing holds it; otherwise the program has to call
    // SetFocus.
    if (!w->child() && w->layer == Layer::Normal && w->visible() && !s.focus) SetFocus(handle);
    taskbar_refresh();
    device_screen_touch();
    return handle;
}

// Goes from owned windows through focus and WM_DESTROY to the children, and removes the record
// last, so the WM_DESTROY handler still finds the window and can read its children.
BOOL DestroyWindow(HWND hwnd) {
    auto& s = sys();
    Window* w = window_get(hwnd);
    if (!w || w->destroying) return w ? TRUE : FALSE;
    // A second DestroyWindow on this handle, say from its own WM_DESTROY handler, now returns TRUE
    // at once instead of recursing.
    w->destroying = true;
    // Windows it owns (its menu bar, dialogs) go first.
    std::vector<HWND> owned;
    for (HWND h : s.stack)
        if (Window* o = window_get(h); o && o->parent == hwnd) owned.push_back(h);
    // Collected beforehand because these calls remove entries from the stack that the loop above
    // walks.
    for (HWND h : owned) DestroyWindow(h);
    if (s.focus && window_within(s.focus, hwnd)) {
        HWND old = s.focus;
        // Cleared before the message, so a handler asking GetFocus no longer gets the window that
        // is going away.
        s.focus = nullptr;
        SendMessageW(old, WM_KILLFOCUS, 0, 0);
    }
    SendMessageW(hwnd, WM_DESTROY, 0, 0);
    w = window_get(hwnd);
    if (!w) return TRUE;
    // Walks a copy, as each destroyed child erases itself from the parent's list.
    for (HWND c : std::vector<HWND>(w->children)) DestroyWindow(c);
    // Saved now because w dangles once the record is erased, and the area below it must still be
    // exposed.
    RECT rect = w->rect;
    bool was_top = !w->child();
    if (Window* p = window_container(w))
        p->children.erase(std::remove(p->children.begin(), p->children.end(), hwnd), p->children.end());
    s.stack.erase(std::remove(s.stack.begin(), s.stack.end(), hwnd), s.stack.end());
    s.records.erase(reinterpret_cast<uintptr_t>(hwnd));
    window_layout_changed();
    window_expose(rect);
    if (was_top) taskbar_refresh();
    return TRUE;
}

BOOL IsWindow(HWND hwnd) { return window_get(hwnd) ? TRUE : FALSE; }

// For a top-level window this answers its owner, if it has one.
HWND GetParent(HWND hwnd) {
    Window* w = window_get(hwnd);
    return w ? w->parent : nullptr;
}

BOOL GetWindowRect(HWND hwnd, RECT* rect) {
    Window* w = window_get(hwnd);
    if (!w || !rect) return FALSE;
    *rect = w->rect;
    return TRUE;
}

// Windows have no separate frame here: the client area is the whole rectangle moved to the origin.
BOOL GetClientRect(HWND hwnd, RECT* rect) {
    Window* w = window_get(hwnd);
    if (!w || !rect) return FALSE;
    *rect = RECT{0, 0, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top};
    return TRUE;
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint) {
    Window* w = window_get(hwnd);
    if (!w) return FALSE;
    RECT old = w->rect;
    if (w->child()) {
        Window* p = window_get(w->parent);
        x += p ? p->rect.left : 0;
        y += p ? p->rect.top : 0;
    }
    w->rect = RECT{x, y, x + std::max(0, width), y + std::max(0, height)};
    // Shifts by the change of the top-left corner, so a mere resize passes 0, 0 and leaves the
    // children in place.
    move_children(w, w->rect.left - old.left, w->rect.top - old.top);
    window_layout_changed();
    // Repaints what lay under the old position; the window itself is marked only if the caller
    // asked for it.
    if (w->visible()) window_expose(old);
    if (repaint) invalidate_tree(w);
    // Sent last, when the rectangles are settled, and also when just the position changed.
    SendMessageW(hwnd, WM_SIZE, 0, MAKELPARAM(unsigned(std::max(0, width)), unsigned(std::max(0, height))));
    return TRUE;
}

BOOL ClientToScreen(HWND hwnd, POINT* point) {
    Window* w = window_get(hwnd);
    if (!w || !point) return FALSE;
    point->x += w->rect.left;
    point->y += w->rect.top;
    return TRUE;
}

BOOL ScreenToClient(HWND hwnd, POINT* point) {
    Window* w = window_get(hwnd);
    if (!w || !point) return FALSE;
    point->x -= w->rect.left;
    point->y -= w->rect.top;
    return TRUE;
}

BOOL SetWindowTextW(HWND hwnd, LPCWSTR text) {
    // Goes through a message so that a window procedure can keep its text in its own way;
    // DefWindowProcW stores it in the record.
    return SendMessageW(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) ? TRUE : FALSE;
}

int GetWindowTextW(HWND hwnd, LPWSTR buffer, int size) {
    // A negative size becomes 0, for which the default handler writes nothing, not even a
    // terminator.
    return int(SendMessageW(hwnd, WM_GETTEXT, WPARAM(std::max(0, size)), reinterpret_cast<LPARAM>(buffer)));
}

int GetWindowTextLengthW(HWND hwnd) { return int(SendMessageW(hwnd, WM_GETTEXTLENGTH, 0, 0)); }

BOOL ShowWindow(HWND hwnd, int command) {
    Window* w = window_get(hwnd);
    if (!w) return FALSE;
    // The return value is the window's own flag before the call, whatever its ancestors' state.
    BOOL was_visible = w->visible() ? TRUE : FALSE;
    if (command == SW_HIDE) {
        if (!was_visible) return FALSE;
        w->style &= ~WS_VISIBLE;
        window_layout_changed();
        window_expose(w->rect);
        auto& s = sys();
        if (s.focus && window_within(s.focus, hwnd)) {
            // WS_VISIBLE is already off, so window_active does not pick the window being hidden.
            HWND next = w->child() ? w->parent : window_active();
            SetFocus(next && next != hwnd ? next : nullptr);
        }
    } else {
        w->style |= WS_VISIBLE;
        if (!w->child()) window_bring_to_top(hwnd);
        window_layout_changed();
        invalidate_tree(w);
        device_screen_touch();
    }
    SendMessageW(hwnd, WM_SHOWWINDOW, command != SW_HIDE, 0);
    if (!w->child()) taskbar_refresh();
    return was_visible;
}

BOOL IsWindowVisible(HWND hwnd) { return window_shown(hwnd) ? TRUE : FALSE; }

BOOL UpdateWindow(HWND hwnd) {
    Window* w = window_get(hwnd);
    if (!w) return FALSE;
    if (w->needs_paint && window_shown(hwnd)) SendMessageW(hwnd, WM_PAINT, 0, 0);
    // Looked up again because the WM_PAINT handler may have destroyed the window.
    if ((w = window_get(hwnd))) w->needs_paint = false;
    return TRUE;
}

// The rectangle is ignored and the whole window marked; a null handle marks all windows. Passing
// FALSE for erase does not cancel an erase that is already pending.
BOOL InvalidateRect(HWND hwnd, const RECT*, BOOL erase) {
    if (!hwnd) {
        for (auto& [serial, w] : sys().records) w->needs_paint = w->needs_erase = true;
        return TRUE;
    }
    Window* w = window_get(hwnd);
    if (!w) return FALSE;
    w->needs_paint = true;
    if (erase) w->needs_erase = true;
    return TRUE;
}

BOOL EnableWindow(HWND hwnd, BOOL enable) {
    Window* w = window_get(hwnd);
    if (!w) return FALSE;
    BOOL was_disabled = w->enabled() ? FALSE : TRUE;
    if (enable)
        w->style &= ~WS_DISABLED;
    else
        w->style |= WS_DISABLED;
    // Equal values mean a real change: disabled and now enabled, or the reverse. Repeating the
    // current state sends no message and causes no repaint.
    if (bool(was_disabled) == bool(enable)) {
        SendMessageW(hwnd, WM_ENABLE, enable ? 1 : 0, 0);
        InvalidateRect(hwnd, nullptr, TRUE);
    }
    return was_disabled;
}

BOOL IsWindowEnabled(HWND hwnd) {
    Window* w = window_get(hwnd);
    return w && w->enabled() ? TRUE : FALSE;
}

LONG_PTR GetWindowLongW(HWND hwnd, int index) {
    Window* w = window_get(hwnd);
    if (!w) return 0;
    switch (index) {
        case GWL_WNDPROC: return reinterpret_cast<LONG_PTR>(w->proc);
        case GWL_USERDATA: return w->user_data;
        case GWL_STYLE: return LONG_PTR(w->style);
        case GWL_EXSTYLE: return LONG_PTR(w->ex_style);
        case GWL_ID: return w->id;
        case DWL_MSGRESULT: return w->dialog_slots[0];
        case DWL_DLGPROC: return w->dialog_slots[1];
        case DWL_USER: return w->dialog_slots[2];
        default: return 0;
    }
}

LONG_PTR SetWindowLongW(HWND hwnd, int index, LONG_PTR value) {
    Window* w = window_get(hwnd);
    if (!w) return 0;
    LONG_PTR old = GetWindowLongW(hwnd, index);
    switch (index) {
        case GWL_WNDPROC:
            // A null procedure is refused and the old one stays, since messages are sent through
            // this field.
            if (!value) return 0;
            w->proc = reinterpret_cast<WNDPROC>(value);
            break;
        case GWL_USERDATA: w->user_data = value; break;
        case GWL_STYLE:
            w->style = DWORD(value);
            // The style carries WS_VISIBLE, so changing it can change which window owns a pixel.
            window_layout_changed();
            InvalidateRect(hwnd, nullptr, TRUE);
            break;
        case GWL_EXSTYLE: w->ex_style = DWORD(value); break;
        case GWL_ID: w->id = int(value); break;
        case DWL_MSGRESULT: w->dialog_slots[0] = value; break;
        case DWL_DLGPROC: w->dialog_slots[1] = value; break;
        case DWL_USER: w->dialog_slots[2] = value; break;
        default: return 0;
    }
    return old;
}

LRESULT CallWindowProcW(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
    return proc ? proc(hwnd, msg, wparam, lparam) : 0;
}

HWND SetFocus(HWND hwnd) {
    auto& s = sys();
    if (hwnd && !window_get(hwnd)) return nullptr;
    HWND old = s.focus && window_get(s.focus) ? s.focus : nullptr;
    if (old == hwnd) return old;
    // Stored before either message, so handlers that call GetFocus already see the new window.
    s.focus = hwnd;
    if (old) SendMessageW(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
    // The WM_KILLFOCUS handler may have moved the focus again; this window is then not told that
    // it gained it.
    if (hwnd && s.focus == hwnd) SendMessageW(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
    return old;
}

HWND GetFocus() { return window_get(sys().focus) ? sys().focus : nullptr; }
HWND GetActiveWindow() { return window_active(); }
HWND GetForegroundWindow() { return window_active(); }

LRESULT DefWindowProcW(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
    Window* w = window_get(hwnd);
    if (!w) return 0;
    switch (msg) {
        case WM_CLOSE: DestroyWindow(hwnd); return 0;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            BeginPaint(hwnd, &ps);
            EndPaint(hwnd, &ps);
            return 0;
        }
        case WM_ERASEBKGND: {
            // Returning 0 reports that nothing was erased, 1 that the background has been filled.
            if (!w->background) return 0;
            RECT r;
            GetClientRect(hwnd, &r);
            FillRect(reinterpret_cast<HDC>(wparam), &r, w->background);
            return 1;
        }
        case WM_SETTEXT:
            w->text = lparam ? reinterpret_cast<LPCWSTR>(lparam) : L"";
            InvalidateRect(hwnd, nullptr, TRUE);
            if (!w->child()) taskbar_refresh();
            return TRUE;
        case WM_GETTEXT: {
            auto* out = reinterpret_cast<LPWSTR>(lparam);
            if (!out || wparam == 0) return 0;
            // Leaves room for the terminator: with wparam 5 a text of 8 characters is cut to 4 and
            // a zero, and 4 is returned.
            size_t n = std::min(w->text.size(), size_t(wparam) - 1);
            std::copy_n(w->text.begin(), n, out);
            out[n] = 0;
            return LRESULT(n);
        }
        case WM_GETTEXTLENGTH: return LRESULT(w->text.size());
        case WM_SETFONT:
            w->font = reinterpret_cast<HFONT>(wparam);
            // lparam says whether to redraw at once; without it the new font shows at the next
            // repaint.
            if (lparam) InvalidateRect(hwnd, nullptr, TRUE);
            return 0;
        case WM_GETFONT: return reinterpret_cast<LRESULT>(w->font);
        case WM_CTLCOLORSTATIC:
        case WM_CTLCOLORBTN:
        case WM_CTLCOLORDLG: {
            auto hdc = reinterpret_cast<HDC>(wparam);
            // Sets the text colours in the caller's device context and returns a brush of the same
            // background colour, so the text cells match the area around them.
            SetTextColor(hdc, GetSysColor(COLOR_STATICTEXT));
            SetBkColor(hdc, GetSysColor(COLOR_STATIC));
            return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_STATIC));
        }
        default: return 0;
    }
}
