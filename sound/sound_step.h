// The sound stepping's inside, for sound/ and its tests: the wide mix of the current frame, the
// catch-up the chips' register writes call, and the output stage.
#pragma once

#include <cstddef>
#include <cstdint>

// sound_catch_up (sound.h) renders the YM2612 (or the tone generator) up to the master clock of
// the write about to happen (sound_set_time, or the end of the last line stepped). Each chip
// keeps its own time, so that a write to one by a processor that runs ahead (the 68000 in the
// fast loop) leaves the other's as it is.
// A change of the tone generator's output by delta, `tick` ticks (of clock / 16) after where it
// has run to (from sn76496_run).
void sound_psg_step(int32_t tick, int32_t delta);

// Output samples between a change of a chip's output and the middle of its band-limited step.
constexpr int sound_step_delay = 11;

// Removes DC from `frames` sample frames of mix (in place) and limits them into 16-bit output,
// carrying the high-pass state from call to call.
void sound_output_stage(int32_t* mix, int16_t* out, int32_t frames, bool stereo);
// Forgets the high-pass state and takes the coefficient for sound_rate.
void sound_output_reset();
