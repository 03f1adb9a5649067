// Per-frame sound output. Each chip runs at its own rate: the YM2612 at clock / 144 through the
// console's output DAC, each of its samples held until the next as the chip holds it; the
// SN76496 at clock / 16. Every change of either output enters the output rate as a band-limited
// step (a table of windowed-sinc steps, blip-buffer fashion). A register write first brings the
// chips up to the master clock of the write. Then the output stage: the optional low-pass of a
// console model, the console's DC-blocking coupling and a limiter above the headroom of 16 bits.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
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

namespace {

// Time within a frame is counted in master clocks: a line is 3420 of them, a YM2612 sample
// 144 of its clocks of 7, a tone-generator tick 16 of its clocks of 15.
constexpr int32_t master_per_line = 3420;
constexpr int32_t master_per_fm_sample = 144 * 7;
constexpr int32_t master_per_psg_tick = 16 * 15;

std::vector<int32_t> mix;  // the frame's samples before the output stage, always stereo-sized
bool stereo_mix;
bool in_frame;           // between the frame's first line and its end
int32_t frame_master;    // master clocks in a frame
int32_t write_time;      // master clock of the write about to happen
int32_t fm_next;         // master clock of the next FM sample of this frame
int32_t psg_time;        // master clock the tone generator has run to

// Band-limited steps: a windowed sinc, one row of taps per sub-sample phase, each row summing
// to 1 << step_bits. Its centre lies step_taps / 2 samples after the step (0.3 ms at 44.1 kHz).
// The rows hold every tap twice, for the left and right halves of an interleaved buffer.
constexpr int step_taps = 24, step_phases = 64, step_bits = 14;
constexpr double step_cutoff = 0.45;  // of the output rate: 19.8 kHz at 44.1 kHz
constexpr double step_kaiser_beta = 6.0;
int16_t step_table[step_phases][2 * step_taps];
uint64_t step_factor;  // master clock x step_factor >> 32 = output position in 1/step_phases

// The FM output as steps, in steps of the output DAC (every level is a multiple of 32): the
// differences of the output per sample frame, left and right interleaved (their running sum
// gives it back), the level held since the last FM sample and the running sums carried
// between frames. The sums wrap, and so may the differences: what they add up to does not.
constexpr int32_t fm_unit_shift = 5;
static_assert(resampler_tail == step_taps + 1);
static_assert(sound_step_delay == step_taps / 2 - 1);
struct StepBuffer {
    std::vector<uint32_t> delta;
    int32_t level[2];
    uint32_t sum[2];
};
StepBuffer steps;

// The tone generator's steps, mono, in the 14-bit scale: the same rows taken once.
int16_t psg_table[step_phases][step_taps];
struct PsgSteps {
    std::vector<uint32_t> delta;
    int32_t level;
    uint32_t sum;
};
PsgSteps psg;

double bessel_i0(double x) {
    double term = 1, sum = 1;
    for (int k = 1; k < 40; ++k) {
        term *= (x / (2 * k)) * (x / (2 * k));
        sum += term;
    }
    return sum;
}

void build_step_table() {
    const double half = step_taps / 2;
    for (int p = 0; p < step_phases; ++p) {
        double row[step_taps], total = 0;
        for (int k = 0; k < step_taps; ++k) {
            // The running sum of the taps passes half the step half a tap before the
            // impulse's centre: the step's own middle lies at tap half - 1 + p / step_phases.
            const double x = k - half + 0.5 - double(p) / step_phases;
            const double w = x / half;
            const double win = std::fabs(w) >= 1 ? 0 : bessel_i0(step_kaiser_beta * std::sqrt(1 - w * w));
            const double a = std::numbers::pi * 2 * step_cutoff * x;
            row[k] = win * (x == 0 ? 1.0 : std::sin(a) / a);
            total += row[k];
        }
        int32_t sum = 0, peak = 0, taps[step_taps];
        for (int k = 0; k < step_taps; ++k) {
            taps[k] = int32_t(std::lround(row[k] / total * (1 << step_bits)));
            sum += taps[k];
            if (std::abs(taps[k]) > std::abs(taps[peak])) peak = k;
        }
        // Every row sums to exactly one step, so that no level drifts.
        taps[peak] += (1 << step_bits) - sum;
        for (int k = 0; k < step_taps; ++k) {
            step_table[p][2 * k] = step_table[p][2 * k + 1] = int16_t(taps[k]);
            psg_table[p][k] = int16_t(taps[k]);
        }
    }
}

// Adds the steps of one FM sample, left and right (in output DAC steps), at master clock t.
inline void add_step(int32_t t, int32_t dl, int32_t dr) {
    t = std::clamp(t, 0, frame_master);
    const uint64_t q = (uint64_t(uint32_t(t)) * step_factor) >> 32;
    const int16_t* k = step_table[q % step_phases];
    uint32_t* d = steps.delta.data() + 2 * (q / step_phases);
    // 16 bits by 16 bits, which vectorises well.
    const int16_t l = int16_t(dl), r = int16_t(dr);
    for (int i = 0; i < step_taps; ++i) {
        d[2 * i] += uint32_t(k[2 * i] * l);
        d[2 * i + 1] += uint32_t(k[2 * i + 1] * r);
    }
}

void fm_steps(const int32_t* left, const int32_t* right, int n) {
    for (int i = 0; i < n; ++i, fm_next += master_per_fm_sample) {
        const int32_t dl = left[i] - steps.level[0], dr = right[i] - steps.level[1];
        if ((dl | dr) == 0) continue;
        steps.level[0] = left[i];
        steps.level[1] = right[i];
        add_step(fm_next, dl >> fm_unit_shift, dr >> fm_unit_shift);
    }
}

// The FM samples due before master clock `to`.
void render_fm_to(int32_t to) {
    if (!(core_options & OPT_YM2612)) {
        // The clock runs on without the chip, so that it is where it should be when it returns.
        if (fm_next < to) fm_next += (to - fm_next + master_per_fm_sample - 1) / master_per_fm_sample * master_per_fm_sample;
        return;
    }
    static int32_t left[128], right[128];
    while (fm_next < to) {
        const int n = int(std::min<int32_t>(128, (to - fm_next + master_per_fm_sample - 1) / master_per_fm_sample));
        ym2612_render_console(left, right, n, stereo_mix);
        fm_steps(left, stereo_mix ? right : left, n);
    }
}

// The tone generator's ticks due before master clock `to`, and the level it has now (a
// register write changes it between ticks).
void render_psg_to(int32_t to) {
    const int32_t ticks = (to - psg_time) / master_per_psg_tick;
    if (core_options & OPT_SN76496) {
        const int32_t level = sn76496_level();
        if (level != psg.level) sound_psg_step(0, level - psg.level);
        if (ticks > 0) sn76496_run(ticks, sound_psg_step);
    }
    if (ticks > 0) psg_time += ticks * master_per_psg_tick;
}

void render_to(int32_t t) {
    t = std::clamp(t, 0, frame_master);
    render_fm_to(t);
    render_psg_to(t);
}

// Adds the running sum of one side's differences to n frames of the mix (stride apart). No chip
// reaches 17 bits; a sum from a damaged state is held there, within what the output stage takes.
void integrate(const uint32_t* d, size_t d_stride, uint32_t& sum, int32_t* m, int stride, int32_t n, int shift) {
    constexpr int32_t bound = 1 << 17;
    for (int32_t i = 0; i < n; ++i) {
        sum += d[size_t(i) * d_stride];
        m[i * stride] += std::clamp(int32_t(sum + (1u << (shift - 1))) >> shift, -bound, bound);
    }
}

// The same for both FM sides and the tone generator at once, into a stereo mix: the three
// running sums advance side by side.
void integrate_stereo(int32_t n) {
    constexpr int32_t bound = 1 << 17;
    constexpr int fm_shift = step_bits - fm_unit_shift, psg_shift = step_bits;
    uint32_t l = steps.sum[0], r = steps.sum[1], p = psg.sum;
    const uint32_t* d = steps.delta.data();
    const uint32_t* t = psg.delta.data();
    int32_t* m = mix.data();
    for (int32_t i = 0; i < n; ++i) {
        l += d[2 * i];
        r += d[2 * i + 1];
        p += t[i];
        const int32_t tone = std::clamp(int32_t(p + (1u << (psg_shift - 1))) >> psg_shift, -bound, bound);
        m[2 * i] += std::clamp(int32_t(l + (1u << (fm_shift - 1))) >> fm_shift, -bound, bound) + tone;
        m[2 * i + 1] += std::clamp(int32_t(r + (1u << (fm_shift - 1))) >> fm_shift, -bound, bound) + tone;
    }
    steps.sum[0] = l;
    steps.sum[1] = r;
    psg.sum = p;
}

// The differences that reach past the frame's n sample frames move to the start.
void carry(std::vector<uint32_t>& d, size_t n) {
    std::copy(d.begin() + ptrdiff_t(n), d.end(), d.begin());
    std::fill(d.end() - ptrdiff_t(n), d.end(), 0);
}

}  // namespace

void sound_set_time(int32_t master_clock) { write_time = master_clock; }

void sound_psg_step(int32_t tick, int32_t delta) {
    const int32_t t = std::clamp(psg_time + tick * master_per_psg_tick, 0, frame_master);
    const uint64_t q = (uint64_t(uint32_t(t)) * step_factor) >> 32;
    const int16_t* k = psg_table[q % step_phases];
    uint32_t* d = psg.delta.data() + q / step_phases;
    const int16_t v = int16_t(std::clamp(delta, -32767, 32767));
    for (int i = 0; i < step_taps; ++i) d[i] += uint32_t(k[i] * v);
    psg.level += v;
}

void sound_catch_up() {
    if (sound_buffer && in_frame) render_fm_to(std::clamp(write_time, 0, frame_master));
}

void sound_catch_up_psg() {
    if (sound_buffer && in_frame) render_psg_to(std::clamp(write_time, 0, frame_master));
}

// Output stage. The optional low-pass is the one of a console model's output circuit, first
// order: about 3.4 kHz on the first consoles, about 7.8 kHz on the later ones (as published
// measurements of their line outputs give them). Its state is kept in 1/4096 sample units.
// The coupling is a first-order high-pass: the signal less its running average,
// which moves 2^-shift of the way to each sample (kept in 1/4096 sample units so that small
// levels are followed too). The shift gives the corner nearest 5 Hz that a power of two can:
// 6.9 Hz at 44100 and 22050 Hz, 3.5 Hz at 48000 Hz. Above the limiter's threshold the level
// bends smoothly towards full scale instead of clipping; music below it passes unchanged.
constexpr double dc_corner_hz = 5.0;
constexpr int dc_fraction_bits = 12;
constexpr int32_t limit_threshold = 24576, limit_room = 32767 - limit_threshold;
constexpr double filter_corner_hz[3] = {0, 3390, 7800};
static int dc_shift = 10;
static int32_t dc_level[2];  // the running average of each side, 1/4096 sample units
static int32_t sound_filter = SOUND_FILTER_OFF;
static int32_t filter_gain;     // of 65536: the share of each new sample, 0 when off
static int32_t filter_level[2];  // 1/4096 sample units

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

static int32_t low_pass(int32_t& level, int32_t x, int32_t gain) {
    level += int32_t((int64_t((x << dc_fraction_bits) - level) * gain) >> 16);
    return level >> dc_fraction_bits;
}

// One filter over the mix in place: two independent chains in stereo, their state in `state`.
template <typename Filter>
static void each_side(int32_t* mix_in, int32_t n, bool stereo, int32_t (&state)[2], Filter filter) {
    int32_t left = state[0], right = state[1];
    if (stereo) {
        for (int32_t i = 0; i < n; i += 2) {
            mix_in[i] = filter(left, mix_in[i]);
            mix_in[i + 1] = filter(right, mix_in[i + 1]);
        }
    } else {
        for (int32_t i = 0; i < n; ++i) mix_in[i] = filter(left, mix_in[i]);
    }
    state[0] = left;
    state[1] = right;
}

// Three passes: the low-pass and the high-pass in place, then the narrowing to 16 bits, which
// runs straight through when nothing reaches the threshold.
void sound_output_stage(int32_t* mix_in, int16_t* out, int32_t frames, bool stereo) {
    const int shift = dc_shift;
    const int32_t n = stereo ? 2 * frames : frames, gain = filter_gain;
    if (gain) each_side(mix_in, n, stereo, filter_level, [gain](int32_t& l, int32_t x) { return low_pass(l, x, gain); });
    each_side(mix_in, n, stereo, dc_level, [shift](int32_t& l, int32_t x) { return high_pass(l, x, shift); });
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
    filter_level[0] = filter_level[1] = 0;
    const double rate = sound_rate > 0 ? sound_rate : 1;
    dc_shift = std::clamp(int(std::lround(std::log2(rate / (2.0 * std::numbers::pi * dc_corner_hz)))), 1, 16);
    const int32_t f = sound_filter == SOUND_FILTER_FIRST || sound_filter == SOUND_FILTER_LATER ? sound_filter : 0;
    filter_gain = f ? int32_t(std::lround(65536 * (1 - std::exp(-2 * std::numbers::pi * filter_corner_hz[f] / rate)))) : 0;
}

void sound_set_filter(int32_t filter) {
    sound_filter = filter;
    const int32_t keep[2] = {filter_level[0], filter_level[1]};
    const int32_t dc[2] = {dc_level[0], dc_level[1]};
    sound_output_reset();
    // The filter changes between frames without a click: it starts where the signal is.
    for (int side = 0; side < 2; ++side) {
        dc_level[side] = dc[side];
        filter_level[side] = keep[side] ? keep[side] : dc[side];
    }
}

namespace {
void put32(uint8_t* p, uint32_t v) {
    for (int b = 0; b < 4; ++b) p[b] = uint8_t(v >> (8 * b));
}
uint32_t get32(const uint8_t* p) {
    uint32_t v = 0;
    for (int b = 0; b < 4; ++b) v |= uint32_t(p[b]) << (8 * b);
    return v;
}
// A loaded level is one no mix of 17 bits leaves behind.
int32_t level_in_range(uint32_t v) {
    return std::clamp<int32_t>(int32_t(v), -(1 << (17 + dc_fraction_bits)), 1 << (17 + dc_fraction_bits));
}
}  // namespace

void sound_output_state(uint8_t out[sound_output_state_size]) {
    put32(out, uint32_t(dc_level[0]));
    put32(out + 4, uint32_t(dc_level[1]));
}

void sound_output_load(const uint8_t in[sound_output_state_size]) {
    for (int side = 0; side < 2; ++side) dc_level[side] = level_in_range(get32(in + 4 * side));
}

// Layout (little-endian u32): the FM sample clock, the tone generator's clock (both relative
// to the start of the frame about to run), the low-pass of each side; then for left, right and the tone
// generator the held level, the running sum and the differences that reach into the next
// frame.
namespace {
constexpr size_t lane_size = 8 + 4 * resampler_tail;
static_assert(sound_resampler_state_size == 16 + 3 * lane_size);

void put_lane(uint8_t* p, int32_t level, uint32_t sum, const uint32_t* d, size_t stride) {
    put32(p, uint32_t(level));
    put32(p + 4, sum);
    for (size_t i = 0; i < resampler_tail; ++i) put32(p + 8 + 4 * i, d[i * stride]);
}
void get_lane(const uint8_t* p, int32_t& level, uint32_t& sum, uint32_t* d, size_t stride, int32_t bound) {
    level = std::clamp<int32_t>(int32_t(get32(p)), -bound, bound);
    sum = get32(p + 4);
    for (size_t i = 0; i < resampler_tail; ++i) d[i * stride] = get32(p + 8 + 4 * i);
}
}  // namespace

void sound_resampler_state(uint8_t out[sound_resampler_state_size]) {
    std::memset(out, 0, sound_resampler_state_size);
    put32(out, uint32_t(fm_next));
    put32(out + 4, uint32_t(psg_time));
    put32(out + 8, uint32_t(filter_level[0]));
    put32(out + 12, uint32_t(filter_level[1]));
    if (steps.delta.size() < 2 * resampler_tail) return;
    put_lane(out + 16, steps.level[0], steps.sum[0], steps.delta.data(), 2);
    put_lane(out + 16 + lane_size, steps.level[1], steps.sum[1], steps.delta.data() + 1, 2);
    put_lane(out + 16 + 2 * lane_size, psg.level, psg.sum, psg.delta.data(), 1);
}

void sound_resampler_load(const uint8_t in[sound_resampler_state_size]) {
    fm_next = std::clamp<int32_t>(int32_t(get32(in)), 0, master_per_fm_sample - 1);
    // The tone generator stops short of the frame's end by less than a tick.
    psg_time = std::clamp<int32_t>(int32_t(get32(in + 4)), 1 - master_per_psg_tick, 0);
    filter_level[0] = level_in_range(get32(in + 8));
    filter_level[1] = level_in_range(get32(in + 12));
    if (steps.delta.size() < 2 * resampler_tail) return;
    // An FM level is a multiple of an output DAC step, one side at most six channels; the
    // tone generator's at most four full volumes.
    get_lane(in + 16, steps.level[0], steps.sum[0], steps.delta.data(), 2, 65536);
    get_lane(in + 16 + lane_size, steps.level[1], steps.sum[1], steps.delta.data() + 1, 2, 65536);
    for (int32_t& l : steps.level) l &= ~((1 << fm_unit_shift) - 1);
    get_lane(in + 16 + 2 * lane_size, psg.level, psg.sum, psg.delta.data(), 1, 4 * 6143);
}

int32_t sound_rerate(uint32_t options) {
    const bool pal = machine.misc.pal;
    if (options & OPT_YM2612) {
        const uint32_t clock = pal ? ym2612_clock_pal : ym2612_clock_ntsc;
        ym2612_init(clock, ym2612_own_rate(clock));
        ym2612_reset();
    }
    if (options & OPT_SN76496) {
        const uint32_t clock = pal ? sn76496_clock_pal : sn76496_clock_ntsc;
        sn76496_init(clock, sn76496_own_rate(clock));
    }
    // A negative rate from a damaged setting yields no samples rather than a negative count.
    samples_per_frame = sound_rate > 0 ? sound_rate / (pal ? 50 : 60) : 0;
    lines_per_frame = pal ? 312 : 262;
    frame_master = lines_per_frame * master_per_line;
    step_factor = (uint64_t(uint32_t(samples_per_frame)) * step_phases << 32) / uint64_t(frame_master);
    stereo_mix = options & OPT_STEREO;
    mix.assign(size_t(samples_per_frame) * 2, 0);
    static bool table_built;
    if (!table_built) build_step_table();
    table_built = true;
    steps.delta.assign(2 * size_t(samples_per_frame + step_taps + 1), 0);
    psg.delta.assign(size_t(samples_per_frame + step_taps + 1), 0);
    psg.level = 0;
    psg.sum = 0;
    in_frame = false;
    write_time = fm_next = psg_time = 0;
    sound_output_reset();
    // The silent chip's ladder offsets are where the output rests: starting there (and the
    // coupling settled on them) keeps a click out of power on.
    const int32_t rest = (options & OPT_YM2612) ? ym2612_rest_level() : 0;
    for (int side = 0; side < 2; ++side) {
        steps.level[side] = rest;
        steps.sum[side] = uint32_t(rest >> fm_unit_shift) << step_bits;
        dc_level[side] = filter_level[side] = rest << dc_fraction_bits;
    }
    return samples_per_frame;
}

void sound_line(int32_t line) {
    if (line == 0) in_frame = true;
    // Writes of the next line come from there on at the earliest.
    write_time = (line + 1) * master_per_line;
    ym2612_timer_line();
}

void sound_frame_end() {
    if (!sound_buffer) return;
    in_frame = true;
    render_to(frame_master);
    fm_next -= frame_master;
    psg_time -= frame_master;
    const int32_t n = samples_per_frame;
    const int sides = stereo_mix ? 2 : 1;
    // The steps summed into the mix (the tone generator's on both sides), then the output
    // stage. A buffer laid out for another stereo setting than the mix (a setting changed
    // without a new rate) is left silent rather than overrun.
    const bool fm = core_options & OPT_YM2612, tone = core_options & OPT_SN76496;
    if (fm && tone && stereo_mix) {
        integrate_stereo(n);
    } else {
        if (fm)
            for (int side = 0; side < sides; ++side)
                integrate(steps.delta.data() + side, 2, steps.sum[side], mix.data() + side, sides, n, step_bits - fm_unit_shift);
        if (tone) {
            uint32_t sum = psg.sum;
            integrate(psg.delta.data(), 1, psg.sum, mix.data(), sides, n, step_bits);
            if (stereo_mix) integrate(psg.delta.data(), 1, sum, mix.data() + 1, 2, n, step_bits);
        }
    }
    if (fm) carry(steps.delta, 2 * size_t(n));
    if (tone) carry(psg.delta, size_t(n));
    if (stereo_mix == bool(core_options & OPT_STEREO)) sound_output_stage(mix.data(), sound_buffer, n, stereo_mix);
    std::fill(mix.begin(), mix.end(), 0);
    in_frame = false;
    write_time = 0;
}
