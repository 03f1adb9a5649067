/*
 * Keeps the desktop features' settings in the global named desktop and moves them to and from a
 * registry key. Numbers and flags are driven by tables that pair a value name with a member
 * pointer, and loading and saving walk the same tables. Defaults have to be set first, because
 * loading replaces only what it can read. The region has a second source: a choice from the
 * command line overrides the stored one for this run and is not itself saved.
 */
#include <algorithm>
#include <cctype>
#include <cwchar>

#include "frontend/desktop.h"
#include "platform/host.h"
#include "platform/system.h"
#include "platform/text.h"

DesktopSettings desktop;

namespace {

// Names must be lower case here, because region_from_name lowers its input before comparing.
constexpr struct {
    const char* name;
    CoreRegion region;
} region_names[] = {{"auto", CORE_REGION_AUTO}, {"usa", CORE_REGION_USA}, {"europe", CORE_REGION_EUROPE},
                    {"japan", CORE_REGION_JAPAN}};

bool run_region_set = false;  // the command line chose the region for this run
CoreRegion run_region = CORE_REGION_AUTO;

// A new numeric setting needs only a row in the table below. The limits lo and hi are applied on
// loading; saving writes the value as it stands.
struct Number {
    const wchar_t* name;
    uint32_t DesktopSettings::*field;
    uint32_t lo, hi;
};
constexpr Number numbers[] = {
    {L"FastForwardSpeed", &DesktopSettings::FastForwardSpeed, min_fast_forward, max_fast_forward},
    {L"RewindSeconds", &DesktopSettings::RewindSeconds, 0, max_rewind_seconds},
    {L"RewindMegabytes", &DesktopSettings::RewindMegabytes, 1, max_rewind_megabytes},
    {L"QuickStateSlot", &DesktopSettings::QuickStateSlot, 1, 9},
};
constexpr struct {
    const wchar_t* name;
    uint8_t DesktopSettings::*field;
} flags[] = {{L"FastForwardToggle", &DesktopSettings::FastForwardToggle},
             {L"SmoothWindowScale", &DesktopSettings::SmoothWindowScale}};

// A missing value, another type or a wrong size gives false and leaves out untouched, so the
// caller's default stands.
bool read_dword(HKEY key, const wchar_t* name, uint32_t* out) {
    DWORD data = 0, size = sizeof data, type = 0;
    if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&data), &size) != LONG(ERROR_SUCCESS) ||
        type != REG_DWORD || size != sizeof data)
        return false;
    *out = data;
    return true;
}

bool read_text(HKEY key, const wchar_t* name, std::string* out) {
    wchar_t buffer[1024] = {};
    // The size offered leaves out the last character, which stays zero and ends the text even if
    // it was stored without a terminator. A value over 1023 characters makes the query fail and
    // counts as missing.
    DWORD size = sizeof buffer - sizeof(wchar_t), type = 0;
    if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size) != LONG(ERROR_SUCCESS) ||
        type != REG_SZ)
        return false;
    return utf8_from_wide(buffer, out);
}

void write_dword(HKEY key, const wchar_t* name, uint32_t value) {
    const DWORD data = value;
    RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&data), sizeof data);
}

void write_text(HKEY key, const wchar_t* name, const std::string& value) {
    const std::wstring wide = wide_from_utf8(value);
    // The byte count includes the terminating zero, as REG_SZ data should.
    RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(wide.c_str()),
                   DWORD((wide.size() + 1) * sizeof(wchar_t)));
}

std::wstring recent_name(size_t i) { return L"RecentGame" + std::to_wstring(i + 1); }

}  // namespace

bool region_from_name(const std::string& name, CoreRegion* region) {
    std::string lower = name;
    // The cast matters: tolower is undefined for the negative values a plain char can hold.
    for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
    for (const auto& r : region_names)
        if (lower == r.name) {
            *region = r.region;
            return true;
        }
    return false;
}

const char* region_name(CoreRegion region) {
    for (const auto& r : region_names)
        if (r.region == region) return r.name;
    return "auto";
}

void desktop_settings_defaults() {
    desktop = DesktopSettings{};
    desktop.Region = CORE_REGION_AUTO;
    desktop.FastForwardToggle = 0;
    desktop.FastForwardSpeed = 8;
    desktop.RewindSeconds = 20;
    desktop.RewindMegabytes = 64;
    desktop.SmoothWindowScale = 0;
    desktop.QuickStateSlot = 1;
    // The command line's choices for this run.
    run_region_set = false;
    // An unknown name leaves run_region_set false, so the stored region applies.
    for (const auto& [name, value] : host_run().options)
        if (name == "Region") run_region_set = region_from_name(value, &run_region);
}

void desktop_settings_load(HKEY key) {
    std::string text;
    // Text that names no region leaves the default in place.
    if (read_text(key, L"Region", &text)) region_from_name(text, &desktop.Region);
    for (const Number& n : numbers) {
        uint32_t v;
        // Out-of-range values are pulled to the nearest limit: a FastForwardSpeed of 0 becomes 2
        // and 100 becomes 16.
        if (read_dword(key, n.name, &v)) desktop.*n.field = std::clamp(v, n.lo, n.hi);
    }
    for (const auto& f : flags) {
        uint32_t v;
        if (read_dword(key, f.name, &v)) desktop.*f.field = v != 0;
    }
    // Missing or empty entries are skipped, so the list closes up over gaps and keeps its order.
    desktop.recent.clear();
    for (size_t i = 0; i < recent_games; ++i)
        if (read_text(key, recent_name(i).c_str(), &text) && !text.empty()) desktop.recent.push_back(text);
}

void desktop_settings_save(HKEY key) {
    // Writes the stored region, not the one from desktop_region, so a command-line choice does not
    // outlast its run.
    write_text(key, L"Region", region_name(desktop.Region));
    for (const Number& n : numbers) write_dword(key, n.name, desktop.*n.field);
    for (const auto& f : flags) write_dword(key, f.name, desktop.*f.field);
    // The list only grows (to ten), so an entry written once is always written again.
    for (size_t i = 0; i < desktop.recent.size() && i < recent_games; ++i) write_text(key, recent_name(i).c_str(), desktop.recent[i]);
}

CoreRegion desktop_region() { return run_region_set ? run_region : desktop.Region; }

void desktop_set_region(CoreRegion region) {
    if (region == desktop_region()) return;  // unchanged: a region of the command line stays its own
    desktop.Region = region;
    // Drops the command line's choice; otherwise desktop_region would go on returning it instead
    // of the new one.
    run_region_set = false;
}

void desktop_remember_game(const std::string& host_path) {
    auto& r = desktop.recent;
    // Removing the path before inserting it moves a known game to the front instead of listing it
    // twice. Paths are compared exactly, and the resize below drops the oldest entry.
    r.erase(std::remove(r.begin(), r.end(), host_path), r.end());
    r.insert(r.begin(), host_path);
    if (r.size() > recent_games) r.resize(recent_games);
}
