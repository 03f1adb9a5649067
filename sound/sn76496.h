// The SN76496's record and its whole-chip operations, for sound/ and its tests.
#pragma once

#include <cstddef>
#include <cstdint>

#include "sound/sound.h"

struct Sn76496State {
    int32_t sample_rate;
    int32_t volume_table[16];
    // The saved block starts here.
    int32_t psg_regs[8];
    uint32_t step_per_sample;
    int32_t latched_reg;
    int32_t volume_level[4];
    uint32_t noise_shift;
    int32_t noise_taps;
    int32_t period[4];
    int32_t count[4];
    int32_t output[4];
};
static_assert(sizeof(Sn76496State) - offsetof(Sn76496State, psg_regs) == 112);
constexpr size_t sn76496_block_size = 112;

extern Sn76496State sn76496;

void sn76496_init(uint32_t clock, int32_t rate);
void sn76496_update(int16_t* buffer, int32_t n, bool stereo);
// The same added into the wide mix of the sound stepping.
void sn76496_mix(int32_t* buffer, int32_t n, bool stereo);

// At the chip's own rate (one tick of clock / 16 per sample): advances the chip by `ticks`,
// handing each change of its output to `step` at the tick (from 0) where it happens.
using PsgStepFn = void (*)(int32_t tick, int32_t delta);
void sn76496_run(int32_t ticks, PsgStepFn step);
// The chip's output now, as sn76496_run's steps add up to.
int32_t sn76496_level();
constexpr int32_t sn76496_own_rate(uint32_t clock) { return int32_t((clock + 8) / 16); }

constexpr uint32_t sn76496_clock_ntsc = 3579540, sn76496_clock_pal = 3546894;
