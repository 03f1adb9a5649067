// The user's choices: one record, filled with defaults, read from the registry at start-up and
// written back at exit. The shell applies it when a game starts or resumes.
#pragma once

#include <cstdint>

#include "platform/registry.h"
#include "platform/system.h"

// Indices of the configured keys, in pad-bit order; the twelfth is the pause key, not a button.
enum KeyIndex : int {
    KEY_UP, KEY_DOWN, KEY_LEFT, KEY_RIGHT, KEY_B, KEY_C, KEY_A, KEY_START, KEY_Z, KEY_Y, KEY_X,
    KEY_MENU, KEY_SLOTS = 16
};
constexpr int key_buttons = 11;  // KEY_UP..KEY_X drive pad bits 0-10

constexpr int rom_init_dir_chars = 260;

// Field names are the registry value names.
struct Settings {
    uint8_t Landscape;
    uint8_t LandscapeLeft;
    uint8_t SmoothStretch;
    uint8_t KeepBacklightOn;
    uint8_t PortraitLarge;
    uint8_t FastRender;
    uint8_t EnableScreenKeypad;
    uint8_t EnableShadow;
    uint32_t SoundSampleRate;
    uint8_t EnableZ80;
    uint8_t EnableSound;
    uint8_t Enable6Button;
    uint8_t SoundStereo;
    uint32_t FPSLimit;
    uint32_t SoundFilter;  // CoreSoundFilter
    wchar_t RomInitDir[rom_init_dir_chars];
    uint32_t active_keys[KEY_SLOTS];  // working copy while a game runs (input.h); not stored
    uint32_t keys[KEY_SLOTS];         // configured virtual-key codes, KeyIndex order
};
extern Settings settings;

// The range a stored or typed value is brought into before use: rates the sound chips and the
// wave ring are built for, and pacing rates that keep every wave slot between a few samples and
// a fraction of a second. Anything inside stays as it is (12000 Hz is used unchanged).
constexpr uint32_t min_sound_rate = 8000, max_sound_rate = 96000;
constexpr uint32_t min_fps_limit = 10, max_fps_limit = 1000;

// settings.cpp
// Defaults; the direction and start keys come from the Game API's default keys (display.h).
void settings_defaults();
HKEY open_settings_key();  // null when the key cannot be opened or created
void settings_load();      // values that cannot be read keep their current value
void settings_save();
// SoundSampleRate and FPSLimit in their safe ranges (FPSLimit 0 stays 0).
void settings_make_safe(Settings& s);
// The pacing rate the settings ask for: FPSLimit in its safe range; when it is 0, the console's
// own rate (50 for a PAL machine, else 60), so that a 50 Hz game neither runs fast nor makes
// more sound than plays.
int32_t settings_pace_fps(bool pal);
