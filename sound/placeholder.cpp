// Placeholder until the sound chips land: silence, and the sample count of the rate.
#include "sound/sound.h"
#include "core/machine.h"

int32_t sound_rate = 44100;
int16_t* sound_buffer;
int32_t samples_per_frame;
int32_t lines_per_frame = 262;

int32_t sound_rerate(uint32_t) {
    samples_per_frame = sound_rate / (machine.misc.pal ? 50 : 60);
    lines_per_frame = machine.misc.pal ? 312 : 262;
    return samples_per_frame;
}
void sound_line(int32_t) {}
void sound_frame_end() {}
void ym2612_write(int, uint8_t) {}
uint8_t ym2612_read_status() { return 0; }
void ym2612_post_load() {}
void sn76496_write(uint8_t) {}
static uint8_t ym_block[516], sn_block[112];
uint8_t* ym2612_state_block() { return ym_block; }
uint8_t* sn76496_state_block() { return sn_block; }
