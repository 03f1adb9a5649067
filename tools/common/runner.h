// Running a cartridge headless: what vexo-run, vexo-bench and the whole-machine tests share.
#pragma once

#include <cstdint>
#include <string>

#include "core/vexo_core.h"

struct RunnerConfig {
    uint32_t options = OPT_YM2612 | OPT_SN76496 | OPT_Z80 | OPT_STEREO | OPT_SIX_BUTTON | OPT_SHADOW;
    int32_t rate = 44100;
    bool sound = true;   // false: no sample buffer (sound_buffer stays null)
    bool idle_skip = true;  // false: every wait-loop iteration is emulated (core_set_idle_skip)
    CoreRegion region = CORE_REGION_AUTO;
    CoreSoundFilter filter = CORE_SOUND_FILTER_OFF;
};

// Starts a cartridge file: machine_init, cartridge_load, cartridge_insert. Returns 0, or 1 with
// a one-line message in *error.
int runner_start(const char* path, const RunnerConfig& config, std::string* error);
// The same from an image in memory (copied; the runner owns its copy).
int runner_start_image(const uint8_t* data, uint32_t size, const RunnerConfig& config,
                       std::string* error);
// Runs one frame with pad 1 holding `buttons`. With `render` the frame is drawn, and with
// `capture` too the picture is kept in runner_picture.
void runner_frame(uint32_t buttons, bool render = true, bool capture = true);
// Stops the cartridge and frees everything it had.
void runner_stop();

// The last rendered picture: runner_lines() lines (224, or 240 in the 240-line mode) of 320
// pixels as the line output hands them out (in 32-cell mode 32 black, 256 picture, 32 black).
// runner_width() is 320 or 256 and runner_picture_line(y) points at the first visible pixel of
// line y.
constexpr int runner_max_lines = 240;
extern uint16_t runner_picture[runner_max_lines * 320];
int runner_width();
int runner_lines();
const uint16_t* runner_picture_line(int y);
// The last frame's samples (interleaved stereo when OPT_STEREO) and their count of sample frames.
const int16_t* runner_samples();
int32_t runner_sample_frames();
// Work RAM word at a 68000 address 0xFF0000-0xFFFFFF.
uint16_t runner_ram16(uint32_t address);
