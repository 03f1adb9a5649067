#include "frontend/input.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "core/vexo_core.h"
#include "frontend/app_state.h"
#include "frontend/display.h"
#include "frontend/settings.h"
#include "frontend/wave.h"
#include "platform/input.h"
#include "platform/time.h"

KeypadLayout keypad_layout = {};
uint32_t keypad_bits = 0;
int32_t pace_fps = 60;
uint32_t pace_base_ms = 0;
int32_t pace_frames = 0;
bool frame_skip_render = false;
uint64_t frames_emulated = 0;

void keypad_setup() {
    keypad_images_register();
    KeypadLayout& k = keypad_layout;
    k = {};
    k.portrait_image = 112;
    k.landscape_image = 115;
    k.portrait[4] = {165, 271, 20};  // B
    k.portrait[5] = {205, 256, 20};  // C
    k.portrait[6] = {127, 293, 20};  // A
    k.portrait[7] = {40, 274, 20};   // Start
    k.landscape[4] = {120, 20, 30};
    k.landscape[5] = {195, 20, 30};
    k.landscape[6] = {45, 20, 30};
    k.landscape[7] = landscape_start;
}

void build_active_keys() {
    uint32_t* a = settings.active_keys;
    std::memcpy(a, settings.keys, sizeof settings.keys);
    if (!settings.Landscape) return;
    // Turned a quarter clockwise (left) or anticlockwise (right): the pad's directions follow.
    const uint32_t* k = settings.keys;
    if (settings.LandscapeLeft) {
        a[KEY_UP] = k[KEY_LEFT];
        a[KEY_DOWN] = k[KEY_RIGHT];
        a[KEY_LEFT] = k[KEY_DOWN];
        a[KEY_RIGHT] = k[KEY_UP];
    } else {
        a[KEY_UP] = k[KEY_RIGHT];
        a[KEY_DOWN] = k[KEY_LEFT];
        a[KEY_LEFT] = k[KEY_UP];
        a[KEY_RIGHT] = k[KEY_DOWN];
    }
}

uint32_t keypad_hit(int32_t x, int32_t y) {
    if (settings.Landscape && !settings.LandscapeLeft) return 255;
    const KeypadButton* table = settings.Landscape ? keypad_layout.landscape : keypad_layout.portrait;
    for (uint32_t i = 0; i < 11; ++i) {
        const KeypadButton& b = table[i];
        if (b.radius == 0) continue;
        const int32_t dx = x - b.x, dy = y - b.y;
        if (dx <= b.radius && -dx <= b.radius && dy <= b.radius && -dy <= b.radius) return i;
    }
    return 255;
}

bool screen_tap(bool down, LPARAM lparam) {
    // The keypad's tables and areas are in a 240-wide screen's pixels; a 480-wide screen draws
    // the keypad twice as big.
    const int32_t scale = display_geometry.cxWidth == 480 ? 2 : 1;
    const int32_t x = LOWORD(uintptr_t(lparam)) / scale, y = HIWORD(uintptr_t(lparam)) / scale;
    const bool in_keypad = settings.EnableScreenKeypad && (settings.Landscape ? y <= 80 : y >= 200);
    if (!in_keypad) return down;
    const uint32_t b = keypad_hit(x, y);
    if (b < 32) {
        if (down)
            keypad_bits |= 1u << b;
        else
            keypad_bits &= ~(1u << b);
    }
    return false;
}

void pacing_restart() {
    pace_base_ms = GetTickCount();
    pace_frames = 0;
}

uint32_t read_pads() {
    uint32_t bits = 0;
    for (int i = 0; i < key_buttons; ++i)
        if (GetAsyncKeyState(int(settings.active_keys[i])) & 0xFFFF) bits |= 1u << i;
    if (is_pocket_pc()) bits |= keypad_bits;
    return bits;
}

void (*frame_done_hook)(uint32_t pads, int16_t* sound, int32_t sample_frames) = nullptr;

void run_frame() {
    CoreFrame frame;
    frame.pads[0] = read_pads();
    frame.render = !frame_skip_render;
    frame.line = frame_line_callback;
    // The slot must hold what the core writes at its own rate and channel count.
    const bool stereo = core_options_now() & OPT_STEREO;
    frame.sound = settings.EnableSound && wave_slot_holds(core_sound_rate(), stereo) ? wave_current_slot() : nullptr;
    const int32_t written = core_frame(frame);
    ++frames_emulated;
    if (frame_done_hook) frame_done_hook(frame.pads[0], frame.sound, written);
    // Without a slot the core writes nothing and answers 0: the ring still plays a silent frame.
    if (settings.EnableSound) wave_queue(written);
}

int pacing_step() {
    if (!rom_image) return 1;
    // Frames fall due every 1024 / pace_fps ms; each pace_fps frames counted move the base on a
    // second. The product is taken in 64 bits: after a pause of any length (ten hours overflow
    // 32 bits at 60) the step finds a large backlog, runs ten frames and drops the rest, as after
    // a short one.
    const uint32_t t = GetTickCount();
    const uint64_t elapsed = uint32_t(t - pace_base_ms);
    const int64_t fps = pace_fps;
    int64_t due = fps > 0 ? int64_t((elapsed * uint64_t(fps)) >> 10) : 0;
    const int64_t delta = due - pace_frames;
    if (fps > 0 && due >= fps) {
        const int64_t seconds = due / fps;
        due -= seconds * fps;
        pace_base_ms += uint32_t(uint64_t(seconds) * 1000u);
    }
    pace_frames = int32_t(due);
    if (delta <= 0) {
        Sleep(4);
        return 1;
    }
    const int64_t k = delta < 10 ? delta : 10;
    frame_skip_render = true;
    for (int64_t i = 1; i < k; ++i) run_frame();
    frame_skip_render = false;
    render_frame(run_frame);
    frame_timing_shown();
    return 0;
}

namespace {

using Clock = std::chrono::steady_clock;
constexpr int timing_bins = 20000;  // 0.1 ms each; the last holds everything from 2 s on
struct FrameTiming {
    uint32_t bins[timing_bins];
    uint64_t shown;
    uint64_t first_frames;  // frames_emulated at the first frame shown
    Clock::time_point first, last;
    double longest_ms;
};
FrameTiming timing{};

}  // namespace

void frame_timing_reset() { timing = FrameTiming{}; }

void frame_timing_shown() {
    const Clock::time_point now = Clock::now();
    if (timing.shown++ == 0) {
        timing.first = timing.last = now;
        timing.first_frames = frames_emulated;
        return;
    }
    const double ms = std::chrono::duration<double, std::milli>(now - timing.last).count();
    timing.last = now;
    const int bin = ms * 10 < timing_bins - 1 ? int(ms * 10) : timing_bins - 1;
    ++timing.bins[bin];
    if (ms > timing.longest_ms) timing.longest_ms = ms;
}

std::string frame_timing_text() {
    const uint64_t intervals = timing.shown > 1 ? timing.shown - 1 : 0;
    const double seconds = std::chrono::duration<double>(timing.last - timing.first).count();
    const uint64_t frames = timing.shown ? frames_emulated - timing.first_frames : 0;
    char text[200];
    if (intervals == 0) {
        std::snprintf(text, sizeof text, "%llu frames shown: too few for a frame rate",
                      static_cast<unsigned long long>(timing.shown));
        return text;
    }
    // The upper edge of the bin where the count first reaches the fraction.
    auto percentile = [&](double fraction) {
        const uint64_t wanted = uint64_t(fraction * double(intervals) + 0.999999);
        uint64_t seen = 0;
        for (int i = 0; i < timing_bins; ++i)
            if ((seen += timing.bins[i]) >= wanted) return std::min((i + 1) / 10.0, timing.longest_ms);
        return timing.longest_ms;
    };
    std::snprintf(text, sizeof text,
                  "%llu frames in %.1f s: %.1f fps; frame time p50 %.1f ms, p90 %.1f ms, p99 %.1f ms, max %.1f ms",
                  static_cast<unsigned long long>(frames), seconds, seconds > 0 ? double(frames) / seconds : 0.0,
                  percentile(0.5), percentile(0.9), percentile(0.99), timing.longest_ms);
    return text;
}
