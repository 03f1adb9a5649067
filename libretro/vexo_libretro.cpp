// Vexo as a libretro core: the frontend's calls turned into the core face's, nothing more. The
// frontend hands the cartridge's bytes (need_fullpath false) so that content it fetched from an
// archive, a playlist or the network goes through the same loader rules as a file, zip included.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "core/vexo_core.h"
#include "libretro/libretro.h"

namespace {

// The console's own frame rates: the master clock over 3420 clocks a line and 262 or 313 lines.
constexpr double ntsc_fps = 53693175.0 / (3420.0 * 262.0);
constexpr double pal_fps = 53203424.0 / (3420.0 * 313.0);

constexpr int max_width = 320;
constexpr int max_height = 240;
constexpr int border_32_cells = 32;  // each side of a 32-cell line in the line output
constexpr int32_t max_rate = 48000;

struct Settings {
    uint32_t options = CoreConfig{}.options;
    int32_t rate = 44100;
    CoreRegion region = CORE_REGION_AUTO;
    CoreSoundFilter filter = CORE_SOUND_FILTER_OFF;
};

void log_stderr(enum retro_log_level level, const char* fmt, ...) {
    if (level < RETRO_LOG_WARN) return;
    va_list args;
    va_start(args, fmt);
    std::vfprintf(stderr, fmt, args);
    va_end(args);
}

retro_environment_t environment;
retro_video_refresh_t video_out;
retro_audio_sample_batch_t audio_out;
retro_input_poll_t input_poll;
retro_input_state_t input_state;
retro_log_printf_t log_out = log_stderr;
bool input_bitmasks;

Settings settings;
bool loaded;
uint8_t* image;
size_t state_size;  // for the loaded cartridge and the current options
int height = 224;

// Frames go out as XRGB8888 at the console's own output levels, or as the core's RGB565 to a
// frontend that takes only that.
bool xrgb;
uint32_t picture[max_width * max_height];
uint16_t picture_565[max_width * max_height];
int16_t sound[core_max_sample_frames(max_rate) * 2];

// The subclasses a port can hold; a plain joypad is taken as the six-button pad the core
// emulates by default.
constexpr unsigned pad_3_button = RETRO_DEVICE_SUBCLASS(RETRO_DEVICE_JOYPAD, 0);
constexpr unsigned pad_6_button = RETRO_DEVICE_SUBCLASS(RETRO_DEVICE_JOYPAD, 1);
unsigned port_device[2] = {RETRO_DEVICE_JOYPAD, RETRO_DEVICE_JOYPAD};

// The Mega Drive pad on a RetroPad: A B C along the bottom row, X Y Z on the shoulders and top
// row, as the six-button pad lays them out.
struct PadButton {
    unsigned id;
    uint32_t bit;
    const char* name;
};
constexpr PadButton pad_buttons[] = {
    {RETRO_DEVICE_ID_JOYPAD_UP, PAD_UP, "Up"},          {RETRO_DEVICE_ID_JOYPAD_DOWN, PAD_DOWN, "Down"},
    {RETRO_DEVICE_ID_JOYPAD_LEFT, PAD_LEFT, "Left"},    {RETRO_DEVICE_ID_JOYPAD_RIGHT, PAD_RIGHT, "Right"},
    {RETRO_DEVICE_ID_JOYPAD_Y, PAD_A, "A"},             {RETRO_DEVICE_ID_JOYPAD_B, PAD_B, "B"},
    {RETRO_DEVICE_ID_JOYPAD_A, PAD_C, "C"},             {RETRO_DEVICE_ID_JOYPAD_L, PAD_X, "X"},
    {RETRO_DEVICE_ID_JOYPAD_X, PAD_Y, "Y"},             {RETRO_DEVICE_ID_JOYPAD_R, PAD_Z, "Z"},
    {RETRO_DEVICE_ID_JOYPAD_START, PAD_START, "Start"}, {RETRO_DEVICE_ID_JOYPAD_SELECT, PAD_MODE, "Mode"},
};
constexpr uint32_t six_button_only = PAD_X | PAD_Y | PAD_Z | PAD_MODE;

// ---- core options ----------------------------------------------------------------------------

const retro_variable variables[] = {
    {"vexo_region", "Region (at the next reset); Auto|USA|Europe|Japan"},
    {"vexo_renderer", "Renderer; Accurate|Fast"},
    {"vexo_shadow_highlight", "Shadow/highlight; Enabled|Disabled"},
    {"vexo_z80", "Z80 sound processor; Enabled|Disabled"},
    {"vexo_sample_rate", "Sample rate (Hz); 44100|48000|32000|22050"},
    {"vexo_sound_filter", "Sound filter; Off|First consoles' low-pass|Later consoles' low-pass"},
    {nullptr, nullptr},
};

const char* variable(const char* key) {
    retro_variable v{key, nullptr};
    return environment && environment(RETRO_ENVIRONMENT_GET_VARIABLE, &v) ? v.value : nullptr;
}

bool is(const char* value, const char* expected) { return value && std::strcmp(value, expected) == 0; }

void set_option(uint32_t& options, uint32_t bit, bool on) { options = on ? options | bit : options & ~bit; }

bool any_six_button() {
    for (unsigned d : port_device)
        if (d == RETRO_DEVICE_JOYPAD || d == pad_6_button) return true;
    return false;
}

// The settings the options and ports ask for; an option the frontend does not know keeps its
// default.
Settings wanted_settings() {
    Settings s;
    const char* region = variable("vexo_region");
    s.region = is(region, "USA") ? CORE_REGION_USA : is(region, "Europe") ? CORE_REGION_EUROPE
             : is(region, "Japan") ? CORE_REGION_JAPAN : CORE_REGION_AUTO;
    set_option(s.options, OPT_FAST, is(variable("vexo_renderer"), "Fast"));
    set_option(s.options, OPT_SHADOW, !is(variable("vexo_shadow_highlight"), "Disabled"));
    set_option(s.options, OPT_Z80, !is(variable("vexo_z80"), "Disabled"));
    set_option(s.options, OPT_SIX_BUTTON, any_six_button());
    long rate = 0;
    if (const char* r = variable("vexo_sample_rate")) rate = std::strtol(r, nullptr, 10);
    if (rate >= 8000 && rate <= max_rate) s.rate = int32_t(rate);
    const char* filter = variable("vexo_sound_filter");
    s.filter = is(filter, "First consoles' low-pass")   ? CORE_SOUND_FILTER_FIRST
               : is(filter, "Later consoles' low-pass") ? CORE_SOUND_FILTER_LATER
                                                        : CORE_SOUND_FILTER_OFF;
    return s;
}

// Takes effect at the next insert or reset, as on a console whose region switch is moved.
void use_region(CoreRegion region) { core_set_region(region); }

// ---- picture and sound -----------------------------------------------------------------------

int32_t store_line(int32_t line, const uint16_t* pixels) {
    if (line < 0 || line >= max_height) return 0;
    if (xrgb) core_line_to_rgb888(pixels, picture + line * max_width, max_width);
    else std::memcpy(picture_565 + line * max_width, pixels, sizeof(uint16_t) * max_width);
    return 0;
}

retro_game_geometry geometry() { return {max_width, unsigned(height), max_width, max_height, 4.0f / 3.0f}; }

// The sample rate reported is what one frame's samples last at the console's frame rate, so that
// the frontend's clock and the core's samples never drift apart.
retro_system_timing timing() {
    const double fps = loaded && core_info().pal ? pal_fps : ntsc_fps;
    const int32_t samples = loaded ? core_samples_per_frame() : settings.rate / 60;
    return {fps, samples * fps};
}

uint32_t read_pad(unsigned port) {
    if ((port_device[port] & RETRO_DEVICE_MASK) != RETRO_DEVICE_JOYPAD) return 0;
    uint32_t held = 0;
    if (input_bitmasks) {
        const auto mask = uint16_t(input_state(port, RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_MASK));
        for (const PadButton& b : pad_buttons)
            if (mask & (1u << b.id)) held |= b.bit;
    } else {
        for (const PadButton& b : pad_buttons)
            if (input_state(port, RETRO_DEVICE_JOYPAD, 0, b.id)) held |= b.bit;
    }
    return port_device[port] == pad_3_button ? held & ~six_button_only : held;
}

void apply_settings(const Settings& s) {
    const bool rerated = s.rate != settings.rate;
    if (s.region != settings.region) use_region(s.region);
    settings = s;
    if (!loaded) return;
    core_configure(settings.options, settings.rate);
    core_set_sound_filter(settings.filter);
    state_size = core_state_size();
    if (rerated) {
        retro_system_av_info av{geometry(), timing()};
        environment(RETRO_ENVIRONMENT_SET_SYSTEM_AV_INFO, &av);
    }
}

void describe_input() {
    retro_input_descriptor descriptors[2 * std::size(pad_buttons) + 1] = {};
    size_t n = 0;
    for (unsigned port = 0; port < 2; ++port)
        for (const PadButton& b : pad_buttons) descriptors[n++] = {port, RETRO_DEVICE_JOYPAD, 0, b.id, b.name};
    environment(RETRO_ENVIRONMENT_SET_INPUT_DESCRIPTORS, descriptors);
}

}  // namespace

// ---- the entry points ------------------------------------------------------------------------

void retro_set_environment(retro_environment_t cb) {
    environment = cb;
    bool no_game = false;
    cb(RETRO_ENVIRONMENT_SET_SUPPORT_NO_GAME, &no_game);
    cb(RETRO_ENVIRONMENT_SET_VARIABLES, const_cast<retro_variable*>(variables));
    static const retro_controller_description pads[] = {
        {"6-button pad", pad_6_button},
        {"3-button pad", pad_3_button},
    };
    static const retro_controller_info ports[] = {{pads, 2}, {pads, 2}, {nullptr, 0}};
    cb(RETRO_ENVIRONMENT_SET_CONTROLLER_INFO, const_cast<retro_controller_info*>(ports));
    retro_log_callback logging{};
    log_out = cb(RETRO_ENVIRONMENT_GET_LOG_INTERFACE, &logging) && logging.log ? logging.log : log_stderr;
}

void retro_set_video_refresh(retro_video_refresh_t cb) { video_out = cb; }
void retro_set_audio_sample(retro_audio_sample_t) {}
void retro_set_audio_sample_batch(retro_audio_sample_batch_t cb) { audio_out = cb; }
void retro_set_input_poll(retro_input_poll_t cb) { input_poll = cb; }
void retro_set_input_state(retro_input_state_t cb) { input_state = cb; }

void retro_init() {
    bool bitmasks = false;
    input_bitmasks = environment && environment(RETRO_ENVIRONMENT_GET_INPUT_BITMASKS, &bitmasks) && bitmasks;
}

void retro_deinit() { retro_unload_game(); }

unsigned retro_api_version() { return RETRO_API_VERSION; }

namespace {
// The program's version, as the handheld's title shows it (core version 0x047 reads 0.047).
const char* version_text() {
    static char text[16] = {};
    if (!text[0]) std::snprintf(text, sizeof text, "%x.%.3x", core_version >> 12, core_version & 0xFFF);
    return text;
}
}  // namespace

void retro_get_system_info(retro_system_info* info) {
    *info = {"Vexo", version_text(), "bin|gen|md|smd|zip", false, false};
}

void retro_get_system_av_info(retro_system_av_info* info) { *info = {geometry(), timing()}; }

void retro_set_controller_port_device(unsigned port, unsigned device) {
    if (port >= 2) return;
    port_device[port] = device;
    Settings s = settings;
    set_option(s.options, OPT_SIX_BUTTON, any_six_button());
    apply_settings(s);
}

bool retro_load_game(const retro_game_info* game) {
    retro_unload_game();
    if (!game || (!game->data && !game->path)) return false;
    retro_pixel_format format = RETRO_PIXEL_FORMAT_XRGB8888;
    xrgb = environment && environment(RETRO_ENVIRONMENT_SET_PIXEL_FORMAT, &format);
    format = RETRO_PIXEL_FORMAT_RGB565;
    if (!xrgb && (!environment || !environment(RETRO_ENVIRONMENT_SET_PIXEL_FORMAT, &format))) {
        log_out(RETRO_LOG_ERROR, "vexo: the frontend takes neither XRGB8888 nor RGB565 pictures\n");
        return false;
    }
    settings = wanted_settings();
    core_init({settings.options, settings.rate});
    uint32_t size = 0;
    int rc = game->data ? core_load_memory(static_cast<const uint8_t*>(game->data), game->size, &image, &size)
                        : core_load_file(game->path, &image, &size);
    if (rc != 0) {
        log_out(RETRO_LOG_ERROR, "vexo: %s\n", rc == 3 ? "no memory for the bank-switch buffer" : "not a cartridge image");
        std::free(image);
        image = nullptr;
        core_exit();
        return false;
    }
    use_region(settings.region);
    core_insert(image, size);
    core_set_sound_filter(settings.filter);
    loaded = true;
    state_size = core_state_size();
    height = core_picture_lines();
    std::memset(picture, 0, sizeof picture);
    std::memset(picture_565, 0, sizeof picture_565);
    describe_input();
    return true;
}

bool retro_load_game_special(unsigned, const retro_game_info*, size_t) { return false; }

void retro_unload_game() {
    if (!loaded) return;
    core_eject();
    std::free(image);
    image = nullptr;
    core_exit();
    loaded = false;
}

unsigned retro_get_region() { return loaded && core_info().pal ? RETRO_REGION_PAL : RETRO_REGION_NTSC; }

void retro_reset() {
    if (!loaded) return;
    use_region(settings.region);
    core_reset();
}

void retro_run() {
    if (!loaded || !video_out || !audio_out || !input_poll || !input_state) return;
    bool changed = false;
    if (environment(RETRO_ENVIRONMENT_GET_VARIABLE_UPDATE, &changed) && changed) apply_settings(wanted_settings());

    input_poll();
    CoreFrame frame;
    frame.pads[0] = read_pad(0);
    frame.pads[1] = read_pad(1);
    frame.line = store_line;
    frame.sound = sound;
    const int32_t samples = core_frame(frame);

    const int lines = core_picture_lines();
    if (lines != height) {
        height = lines;
        retro_game_geometry g = geometry();
        environment(RETRO_ENVIRONMENT_SET_GEOMETRY, &g);
    }
    const bool narrow = core_screen_cells() == 32;
    const unsigned width = narrow ? 256 : 320;
    const int crop = narrow ? border_32_cells : 0;
    if (xrgb) {
        video_out(picture + crop, width, unsigned(height), max_width * sizeof(uint32_t));
    } else {
        video_out(picture_565 + crop, width, unsigned(height), max_width * sizeof(uint16_t));
    }
    audio_out(sound, size_t(samples));
}

size_t retro_serialize_size() { return loaded ? state_size : 0; }

bool retro_serialize(void* data, size_t size) {
    if (!loaded || !data || size < state_size) return false;
    if (core_state_save_memory(static_cast<uint8_t*>(data), state_size) != 0) return false;
    std::memset(static_cast<uint8_t*>(data) + state_size, 0, size - state_size);
    return true;
}

// Every state a frontend hands back was made by retro_serialize of this build (rewind, run-ahead,
// netplay, its state files), so anything else is refused before the machine is touched: what
// the core's own check refuses (marker, version, a size that does not fit them and the options),
// any size but this cartridge's and any version but this build's.
bool retro_unserialize(const void* data, size_t size) {
    if (!loaded || !data) return false;
    const auto* blob = static_cast<const uint8_t*>(data);
    const char* why = "a size other than this cartridge's";
    bool fits = size == state_size && core_state_check(blob, size, &why) == 0;
    if (fits && (blob[8] | blob[9] << 8 | blob[10] << 16 | uint32_t(blob[11]) << 24) != core_version) {
        why = "an older version";
        fits = false;
    }
    if (!fits || core_state_load_memory(blob, size) != 0) {
        log_out(RETRO_LOG_WARN, "vexo: refused a save state that does not fit this cartridge and these options (%s)\n", why);
        return false;
    }
    return true;
}

// The frontend's cheats patch memory through retro_get_memory_data; no codes are decoded here.
void retro_cheat_reset() {}
void retro_cheat_set(unsigned, bool, const char*) {}

void* retro_get_memory_data(unsigned id) {
    if (!loaded) return nullptr;
    switch (id & RETRO_MEMORY_MASK) {
    case RETRO_MEMORY_SAVE_RAM: return core_cart_ram().data;
    // Work RAM as the core keeps it: 16-bit words in host order, so the byte at 68000 address
    // 0xFF0000 + a sits at offset a ^ 1 on a little-endian host.
    case RETRO_MEMORY_SYSTEM_RAM: return core_work_ram();
    default: return nullptr;
    }
}

size_t retro_get_memory_size(unsigned id) {
    if (!loaded) return 0;
    switch (id & RETRO_MEMORY_MASK) {
    case RETRO_MEMORY_SAVE_RAM: return core_cart_ram().size;
    case RETRO_MEMORY_SYSTEM_RAM: return core_work_ram_size;
    default: return 0;
    }
}
