// The YM2612's records and its whole-chip operations, for sound/ and its tests.
#pragma once

#include <cstddef>
#include <cstdint>

#include "sound/sound.h"

struct Ym2612Operator {
    const int32_t* dt;  // one row of chip.detune_table, indexed by key code
    uint32_t ar, d1r, d2r, rr;
    uint8_t ks_shift;
    uint8_t ks_rate;
    uint32_t mul;
    uint32_t phase;      // 16.16 index into the sine table
    int32_t phase_step;  // -1: the channel needs ym2612_refresh
    uint8_t state;       // Ym2612EnvState
    uint32_t tl;
    int32_t env_level;   // attenuation, 0 loudest, 1023 silent
    uint32_t sl;
    uint32_t level_out;
    uint8_t ar_shift, ar_row, d1r_shift, d1r_row, d2r_shift, d2r_row, rr_shift, rr_row;
    uint32_t key;
    uint32_t am_mask;
    uint8_t ssg;       // register 0x90: bit 3 on, bit 2 attack (inverted), bit 1 alternate, bit 0 hold
    uint8_t ssg_flip;  // the alternate's toggle since key on
};

enum Ym2612EnvState : uint8_t { ENV_OFF = 0, ENV_RELEASE = 1, ENV_SUSTAIN = 2, ENV_DECAY = 3, ENV_ATTACK = 4 };

struct Ym2612Channel {
    Ym2612Operator op[4];  // operators 1, 3, 2, 4
    uint8_t algo;
    uint8_t fb;
    int32_t op1_history[2];
    int32_t* op1_dest;  // null for algorithm 5
    int32_t* op3_dest;
    int32_t* op2_dest;
    int32_t* op4_dest;
    int32_t* delay_dest;
    int32_t delay_value;
    int32_t pms;
    uint8_t ams;
    uint32_t fc;
    uint8_t kcode;
    uint32_t block_fnum;
};

struct Ym2612Chip {
    uint32_t clock;
    uint32_t rate;
    double freq_ratio;
    uint8_t address;
    uint8_t timer_flags;
    uint8_t mode;
    uint32_t ta, tac, ta_count;
    uint32_t tb, tbc, tb_count;
    uint8_t fnum_latch;
    int32_t detune_table[8][32];
    uint32_t env_clock_step;
    uint32_t env_clock_period;
    uint32_t fnum_table[4096];
};

struct Ym2612Ch3Special {
    uint32_t fc[3];
    uint8_t fnum_latch;
    uint8_t kcode[3];
    uint32_t block_fnum[3];
};

struct Ym2612State {
    uint8_t regs[512];  // part 0 at 0x000-0x0FF, part 1 at 0x100-0x1FF
    uint32_t addr_a1;
    Ym2612Channel ch[6];
    uint32_t dac_enable;
    int32_t dac_out;
    Ym2612Chip chip;
    Ym2612Ch3Special ch3_special;
    uint32_t pan;  // bit 2c right, bit 2c + 1 left, for channel c
    uint32_t env_counter;
    uint32_t env_clock;
    uint32_t lfo_phase;
    uint32_t lfo_step;
    uint32_t lfo_rates[8];
};
static_assert(offsetof(Ym2612State, addr_a1) == 512);
constexpr size_t ym2612_block_size = 516;

extern Ym2612State ym2612;

void ym2612_init(uint32_t clock, int32_t rate);
void ym2612_reset();
void ym2612_set_rate();
void ym2612_timer_line();
// Adds n samples of FM output (n frames of left, right when stereo) into buffer, saturating.
void ym2612_update(int16_t* buffer, int32_t n, bool stereo);
// The same added without saturation into a wide mix.
void ym2612_mix(int32_t* buffer, int32_t n, bool stereo);
// n samples of what the console's output DAC makes of the chip (DAC included on channel 6),
// written into left and, when stereo, right; mono takes every channel as panned on.
void ym2612_render_console(int32_t* left, int32_t* right, int32_t n, bool stereo);
// What a silent chip puts out on each side through the console's DAC.
int32_t ym2612_rest_level();
// The chip's own sample rate for a clock: one sample per 144 clocks.
constexpr int32_t ym2612_own_rate(uint32_t clock) { return int32_t((clock + 72) / 144); }

constexpr uint32_t ym2612_clock_ntsc = 7670442, ym2612_clock_pal = 7600489;
