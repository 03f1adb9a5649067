// A small libretro frontend for the tests and the benchmark: opens the built core with dlopen,
// answers its environment calls and keeps what it hands out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "libretro/libretro.h"

struct RetroCore {
    void (*set_environment)(retro_environment_t);
    void (*set_video_refresh)(retro_video_refresh_t);
    void (*set_audio_sample)(retro_audio_sample_t);
    void (*set_audio_sample_batch)(retro_audio_sample_batch_t);
    void (*set_input_poll)(retro_input_poll_t);
    void (*set_input_state)(retro_input_state_t);
    void (*init)();
    void (*deinit)();
    unsigned (*api_version)();
    void (*get_system_info)(retro_system_info*);
    void (*get_system_av_info)(retro_system_av_info*);
    void (*set_controller_port_device)(unsigned, unsigned);
    void (*reset)();
    void (*run)();
    size_t (*serialize_size)();
    bool (*serialize)(void*, size_t);
    bool (*unserialize)(const void*, size_t);
    bool (*load_game)(const retro_game_info*);
    void (*unload_game)();
    unsigned (*get_region)();
    void* (*get_memory_data)(unsigned);
    size_t (*get_memory_size)(unsigned);
};

// What the frontend saw, and what it answers. There is one host, as there is one core.
struct RetroHost {
    RetroCore core{};
    std::string error;  // why open() failed

    // Answers.
    std::map<std::string, std::string> options;  // core options; missing keys are unknown
    bool options_changed = false;                 // reported once by GET_VARIABLE_UPDATE
    bool offer_bitmasks = true;
    bool take_xrgb8888 = true;  // false: a frontend that takes only RGB565 pictures
    uint16_t held[2] = {0, 0};  // RetroPad buttons held, bit = RETRO_DEVICE_ID_JOYPAD_*
    bool keep_output = true;    // false: count calls only (the benchmark)

    // Seen.
    int pixel_format = -1;
    std::vector<retro_variable> variables_offered;  // copies of the pointers
    std::vector<uint32_t> picture;                   // the last frame as 0x00RRGGBB, rows packed
    std::vector<uint16_t> picture_565;               // and as handed when it came as RGB565
    unsigned width = 0, height = 0;
    int video_calls = 0;
    std::vector<int16_t> sound;  // the last batch, interleaved stereo
    size_t sound_frames = 0;
    int audio_calls = 0;
    int av_info_changes = 0;
    retro_system_av_info av_info_set{};
    int geometry_changes = 0;
};

extern RetroHost host;

// Opens the core at `path`, installs the callbacks and calls retro_init. True on success.
bool host_open(const char* path);
void host_close();
// Loads an image from bytes (as need_fullpath false asks) and reports the result.
bool host_load(const std::vector<uint8_t>& image);
std::vector<uint8_t> read_file(const std::string& path);

// The last picture as 8-bit RGB (an RGB565 one with each channel widened by repeating its top
// bits).
std::vector<uint8_t> host_picture_rgb();

// A PNG as 8-bit RGB rows; false when it cannot be read.
bool png_read_rgb(const std::string& path, std::vector<uint8_t>* rgb, unsigned* width, unsigned* height);
