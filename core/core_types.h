// The few names that both the core's face and its insides use: option and pad bits, the core
// version and the line output's shape.
#pragma once

#include <cstdint>

// core_options bits.
enum CoreOptions : uint32_t {
    OPT_YM2612 = 0x01,
    OPT_SN76496 = 0x02,
    OPT_Z80 = 0x04,
    OPT_STEREO = 0x08,
    OPT_FAST = 0x10,
    OPT_SIX_BUTTON = 0x20,
    OPT_SHADOW = 0x40,
};

// Joypad bits of pads[], 1 = held.
enum PadBits : uint32_t {
    PAD_UP = 1u << 0,
    PAD_DOWN = 1u << 1,
    PAD_LEFT = 1u << 2,
    PAD_RIGHT = 1u << 3,
    PAD_B = 1u << 4,
    PAD_C = 1u << 5,
    PAD_A = 1u << 6,
    PAD_START = 1u << 7,
    PAD_Z = 1u << 8,
    PAD_Y = 1u << 9,
    PAD_X = 1u << 10,
    PAD_MODE = 1u << 11,
};

constexpr uint32_t core_version = 0x47;

// The console a cartridge runs on: AUTO takes it from the cartridge header (Europe first when the
// header names several), the others set the version register and the video standard as that
// region's console has them (Japan and USA 60 Hz, Europe 50 Hz).
enum CoreRegion : uint8_t { CORE_REGION_AUTO = 0, CORE_REGION_JAPAN, CORE_REGION_USA, CORE_REGION_EUROPE };

// The optional low-pass of a console model's audio output (off by default): the first
// consoles' or the later consoles'.
enum CoreSoundFilter : int32_t { CORE_SOUND_FILTER_OFF = 0, CORE_SOUND_FILTER_FIRST, CORE_SOUND_FILTER_LATER };

// Line output: (line 0-223, or 0-239 in the 240-line mode, 320 pixels) -> how many following
// lines to skip.
using CoreLineFn = int32_t (*)(int32_t line, const uint16_t* pixels);
