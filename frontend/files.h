// The frontend's files: the file-dialog library, cartridges and save states chosen through it,
// the cartridge-RAM file beside each image and numbered screenshots of the device screen.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/filedialog.h"

// files.cpp: the file dialog. Mode 0 asks for a file to open, 1 for one to save. The entry's
// result, or 0 when tgetfile.dll or its entry cannot be found (then no dialog is shown).
extern int32_t file_dialog_uses;  // uses modulo 5; the entry is prepared before the first
int file_dialog(int mode, OPENFILENAMEW* descriptor);
// Where the dialog library is looked for when it is not found by name: the personal folder up
// to its second "\" (the whole folder when there is none), then "\Windows\tgetfile.dll".
std::wstring tgetfile_fallback_path(const std::wstring& personal_folder);

// files.cpp: the commands. They only say what happened; starting and stopping the game is the
// shell's.
// The Load Rom dialog: the cartridge chosen (a device path), the folder it lies in kept for the
// next time; an empty path when nothing was chosen.
struct CartridgeChoice {
    std::wstring path;
    bool chosen() const { return !path.empty(); }
};
CartridgeChoice choose_cartridge();
// 0 when the state was loaded or saved, 1 otherwise (nothing chosen, no game, unreadable or
// unfit file, write failure); every failure but nothing chosen is reported. A state that cannot
// be loaded whole leaves the game as it was.
int state_file_command(bool load);
// The two halves of the command once a file is chosen: 0 ok, 1 failed with the reason in *why
// (when why is not null). A file is loaded only when core_state_check accepts it and every block
// reads whole; otherwise the machine is left exactly as it was.
int load_state_file(const std::wstring& path, const char** why = nullptr);
int save_state_file(const std::wstring& path, const char** why = nullptr);
// The name Save As offers: the cartridge's file name with ".mds" for its extension.
std::wstring default_state_name(const std::wstring& image_path);

// files.cpp: a failure the user must know of: a message box on the device, the same line on
// stderr.
void report_failure(const std::wstring& text);
std::wstring wide_reason(const char* why);

// files.cpp: cartridge RAM kept beside the image. The name is the image's with the extension
// of its file name replaced by "srm" (".srm" appended when the file name has none).
std::wstring cart_ram_file_name(const std::wstring& image_path);
// A short file fills what it has; a missing one leaves zeros; what a longer one holds beyond the
// RAM is kept for the write.
void read_cart_ram_file();
// Written only when the game changed its RAM (or a state was loaded) since the read; the old
// file is replaced only once the new one is complete. 0 written or nothing to write, 1 failed
// with the reason in *why.
int write_cart_ram_file(const char** why = nullptr);
extern bool cart_ram_touched;  // a state load may have changed the cartridge RAM

// files.cpp: screenshots of the whole device screen as uncompressed 24-bit TGA files.
extern int32_t screenshot_number;
std::wstring screenshot_file_name(int32_t number);  // "\Screen007.tga"
// The name the next grab writes, moving screenshot_number past existing files; empty when
// \Screen000.tga to \Screen999.tga all exist.
std::wstring next_screenshot_name();
constexpr size_t tga_header_bytes = 18;
// The file for a width x height screen whose pixel (x, y) is at pixels + x*x_pitch + y*y_pitch
// bytes: header, then rows bottom first, each pixel blue, green, red.
std::string tga_image(const uint8_t* pixels, int32_t x_pitch, int32_t y_pitch, uint32_t width,
                      uint32_t height);
int grab_screen();  // 0 when a file was written, 1 otherwise (every name taken is reported)

// files.cpp: the bytes of a file on the device; false when it cannot be opened or read or holds
// more than `limit` bytes, with *why "name not allowed", "no such file", "cannot be read" or
// "too large".
bool read_device_file(const wchar_t* path, size_t limit, std::vector<uint8_t>* out, const char** why = nullptr);

// files.cpp: a file the user cares about is never rewritten in place. The bytes go to a new
// file beside it, which replaces the old one once written, flushed and closed; on any failure
// the new file is removed and the old one stays. 0 ok, 1 failed with *why "the disk is full" or
// "cannot write".
int write_file_replacing(const std::wstring& path, const void* data, size_t size, const char** why = nullptr);
