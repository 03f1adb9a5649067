// The file chooser behind tGetFile: the current folder's sub-folders and matching files in a
// list, a name row when saving, and Up / Cancel / OK buttons, all drawn on the device screen.
#include <algorithm>
#include <cwctype>

#include "platform/calllog.h"
#include "platform/dialog.h"
#include "platform/device.h"
#include "platform/filedialog.h"
#include "platform/files.h"
#include "platform/library.h"
#include "platform/menubar.h"
#include "platform/text.h"
#include "platform/window_system.h"

namespace {

// A device path that answers the next open or save request without showing the chooser; empty when
// there is none.
std::wstring g_first_answer;

struct Entry {
    std::wstring name;
    bool folder = false;
};

enum class Hit { None, Row, Up, Cancel, Ok, Name };

// The state of one chooser window. tGetFile fills it and shares it with the window, the message
// handlers change it, and paint draws from it. The modal loop watches done, and accepted tells a
// choice from a cancel.
struct Chooser {
    bool save = false;
    std::wstring patterns;
    std::wstring folder = L"\\";
    std::vector<Entry> entries;
    // Index into entries, or -1 when the list is empty.
    int selected = -1;
    // Index of the entry drawn in the top row; keep_in_view moves it after keys.
    int first = 0;
    std::wstring name;
    std::wstring def_ext;
    bool done = false;
    bool accepted = false;
    std::wstring result;
    // Layout, in client pixels.
    int row_h = 0, path_h = 0, name_h = 0, button_h = 0, rows = 0;
    // The rectangles layout sets, used both for drawing and for hit testing.
    RECT list{}, name_row{}, up{}, cancel{}, ok{};
};

// The root already ends in a backslash, so it must not get a second one: "\" and "a" give "\a",
// "\Games" and "a" give "\Games\a".
std::wstring join(const std::wstring& folder, const std::wstring& name) {
    return folder == L"\\" ? L"\\" + name : folder + L"\\" + name;
}

// "\Games\Old" gives "\Games"; "\Games" has its only backslash at 0 and gives the root.
std::wstring parent_of(const std::wstring& folder) {
    size_t p = folder.find_last_of(L'\\');
    return p == 0 || p == std::wstring::npos ? L"\\" : folder.substr(0, p);
}

// Reads the current folder afresh and puts the selection and scrolling back at the top. A folder
// that cannot be searched gives no files, but below the root the ".." entry is still there to
// leave by.
void list_folder(Chooser& c) {
    c.entries.clear();
    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileW(join(c.folder, L"*").c_str(), &fd);
    if (h != INVALID_HANDLE_VALUE) {
        // A continue in a do loop still runs the FindNextFileW condition, so a skipped entry does
        // not stall the search.
        do {
            bool folder = (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
            // A FIFO or device would hang or never end whatever opened it.
            if (fd.dwFileAttributes & FILE_ATTRIBUTE_DEVICE) continue;
            // Sub-folders are listed whatever the patterns say, otherwise the user could not walk
            // through them to matching files.
            if (folder || filedialog_matches(fd.cFileName, c.patterns)) c.entries.push_back(Entry{fd.cFileName, folder});
        } while (FindNextFileW(h, &fd));
        FindClose(h);
    }
    // Folders go before files; the stable sort leaves each group in the order the search returned
    // it.
    std::stable_sort(c.entries.begin(), c.entries.end(),
                     [](const Entry& a, const Entry& b) { return a.folder && !b.folder; });
    // Inserted after the sort so that it stays the first row.
    if (c.folder != L"\\") c.entries.insert(c.entries.begin(), Entry{L"..", true});
    c.selected = c.entries.empty() ? -1 : 0;
    c.first = 0;
}

// Scrolls by the least amount that shows the selection. With 10 rows, first 0 and selected 12,
// first becomes 3 and rows 3 to 12 are shown. A selection of -1 gives first 0.
void keep_in_view(Chooser& c) {
    if (c.selected < c.first) c.first = std::max(0, c.selected);
    if (c.rows > 0 && c.selected >= c.first + c.rows) c.first = c.selected - c.rows + 1;
}

void finish(Chooser& c, const std::wstring& path) {
    c.result = path;
    c.accepted = true;
    c.done = true;
}

// Trims a copy, so the name row keeps what was typed. A name that is empty or all spaces does
// nothing and the chooser stays open. The default extension is added only when the name has no
// dot: with "sav", "game" becomes "game.sav" while "v1.2" stays as it is.
void accept_name(Chooser& c) {
    std::wstring name = c.name;
    while (!name.empty() && name.back() == L' ') name.pop_back();
    if (name.empty()) return;
    if (!c.def_ext.empty() && name.find(L'.') == std::wstring::npos) name += L"." + c.def_ext;
    finish(c, join(c.folder, name));
}

void go_up(Chooser& c);

// Opens a folder in place or ends the chooser with a file. An index outside the list, such as -1
// for an empty one, is ignored.
void activate(Chooser& c, int i) {
    if (i < 0 || i >= int(c.entries.size())) return;
    const Entry& e = c.entries[size_t(i)];
    if (e.name == L"..") {
        go_up(c);
    } else if (e.folder) {
        // The entry's name is used before list_folder clears entries, as the reference e does not
        // outlive that call.
        c.folder = join(c.folder, e.name);
        list_folder(c);
    } else if (c.save) {
        c.name = e.name;
        accept_name(c);
    } else {
        finish(c, join(c.folder, e.name));
    }
}

void go_up(Chooser& c) {
    if (c.folder == L"\\") return;
    // Taken before the folder changes: from "\Games\Old" this keeps "Old", which is then looked up
    // in the list of "\Games".
    std::wstring from = c.folder.substr(c.folder.find_last_of(L'\\') + 1);
    c.folder = parent_of(c.folder);
    list_folder(c);
    // Land on the folder just left.
    for (size_t i = 0; i < c.entries.size(); ++i)
        if (c.entries[i].folder && wide_iequal(c.entries[i].name, from)) c.selected = int(i);
    keep_in_view(c);
}

// Divides the client area from top to bottom into path row, list, name row and buttons. Everything
// here depends on the window's size and on save, so both must be set first; tGetFile calls it
// once, before the window is shown.
void layout(HWND hwnd, Chooser& c) {
    RECT r;
    GetClientRect(hwnd, &r);
    c.row_h = ui_px(20);
    c.path_h = ui_px(20);
    // When opening, the name row has no height, so it takes no room and PtInRect never finds a
    // point in it.
    c.name_h = c.save ? ui_px(24) : 0;
    c.button_h = ui_px(28);
    int list_bottom = r.bottom - c.button_h - c.name_h;
    c.list = RECT{0, c.path_h, r.right, list_bottom};
    // At least one row, even if the list is lower than a row, so that scrolling always has
    // something to show.
    c.rows = std::max(1, int(c.list.bottom - c.list.top) / c.row_h);
    c.name_row = RECT{0, list_bottom, r.right, list_bottom + c.name_h};
    // Three equal columns, each button inset by m: at a width of 240 they begin at 0, 80 and 160.
    int bw = int(r.right) / 3, top = r.bottom - c.button_h;
    int m = ui_px(3);
    c.up = RECT{m, top + m, bw - m, r.bottom - m};
    c.cancel = RECT{bw + m, top + m, 2 * bw - m, r.bottom - m};
    c.ok = RECT{2 * bw + m, top + m, r.right - m, r.bottom - m};
}

// The enabled flag only chooses the text colour; whether a press does anything is decided by the
// functions that handle it.
void draw_button(HDC hdc, const RECT& r, const wchar_t* text, bool enabled) {
    gdi_fill(hdc, r, ui::kFace);
    gdi_frame(hdc, r, ui::kFrame);
    SetTextColor(hdc, enabled ? ui::kText : ui::kGrayText);
    RECT t = r;
    DrawTextW(hdc, text, -1, &t, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
}

void paint(HWND hwnd) {
    Chooser* c = window_state<Chooser>(hwnd);
    PaintScope paint(hwnd);
    HDC hdc = paint.hdc;
    RECT r = paint.client;
    gdi_fill(hdc, r, ui::kPanel);
    SetBkMode(hdc, TRANSPARENT);
    int pad = ui_px(6);
    // The folder shown, as a device path.
    gdi_fill(hdc, RECT{0, 0, r.right, c->path_h}, ui::kFace);
    SelectObject(hdc, gdi_ui_font(ui_px(12), true));
    SetTextColor(hdc, ui::kText);
    RECT path{pad, 0, r.right - pad, c->path_h};
    // DT_NOPREFIX shows an ampersand in a folder name as it is, instead of underlining the next
    // letter.
    DrawTextW(hdc, c->folder.c_str(), -1, &path, DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX);
    SelectObject(hdc, gdi_ui_font(ui_px(13), false));
    if (c->entries.empty()) {
        SetTextColor(hdc, ui::kGrayText);
        RECT t{pad, c->list.top, r.right - pad, c->list.top + c->row_h};
        DrawTextW(hdc, L"(no matching files)", -1, &t, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
    }
    // Stops at the end of the list or after the rows that fit, whichever comes first.
    for (int i = c->first; i < int(c->entries.size()) && i < c->first + c->rows; ++i) {
        const Entry& e = c->entries[size_t(i)];
        int top = c->list.top + (i - c->first) * c->row_h;
        RECT row{0, top, r.right, top + c->row_h};
        bool hot = i == c->selected;
        if (hot) gdi_fill(hdc, row, ui::kHighlight);
        SetTextColor(hdc, hot ? ui::kHighlightText : ui::kText);
        // Only the label differs; activate still compares the entry's real name with "..".
        std::wstring label = e.name == L".." ? L"[up one folder]" : e.folder ? e.name + L"\\" : e.name;
        SelectObject(hdc, gdi_ui_font(ui_px(13), e.folder));
        RECT t{pad, top, r.right - pad, top + c->row_h};
        DrawTextW(hdc, label.c_str(), -1, &t, DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX);
    }
    int n = int(c->entries.size());
    if (c->first > 0 || c->first + c->rows < n) {
        // A scroll bar: where the shown rows lie in the whole list.
        int h = c->list.bottom - c->list.top, bar = std::max(4, h * c->rows / std::max(1, n));
        // With h 200, 10 rows and 40 entries the bar is 50 high; at the last position, first 30,
        // it starts at 150 and so ends exactly at the list's bottom. The max calls keep the
        // divisors above zero.
        int y = c->list.top + (h - bar) * c->first / std::max(1, n - c->rows);
        gdi_fill(hdc, RECT{r.right - 3, y, r.right, y + bar}, ui::kGrayText);
    }
    gdi_fill(hdc, RECT{0, c->list.bottom, r.right, c->list.bottom + 1}, ui::kGrayText);
    SelectObject(hdc, gdi_ui_font(ui_px(13), false));
    if (c->save) {
        RECT label{pad, c->name_row.top, pad + ui_px(44), c->name_row.bottom};
        SetTextColor(hdc, ui::kText);
        DrawTextW(hdc, L"Name:", -1, &label, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
        RECT box{label.right, c->name_row.top + ui_px(2), r.right - pad, c->name_row.bottom - ui_px(2)};
        gdi_frame(hdc, box, ui::kHighlight, 2);
        RECT t{box.left + ui_px(4), box.top, box.right - ui_px(4), box.bottom};
        // The bar after the name stands for the caret, which is always at the end since typing
        // only appends and deletes there.
        DrawTextW(hdc, (c->name + L"|").c_str(), -1, &t, DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX);
    }
    bool can_ok = c->save ? !c->name.empty() : c->selected >= 0;
    draw_button(hdc, c->up, L"Up", c->folder != L"\\");
    draw_button(hdc, c->cancel, L"Cancel", true);
    draw_button(hdc, c->ok, c->save ? L"Save" : L"Open", can_ok);
}

// Sets row only when it returns Hit::Row; the empty space below the last entry counts as None.
Hit hit_test(const Chooser& c, POINT p, int* row) {
    if (PtInRect(&c.up, p)) return Hit::Up;
    if (PtInRect(&c.cancel, p)) return Hit::Cancel;
    if (PtInRect(&c.ok, p)) return Hit::Ok;
    if (PtInRect(&c.name_row, p)) return Hit::Name;
    if (PtInRect(&c.list, p)) {
        // The offset in the list is counted in whole rows from the first one shown: 45 pixels down
        // with rows of 20 and first 3 gives entry 5.
        int i = c.first + int(p.y - c.list.top) / c.row_h;
        if (i < int(c.entries.size())) {
            *row = i;
            return Hit::Row;
        }
    }
    return Hit::None;
}

void press_ok(Chooser& c) {
    if (c.save) {
        // While saving, a selected folder is opened only if no name is given; otherwise the name
        // wins and is saved in the current folder.
        if (c.selected >= 0 && c.entries[size_t(c.selected)].folder && c.name.empty()) activate(c, c.selected);
        else accept_name(c);
    } else {
        activate(c, c.selected);
    }
}

LRESULT chooser_proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
    Chooser* c = window_state<Chooser>(hwnd);
    // Messages sent while CreateWindowExW is still running come before tGetFile has attached the
    // state, so they get the default handling.
    if (!c) return DefWindowProcW(hwnd, msg, wparam, lparam);
    switch (msg) {
        case WM_PAINT: paint(hwnd); return 0;
        // Claims the background is erased, because paint fills the whole client area itself.
        case WM_ERASEBKGND: return 1;
        // Saving, the name row takes what the keyboard types.
        case WM_GETDLGCODE: return c->save ? DLGC_WANTCHARS | DLGC_WANTARROWS : DLGC_WANTARROWS;
        case WM_LBUTTONDOWN: {
            POINT p = lparam_point(lparam);
            int row = -1;
            switch (hit_test(*c, p, &row)) {
                case Hit::Row:
                    // A tap opens a folder at once; a file is chosen by a second tap or OK.
                    if (c->entries[size_t(row)].folder || row == c->selected) activate(*c, row);
                    else c->selected = row;
                    if (c->save && row >= 0 && row < int(c->entries.size()) && !c->entries[size_t(row)].folder)
                        c->name = c->entries[size_t(row)].name;
                    break;
                case Hit::Up: go_up(*c); break;
                // Leaves accepted false, which makes tGetFile return FALSE with an empty file
                // name.
                case Hit::Cancel: c->done = true; break;
                case Hit::Ok: press_ok(*c); break;
                default: break;
            }
            InvalidateRect(hwnd, nullptr, TRUE);
            return 0;
        }
        case WM_KEYDOWN: {
            int n = int(c->entries.size());
            switch (wparam) {
                case VK_UP:
                    // An empty list keeps its selection of -1; otherwise the selection stops at
                    // either end and does not wrap round.
                    if (n) c->selected = std::max(0, c->selected - 1);
                    break;
                case VK_DOWN:
                    if (n) c->selected = std::min(n - 1, c->selected + 1);
                    break;
                case VK_LEFT: go_up(*c); break;
                case VK_RIGHT:
                    if (c->selected >= 0 && c->entries[size_t(c->selected)].folder) activate(*c, c->selected);
                    break;
                case VK_RETURN: press_ok(*c); break;
                case VK_ESCAPE: c->done = true; break;
                case VK_BACK:
                    // When saving, Backspace belongs to the name row and is handled in WM_CHAR, so
                    // it must not leave the folder too.
                    if (!c->save) go_up(*c);
                    break;
                default: break;
            }
            // Any of the keys above may have moved the selection or replaced the list, so the
            // scroll position is put right once for all of them.
            keep_in_view(*c);
            InvalidateRect(hwnd, nullptr, TRUE);
            return 0;
        }
        case WM_CHAR: {
            if (!c->save) return 0;
            auto ch = wchar_t(wparam);
            if (ch == VK_BACK) {
                if (!c->name.empty()) c->name.pop_back();
            } else if (ch >= L' ' && ch != VK_RETURN && !std::wcschr(L"\\/:*?\"<>|", ch) && c->name.size() < 200) {
                c->name += ch;
            }
            InvalidateRect(hwnd, nullptr, TRUE);
            return 0;
        }
        default: return DefWindowProcW(hwnd, msg, wparam, lparam);
    }
}

bool is_folder(const std::wstring& path) {
    DWORD a = GetFileAttributesW(path.c_str());
    // INVALID_FILE_ATTRIBUTES has every bit set, the directory bit included, so a missing path has
    // to be ruled out first.
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

// The pattern list of the chosen filter pair (or the first): "Rom Files\0*.bin;*.gen\0\0".
std::wstring filter_patterns(const OPENFILENAMEW* ofn) {
    if (!ofn->lpstrFilter) return L"*";
    std::vector<std::wstring> parts;
    // The strings lie one after another, each ended by a zero, and an empty one ends the list; at
    // most 64 are read.
    for (const wchar_t* p = ofn->lpstrFilter; *p && parts.size() < 64; p += std::wcslen(p) + 1) parts.emplace_back(p);
    // nFilterIndex counts pairs from 1, and 0 is treated as the first. Index 2 means pair 1, whose
    // patterns are parts[3]; an index past the end falls back to the first pair, and a filter
    // without a full pair to "*".
    size_t pair = ofn->nFilterIndex > 0 ? ofn->nFilterIndex - 1 : 0;
    if (2 * pair + 1 >= parts.size()) pair = 0;
    return 2 * pair + 1 < parts.size() ? parts[2 * pair + 1] : L"*";
}

// Writes the path, offsets and title back to the caller. The path must fit whole with its ending
// zero, or false is returned and nothing is written. For "\Games\a.bin", 13 characters are needed,
// nFileOffset is 7 and nFileExtension is 9.
bool store_result(OPENFILENAMEW* ofn, const std::wstring& path) {
    if (!ofn->lpstrFile || path.size() + 1 > ofn->nMaxFile) return false;
    std::copy(path.begin(), path.end(), ofn->lpstrFile);
    ofn->lpstrFile[path.size()] = 0;
    size_t slash = path.find_last_of(L'\\');
    size_t name_at = slash == std::wstring::npos ? 0 : slash + 1;
    size_t dot = path.find_last_of(L'.');
    ofn->nFileOffset = WORD(name_at);
    // A dot in a folder's name or at the very start of the file name is no extension, and gives 0.
    ofn->nFileExtension = WORD(dot != std::wstring::npos && dot > name_at ? dot + 1 : 0);
    if (ofn->lpstrFileTitle && ofn->nMaxFileTitle > 0) {
        // Unlike the path, the title is cut to fit, leaving room for its ending zero.
        std::wstring title = path.substr(name_at).substr(0, ofn->nMaxFileTitle - 1);
        std::copy(title.begin(), title.end(), ofn->lpstrFileTitle);
        ofn->lpstrFileTitle[title.size()] = 0;
    }
    return true;
}

}  // namespace

// Has to run before tGetFile opens a window, since that window is created by this class name.
void filedialog_register_class() {
    window_register_builtin(L"vexo:filedialog", chooser_proc, nullptr);
    register_builtin_module(L"tgetfile.dll", "tGetFile", reinterpret_cast<FARPROC>(&tGetFile));
}

void filedialog_set_first_answer(const std::wstring& device_path) { g_first_answer = device_path; }
bool filedialog_has_first_answer() { return !g_first_answer.empty(); }

// The patterns are separated by semicolons, and one match is enough. Spaces around each are
// ignored and empty ones match nothing, so "*.bin; *.gen;" works as two patterns.
bool filedialog_matches(const std::wstring& name, const std::wstring& patterns) {
    size_t start = 0;
    while (start <= patterns.size()) {
        size_t end = patterns.find(L';', start);
        std::wstring p = patterns.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
        while (!p.empty() && p.front() == L' ') p.erase(p.begin());
        while (!p.empty() && p.back() == L' ') p.pop_back();
        // "*.*" means every name, with or without a dot, as on the device.
        if (p == L"*.*" || (!p.empty() && wide_wildcard_match(p, name))) return true;
        if (end == std::wstring::npos) break;
        start = end + 1;
    }
    return false;
}

BOOL tGetFile(int mode, OPENFILENAMEW* ofn) {
    // Answered before the checks below, so this mode works with a null ofn and leaves a waiting
    // first answer unused.
    if (mode == TGETFILE_INIT) return TRUE;
    if (!ofn || !ofn->lpstrFile || ofn->nMaxFile == 0 || (mode != TGETFILE_OPEN && mode != TGETFILE_SAVE)) return FALSE;
    if (!g_first_answer.empty()) {
        std::wstring answer = g_first_answer;
        // Cleared before it is stored, so it serves one call only, even if it does not fit the
        // caller's buffer.
        g_first_answer.clear();
        call_log("tGetFile(" + std::to_string(mode) + ") = " + utf8_from_wide(answer) + " (first answer)");
        if (store_result(ofn, answer)) return TRUE;
        ofn->lpstrFile[0] = 0;
        return FALSE;
    }
    auto st = std::make_shared<Chooser>();
    st->save = mode == TGETFILE_SAVE;
    st->patterns = filter_patterns(ofn);
    if (ofn->lpstrDefExt) st->def_ext = ofn->lpstrDefExt;
    // The caller's buffer gives the suggested name; wcsnlen keeps the read within nMaxFile if
    // there is no ending zero.
    if (st->save) st->name.assign(ofn->lpstrFile, wcsnlen(ofn->lpstrFile, ofn->nMaxFile));
    std::wstring initial = ofn->lpstrInitialDir ? ofn->lpstrInitialDir : L"";
    while (initial.size() > 1 && (initial.back() == L'\\' || initial.back() == L'/')) initial.pop_back();
    // Trailing slashes are gone by now, so "Games\" has become "Games" and here turns into
    // "\Games". If that is not an existing folder, the chooser starts at the root.
    if (!initial.empty() && initial.front() != L'\\') initial = L"\\" + initial;
    st->folder = !initial.empty() && initial != L"\\" && is_folder(initial) ? initial : L"\\";
    std::wstring title = ofn->lpstrTitle ? ofn->lpstrTitle : st->save ? L"Save As" : L"Open";

    // Between the title bar and the menu bar, as a full-screen dialog: the owner's menu bar stays
    // in front and would hide the chooser's buttons.
    int top = taskbar_height();
    HWND owner = ofn->hwndOwner && IsWindow(ofn->hwndOwner) ? ofn->hwndOwner : nullptr;
    HWND hwnd = CreateWindowExW(0, L"vexo:filedialog", title.c_str(), WS_POPUP, 0, top, device().width,
                                device().height - top - menubar_height(), owner, nullptr, nullptr, nullptr);
    Window* w = window_get(hwnd);
    if (!w) {
        ofn->lpstrFile[0] = 0;
        return FALSE;
    }
    // The shared pointer also stays with this function, so the result can be read after the window
    // is destroyed.
    w->state = st;
    layout(hwnd, *st);
    list_folder(*st);
    call_log("tGetFile(" + std::to_string(mode) + ") opens " + utf8_from_wide(st->folder));
    HWND previous_focus = GetFocus();
    // Remembered so that an owner disabled before the call is still disabled after it.
    bool owner_was_enabled = owner && IsWindowEnabled(owner);
    if (owner_was_enabled) EnableWindow(owner, FALSE);
    ShowWindow(hwnd, SW_SHOW);
    SetFocus(hwnd);
    // Also ends if the window is destroyed from elsewhere, as done would then never be set.
    run_modal_loop([&] { return st->done || !IsWindow(hwnd); }, nullptr);
    if (owner_was_enabled) EnableWindow(owner, TRUE);
    DestroyWindow(hwnd);
    // The window that had the focus may have been destroyed while the loop ran.
    if (IsWindow(previous_focus)) SetFocus(previous_focus);
    // A chosen path too long for the caller's buffer ends like a cancel: empty file name and
    // FALSE.
    if (st->accepted && store_result(ofn, st->result)) {
        call_log("tGetFile(" + std::to_string(mode) + ") = " + utf8_from_wide(st->result));
        return TRUE;
    }
    ofn->lpstrFile[0] = 0;
    return FALSE;
}
