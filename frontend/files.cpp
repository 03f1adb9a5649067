/*
 * Carries data between the running game and the device's files: cartridge and state paths chosen
 * in a dialog, saved machine states, cartridge RAM and screenshots. Whole files are read by
 * read_device_file and written by write_file_replacing, and both explain a failure with a short
 * text. Cartridge RAM keeps a touched flag and a file tail between calls: read_cart_ram_file
 * resets both for a game, loading a state may set the flag, and write_cart_ram_file uses both, so
 * the read has to come first for each game.
 */
#include "frontend/files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <memory>
#include <vector>

#include "core/vexo_core.h"
#include "frontend/app_state.h"
#include "frontend/display.h"
#include "frontend/settings.h"
#include "platform/file_move.h"
#include "platform/files.h"
#include "platform/library.h"
#include "platform/menubar.h"
#include "platform/system.h"
#include "platform/text.h"
#include "platform/window.h"

int32_t file_dialog_uses = 0;
int32_t screenshot_number = 0;

// ---- the file dialog -------------------------------------------------------------------------

namespace {

using GetFileEntry = BOOL (*)(int mode, OPENFILENAMEW* descriptor);

// Both descriptors: every field the commands do not name stays zero.
void fill_descriptor(OPENFILENAMEW& d, wchar_t* file) {
    // The descriptor borrows the file buffer, which must hold MAX_PATH characters and outlive the
    // dialog call.
    std::memset(&d, 0, sizeof d);
    d.lStructSize = 76;  // the size of the device's own structure, which the library expects
    d.hwndOwner = main_window;
    d.hInstance = GetModuleHandleW(nullptr);
    d.lpstrFile = file;
    d.nMaxFile = MAX_PATH;
    d.lpstrInitialDir = settings.RomInitDir;
}

}  // namespace

// Keeps the first component of the personal folder: "\Storage\My Documents" is cut at index 8 and
// gives "\Storage\Windows\tgetfile.dll". The search starts at 1 to step over the leading
// backslash; without a second one the whole path is kept.
std::wstring tgetfile_fallback_path(const std::wstring& personal_folder) {
    size_t cut = personal_folder.find(L'\\', 1);
    std::wstring path = personal_folder.substr(0, cut);
    return path + L"\\Windows\\" + L"tgetfile.dll";
}

int file_dialog(int mode, OPENFILENAMEW* descriptor) {
    HMODULE library = LoadLibraryW(L"tgetfile.dll");
    if (!library) {
        wchar_t personal[MAX_PATH] = {};
        SHGetSpecialFolderPath(descriptor->hwndOwner, personal, CSIDL_PERSONAL, FALSE);
        if (!personal[0]) return 0;
        library = LoadLibraryW(tgetfile_fallback_path(personal).c_str());
        if (!library) return 0;
    }
    auto entry = reinterpret_cast<GetFileEntry>(GetProcAddressW(library, L"tGetFile"));
    if (!entry) {
        FreeLibrary(library);
        return 0;
    }
    // The counter runs 0 to 4 and wraps, so this extra call with mode -1 comes before the 1st, 6th
    // and 11th dialog.
    if (file_dialog_uses == 0) entry(-1, descriptor);
    file_dialog_uses = (file_dialog_uses + 1) % 5;
    int result = entry(mode, descriptor);
    FreeLibrary(library);
    return result;
}

// ---- cartridges ------------------------------------------------------------------------------

CartridgeChoice choose_cartridge() {
    wchar_t name[MAX_PATH] = {};
    OPENFILENAMEW d;
    fill_descriptor(d, name);
    // Label and patterns are separate strings, and the list ends at an empty one: the written \0
    // plus the literal's own terminator.
    d.lpstrFilter = L"Rom Files\0*.bin;*.gen;*.md;*.smd;*.zip\0";
    d.lpstrTitle = L"Open ROM";
    d.Flags = 0x00080000;
    file_dialog(0, &d);
    name[MAX_PATH - 1] = 0;
    // The dialog's result is not consulted: the buffer starts zeroed, so a first character means a
    // path was put there.
    if (name[0]) {
        const wchar_t* last = std::wcsrchr(name, L'\\');
        // "\Games\Foo.md" has its last backslash at 6, so "\Games" is remembered for the next
        // dialog; an image in the root stores an empty folder.
        size_t length = last ? size_t(last - name) : 0;
        if (length >= rom_init_dir_chars) length = rom_init_dir_chars - 1;
        std::wmemcpy(settings.RomInitDir, name, length);
        settings.RomInitDir[length] = 0;
    }
    UpdateWindow(main_window);
    return CartridgeChoice{name};
}

bool read_device_file(const wchar_t* path, size_t limit, std::vector<uint8_t>* out, const char** why) {
    const char* reason = "";
    // Both codes are cleared so that one left by an earlier call cannot pick the reason below.
    errno = 0;
    SetLastError(0);
    FILE* f = _wfopen(path, L"rb");
    if (!f) {
        reason = GetLastError() == ERROR_ACCESS_DENIED ? "name not allowed" : errno == ENOENT ? "no such file" : "cannot be read";
    } else {
        out->clear();
        uint8_t chunk[65536];
        size_t n;
        // Stops once the limit is passed, at most one chunk beyond it: with a limit of 100000 a
        // long file ends at 131072 bytes and is refused, while one of exactly 100000 passes.
        while (out->size() <= limit && (n = std::fread(chunk, 1, sizeof chunk, f)) > 0)
            out->insert(out->end(), chunk, chunk + n);
        if (std::ferror(f)) reason = "cannot be read";
        else if (out->size() > limit) reason = "too large";
        std::fclose(f);
    }
    if (why) *why = reason;
    // After a failure out may hold part of the file, or its former contents if the file did not
    // open.
    return !*reason;
}

std::wstring wide_reason(const char* why) { return std::wstring(why, why + std::strlen(why)); }

void report_failure(const std::wstring& text) {
    std::fprintf(stderr, "vexo: %s\n", utf8_from_wide(text).c_str());
    MessageBoxW(main_window, text.c_str(), L"Vexo", MB_OK);
}

// ---- save states -----------------------------------------------------------------------------

// The whole file is read first, so that the core refuses an unfit one before the machine changes.
int load_state_file(const std::wstring& path, const char** why) {
    std::vector<uint8_t> file;
    const char* reason = nullptr;
    if (!read_device_file(path.c_str(), core_state_max_size, &file, &reason)) {
        // A file above the largest state size cannot be a state, so the size reason is replaced by
        // that one.
        if (why) *why = std::strcmp(reason, "too large") == 0 ? "not a state file" : reason;
        return 1;
    }
    if (core_state_check(file.data(), file.size(), why) != 0) return 1;
    if (core_state_load_memory(file.data(), file.size()) != 0) {
        if (why) *why = "not a state file";
        return 1;
    }
    return 0;
}

int save_state_file(const std::wstring& path, const char** why) {
    std::vector<uint8_t> state(core_state_size());
    // The state is built in memory first, so a refusal by the core leaves an existing file as it
    // was.
    if (core_state_save_memory(state.data(), state.size()) != 0) {
        if (why) *why = "the machine cannot be saved";
        return 1;
    }
    return write_file_replacing(path, state.data(), state.size(), why);
}

std::wstring default_state_name(const std::wstring& image_path) {
    // "\Games\Foo.v1.md" gives "Foo.v1.mds". A leading dot is no extension, so ".md" gives
    // ".md.mds".
    const size_t slash = image_path.rfind(L'\\');
    std::wstring name = slash == std::wstring::npos ? image_path : image_path.substr(slash + 1);
    const size_t dot = name.rfind(L'.');
    if (dot != std::wstring::npos && dot > 0) name.resize(dot);
    return name.empty() ? L"State.mds" : name + L".mds";
}

int state_file_command(bool load) {
    // Without a cartridge there is no machine to save or to load into.
    if (!rom_image) {
        report_failure(load ? L"No game is running to load a state into." : L"No game is running to save.");
        return 1;
    }
    // Zeroed because wcsncpy adds no terminator when it cuts a long name.
    wchar_t name[MAX_PATH] = {};
    // Each game's states start under its own name, so that one game's never replaces another's.
    if (!load) std::wcsncpy(name, default_state_name(rom_path).c_str(), MAX_PATH - 1);
    OPENFILENAMEW d;
    fill_descriptor(d, name);
    d.lpstrFilter = L"MD State Files\0*.mds\0";
    d.lpstrDefExt = L"mds";
    file_dialog(load ? 0 : 1, &d);
    UpdateWindow(main_window);
    name[MAX_PATH - 1] = 0;
    if (!name[0]) return 1;
    const char* why = "";
    // A state brings its own cartridge RAM: when it differs, the file is to be written at the end.
    const CoreCartRam ram = core_cart_ram();
    const std::vector<uint8_t> ram_before(ram.data, ram.data + (ram.data ? ram.size : 0));
    if ((load ? load_state_file(name, &why) : save_state_file(name, &why)) == 0) {
        // Comparing contents leaves the flag alone when the state held the same RAM. It must be
        // set here otherwise, as write_cart_ram_file skips untouched RAM.
        if (load && ram.data && std::memcmp(ram.data, ram_before.data(), ram.size) != 0) cart_ram_touched = true;
        return 0;
    }
    report_failure(std::wstring(load ? L"Cannot load the state from " : L"Cannot save the state to ") + name + L": " +
                   wide_reason(why));
    return 1;
}

// ---- cartridge RAM ---------------------------------------------------------------------------

std::wstring cart_ram_file_name(const std::wstring& image_path) {
    // Only a dot in the file name counts: one in a folder name would give every extensionless
    // image of that folder the same file outside it.
    size_t slash = image_path.rfind(L'\\');
    // In "\v1.0\Foo" the dot at 3 lies before the backslash at 5, so the result is
    // "\v1.0\Foo.srm".
    size_t dot = image_path.rfind(L'.');
    if (dot == std::wstring::npos || (slash != std::wstring::npos && dot < slash)) return image_path + L".srm";
    return image_path.substr(0, dot + 1) + L"srm";
}

namespace {
// What the cartridge-RAM file held beyond the RAM's size, written back after it.
std::vector<uint8_t> cart_ram_tail;
// 16 MiB; a larger file is refused whole, and neither the RAM nor the tail takes anything from it.
constexpr size_t cart_ram_file_limit = 16u << 20;
}  // namespace

bool cart_ram_touched = false;

void read_cart_ram_file() {
    // Reset ahead of the early returns, so that a game without RAM or a file does not inherit the
    // previous game's tail.
    cart_ram_tail.clear();
    cart_ram_touched = false;
    core_cart_ram_changed();  // what happened before this game does not count
    CoreCartRam ram = core_cart_ram();
    if (!ram.data) return;
    std::vector<uint8_t> bytes;
    if (!read_device_file(cart_ram_file_name(rom_path).c_str(), cart_ram_file_limit, &bytes)) return;
    // With 8192 bytes of RAM, a file of 8200 fills it and leaves a tail of 8; a file of 100
    // replaces just the first 100 bytes.
    const size_t n = bytes.size() < ram.size ? bytes.size() : ram.size;
    std::memcpy(ram.data, bytes.data(), n);
    if (bytes.size() > ram.size) cart_ram_tail.assign(bytes.begin() + ram.size, bytes.end());
}

// The core's report of a change is kept in cart_ram_touched, which stays set after writing, so a
// later call writes again, also after a failed attempt. Having nothing to write counts as success.
int write_cart_ram_file(const char** why) {
    CoreCartRam ram = core_cart_ram();
    // A game that never wrote its RAM leaves the file as it was, or makes none.
    if (core_cart_ram_changed()) cart_ram_touched = true;
    if (!ram.data || !cart_ram_touched) return 0;
    std::vector<uint8_t> bytes(ram.data, ram.data + ram.size);
    bytes.insert(bytes.end(), cart_ram_tail.begin(), cart_ram_tail.end());
    return write_file_replacing(cart_ram_file_name(rom_path), bytes.data(), bytes.size(), why);
}

// ---- screenshots -----------------------------------------------------------------------------

std::wstring screenshot_file_name(int32_t number) {
    wchar_t name[32];
    std::swprintf(name, 32, L"\\Screen%.3d.tga", number);
    return name;
}

std::wstring next_screenshot_name() {
    // The number is not advanced past the name returned: once that file exists the next call steps
    // over it, and if writing failed the same name is offered again.
    for (; screenshot_number < 1000; ++screenshot_number) {
        std::wstring name = screenshot_file_name(screenshot_number);
        if (GetFileAttributesW(name.c_str()) == INVALID_FILE_ATTRIBUTES) return name;
    }
    return L"";
}

// Rows go out bottom first, which is how a TGA reads when its descriptor byte is zero. Width and
// height must fit in 16 bits.
std::string tga_image(const uint8_t* pixels, int32_t x_pitch, int32_t y_pitch, uint32_t width,
                      uint32_t height) {
    std::string out(tga_header_bytes + size_t(width) * height * 3, '\0');
    out[2] = 2;  // uncompressed true colour
    out[12] = char(width & 0xFF);
    out[13] = char(width >> 8);
    out[14] = char(height & 0xFF);
    out[15] = char(height >> 8);
    out[16] = 24;
    char* p = out.data() + tga_header_bytes;
    for (uint32_t i = 0; i < height; ++i) {
        // Pitches can be negative on a rotated screen; the signed casts keep these products from
        // wrapping as unsigned.
        const uint8_t* row = pixels + ptrdiff_t(height - 1 - i) * y_pitch;
        for (uint32_t x = 0; x < width; ++x) {
            // Stored as blue, green, red, each field moved to the top of its byte: 0xF800 becomes
            // 00 00 F8 and 0xFFFF becomes F8 FC F8.
            uint16_t v;
            std::memcpy(&v, row + ptrdiff_t(x) * x_pitch, 2);
            *p++ = char((v << 3) & 0xFF);
            *p++ = char((v >> 3) & 0xFC);
            *p++ = char((v >> 8) & 0xF8);
        }
    }
    return out;
}

int grab_screen() {
    // Every name taken: an earlier picture is worth more than this one.
    const std::wstring name = next_screenshot_name();
    if (name.empty()) {
        report_failure(L"Screen000.tga to Screen999.tga all exist: no screenshot was written.");
        return 1;
    }
    const GXDisplayProperties& g = display_geometry;
    // The size is zero when display set-up failed, and the TGA header has 16 bits for each
    // dimension.
    if (g.cxWidth == 0 || g.cyHeight == 0 || g.cxWidth > 0xFFFF || g.cyHeight > 0xFFFF) return 1;
    FrameBufferHold hold = frame_buffer_hold();
    if (!hold.pointer) {
        // Needed even without a pointer, since the hold may have opened the display before the
        // draw failed to begin.
        frame_buffer_release(hold);
        return 1;
    }
    std::string image = tga_image(hold.pointer, g.cbxPitch, g.cbyPitch, g.cxWidth, g.cyHeight);
    // The image is a copy, so the display is let go before the file is written.
    frame_buffer_release(hold);
    return write_file_replacing(name, image.data(), image.size());
}

// ---- replacing files -------------------------------------------------------------------------

int write_file_replacing(const std::wstring& path, const void* data, size_t size, const char** why) {
    if (device_replace_file(path.c_str(), data, size)) return 0;
    // The error code is read straight after the failure, before another call can change it.
    if (why) *why = GetLastError() == ERROR_DISK_FULL ? "the disk is full" : "cannot write";
    return 1;
}
