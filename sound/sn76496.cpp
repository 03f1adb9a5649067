// SN76496 tone generator: three square waves and a noise channel, integrated per output sample.
#include <algorithm>
#include <cstring>

#include "sound/sn76496.h"

Sn76496State sn76496;

uint8_t* sn76496_state_block() { return reinterpret_cast<uint8_t*>(sn76496.psg_regs); }

constexpr int32_t sn_step = 0x10000;  // one output sample in count units
constexpr uint32_t sn_noise_seed = 0x0F35;
constexpr int32_t sn_taps_white = 0x14002, sn_taps_periodic = 0x8000;
// The longest half-period the registers can give, in units of step_per_sample: noise rate 3
// with tone channel 2 at period 1023.
constexpr int64_t sn_longest_period = 2 * 1023;

static int32_t saturate(int64_t v) { return int32_t(std::clamp<int64_t>(v, 1, INT32_MAX)); }

// The step of this instance's rate and clock, which a loaded block cannot change.
static uint32_t own_step;

static int32_t tone_period(int r) {
    const int64_t reg = sn76496.psg_regs[r];
    return saturate(int64_t(sn76496.step_per_sample) * (reg ? reg : 1));
}

static int32_t noise_period() {
    const Sn76496State& s = sn76496;
    if ((s.psg_regs[6] & 3) == 3) return saturate(2 * int64_t(s.period[2]));
    return saturate(int64_t(s.step_per_sample) << (5 + (s.psg_regs[6] & 3)));
}

// The period the registers give channel i, for a loaded period that is out of range.
static int32_t register_period(int i) { return i < 3 ? tone_period(2 * i) : noise_period(); }

static void period_update(int r) {
    Sn76496State& s = sn76496;
    s.period[r / 2] = tone_period(r);
    if (r == 4 && (s.psg_regs[6] & 3) == 3) s.period[3] = noise_period();
}

static void noise_update() {
    Sn76496State& s = sn76496;
    s.noise_taps = (s.psg_regs[6] & 4) ? sn_taps_white : sn_taps_periodic;
    s.period[3] = noise_period();
    s.noise_shift = sn_noise_seed;
    s.output[3] = 1;
}

void sn76496_init(uint32_t clock, int32_t rate) {
    Sn76496State& s = sn76496;
    s.sample_rate = rate;
    s.step_per_sample = clock && rate > 0 ? uint32_t(std::min(rate * 1048576.0 / clock, 2147483647.0)) : 0;
    // At its own rate a sample is exactly one tick.
    if (clock && rate == sn76496_own_rate(clock)) s.step_per_sample = sn_step;
    own_step = s.step_per_sample;
    std::memset(s.volume_level, 0, sizeof s.volume_level);
    s.latched_reg = 0;
    for (int r = 0; r < 8; ++r) s.psg_regs[r] = (r & 1) ? 15 : 0;
    for (int i = 0; i < 4; ++i) {
        s.output[i] = 0;
        s.period[i] = s.count[i] = saturate(s.step_per_sample);
    }
    // The noise register resets to 0, periodic noise at the highest rate: the generator starts
    // in that mode, so that turning up the noise volume alone makes it sound.
    noise_update();
    double v = 6143.0;
    for (int i = 0; i < 15; ++i) {
        s.volume_table[i] = v > 6143.0 ? 6143 : int32_t(v);
        v *= 0.7943282345944098;  // 2 dB
    }
    s.volume_table[15] = 0;
}

void sn76496_write(uint8_t value) {
    Sn76496State& s = sn76496;
    if (value & 0x80) {
        const int r = (value >> 4) & 7;
        s.latched_reg = r;
        s.psg_regs[r] = (s.psg_regs[r] & 0x3F0) | (value & 15);
        if (r == 6) noise_update();
        else if (r & 1) s.volume_level[r / 2] = s.volume_table[value & 15];
        else period_update(r);
        return;
    }
    const int r = s.latched_reg & 7;
    if (r == 6) {
        s.psg_regs[6] = (s.psg_regs[6] & 0x3F0) | (value & 15);
        noise_update();
    } else if (r & 1) {
        s.volume_level[r / 2] = s.volume_table[value & 15];
        s.psg_regs[r] = (s.psg_regs[r] & 0x3F0) | (value & 15);
    } else {
        s.psg_regs[r] = (s.psg_regs[r] & 15) | ((value & 0x3F) << 4);
        period_update(r);
    }
}

// Time each tone channel's output spends high within each sample, for a run of samples.
static void tone_run(int64_t& count, int32_t& output, int64_t period, int n, int32_t* high) {
    for (int k = 0; k < n; ++k) {
        if (count > sn_step) {  // no edge within this sample
            high[k] = output ? sn_step : 0;
            count -= sn_step;
            continue;
        }
        int64_t acc = output ? count : 0;
        count -= sn_step;
        while (count <= 0) {
            count += period;
            if (count > 0) {
                output ^= 1;
                if (output) acc += period;
                break;
            }
            count += period;
            acc += period;
        }
        if (output) acc -= count;
        high[k] = int32_t(acc);
    }
}

static void noise_run(int64_t& count, int32_t& output, uint32_t& shift, uint32_t taps, int64_t period, int n,
                      int32_t* high) {
    for (int k = 0; k < n; ++k) {
        if (count > sn_step) {
            high[k] = output ? sn_step : 0;
            count -= sn_step;
            continue;
        }
        int64_t acc = 0;
        for (int64_t left = sn_step; left > 0;) {
            const int64_t next = std::min(count, left);
            if (output) acc += count;
            count -= next;
            if (count <= 0) {
                if (shift & 1) shift ^= taps;
                shift >>= 1;
                output = int32_t(shift & 1);
                count += period;
                if (output) acc += period;
            }
            if (output) acc -= count;
            left -= next;
        }
        high[k] = int32_t(acc);
    }
}

// A tone whose half-period is shorter than an output sample lies above half the output rate:
// it sounds as its average level, and its edges only keep its phase for a later, lower tone.
static void tone_above_band(int64_t& count, int32_t& output, int64_t period, int n, int32_t* high) {
    std::fill_n(high, n, sn_step / 2);
    const int64_t span = int64_t(n) * sn_step;
    if (count > span) {
        count -= span;
        return;
    }
    const int64_t deficit = span - count, edges = deficit / period + 1;
    count = edges * period - deficit;
    if (edges & 1) output ^= 1;
}

template <typename Sample>
static void render(Sample* buffer, int32_t n, bool stereo) {
    Sn76496State& s = sn76496;
    if (!buffer || n <= 0 || s.step_per_sample == 0) return;
    // A chip that was never initialised has no periods; stepping it would never end.
    for (int i = 0; i < 4; ++i)
        if (s.period[i] <= 0 || s.count[i] <= 0) return;

    const int64_t frame_span = int64_t(n) * sn_step;
    for (int i = 0; i < 4; ++i)
        if (s.volume_level[i] == 0 && s.count[i] <= frame_span)
            s.count[i] = saturate(s.count[i] + frame_span);

    int64_t count[4];
    for (int i = 0; i < 4; ++i) count[i] = s.count[i];
    // A silent channel whose count outlasts the frame meets no edge in it: only time passes.
    bool skip[4];
    for (int i = 0; i < 4; ++i) {
        skip[i] = s.volume_level[i] == 0 && count[i] > frame_span;
        if (skip[i]) count[i] -= frame_span;
    }
    if (skip[0] && skip[1] && skip[2] && skip[3]) {
        for (int i = 0; i < 4; ++i) s.count[i] = int32_t(count[i]);
        return;  // all silent: nothing to add
    }
    uint32_t shift = s.noise_shift;
    const uint32_t taps = uint32_t(s.noise_taps);
    const int step_out = stereo ? 2 : 1;
    constexpr int run = 256;
    int32_t high[4][run];
    for (int32_t done = 0; done < n;) {
        const int m = int(std::min<int32_t>(n - done, run));
        for (int i = 0; i < 4; ++i) {
            if (skip[i]) std::fill_n(high[i], m, 0);
            else if (i < 3 && s.period[i] < sn_step) tone_above_band(count[i], s.output[i], s.period[i], m, high[i]);
            else if (i < 3) tone_run(count[i], s.output[i], s.period[i], m, high[i]);
            else noise_run(count[3], s.output[3], shift, taps, s.period[3], m, high[3]);
        }
        Sample* p = buffer + int64_t(done) * step_out;
        for (int k = 0; k < m; ++k) {
            int64_t out = int64_t(high[0][k]) * s.volume_level[0] + int64_t(high[1][k]) * s.volume_level[1] +
                          int64_t(high[2][k]) * s.volume_level[2] + int64_t(high[3][k]) * s.volume_level[3];
            if (out > 0x47FF0000) out = 0x47FF0000;
            const int32_t v = int32_t(out >> 16);
            p[k * step_out] = Sample(p[k * step_out] + v);
            if (stereo) p[k * step_out + 1] = Sample(p[k * step_out + 1] + v);
        }
        done += m;
    }
    for (int i = 0; i < 4; ++i) s.count[i] = int32_t(count[i]);
    s.noise_shift = shift;
}

// At the chip's own rate (one count step per tick of clock / 16) every edge falls on a tick:
// each output change is handed to the sound stepping as a step at its tick. A tone above the
// band of any output rate sounds as its average, its edges kept only for the phase.
constexpr int32_t sn_average_below = 6;  // periods of 5 ticks and less: 22.4 kHz and up

static int32_t channel_level(int i) {
    const Sn76496State& s = sn76496;
    if (i < 3 && s.period[i] < sn_average_below * sn_step) return s.volume_level[i] / 2;
    return s.output[i] ? s.volume_level[i] : 0;
}

int32_t sn76496_level() {
    int32_t sum = 0;
    for (int i = 0; i < 4; ++i) sum += channel_level(i);
    return sum;
}

void sn76496_run(int32_t ticks, PsgStepFn step) {
    Sn76496State& s = sn76496;
    if (ticks <= 0 || s.step_per_sample != uint32_t(sn_step)) return;
    for (int i = 0; i < 4; ++i)
        if (s.period[i] <= 0 || s.count[i] <= 0) return;
    const int64_t span = int64_t(ticks) * sn_step;
    for (int i = 0; i < 3; ++i) {
        int64_t count = s.count[i];
        const int64_t period = s.period[i];
        if (count > span) {
            s.count[i] = int32_t(count - span);
            continue;
        }
        if (period < sn_average_below * sn_step || s.volume_level[i] == 0) {
            const int64_t edges = (span - count) / period + 1;
            s.count[i] = int32_t(count + edges * period - span);
            if (edges & 1) s.output[i] ^= 1;
            continue;
        }
        const int32_t v = s.volume_level[i];
        int32_t out = s.output[i];
        for (; count <= span; count += period) {
            out ^= 1;
            step(int32_t(count / sn_step), out ? v : -v);
        }
        s.output[i] = out;
        s.count[i] = int32_t(count - span);
    }
    int64_t count = s.count[3];
    const int64_t period = s.period[3];
    uint32_t shift = s.noise_shift;
    const uint32_t taps = uint32_t(s.noise_taps);
    int32_t out = s.output[3];
    const int32_t v = s.volume_level[3];
    for (; count <= span; count += period) {
        if (shift & 1) shift ^= taps;
        shift >>= 1;
        const int32_t next = int32_t(shift & 1);
        if (next != out && v) step(int32_t(count / sn_step), next ? v : -v);
        out = next;
    }
    s.output[3] = out;
    s.noise_shift = shift;
    s.count[3] = int32_t(count - span);
}

void sn76496_update(int16_t* buffer, int32_t n, bool stereo) { render(buffer, n, stereo); }
void sn76496_mix(int32_t* buffer, int32_t n, bool stereo) { render(buffer, n, stereo); }

void sn76496_post_load() {
    Sn76496State& s = sn76496;
    for (int r = 0; r < 8; ++r) s.psg_regs[r] &= (r & 1) || r == 6 ? 15 : 0x3FF;
    s.latched_reg &= 7;
    for (int i = 0; i < 4; ++i) {
        s.volume_level[i] = s.volume_table[s.psg_regs[2 * i + 1]];
        s.output[i] = s.output[i] ? 1 : 0;
    }
    if (s.noise_taps != sn_taps_white && s.noise_taps != sn_taps_periodic)
        s.noise_taps = (s.psg_regs[6] & 4) ? sn_taps_white : sn_taps_periodic;
    s.noise_shift &= 0x1FFFF;
    if (s.noise_shift == 0) s.noise_shift = sn_noise_seed;

    // Periods and counts are kept in units of the running sample rate: a state saved at
    // another rate is rescaled, so that its tones keep their pitch.
    const uint32_t saved_step = s.step_per_sample;
    s.step_per_sample = own_step;
    for (int i = 0; i < 4; ++i) {
        int64_t period = s.period[i], count = s.count[i];
        if (saved_step && saved_step != own_step) {
            period = period * own_step / saved_step;
            count = count * own_step / saved_step;
        }
        if (!saved_step || period < int64_t(own_step) || period > sn_longest_period * own_step)
            period = register_period(i);
        s.period[i] = saturate(period);
        s.count[i] = count >= 1 && count <= INT32_MAX ? int32_t(count) : s.period[i];
    }
}
