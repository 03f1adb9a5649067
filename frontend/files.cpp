#include "frontend/files.h"

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <memory>
#include <vector>

#include "core/vexo_core.h"
#include "frontend/app_state.h"
#include "frontend/display.h"
#include "frontend/settings.h"
#include "frontend/shell.h"
#include "platform/file_move.h"
#include "platform/files.h"
#include "platform/library.h"
#include "platform/menubar.h"
#include "platform/system.h"

int32_t file_dialog_uses = 0;
int32_t screenshot_number = 0;

// ---- the file dialog -------------------------------------------------------------------------

namespace {

using GetFileEntry = BOOL (*)(int mode, OPENFILENAMEW* descriptor);

// Both descriptors: every field the commands do not name stays zero.
void fill_descriptor(OPENFILENAMEW& d, wchar_t* file) {
    std::memset(&d, 0, sizeof d);
    d.lStructSize = 76;  // the size of the device's own structure, which the library expects
    d.hwndOwner = main_window;
    d.hInstance = GetModuleHandleW(nullptr);
    d.lpstrFile = file;
    d.nMaxFile = MAX_PATH;
    d.lpstrInitialDir = settings.RomInitDir;
}

}  // namespace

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
    if (file_dialog_uses == 0) entry(-1, descriptor);
    file_dialog_uses = (file_dialog_uses + 1) % 5;
    int result = entry(mode, descriptor);
    FreeLibrary(library);
    return result;
}

// ---- cartridges ------------------------------------------------------------------------------

void open_cartridge_command() {
    wchar_t name[MAX_PATH] = {};
    OPENFILENAMEW d;
    fill_descriptor(d, name);
    d.lpstrFilter = L"Rom Files\0*.bin;*.gen;*.smd;*.zip\0";
    d.lpstrTitle = L"Open ROM";
    d.Flags = 0x00080000;
    file_dialog(0, &d);
    name[MAX_PATH - 1] = 0;
    if (name[0]) {
        const wchar_t* last = std::wcsrchr(name, L'\\');
        size_t length = last ? size_t(last - name) : 0;
        if (length >= rom_init_dir_chars) length = rom_init_dir_chars - 1;
        std::wmemcpy(settings.RomInitDir, name, length);
        settings.RomInitDir[length] = 0;
    }
    UpdateWindow(main_window);
    if (!name[0]) return;
    enable_game_menu_items();
    stop_game();
    std::wcsncpy(rom_path, name, rom_path_chars - 1);
    rom_path[rom_path_chars - 1] = 0;
    start_game();
}

bool read_device_file(const wchar_t* path, size_t limit, std::vector<uint8_t>* out) {
    FILE* f = _wfopen(path, L"rb");
    if (!f) return false;
    out->clear();
    uint8_t chunk[65536];
    size_t n;
    while (out->size() <= limit && (n = std::fread(chunk, 1, sizeof chunk, f)) > 0)
        out->insert(out->end(), chunk, chunk + n);
    const bool ok = !std::ferror(f) && out->size() <= limit;
    std::fclose(f);
    return ok;
}

// ---- save states -----------------------------------------------------------------------------

// The whole file is read first, so that the core refuses an unfit one before the machine changes.
int load_state_file(const std::wstring& path) {
    std::vector<uint8_t> file;
    if (!read_device_file(path.c_str(), core_state_max_size, &file)) return 1;
    return core_state_load_memory(file.data(), file.size());
}

int save_state_file(const std::wstring& path) {
    std::vector<uint8_t> state(core_state_size());
    if (core_state_save_memory(state.data(), state.size()) != 0) return 1;
    return write_file_replacing(path, state.data(), state.size());
}

int state_file_command(bool load) {
    wchar_t name[MAX_PATH] = {};
    if (!load) std::wcscpy(name, L"State.mds");
    OPENFILENAMEW d;
    fill_descriptor(d, name);
    d.lpstrFilter = L"MD State Files\0*.mds\0";
    d.lpstrDefExt = L"mds";
    file_dialog(load ? 0 : 1, &d);
    UpdateWindow(main_window);
    name[MAX_PATH - 1] = 0;
    if (!name[0]) return 1;
    // Without a cartridge there is no machine to save or to load into.
    if (!rom_image) return 1;
    return load ? load_state_file(name) : save_state_file(name);
}

// ---- cartridge RAM ---------------------------------------------------------------------------

std::wstring cart_ram_file_name(const std::wstring& image_path) {
    // Only a dot in the file name counts: one in a folder name would give every extensionless
    // image of that folder the same file outside it.
    size_t slash = image_path.rfind(L'\\');
    size_t dot = image_path.rfind(L'.');
    if (dot == std::wstring::npos || (slash != std::wstring::npos && dot < slash)) return image_path + L".srm";
    return image_path.substr(0, dot + 1) + L"srm";
}

void read_cart_ram_file() {
    CoreCartRam ram = core_cart_ram();
    if (!ram.data) return;
    FILE* f = _wfopen(cart_ram_file_name(rom_path).c_str(), L"rb");
    if (!f) return;
    std::fread(ram.data, 1, ram.size, f);
    std::fclose(f);
}

void write_cart_ram_file() {
    CoreCartRam ram = core_cart_ram();
    if (!ram.data) return;
    write_file_replacing(cart_ram_file_name(rom_path), ram.data, ram.size);
}

// ---- screenshots -----------------------------------------------------------------------------

std::wstring screenshot_file_name(int32_t number) {
    wchar_t name[32];
    std::swprintf(name, 32, L"\\Screen%.3d.tga", number);
    return name;
}

std::wstring next_screenshot_name() {
    for (;;) {
        std::wstring name = screenshot_file_name(screenshot_number);
        FILE* f = _wfopen(name.c_str(), L"rb");
        if (!f) return name;
        std::fclose(f);
        ++screenshot_number;
        if (screenshot_number >= 1000) return name;
    }
}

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
        const uint8_t* row = pixels + ptrdiff_t(height - 1 - i) * y_pitch;
        for (uint32_t x = 0; x < width; ++x) {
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
    const GXDisplayProperties& g = display_geometry;
    if (g.cxWidth == 0 || g.cyHeight == 0 || g.cxWidth > 0xFFFF || g.cyHeight > 0xFFFF) return 1;
    FrameBufferHold hold = frame_buffer_hold();
    if (!hold.pointer) {
        frame_buffer_release(hold);
        return 1;
    }
    std::string image = tga_image(hold.pointer, g.cbxPitch, g.cbyPitch, g.cxWidth, g.cyHeight);
    frame_buffer_release(hold);
    return write_file_replacing(next_screenshot_name(), image.data(), image.size());
}

// ---- replacing files -------------------------------------------------------------------------

int write_file_replacing(const std::wstring& path, const void* data, size_t size) {
    return device_replace_file(path.c_str(), data, size) ? 0 : 1;
}
