// Sound as the rest of the machine sees it: the chips' ports, the per-line and end-of-frame
// steps, the save-state blocks and the output globals. The chips' own records are in
// sound/ym2612.h and sound/sn76496.h, for sound/ and its tests only. Each part names the file
// that implements it.
#pragma once

#include <cstddef>
#include <cstdint>

// The mixer and its frame (sound_step.cpp).
extern int32_t sound_rate;
extern int16_t* sound_buffer;
extern int32_t samples_per_frame;
extern int32_t lines_per_frame;

int32_t sound_rerate(uint32_t options);
void sound_line(int32_t line);
// The master clock within the frame (3420 a line) of the chip write that follows: the Z80's or
// the 68000's cycle, so that each write is heard from its own moment.
void sound_set_time(int32_t master_clock);
// Adds the frame's tone-generator and FM output to sound_buffer (end of machine_frame).
void sound_frame_end();

// The chips' ports (ym2612.cpp, sn76496.cpp; the catch-up in sound_step.cpp).
// A register write reaches a chip from the bus, which first brings the chip's output up to the
// write's time (sound_set_time, then the catch-up) when the write changes what it sounds.
void sound_catch_up();
void sound_catch_up_psg();
void ym2612_write(int port, uint8_t value);
// Whether that write changes what the chip sounds (its timers do not, an address write alone
// does not), and whether the chip is rated and running at all.
bool ym2612_write_is_heard(int port, uint8_t value);
bool ym2612_ready();
uint8_t ym2612_read_status();
// The chip's reset pin, wired to the Z80's reset line: keys off, registers and timers cleared.
void ym2612_reset_pin();
// Called with every byte written to the DAC data register when set (for tools and tests).
extern void (*ym2612_dac_listener)(uint8_t value);
void ym2612_post_load();
void sn76496_write(uint8_t value);
// Brings a raw-loaded block into the ranges the chip itself produces.
void sn76496_post_load();

// Save-state pieces. The output stage's high-pass state (sound_step.cpp), for the save state's extension bytes: a loaded state
// goes on sample for sample as the saved one.
constexpr size_t sound_output_state_size = 8;
void sound_output_state(uint8_t out[sound_output_state_size]);
void sound_output_load(const uint8_t in[sound_output_state_size]);
// What the band-limited synthesis holds between frames (sound_step.cpp) (the FM sample clock, the held levels,
// the running sums and the steps reaching into the next frame).
constexpr size_t resampler_tail = 25;
constexpr size_t sound_resampler_state_size = 16 + 3 * (8 + 4 * resampler_tail);
void sound_resampler_state(uint8_t out[sound_resampler_state_size]);
void sound_resampler_load(const uint8_t in[sound_resampler_state_size]);

// The optional low-pass of a console model's output (sound_step.cpp), after the band-limited synthesis; off by
// default. Set between frames; takes effect from the next one.
enum SoundFilter : int32_t { SOUND_FILTER_OFF = 0, SOUND_FILTER_FIRST = 1, SOUND_FILTER_LATER = 2 };
void sound_set_filter(int32_t filter);

// The raw blocks that save states carry (ym2612.cpp, sn76496.cpp) ("YM2612state" 516 bytes, "SN76496state" 112 bytes).
uint8_t* ym2612_state_block();
uint8_t* sn76496_state_block();
// What the FM chip made of its registers since they were written (ym2612.cpp) (phases, envelopes, feedback,
// timer counts, the LFO, the envelope clock and the latches), which the registers alone cannot
// give back: written into and taken from ym2612_extra_size bytes, the latter after
// ym2612_post_load.
constexpr size_t ym2612_extra_size = 340;
void ym2612_save_extra(uint8_t* out);
void ym2612_load_extra(const uint8_t* in);
