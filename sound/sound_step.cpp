// Per-frame sound output: the DAC sampled per scanline into a wide mix, the chips added to it
// (caught up to the current line before a register write changes what they sound, the rest at
// the end of the frame), then the output stage: the console's DC-blocking coupling and a
// limiter above the headroom of 16 bits.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <cstring>
#include <vector>

#include "core/state.h"
#include "sound/sn76496.h"
#include "sound/sound.h"
#include "sound/sound_step.h"
#include "sound/ym2612.h"

int32_t sound_rate = 44100;
int16_t* sound_buffer;
int32_t samples_per_frame;
int32_t lines_per_frame = 262;

using LineStepper = void (*)(int32_t line);
static LineStepper line_stepper;
static std::vector<int32_t> mix;  // the frame's samples before the output stage, always stereo-sized
static int32_t* cursor;           // next sample frame of the mix, null before line 0
static int32_t* mix_end;          // one past the frame's last sample frame
static int32_t accumulator;
static int32_t rendered;  // sample frames the chips have added so far this frame
static bool stereo_mix;

// The DAC replaces channel 6 and takes its panning (register 0xB6 bits 7 and 6).
template <bool Stereo>
static void put_dac(int32_t d) {
    if (cursor >= mix_end) return;
    if constexpr (Stereo) {
        cursor[0] = (ym2612.pan >> 11) & 1 ? d : 0;
        cursor[1] = (ym2612.pan >> 10) & 1 ? d : 0;
    } else {
        cursor[0] = d;
    }
}

template <bool Stereo>
static void start_frame() {
    cursor = mix.data();
    mix_end = cursor + samples_per_frame * (Stereo ? 2 : 1);
}

// At most one frame per line: lines_per_frame >= samples_per_frame.
template <bool Stereo>
static void step_few(int32_t line) {
    const int32_t d = ym2612.dac_out;
    if (line == 0) {
        start_frame<Stereo>();
        accumulator = lines_per_frame - samples_per_frame;
        if (cursor >= mix_end) return;
        if (ym2612.dac_enable) put_dac<Stereo>(d);
        cursor += Stereo ? 2 : 1;
        return;
    }
    if (!cursor) return;
    if (accumulator < 0) {
        if (ym2612.dac_enable) put_dac<Stereo>(d);
        if (cursor < mix_end) cursor += Stereo ? 2 : 1;
        accumulator += lines_per_frame;
    }
    accumulator -= samples_per_frame;
}

// One or more frames per line, the last line taking whatever is left.
template <bool Stereo>
static void step_many(int32_t line) {
    const int32_t d = ym2612.dac_out;
    int32_t a = accumulator;
    if (line == 0) {
        start_frame<Stereo>();
        a = samples_per_frame;
    }
    if (!cursor) return;
    if (line == lines_per_frame - 1) {
        if (ym2612.dac_enable)
            for (; cursor < mix_end; cursor += Stereo ? 2 : 1) put_dac<Stereo>(d);
        else
            cursor = mix_end;
    } else {
        const bool enabled = ym2612.dac_enable;
        for (; a >= 0; a -= lines_per_frame) {
            if (enabled) put_dac<Stereo>(d);
            if (cursor < mix_end) cursor += Stereo ? 2 : 1;
        }
    }
    accumulator = a + samples_per_frame;
}

int32_t sound_frames_stepped() {
    return cursor ? int32_t(cursor - mix.data()) / (stereo_mix ? 2 : 1) : 0;
}

const int32_t* sound_mix() { return mix.data(); }

// Adds the chips' output from the last rendered sample frame up to `to`.
static void render_to(int32_t to) {
    const int32_t n = to - rendered;
    if (n <= 0) return;
    int32_t* p = mix.data() + rendered * (stereo_mix ? 2 : 1);
    if (core_options & OPT_SN76496) sn76496_mix(p, n, stereo_mix);
    if (core_options & OPT_YM2612) ym2612_mix(p, n, stereo_mix);
    rendered = to;
}

void sound_catch_up() {
    if (sound_buffer && cursor) render_to(sound_frames_stepped());
}

// Output stage. The coupling is a first-order high-pass: the signal less its running average,
// which moves 2^-shift of the way to each sample (kept in 1/4096 sample units so that small
// levels are followed too). The shift gives the corner nearest 5 Hz that a power of two can:
// 6.9 Hz at 44100 and 22050 Hz, 3.5 Hz at 48000 Hz. Above the limiter's threshold the level
// bends smoothly towards full scale instead of clipping; music below it passes unchanged.
constexpr double dc_corner_hz = 5.0;
constexpr int dc_fraction_bits = 12;
constexpr int32_t limit_threshold = 24576, limit_room = 32767 - limit_threshold;
static int dc_shift = 10;
static int32_t dc_level[2];  // the running average of each side, 1/4096 sample units

static int16_t limit(int32_t v) {
    const int32_t m = v < 0 ? -v : v;
    if (m <= limit_threshold) [[likely]] return int16_t(v);
    const int64_t over = m - limit_threshold;
    const int32_t out = limit_threshold + int32_t(over * limit_room / (over + limit_room));
    return int16_t(v < 0 ? -out : out);
}

// The running average of one side after sample x, and the sample less the old average.
static int32_t high_pass(int32_t& level, int32_t x, int shift) {
    const int32_t y = x - (level >> dc_fraction_bits);
    level += ((x << dc_fraction_bits) - level) >> shift;
    return y;
}

// Two passes: the high-pass in place (two independent chains in stereo), then the narrowing to
// 16 bits, which runs straight through when nothing reaches the threshold.
void sound_output_stage(int32_t* mix_in, int16_t* out, int32_t frames, bool stereo) {
    const int shift = dc_shift;
    int32_t left = dc_level[0], right = dc_level[1];
    const int32_t n = stereo ? 2 * frames : frames;
    if (stereo) {
        for (int32_t i = 0; i < n; i += 2) {
            mix_in[i] = high_pass(left, mix_in[i], shift);
            mix_in[i + 1] = high_pass(right, mix_in[i + 1], shift);
        }
    } else {
        for (int32_t i = 0; i < n; ++i) mix_in[i] = high_pass(left, mix_in[i], shift);
    }
    dc_level[0] = left;
    dc_level[1] = right;
    int32_t peak = 0;
    for (int32_t i = 0; i < n; ++i) peak = std::max(peak, mix_in[i] < 0 ? -mix_in[i] : mix_in[i]);
    if (peak <= limit_threshold) {
        for (int32_t i = 0; i < n; ++i) out[i] = int16_t(mix_in[i]);
    } else {
        for (int32_t i = 0; i < n; ++i) out[i] = limit(mix_in[i]);
    }
}

void sound_output_reset() {
    dc_level[0] = dc_level[1] = 0;
    const double rate = sound_rate > 0 ? sound_rate : 1;
    dc_shift = std::clamp(int(std::lround(std::log2(rate / (2.0 * std::numbers::pi * dc_corner_hz)))), 1, 16);
}

void sound_output_state(uint8_t out[sound_output_state_size]) {
    for (int side = 0; side < 2; ++side)
        for (int b = 0; b < 4; ++b) out[4 * side + b] = uint8_t(uint32_t(dc_level[side]) >> (8 * b));
}

void sound_output_load(const uint8_t in[sound_output_state_size]) {
    for (int side = 0; side < 2; ++side) {
        uint32_t v = 0;
        for (int b = 0; b < 4; ++b) v |= uint32_t(in[4 * side + b]) << (8 * b);
        // No mix the stage sees averages more than 17 bits of level.
        dc_level[side] = std::clamp<int32_t>(int32_t(v), -(1 << (17 + dc_fraction_bits)), 1 << (17 + dc_fraction_bits));
    }
}

int32_t sound_rerate(uint32_t options) {
    const bool pal = machine.misc.pal;
    if (options & OPT_YM2612) {
        ym2612_init(pal ? ym2612_clock_pal : ym2612_clock_ntsc, sound_rate);
        ym2612_reset();
    }
    if (options & OPT_SN76496) sn76496_init(pal ? sn76496_clock_pal : sn76496_clock_ntsc, sound_rate);
    // A negative rate from a damaged setting yields no samples rather than a negative count.
    samples_per_frame = sound_rate > 0 ? sound_rate / (pal ? 50 : 60) : 0;
    lines_per_frame = pal ? 312 : 262;
    stereo_mix = options & OPT_STEREO;
    const bool many = samples_per_frame > lines_per_frame;
    line_stepper = stereo_mix ? (many ? step_many<true> : step_few<true>) : (many ? step_many<false> : step_few<false>);
    mix.assign(size_t(samples_per_frame) * 2, 0);
    cursor = mix_end = nullptr;
    rendered = 0;
    sound_output_reset();
    return samples_per_frame;
}

void sound_line(int32_t line) {
    if (sound_buffer && line_stepper) line_stepper(line);
    ym2612_timer_line();
}

void sound_frame_end() {
    if (!sound_buffer) return;
    // A buffer laid out for another stereo setting than the mix (a setting changed without a
    // new rate) is left silent rather than overrun.
    render_to(samples_per_frame);
    if (stereo_mix == bool(core_options & OPT_STEREO))
        sound_output_stage(mix.data(), sound_buffer, samples_per_frame, stereo_mix);
    std::fill(mix.begin(), mix.end(), 0);
    cursor = mix_end = nullptr;
    rendered = 0;
}
