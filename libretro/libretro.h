// The libretro API as far as this core uses it: version 1 of the interface between a frontend
// (RetroArch and others) and an emulator built as a shared library. Numbers and layouts are the
// API's; names are the API's too, so that frontend documentation applies unchanged.
#pragma once

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define RETRO_API __attribute__((visibility("default")))

#define RETRO_API_VERSION 1

// Input devices. A subclass is a base device with a core-defined id above it.
#define RETRO_DEVICE_TYPE_SHIFT 8
#define RETRO_DEVICE_MASK ((1 << RETRO_DEVICE_TYPE_SHIFT) - 1)
#define RETRO_DEVICE_SUBCLASS(base, id) ((((id) + 1) << RETRO_DEVICE_TYPE_SHIFT) | (base))

#define RETRO_DEVICE_NONE 0
#define RETRO_DEVICE_JOYPAD 1
#define RETRO_DEVICE_MOUSE 2
#define RETRO_DEVICE_KEYBOARD 3
#define RETRO_DEVICE_LIGHTGUN 4
#define RETRO_DEVICE_ANALOG 5
#define RETRO_DEVICE_POINTER 6

// The RetroPad's buttons, laid out as a SNES pad: B bottom, Y left, X top, A right.
#define RETRO_DEVICE_ID_JOYPAD_B 0
#define RETRO_DEVICE_ID_JOYPAD_Y 1
#define RETRO_DEVICE_ID_JOYPAD_SELECT 2
#define RETRO_DEVICE_ID_JOYPAD_START 3
#define RETRO_DEVICE_ID_JOYPAD_UP 4
#define RETRO_DEVICE_ID_JOYPAD_DOWN 5
#define RETRO_DEVICE_ID_JOYPAD_LEFT 6
#define RETRO_DEVICE_ID_JOYPAD_RIGHT 7
#define RETRO_DEVICE_ID_JOYPAD_A 8
#define RETRO_DEVICE_ID_JOYPAD_X 9
#define RETRO_DEVICE_ID_JOYPAD_L 10
#define RETRO_DEVICE_ID_JOYPAD_R 11
#define RETRO_DEVICE_ID_JOYPAD_L2 12
#define RETRO_DEVICE_ID_JOYPAD_R2 13
#define RETRO_DEVICE_ID_JOYPAD_L3 14
#define RETRO_DEVICE_ID_JOYPAD_R3 15
// With RETRO_ENVIRONMENT_GET_INPUT_BITMASKS: every button of a pad in one call, bit = id.
#define RETRO_DEVICE_ID_JOYPAD_MASK 256

#define RETRO_REGION_NTSC 0
#define RETRO_REGION_PAL 1

#define RETRO_MEMORY_MASK 0xff
#define RETRO_MEMORY_SAVE_RAM 0
#define RETRO_MEMORY_RTC 1
#define RETRO_MEMORY_SYSTEM_RAM 2
#define RETRO_MEMORY_VIDEO_RAM 3

// Environment commands (retro_environment_t's cmd) and what their data points at.
#define RETRO_ENVIRONMENT_EXPERIMENTAL 0x10000
#define RETRO_ENVIRONMENT_GET_CAN_DUPE 3                // bool *
#define RETRO_ENVIRONMENT_SET_MESSAGE 6                 // const struct retro_message *
#define RETRO_ENVIRONMENT_SET_PERFORMANCE_LEVEL 8       // const unsigned *
#define RETRO_ENVIRONMENT_SET_PIXEL_FORMAT 10           // const enum retro_pixel_format *
#define RETRO_ENVIRONMENT_SET_INPUT_DESCRIPTORS 11      // const struct retro_input_descriptor *
#define RETRO_ENVIRONMENT_GET_VARIABLE 15               // struct retro_variable *
#define RETRO_ENVIRONMENT_SET_VARIABLES 16              // const struct retro_variable *
#define RETRO_ENVIRONMENT_GET_VARIABLE_UPDATE 17        // bool *
#define RETRO_ENVIRONMENT_SET_SUPPORT_NO_GAME 18        // const bool *
#define RETRO_ENVIRONMENT_GET_LOG_INTERFACE 27          // struct retro_log_callback *
#define RETRO_ENVIRONMENT_SET_SYSTEM_AV_INFO 32         // const struct retro_system_av_info *
#define RETRO_ENVIRONMENT_SET_CONTROLLER_INFO 35        // const struct retro_controller_info *
#define RETRO_ENVIRONMENT_SET_GEOMETRY 37               // const struct retro_game_geometry *
#define RETRO_ENVIRONMENT_SET_SERIALIZATION_QUIRKS 44   // uint64_t *
#define RETRO_ENVIRONMENT_GET_INPUT_BITMASKS (51 | RETRO_ENVIRONMENT_EXPERIMENTAL)  // bool *

enum retro_pixel_format {
    RETRO_PIXEL_FORMAT_0RGB1555 = 0,
    RETRO_PIXEL_FORMAT_XRGB8888 = 1,
    RETRO_PIXEL_FORMAT_RGB565 = 2,
    RETRO_PIXEL_FORMAT_UNKNOWN = INT32_MAX
};

enum retro_log_level {
    RETRO_LOG_DEBUG = 0,
    RETRO_LOG_INFO,
    RETRO_LOG_WARN,
    RETRO_LOG_ERROR,
    RETRO_LOG_DUMMY = INT32_MAX
};

typedef void (*retro_log_printf_t)(enum retro_log_level level, const char* fmt, ...);

struct retro_log_callback {
    retro_log_printf_t log;
};

struct retro_message {
    const char* msg;
    unsigned frames;
};

struct retro_system_info {
    const char* library_name;
    const char* library_version;
    const char* valid_extensions;  // '|'-separated, without dots
    bool need_fullpath;            // false: the frontend hands the content's bytes
    bool block_extract;            // true: the frontend must not unpack archives itself
};

struct retro_game_geometry {
    unsigned base_width;
    unsigned base_height;
    unsigned max_width;
    unsigned max_height;
    float aspect_ratio;  // <= 0: base_width / base_height
};

struct retro_system_timing {
    double fps;
    double sample_rate;
};

struct retro_system_av_info {
    struct retro_game_geometry geometry;
    struct retro_system_timing timing;
};

// A core option: SET_VARIABLES takes "Description; first|second|..." values (the first is the
// default) in an array closed by a null key; GET_VARIABLE fills in the value chosen.
struct retro_variable {
    const char* key;
    const char* value;
};

struct retro_game_info {
    const char* path;
    const void* data;
    size_t size;
    const char* meta;
};

struct retro_input_descriptor {
    unsigned port;
    unsigned device;
    unsigned index;
    unsigned id;
    const char* description;  // null ends the array
};

struct retro_controller_description {
    const char* desc;
    unsigned id;
};

// One per port, closed by an entry with no types.
struct retro_controller_info {
    const struct retro_controller_description* types;
    unsigned num_types;
};

typedef bool (*retro_environment_t)(unsigned cmd, void* data);
typedef void (*retro_video_refresh_t)(const void* data, unsigned width, unsigned height, size_t pitch);
typedef void (*retro_audio_sample_t)(int16_t left, int16_t right);
typedef size_t (*retro_audio_sample_batch_t)(const int16_t* data, size_t frames);
typedef void (*retro_input_poll_t)(void);
typedef int16_t (*retro_input_state_t)(unsigned port, unsigned device, unsigned index, unsigned id);

RETRO_API void retro_set_environment(retro_environment_t);
RETRO_API void retro_set_video_refresh(retro_video_refresh_t);
RETRO_API void retro_set_audio_sample(retro_audio_sample_t);
RETRO_API void retro_set_audio_sample_batch(retro_audio_sample_batch_t);
RETRO_API void retro_set_input_poll(retro_input_poll_t);
RETRO_API void retro_set_input_state(retro_input_state_t);

RETRO_API void retro_init(void);
RETRO_API void retro_deinit(void);
RETRO_API unsigned retro_api_version(void);
RETRO_API void retro_get_system_info(struct retro_system_info* info);
RETRO_API void retro_get_system_av_info(struct retro_system_av_info* info);
RETRO_API void retro_set_controller_port_device(unsigned port, unsigned device);
RETRO_API void retro_reset(void);
RETRO_API void retro_run(void);

RETRO_API size_t retro_serialize_size(void);
RETRO_API bool retro_serialize(void* data, size_t size);
RETRO_API bool retro_unserialize(const void* data, size_t size);

RETRO_API void retro_cheat_reset(void);
RETRO_API void retro_cheat_set(unsigned index, bool enabled, const char* code);

RETRO_API bool retro_load_game(const struct retro_game_info* game);
RETRO_API bool retro_load_game_special(unsigned game_type, const struct retro_game_info* info, size_t num_info);
RETRO_API void retro_unload_game(void);
RETRO_API unsigned retro_get_region(void);

RETRO_API void* retro_get_memory_data(unsigned id);
RETRO_API size_t retro_get_memory_size(unsigned id);

#ifdef __cplusplus
}
#endif
