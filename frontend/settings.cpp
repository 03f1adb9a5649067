/*
 * Holds the settings record and moves it to and from the registry. One table lists each value's
 * name and place in the record, and both loading and saving walk it, so a new value needs a field
 * and a table entry. Loading replaces only what it can read, so settings_defaults() has to run
 * first; the numbers are then brought into range. The desktop's own settings are read and written
 * through the same open key.
 */
#include "frontend/settings.h"

#include <cstring>
#include <cwchar>

#include "frontend/desktop.h"
#include "frontend/display.h"

Settings settings;

namespace {

constexpr const wchar_t* settings_key_name = L"SOFTWARE\\Apps\\Vexo";

enum class Kind { Flag, Number, Text, Key };
// Only the member that kind selects is meaningful; the others are null or 0. A Text value has no
// pointer at all, because its readers and writers go straight to RomInitDir.
struct Value {
    const wchar_t* name;
    Kind kind;
    uint8_t Settings::*flag;
    uint32_t Settings::*number;
    int key;
};
constexpr Value flag(const wchar_t* name, uint8_t Settings::*f) { return {name, Kind::Flag, f, nullptr, 0}; }
constexpr Value number(const wchar_t* name, uint32_t Settings::*n) { return {name, Kind::Number, nullptr, n, 0}; }
constexpr Value key(const wchar_t* name, int k) { return {name, Kind::Key, nullptr, nullptr, k}; }

// The reading order; writing swaps SoundSampleRate and FPSLimit.
constexpr Value values[] = {
    flag(L"Landscape", &Settings::Landscape),
    flag(L"LandscapeLeft", &Settings::LandscapeLeft),
    flag(L"PortraitLarge", &Settings::PortraitLarge),
    flag(L"SmoothStretch", &Settings::SmoothStretch),
    flag(L"KeepBacklightOn", &Settings::KeepBacklightOn),
    flag(L"EnableSound", &Settings::EnableSound),
    flag(L"EnableZ80", &Settings::EnableZ80),
    flag(L"Enable6Button", &Settings::Enable6Button),
    flag(L"SoundStereo", &Settings::SoundStereo),
    flag(L"FastRender", &Settings::FastRender),
    flag(L"EnableScreenKeypad", &Settings::EnableScreenKeypad),
    flag(L"EnableShadow", &Settings::EnableShadow),
    number(L"SoundSampleRate", &Settings::SoundSampleRate),
    number(L"FPSLimit", &Settings::FPSLimit),
    {L"RomInitDir", Kind::Text, nullptr, nullptr, 0},
    key(L"KEY_UP", KEY_UP),
    key(L"KEY_DOWN", KEY_DOWN),
    key(L"KEY_LEFT", KEY_LEFT),
    key(L"KEY_RIGHT", KEY_RIGHT),
    key(L"KEY_A", KEY_A),
    key(L"KEY_B", KEY_B),
    key(L"KEY_C", KEY_C),
    key(L"KEY_START", KEY_START),
    key(L"KEY_X", KEY_X),
    key(L"KEY_Y", KEY_Y),
    key(L"KEY_Z", KEY_Z),
    key(L"KEY_MENU", KEY_MENU),
    number(L"SoundFilter", &Settings::SoundFilter),
};
// Positions in the table above, counted from 0. Inserting or removing an entry before them means
// changing both.
constexpr int sample_rate_index = 12, fps_limit_index = 13;

// For Number and Key values only: a Flag or Text has key 0 and would end up at keys[KEY_UP]. The
// callers handle those kinds first.
uint32_t* dword_field(Settings& s, const Value& v) {
    return v.kind == Kind::Number ? &(s.*v.number) : &s.keys[v.key];
}

// A value that is absent, too long or of another type leaves the setting as it was.
void read_value(HKEY key, const Value& v) {
    if (v.kind == Kind::Text) {
        wchar_t buffer[rom_init_dir_chars] = {};
        DWORD size = sizeof buffer, type = 0;
        if (RegQueryValueExW(key, v.name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size) != LONG(ERROR_SUCCESS) ||
            type != REG_SZ)
            return;
        // A registry string may be stored without its terminator. Ten characters stored that way
        // give chars = 10 and a zero at buffer[10]; when the data fills the buffer, the zero in
        // the last place ends it.
        buffer[rom_init_dir_chars - 1] = 0;
        const size_t chars = size / sizeof(wchar_t);
        if (chars < rom_init_dir_chars) buffer[chars] = 0;
        std::wmemcpy(settings.RomInitDir, buffer, rom_init_dir_chars);
        return;
    }
    DWORD data = 0, size = sizeof data, type = 0;
    if (RegQueryValueExW(key, v.name, nullptr, &type, reinterpret_cast<BYTE*>(&data), &size) != LONG(ERROR_SUCCESS) ||
        type != REG_DWORD || size != sizeof data)
        return;
    // Any nonzero number counts as on and is stored as 1.
    if (v.kind == Kind::Flag)
        settings.*v.flag = data != 0;
    else
        *dword_field(settings, v) = data;
}

void write_value(HKEY key, const Value& v) {
    if (v.kind == Kind::Text) {
        // The whole array is written, not just the text up to its terminator; read_value() has a
        // buffer of the same size, so it fits on the way back.
        RegSetValueExW(key, v.name, 0, REG_SZ, reinterpret_cast<const BYTE*>(settings.RomInitDir),
                       sizeof settings.RomInitDir);
        return;
    }
    const DWORD data = v.kind == Kind::Flag ? DWORD(settings.*v.flag != 0) : *dword_field(settings, v);
    RegSetValueExW(key, v.name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&data), sizeof data);
}

// Both bounds are inclusive, and lo must not exceed hi.
template <class T>
T clamp(T v, T lo, T hi) { return v < lo ? lo : v > hi ? hi : v; }

}  // namespace

void settings_defaults() {
    Settings& s = settings;
    // What is not set below stays 0: portrait layout, no FPS limit (the console's own rate) and no
    // keys for X, Y and Z.
    std::memset(&s, 0, sizeof s);
    s.SmoothStretch = 1;
    s.KeepBacklightOn = 1;
    s.EnableScreenKeypad = 1;
    s.EnableShadow = 1;
    s.SoundSampleRate = 8000;
    s.EnableZ80 = 1;
    s.EnableSound = 1;
    s.Enable6Button = 1;
    s.SoundStereo = 1;
    // default_keys has to be filled by now; shell_start() calls display_init() before this. The
    // cast keeps the low 16 bits, so a negative code is not sign-extended into the 32-bit slot.
    s.keys[KEY_UP] = uint16_t(default_keys.vkUp);
    s.keys[KEY_DOWN] = uint16_t(default_keys.vkDown);
    s.keys[KEY_LEFT] = uint16_t(default_keys.vkLeft);
    s.keys[KEY_RIGHT] = uint16_t(default_keys.vkRight);
    s.keys[KEY_START] = uint16_t(default_keys.vkStart);
    s.keys[KEY_A] = 0xC1;
    s.keys[KEY_B] = 0xC2;
    s.keys[KEY_C] = 0xC3;
    s.keys[KEY_MENU] = 0x1B;
    desktop_settings_defaults();
}

// Creates the key if it does not exist. The caller owns the handle and closes it.
HKEY open_settings_key() {
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, settings_key_name, 0, nullptr, 0, 0, nullptr, &key, nullptr) !=
        LONG(ERROR_SUCCESS))
        return nullptr;
    return key;
}

void settings_load() {
    HKEY key = open_settings_key();
    if (!key) return;
    for (const Value& v : values) read_value(key, v);
    desktop_settings_load(key);
    RegCloseKey(key);
    // Last, so that whatever was stored is in range before it is used. The early return above can
    // skip it, as the defaults are already in range.
    settings_make_safe(settings);
}

void settings_save() {
    HKEY key = open_settings_key();
    if (!key) return;
    for (int i = 0; i < int(std::size(values)); ++i) {
        // Position 12 writes FPSLimit and position 13 SoundSampleRate; the others write their own
        // entry.
        const int at = i == sample_rate_index ? fps_limit_index : i == fps_limit_index ? sample_rate_index : i;
        write_value(key, values[at]);
    }
    desktop_settings_save(key);
    RegCloseKey(key);
}

// A rate of 4000 becomes 8000 and an FPSLimit of 5 becomes 10, but 0 is kept because it selects
// the console's own rate. An unknown SoundFilter is switched off rather than moved to the nearest
// one.
void settings_make_safe(Settings& s) {
    s.SoundSampleRate = clamp(s.SoundSampleRate, min_sound_rate, max_sound_rate);
    if (s.FPSLimit != 0) s.FPSLimit = clamp(s.FPSLimit, min_fps_limit, max_fps_limit);
    if (s.SoundFilter > CORE_SOUND_FILTER_LATER) s.SoundFilter = CORE_SOUND_FILTER_OFF;
}

int32_t settings_pace_fps(bool pal) {
    if (settings.FPSLimit == 0) return pal ? 50 : 60;
    // Clamped here as well, so the result is in range even if the field changed after loading; at
    // most 1000, it fits the signed type.
    return int32_t(clamp(settings.FPSLimit, min_fps_limit, max_fps_limit));
}
