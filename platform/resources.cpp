// The program's registered resources and the calls that find them.
#include <algorithm>
#include <cstring>
#include <map>
#include <memory>

#include "platform/gdi_internal.h"
#include "platform/resources.h"

namespace {

constexpr uint32_t kDialogMagic = 0x444C4754;  // "DLGT"

// Rows are packed without padding: pixel (x, y) is at y * width + x.
struct Image {
    int width = 0, height = 0;
    std::vector<uint16_t> pixels;
};

// One entry per (type, id); HRSRC and HGLOBAL both point at it.
struct Entry {
    int type = 0;
    unsigned id = 0;
    const void* data = nullptr;
    DWORD size = 0;
};

// The typed maps own the resources, and entries indexes them by (type, id) through raw pointers.
// Those stay valid as the maps grow, because objects behind a unique_ptr and strings inside map
// nodes do not move.
struct Registry {
    std::map<unsigned, std::unique_ptr<MenuDesc>> menus;
    std::map<unsigned, std::unique_ptr<MenuBarDesc>> menubars;
    std::map<unsigned, std::unique_ptr<DLGTEMPLATE>> dialogs;
    std::map<unsigned, std::wstring> strings;
    std::map<unsigned, std::unique_ptr<Image>> images;
    std::map<std::pair<int, unsigned>, std::unique_ptr<Entry>> entries;
};

Registry& reg() {
    static Registry r;
    return r;
}

// One past the largest 16-bit integer type, so it cannot collide with a numeric one.
constexpr int kTypeMenuBar = 0x10000;

// A null or unknown type gives -1, a code no entry is registered under, so FindResourceW finds
// nothing. The menu-bar name is compared by its text, so another copy of the string matches too.
int type_code(LPCWSTR type) {
    if (!type) return -1;
    if (IS_INTRESOURCE(type)) return int(reinterpret_cast<uintptr_t>(type));
    return std::wcscmp(type, RT_MENUBAR) == 0 ? kTypeMenuBar : -1;
}

// Registering the same pair again frees the earlier Entry, so an HRSRC or HGLOBAL must not be kept
// across it.
void put_entry(int type, unsigned id, const void* data, DWORD size) {
    auto e = std::make_unique<Entry>(Entry{type, id, data, size});
    reg().entries[{type, id}] = std::move(e);
}

}  // namespace

void resources_add_menu(unsigned id, MenuDesc menu) {
    auto p = std::make_unique<MenuDesc>(std::move(menu));
    put_entry(4, id, p.get(), DWORD(sizeof(MenuDesc)));
    reg().menus[id] = std::move(p);
}

void resources_add_menubar(unsigned id, MenuBarDesc bar) {
    auto p = std::make_unique<MenuBarDesc>(std::move(bar));
    put_entry(kTypeMenuBar, id, p.get(), DWORD(sizeof(MenuBarDesc)));
    // Menu bars are also found as RCDATA, as the shell stores them.
    put_entry(10, id, p.get(), DWORD(sizeof(MenuBarDesc)));
    reg().menubars[id] = std::move(p);
}

void resources_add_dialog(unsigned id, DLGTEMPLATE dialog) {
    auto p = std::make_unique<DLGTEMPLATE>(std::move(dialog));
    p->magic = kDialogMagic;
    put_entry(5, id, p.get(), DWORD(sizeof(DLGTEMPLATE)));
    reg().dialogs[id] = std::move(p);
}

void resources_add_string(unsigned id, std::wstring text) {
    // Stored before put_entry, because the entry needs the address of the map's own copy; moving a
    // short string can change where its characters lie. The size counts the terminator: "OK" takes
    // 3 wide characters.
    reg().strings[id] = std::move(text);
    put_entry(6, id, reg().strings[id].c_str(), DWORD((reg().strings[id].size() + 1) * sizeof(wchar_t)));
}

void resources_add_image(unsigned id, int width, int height, std::vector<uint16_t> pixels) {
    // A mismatched pixel count registers nothing; the row copy in SHLoadImageResource relies on
    // the exact size.
    if (width <= 0 || height <= 0 || pixels.size() != size_t(width) * size_t(height)) return;
    auto p = std::make_unique<Image>(Image{width, height, std::move(pixels)});
    put_entry(2, id, p.get(), DWORD(p->pixels.size() * 2));
    reg().images[id] = std::move(p);
}

// Frees every resource, so pointers and handles obtained earlier must not be used afterwards.
void resources_clear() { reg() = Registry{}; }

const MenuDesc* resources_menu(unsigned id) {
    auto it = reg().menus.find(id);
    return it == reg().menus.end() ? nullptr : it->second.get();
}

const MenuBarDesc* resources_menubar(unsigned id) {
    auto it = reg().menubars.find(id);
    return it == reg().menubars.end() ? nullptr : it->second.get();
}

bool resources_is_dialog(const DLGTEMPLATE* t) {
    if (!t) return false;
    // Addresses are compared before magic is read, so a pointer that is not registered is not
    // dereferenced.
    for (auto& [id, d] : reg().dialogs)
        if (d.get() == t) return t->magic == kDialogMagic;
    return false;
}

HRSRC FindResourceW(HINSTANCE, LPCWSTR name, LPCWSTR type) {
    if (!name || !IS_INTRESOURCE(name)) return nullptr;
    auto it = reg().entries.find({type_code(type), unsigned(reinterpret_cast<uintptr_t>(name))});
    return it == reg().entries.end() ? nullptr : reinterpret_cast<HRSRC>(it->second.get());
}

// Searches by address instead of casting, so a null or unknown handle gives null without being
// read.
static const Entry* entry_of(const void* handle) {
    for (auto& [key, e] : reg().entries)
        if (e.get() == handle) return e.get();
    return nullptr;
}

HGLOBAL LoadResource(HINSTANCE, HRSRC resource) {
    const Entry* e = entry_of(resource);
    return e ? const_cast<void*>(static_cast<const void*>(e)) : nullptr;
}

LPVOID LockResource(HGLOBAL data) {
    const Entry* e = entry_of(data);
    return e ? const_cast<void*>(e->data) : nullptr;
}

// Cuts the text to fit: "Hello" with size 4 stores "Hel" and returns 3. An unknown id returns 0
// and leaves the buffer untouched.
int LoadStringW(HINSTANCE, UINT id, LPWSTR buffer, int size) {
    auto it = reg().strings.find(id);
    if (it == reg().strings.end() || !buffer || size <= 0) return 0;
    size_t n = std::min(it->second.size(), size_t(size) - 1);
    std::copy_n(it->second.begin(), n, buffer);
    buffer[n] = 0;
    return int(n);
}

HBITMAP SHLoadImageResource(HINSTANCE, UINT id) {
    auto it = reg().images.find(id);
    if (it == reg().images.end()) return nullptr;
    const Image& img = *it->second;
    HBITMAP bm = CreateCompatibleBitmap(nullptr, img.width, img.height);
    GdiObject* o = gdi_get(bm);
    if (!o) return nullptr;
    // Copied row by row, since the bitmap's stride may differ from the width: with width 5 and
    // stride 8, row 1 goes from index 5 to index 8.
    for (int y = 0; y < img.height; ++y)
        std::copy_n(img.pixels.begin() + size_t(y) * img.width, img.width, o->pixels.begin() + size_t(y) * o->stride);
    return bm;
}
