// Per-frame sound output: the DAC sampled per scanline, the chips added at the end of the frame.
#include "core/state.h"
#include "sound/sn76496.h"
#include "sound/sound.h"
#include "sound/ym2612.h"

int32_t sound_rate = 44100;
int16_t* sound_buffer;
int32_t samples_per_frame;
int32_t lines_per_frame = 262;

using LineStepper = void (*)(int32_t line);
static LineStepper line_stepper;
static int16_t* cursor;      // next sample frame of the current buffer
static int16_t* buffer_end;  // one past the frame's last sample frame
static int32_t accumulator;

template <bool Stereo>
static void put_dac(int32_t d) {
    if (cursor >= buffer_end) return;
    cursor[0] = int16_t(d);
    if constexpr (Stereo) cursor[1] = int16_t(d);
}

template <bool Stereo>
static void start_frame() {
    cursor = sound_buffer;
    buffer_end = sound_buffer + samples_per_frame * (Stereo ? 2 : 1);
}

// At most one frame per line: lines_per_frame >= samples_per_frame.
template <bool Stereo>
static void step_few(int32_t line) {
    const int32_t d = ym2612.dac_out;
    if (line == 0) {
        start_frame<Stereo>();
        accumulator = lines_per_frame - samples_per_frame;
        if (cursor >= buffer_end) return;
        if (ym2612.dac_enable) put_dac<Stereo>(d);
        cursor += Stereo ? 2 : 1;
        return;
    }
    if (!cursor) return;
    if (accumulator < 0) {
        if (ym2612.dac_enable) put_dac<Stereo>(d);
        if (cursor < buffer_end) cursor += Stereo ? 2 : 1;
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
            for (; cursor < buffer_end; cursor += Stereo ? 2 : 1) put_dac<Stereo>(d);
    } else {
        const bool enabled = ym2612.dac_enable;
        for (; a >= 0; a -= lines_per_frame) {
            if (enabled) put_dac<Stereo>(d);
            if (cursor < buffer_end) cursor += Stereo ? 2 : 1;
        }
    }
    accumulator = a + samples_per_frame;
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
    const bool stereo = options & OPT_STEREO, many = samples_per_frame > lines_per_frame;
    line_stepper = stereo ? (many ? step_many<true> : step_few<true>) : (many ? step_many<false> : step_few<false>);
    cursor = buffer_end = nullptr;
    return samples_per_frame;
}

void sound_line(int32_t line) {
    if (sound_buffer && line_stepper) line_stepper(line);
    ym2612_timer_line();
}

void sound_frame_end() {
    if (!sound_buffer) return;
    const bool stereo = core_options & OPT_STEREO;
    if (core_options & OPT_SN76496) sn76496_update(sound_buffer, samples_per_frame, stereo);
    if (core_options & OPT_YM2612) ym2612_update(sound_buffer, samples_per_frame, stereo);
}
