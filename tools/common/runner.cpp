#include "tools/common/runner.h"

#include <cstdlib>
#include <vector>

#include "sound/sound.h"
#include "video/video.h"

uint16_t runner_picture[224 * 320];

namespace {

RunnerConfig config;
uint8_t* image;
std::vector<int16_t> samples;  // allocated once per cartridge
int32_t last_sample_frames;

int32_t ignore_line(int32_t, const uint16_t*) { return 0; }

int32_t capture_line(int32_t line, const uint16_t* pixels) {
    if (line >= 0 && line < 224) std::memcpy(runner_picture + line * 320, pixels, 320 * sizeof(uint16_t));
    return 0;
}

// The fast renderer's frame has the picture at row 8 + y, column 8; a 32-cell line is handed out
// from 32 pixels earlier so that it carries its borders like the line renderer's.
void capture_fast_frame() {
    int back = screen_cells() == 40 ? 0 : 32;
    for (int y = 0; y < 224; ++y) {
        const uint16_t* src = fast_frame + (8 + y) * fast_frame_width + 8 - back;
        std::memcpy(runner_picture + y * 320, src, 320 * sizeof(uint16_t));
    }
}

int start(uint8_t* img, uint32_t size, const RunnerConfig& c) {
    config = c;
    image = img;
    core_options = c.options;
    sound_rate = c.rate;
    samples.assign(size_t(c.rate / 50 + 1) * 2, 0);
    cartridge_insert(img, size);
    return 0;
}

}  // namespace

int runner_start(const char* path, const RunnerConfig& c, std::string* error) {
    runner_stop();
    machine_init();
    core_options = c.options;
    sound_rate = c.rate;
    uint8_t* img = nullptr;
    uint32_t size = 0;
    int rc = cartridge_load(path, &img, &size);
    if (rc == 3) {
        std::free(img);
        if (error) *error = std::string("not enough memory for the bank-switch buffer of '") + path + "'";
        return 1;
    }
    if (rc != 0) {
        if (error) *error = std::string("cannot read cartridge '") + (path ? path : "") + "'";
        return 1;
    }
    return start(img, size, c);
}

int runner_start_image(const uint8_t* data, uint32_t size, const RunnerConfig& c, std::string* error) {
    runner_stop();
    machine_init();
    if (size == 0) {
        if (error) *error = "empty cartridge image";
        return 1;
    }
    // The same padding the loader gives its images: zero bytes past the length rounded up to 4.
    uint8_t* img = static_cast<uint8_t*>(std::calloc(((size + 3) & ~3u) + 4, 1));
    if (!img) {
        if (error) *error = "out of memory";
        return 1;
    }
    std::memcpy(img, data, size);
    return start(img, size, c);
}

void runner_frame(uint32_t buttons, bool render, bool capture) {
    pads[0] = buttons;
    skip_render = render ? 0 : 1;
    sound_buffer = config.sound ? samples.data() : nullptr;
    line_callback = capture ? capture_line : ignore_line;
    machine_frame();
    line_callback = nullptr;
    sound_buffer = nullptr;
    last_sample_frames = config.sound ? samples_per_frame : 0;
    if (render && capture && (core_options & OPT_FAST)) capture_fast_frame();
}

void runner_stop() {
    if (!image) return;
    cartridge_insert(nullptr, 0);
    std::free(image);
    image = nullptr;
    machine_exit();
}

int runner_width() { return screen_cells() * 8; }

const uint16_t* runner_picture_line(int y) { return runner_picture + y * 320 + (runner_width() == 256 ? 32 : 0); }

const int16_t* runner_samples() { return samples.data(); }
int32_t runner_sample_frames() { return last_sample_frames; }

uint16_t runner_ram16(uint32_t address) {
    return host_load16(reinterpret_cast<const uint8_t*>(machine.ram) + (address & 0xFFFE));
}
