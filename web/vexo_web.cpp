// The web page's face on the core: plain C calls that the page's module reaches through the
// wasm exports. The page copies a cartridge into memory it got from malloc, then steps frames;
// each frame leaves its picture as RGBA and its sound as 16-bit stereo in buffers here, which
// the page reads straight out of wasm memory.
#include <emscripten/emscripten.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/vexo_core.h"

namespace {

constexpr int max_lines = 240;
constexpr int line_width = 320;

uint8_t* image;
// The frame in RGBA as the line output hands it out, 320 pixels a line; after the frame, in
// 32-cell mode, compacted in place to the 256 pixels between the borders.
uint32_t rgba[max_lines * line_width];
int width = 320, height = 224;
std::vector<int16_t> samples;
std::vector<uint8_t> state;
char title[49];

// Each line in the console's own levels, as vexo-run's pictures have them.
int32_t keep_line(int32_t line, const uint16_t* pixels) {
    if (line < 0 || line >= max_lines) return 0;
    uint32_t* out = rgba + line * line_width;
    core_line_to_rgb888(pixels, out, line_width);
    // 0x00RRGGBB to the canvas's bytes R, G, B, A.
    for (int x = 0; x < line_width; ++x) {
        const uint32_t v = out[x];
        out[x] = 0xFF000000u | (v & 0xFF) << 16 | (v & 0xFF00) | (v >> 16 & 0xFF);
    }
    return 0;
}

// The picture as the page shows it: width x height with no gaps between the lines.
void finish_picture() {
    width = core_screen_cells() * 8;
    height = core_picture_lines();
    // Lines a 224-line frame leaves out stay black rather than keep an older picture.
    std::memset(rgba + height * line_width, 0, sizeof(uint32_t) * size_t(max_lines - height) * line_width);
    if (width == line_width) return;
    const int left = (line_width - width) / 2;
    for (int y = 0; y < height; ++y) std::memmove(rgba + y * width, rgba + y * line_width + left, sizeof(uint32_t) * width);
}

void copy_trimmed(char* out, const char* text) {
    size_t n = std::strlen(text);
    while (n > 0 && text[n - 1] == ' ') --n;
    while (n > 0 && *text == ' ') ++text, --n;
    std::memcpy(out, text, n);
    out[n] = 0;
}

void stop() {
    if (!image) return;
    core_eject();
    std::free(image);
    image = nullptr;
    core_exit();
}

}  // namespace

extern "C" {

// Starts a cartridge from `size` bytes at `data` (a plain or interleaved dump; the page unzips)
// with sound at `rate` Hz on the console of `region` (a CoreRegion). 0 ok; 2 the core cannot
// take it as a cartridge; 3 no memory; 4 its header lacks the "SEGA" that every console checks.
EMSCRIPTEN_KEEPALIVE int vexo_web_start(const uint8_t* data, uint32_t size, int32_t rate, int region) {
    stop();
    core_init({CoreConfig{}.options, rate, CoreRegion(region)});
    uint8_t* loaded = nullptr;
    uint32_t loaded_size = 0;
    const int rc = core_load_memory(data, size, &loaded, &loaded_size);
    if (rc != 0) {
        std::free(loaded);
        core_exit();
        return rc == 3 ? 3 : 2;
    }
    image = loaded;
    samples.assign(size_t(core_max_sample_frames(rate)) * 2, 0);
    core_insert(image, loaded_size);
    const CoreInfo info = core_info();
    char system[17];
    copy_trimmed(system, info.system);
    if (std::strncmp(system, "SEGA", 4) != 0) {
        stop();
        return 4;
    }
    copy_trimmed(title, info.title_overseas);
    if (!title[0]) copy_trimmed(title, info.title_domestic);
    std::memset(rgba, 0, sizeof rgba);
    width = core_screen_cells() * 8;
    height = core_picture_lines();
    return 0;
}

EMSCRIPTEN_KEEPALIVE void vexo_web_stop() { stop(); }

// One frame with the two pads' buttons (PadBits). With `render` the picture is drawn and
// converted; returns the sample frames written to vexo_web_sound().
EMSCRIPTEN_KEEPALIVE int32_t vexo_web_frame(uint32_t pad1, uint32_t pad2, int render) {
    if (!image) return 0;
    CoreFrame frame;
    frame.pads[0] = pad1;
    frame.pads[1] = pad2;
    frame.render = render != 0;
    frame.line = keep_line;
    frame.sound = samples.data();
    const int32_t n = core_frame(frame);
    if (render) finish_picture();
    return n;
}

EMSCRIPTEN_KEEPALIVE const uint32_t* vexo_web_picture() { return rgba; }
EMSCRIPTEN_KEEPALIVE int vexo_web_width() { return width; }
EMSCRIPTEN_KEEPALIVE int vexo_web_height() { return height; }
EMSCRIPTEN_KEEPALIVE const int16_t* vexo_web_sound() { return samples.data(); }

EMSCRIPTEN_KEEPALIVE int vexo_web_reset() { return core_reset(); }
EMSCRIPTEN_KEEPALIVE void vexo_web_set_region(int region) { core_set_region(CoreRegion(region)); }

// Facts for the status line: the title from the header, the video standard and the version
// register (bit 7 overseas, bit 6 PAL).
EMSCRIPTEN_KEEPALIVE const char* vexo_web_title() { return title; }
EMSCRIPTEN_KEEPALIVE int vexo_web_pal() { return image && core_info().pal; }
EMSCRIPTEN_KEEPALIVE int vexo_web_hw_version() { return image ? core_info().hw_version : 0; }

// Cartridge RAM, read and filled in place by the page.
EMSCRIPTEN_KEEPALIVE uint8_t* vexo_web_cart_ram() { return image ? core_cart_ram().data : nullptr; }
EMSCRIPTEN_KEEPALIVE uint32_t vexo_web_cart_ram_size() { return image ? core_cart_ram().size : 0; }
EMSCRIPTEN_KEEPALIVE int vexo_web_cart_ram_changed() { return image && core_cart_ram_changed(); }

// Save states go through one buffer here: a save fills it and returns its size (0 on failure);
// for a load the page asks for room, copies the state in and loads it.
EMSCRIPTEN_KEEPALIVE uint32_t vexo_web_state_save() {
    if (!image) return 0;
    state.resize(core_state_size());
    return core_state_save_memory(state.data(), state.size()) == 0 ? uint32_t(state.size()) : 0;
}
EMSCRIPTEN_KEEPALIVE uint8_t* vexo_web_state_buffer(uint32_t size) {
    if (size > core_state_max_size) return nullptr;
    if (size) state.resize(size);
    return state.data();
}
// 0 loaded; 1 not a state this machine takes (the machine is untouched); 2 it failed part-way,
// so the machine was reset.
EMSCRIPTEN_KEEPALIVE int vexo_web_state_load(uint32_t size) {
    if (!image || size > state.size() || core_state_check(state.data(), size, nullptr)) return 1;
    if (core_state_load_memory(state.data(), size) == 0) return 0;
    core_reset();
    return 2;
}
// Why a state of `size` bytes in the buffer is refused, or null.
EMSCRIPTEN_KEEPALIVE const char* vexo_web_state_why(uint32_t size) {
    const char* why = nullptr;
    if (size > state.size()) return "too large to be a save state";
    return core_state_check(state.data(), size, &why) ? why : nullptr;
}

}  // extern "C"
