/*
 * Runs one cartridge at a time without a window, keeping its image, samples and last picture in
 * file-level state. Both start functions stop the previous cartridge, initialise the core and
 * obtain an image, then meet in start(), which applies the settings and inserts it. Each
 * runner_frame call then emulates one frame, with a line callback copying pixels into the picture
 * and the core filling the sample buffer. The accessors read what the latest frame left there.
 */
#include "tools/common/runner.h"

#include <cstdlib>
#include <cstring>
#include <vector>

uint16_t runner_picture[runner_max_lines * 320];

namespace {

RunnerConfig config;
// Owned here from start() until runner_stop() frees it; null means no cartridge is running.
uint8_t* image;
std::vector<int16_t> samples;  // allocated once per cartridge
int32_t last_sample_frames;

int32_t ignore_line(int32_t, const uint16_t*) { return 0; }

// Lines a 224-line frame leaves out of the picture are black, not what an earlier frame or
// cartridge left there.
void clear_lines_below(int lines) {
    // With 224 lines this clears the last 16, 16 * 320 * 2 = 10,240 bytes; with 0 it clears the
    // whole picture.
    std::memset(runner_picture + lines * 320, 0, size_t(runner_max_lines - lines) * 320 * sizeof(uint16_t));
}

int32_t capture_line(int32_t line, const uint16_t* pixels) {
    // A line number outside the picture is dropped, as the copy would otherwise write past the
    // array.
    if (line >= 0 && line < runner_max_lines) std::memcpy(runner_picture + line * 320, pixels, 320 * sizeof(uint16_t));
    return 0;
}

int start(uint8_t* img, uint32_t size, const RunnerConfig& c) {
    config = c;
    clear_lines_below(0);
    image = img;
    core_set_idle_skip(c.idle_skip);
    core_set_sound_filter(c.filter);
    samples.assign(size_t(core_max_sample_frames(c.rate)) * 2, 0);
    core_insert(img, size);
    return 0;
}

}  // namespace

int runner_start(const char* path, const RunnerConfig& c, std::string* error) {
    runner_stop();
    core_init({c.options, c.rate, c.region});
    uint8_t* img = nullptr;
    uint32_t size = 0;
    int rc = core_load_file(path, &img, &size);
    // On this result the image is released here, since start() never takes it over.
    if (rc == 3) {
        std::free(img);
        if (error) *error = std::string("not enough memory for the bank-switch buffer of '") + path + "'";
        return 1;
    }
    if (rc != 0) {
        if (error) *error = std::string("cannot load cartridge '") + (path ? path : "") + "': " + core_load_why();
        return 1;
    }
    return start(img, size, c);
}

int runner_start_image(const uint8_t* data, uint32_t size, const RunnerConfig& c, std::string* error) {
    runner_stop();
    core_init({c.options, c.rate, c.region});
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
    // calloc zeroed the block, so the tail stays zero: a 5-byte image gets 8 + 4 = 12 bytes, the
    // last 7 zero.
    std::memcpy(img, data, size);
    return start(img, size, c);
}

void runner_frame(uint32_t buttons, bool render, bool capture) {
    CoreFrame frame;
    frame.pads[0] = buttons;
    frame.render = render;
    frame.line = capture ? capture_line : ignore_line;
    // A null buffer is how the core is told to make no samples.
    frame.sound = config.sound ? samples.data() : nullptr;
    last_sample_frames = core_frame(frame);
    if (render && capture) clear_lines_below(runner_lines());
}

void runner_stop() {
    // Makes a second stop, or the one before a first start, do nothing.
    if (!image) return;
    core_eject();
    std::free(image);
    image = nullptr;
    core_exit();
}

int runner_width() { return core_screen_cells() * 8; }
int runner_lines() { return core_picture_lines(); }

// A 256-pixel picture sits centred in its 320-pixel row, so 32 black pixels are skipped; y is not
// range-checked.
const uint16_t* runner_picture_line(int y) { return runner_picture + y * 320 + (runner_width() == 256 ? 32 : 0); }

const int16_t* runner_samples() { return samples.data(); }
int32_t runner_sample_frames() { return last_sample_frames; }

uint16_t runner_ram16(uint32_t address) {
    uint16_t v;
    // The mask keeps the offset within 64 KB and even: 0xFF1235 reads at 0x1234. The two bytes are
    // taken in host order.
    std::memcpy(&v, core_work_ram() + (address & 0xFFFE), 2);
    return v;
}
