/*
 * Binds a libretro core's entry points out of a shared library and plays the frontend to it. The
 * callbacks carry no user pointer, so they take their answers from the one global host and leave
 * there what the core hands them. host_open comes first, since it fills the function table that
 * host_load and the tests call through; while the core runs, it calls back into the video, audio
 * and input functions here. The PNG reader and the RGB export share one byte layout, so their
 * pictures can be compared directly.
 */
#include "tests/libretro/retro_host.h"

#include <dlfcn.h>
#include <png.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

RetroHost host;

namespace {

void* library;

void host_log(enum retro_log_level level, const char* fmt, ...) {
    if (level < RETRO_LOG_WARN) return;
    va_list args;
    va_start(args, fmt);
    std::vfprintf(stderr, fmt, args);
    va_end(args);
}

bool environment(unsigned cmd, void* data) {
    switch (cmd) {
    case RETRO_ENVIRONMENT_SET_PIXEL_FORMAT:
        // Recorded even when refused: a core turned down for XRGB8888 that then asks for RGB565
        // leaves RGB565 here, and video() converts by this value.
        host.pixel_format = *static_cast<const int*>(data);
        return host.pixel_format == RETRO_PIXEL_FORMAT_RGB565 ||
               (host.take_xrgb8888 && host.pixel_format == RETRO_PIXEL_FORMAT_XRGB8888);
    case RETRO_ENVIRONMENT_GET_VARIABLE: {
        auto* v = static_cast<retro_variable*>(data);
        auto it = host.options.find(v->key);
        // The pointer reaches into the map's own string, so it holds until that option is changed
        // or the map is replaced.
        v->value = it == host.options.end() ? nullptr : it->second.c_str();
        return it != host.options.end();
    }
    case RETRO_ENVIRONMENT_SET_VARIABLES:
        host.variables_offered.clear();
        // The list ends at an entry with a null key.
        for (auto* v = static_cast<const retro_variable*>(data); v->key; ++v) host.variables_offered.push_back(*v);
        return true;
    case RETRO_ENVIRONMENT_GET_VARIABLE_UPDATE:
        *static_cast<bool*>(data) = host.options_changed;
        host.options_changed = false;
        return true;
    case RETRO_ENVIRONMENT_GET_LOG_INTERFACE:
        static_cast<retro_log_callback*>(data)->log = host_log;
        return true;
    case RETRO_ENVIRONMENT_GET_INPUT_BITMASKS:
        if (data) *static_cast<bool*>(data) = host.offer_bitmasks;
        return host.offer_bitmasks;
    case RETRO_ENVIRONMENT_SET_SYSTEM_AV_INFO:
        host.av_info_set = *static_cast<const retro_system_av_info*>(data);
        ++host.av_info_changes;
        return true;
    case RETRO_ENVIRONMENT_SET_GEOMETRY:
        ++host.geometry_changes;
        return true;
    case RETRO_ENVIRONMENT_SET_SUPPORT_NO_GAME:
    case RETRO_ENVIRONMENT_SET_CONTROLLER_INFO:
    case RETRO_ENVIRONMENT_SET_INPUT_DESCRIPTORS:
        return true;
    default:
        return false;
    }
}

void video(const void* data, unsigned width, unsigned height, size_t pitch) {
    ++host.video_calls;
    // A null picture means the last frame is shown again, so the stored one stays; the call has
    // been counted by then.
    if (!host.keep_output || !data) return;
    host.width = width;
    host.height = height;
    host.picture.resize(size_t(width) * height);
    const bool xrgb = host.pixel_format == RETRO_PIXEL_FORMAT_XRGB8888;
    if (!xrgb) host.picture_565.resize(size_t(width) * height);
    for (unsigned y = 0; y < height; ++y) {
        // pitch is in bytes and may exceed the visible row, so rows are found by pitch and stored
        // without the padding.
        const auto* row = static_cast<const uint8_t*>(data) + y * pitch;
        uint32_t* out = host.picture.data() + size_t(y) * width;
        if (xrgb) {
            std::memcpy(out, row, width * sizeof(uint32_t));
            continue;
        }
        uint16_t* in = host.picture_565.data() + size_t(y) * width;
        std::memcpy(in, row, width * sizeof(uint16_t));
        for (unsigned x = 0; x < width; ++x) {
            const unsigned p = in[x], r = (p >> 11) & 31, g = (p >> 5) & 63, b = p & 31;
            // Repeating the top bits fills the 8-bit range: red 31 gives 248 | 7 = 255 and red 16
            // gives 128 | 4 = 132. A bare shift would stop at 248.
            out[x] = ((r << 3) | (r >> 2)) << 16 | ((g << 2) | (g >> 4)) << 8 | ((b << 3) | (b >> 2));
        }
    }
}

void audio_sample(int16_t, int16_t) {}

size_t audio_batch(const int16_t* data, size_t frames) {
    ++host.audio_calls;
    host.sound_frames = frames;
    // A frame is a stereo pair, hence two samples for each. assign replaces the previous batch, so
    // a test that wants the whole sound collects it after each run.
    if (host.keep_output) host.sound.assign(data, data + frames * 2);
    return frames;
}

void input_poll() {}

int16_t input_state(unsigned port, unsigned device, unsigned, unsigned id) {
    if (port >= 2 || device != RETRO_DEVICE_JOYPAD) return 0;
    if (id == RETRO_DEVICE_ID_JOYPAD_MASK) return host.offer_bitmasks ? int16_t(host.held[port]) : 0;
    return id < 16 ? (host.held[port] >> id) & 1 : 0;
}

template <typename F>
bool bind(F*& fn, const char* name) {
    fn = reinterpret_cast<F*>(dlsym(library, name));
    if (!fn) host.error = std::string("missing entry point ") + name;
    return fn != nullptr;
}

}  // namespace

bool host_open(const char* path) {
    library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        host.error = dlerror();
        return false;
    }
    RetroCore& c = host.core;
    // The chain stops at the first missing name, so error holds that one and nothing in the core
    // has been called yet.
    bool ok = bind(c.set_environment, "retro_set_environment") &&
              bind(c.set_video_refresh, "retro_set_video_refresh") &&
              bind(c.set_audio_sample, "retro_set_audio_sample") &&
              bind(c.set_audio_sample_batch, "retro_set_audio_sample_batch") &&
              bind(c.set_input_poll, "retro_set_input_poll") && bind(c.set_input_state, "retro_set_input_state") &&
              bind(c.init, "retro_init") && bind(c.deinit, "retro_deinit") &&
              bind(c.api_version, "retro_api_version") && bind(c.get_system_info, "retro_get_system_info") &&
              bind(c.get_system_av_info, "retro_get_system_av_info") &&
              bind(c.set_controller_port_device, "retro_set_controller_port_device") &&
              bind(c.reset, "retro_reset") && bind(c.run, "retro_run") &&
              bind(c.serialize_size, "retro_serialize_size") && bind(c.serialize, "retro_serialize") &&
              bind(c.unserialize, "retro_unserialize") && bind(c.load_game, "retro_load_game") &&
              bind(c.unload_game, "retro_unload_game") && bind(c.get_region, "retro_get_region") &&
              bind(c.get_memory_data, "retro_get_memory_data") && bind(c.get_memory_size, "retro_get_memory_size");
    if (!ok) return false;
    // The environment callback goes in first and init comes last, because the core may ask its
    // questions as soon as it is initialised.
    c.set_environment(environment);
    c.set_video_refresh(video);
    c.set_audio_sample(audio_sample);
    c.set_audio_sample_batch(audio_batch);
    c.set_input_poll(input_poll);
    c.set_input_state(input_state);
    c.init();
    return true;
}

void host_close() {
    if (!library) return;
    // deinit is code inside the library, so it has to run before dlclose. Clearing the handle
    // makes a second close return at once.
    host.core.deinit();
    dlclose(library);
    library = nullptr;
}

bool host_load(const std::vector<uint8_t>& image) {
    // game points at the caller's bytes without copying them; the path is a label, and no file of
    // that name is written here.
    retro_game_info game{"cartridge.bin", image.data(), image.size(), nullptr};
    return host.core.load_game(&game);
}

std::vector<uint8_t> read_file(const std::string& path) {
    // A file that cannot be opened gives an empty vector, which callers have to notice by its
    // size.
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

std::vector<uint8_t> host_picture_rgb() {
    std::vector<uint8_t> rgb(host.picture.size() * 3);
    for (size_t i = 0; i < host.picture.size(); ++i) {
        const uint32_t p = host.picture[i];
        rgb[3 * i] = uint8_t(p >> 16);
        rgb[3 * i + 1] = uint8_t(p >> 8);
        rgb[3 * i + 2] = uint8_t(p);
    }
    return rgb;
}

bool png_read_rgb(const std::string& path, std::vector<uint8_t>* rgb, unsigned* width, unsigned* height) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    // Set before the size is taken, since PNG_IMAGE_SIZE counts the format's channels: 320x224 in
    // RGB needs 215040 bytes.
    image.format = PNG_FORMAT_RGB;
    rgb->resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb->data(), 0, nullptr)) {
        png_image_free(&image);
        return false;
    }
    *width = image.width;
    *height = image.height;
    return true;
}
