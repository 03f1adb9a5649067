// The sound stepping's inside, for sound/ and its tests: the wide mix of the current frame, the
// catch-up the chips' register writes call, and the output stage.
#pragma once

#include <cstddef>
#include <cstdint>

// Renders the chips up to the sample frame the stepping has reached in this frame; a register
// write calls it before it changes what the chips sound.
void sound_catch_up();
// Sample frames of the current frame that the line stepping has passed (0 before line 0).
int32_t sound_frames_stepped();
// The current frame's mix: samples_per_frame sample frames (two samples each in stereo).
const int32_t* sound_mix();

// Removes DC from `frames` sample frames of mix (in place) and limits them into 16-bit output,
// carrying the high-pass state from call to call.
void sound_output_stage(int32_t* mix, int16_t* out, int32_t frames, bool stereo);
// Forgets the high-pass state and takes the coefficient for sound_rate.
void sound_output_reset();
