// YM2612 operator engine: lookup tables and per-sample steps shared by the register side.
#pragma once

#include <array>
#include <cstdint>

#include "sound/ym2612.h"

constexpr int ym2612_level_size = 13 * 2 * 256;
constexpr uint32_t ym2612_silent_attenuation = 832;

// Past the 13 octaves the output is 0; the zeros reach as far as attenuation 832 plus the largest
// sine entry, so that no operator needs a bound check.
constexpr int ym2612_level_tail = 8 * int(ym2612_silent_attenuation) + 4276 - ym2612_level_size;
// Attenuation x 2 + sign (level_table index) -> signed output; 13 octaves of 256 steps.
extern int32_t level_table[ym2612_level_size + ym2612_level_tail];
// Sine phase (1024 steps) -> level_table index of its attenuation.
extern uint32_t sine_table[1024];
// [256 x F-number bits 4-10 + 32 x depth + LFO step] -> F-number offset (doubled F-number units).
extern int32_t pm_table[128 * 8 * 32];

inline constexpr uint8_t env_step_table[19 * 8] = {
    0, 1, 0, 1, 0, 1, 0, 1,  0, 1, 0, 1, 1, 1, 0, 1,  0, 1, 1, 1, 0, 1, 1, 1,
    0, 1, 1, 1, 1, 1, 1, 1,  1, 1, 1, 1, 1, 1, 1, 1,  1, 1, 1, 2, 1, 1, 1, 2,
    1, 2, 1, 2, 1, 2, 1, 2,  1, 2, 2, 2, 1, 2, 2, 2,  2, 2, 2, 2, 2, 2, 2, 2,
    2, 2, 2, 4, 2, 2, 2, 4,  2, 4, 2, 4, 2, 4, 2, 4,  2, 4, 4, 4, 2, 4, 4, 4,
    4, 4, 4, 4, 4, 4, 4, 4,  4, 4, 4, 8, 4, 4, 4, 8,  4, 8, 4, 8, 4, 8, 4, 8,
    4, 8, 8, 8, 4, 8, 8, 8,  8, 8, 8, 8, 8, 8, 8, 8,
    16, 16, 16, 16, 16, 16, 16, 16,
    0, 0, 0, 0, 0, 0, 0, 0,
};
constexpr uint8_t env_fastest_row = 8 * 17;
constexpr uint8_t env_zero_row = 8 * 18;  // no increments: the rate is 0
constexpr uint32_t env_attack_limit = 94;
constexpr int32_t ssg_top = 0x200;  // SSG-EG's envelopes run from 0 to here  // rate indexes from here on attack in one step

// Indexed by rate + key-scale rate: 8 x the env_step_table row, and the counter shift.
inline constexpr std::array<uint8_t, 128> env_rate_row = [] {
    std::array<uint8_t, 128> t{};
    for (int i = 0; i < 128; ++i)
        t[size_t(i)] = uint8_t(8 * (i < 32 ? 18 : i < 80 ? (i & 3) : i < 92 ? 4 + (i - 80) : 16));
    return t;
}();
inline constexpr std::array<uint8_t, 128> env_rate_shift = [] {
    std::array<uint8_t, 128> t{};
    for (int i = 32; i < 80; ++i) t[size_t(i)] = uint8_t(11 - ((i - 32) >> 2));
    return t;
}();

inline constexpr uint8_t detune_base[4][32] = {
    {0},
    {0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5, 5, 6, 6, 7, 8, 8, 8, 8},
    {1, 1, 1, 1, 2, 2, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5, 5, 6, 6, 7, 8, 8, 9, 10, 11, 12, 13, 14, 16, 16, 16, 16},
    {2, 2, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5, 5, 6, 6, 7, 8, 8, 9, 10, 11, 12, 13, 14, 16, 17, 19, 20, 22, 22, 22, 22},
};
inline constexpr uint8_t keycode_table[16] = {0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 3, 3, 3, 3, 3, 3};
inline constexpr uint32_t lfo_period_samples[8] = {108, 77, 71, 67, 62, 44, 8, 5};
inline constexpr uint8_t am_depth_shift[4] = {8, 3, 1, 0};
inline constexpr uint32_t sustain_table[16] = {0,   32,  64,  96,  128, 160, 192, 224,
                                               256, 288, 320, 352, 384, 416, 448, 992};

// Row 8b + d: F-number bit 4 + b, depth d; the offsets of the first quarter of the LFO cycle.
inline constexpr std::array<std::array<uint8_t, 8>, 56> pm_base_table = [] {
    std::array<std::array<uint8_t, 8>, 56> t{};
    auto set = [&t](int row, std::array<uint8_t, 8> v) { t[size_t(row)] = v; };
    set(7, {0, 0, 0, 0, 1, 1, 1, 1});
    set(14, {0, 0, 0, 0, 1, 1, 1, 1});
    set(15, {0, 0, 1, 1, 2, 2, 2, 3});
    set(20, {0, 0, 0, 0, 0, 0, 0, 1});
    set(21, {0, 0, 0, 0, 1, 1, 1, 1});
    set(22, {0, 0, 1, 1, 2, 2, 2, 3});
    set(23, {0, 0, 2, 3, 4, 4, 5, 6});
    set(26, {0, 0, 0, 0, 0, 0, 1, 1});
    set(27, {0, 0, 0, 0, 1, 1, 1, 1});
    set(28, {0, 0, 0, 1, 1, 1, 1, 2});
    set(29, {0, 0, 1, 1, 2, 2, 2, 3});
    set(30, {0, 0, 2, 3, 4, 4, 5, 6});
    set(31, {0, 0, 4, 6, 8, 8, 10, 12});
    const std::array<std::array<uint8_t, 8>, 8> bit4 = {{
        {0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 1, 1, 1, 1}, {0, 0, 0, 1, 1, 1, 2, 2},
        {0, 0, 1, 1, 2, 2, 3, 3}, {0, 0, 1, 2, 2, 2, 3, 4}, {0, 0, 2, 3, 4, 4, 5, 6},
        {0, 0, 4, 6, 8, 8, 10, 12}, {0, 0, 8, 12, 16, 16, 20, 24},
    }};
    for (size_t d = 0; d < 8; ++d)
        for (size_t s = 0; s < 8; ++s) {
            t[32 + d][s] = bit4[d][s];
            t[40 + d][s] = uint8_t(bit4[d][s] * 2);
            t[48 + d][s] = uint8_t(bit4[d][s] * 4);
        }
    return t;
}();

// Per-sample working values; the connection pointers address these.
struct Ym2612Work {
    uint32_t am_value;
    uint32_t pm_value;
    int32_t channel_out[6];
    int32_t c1, c2, m2, delay;
};
extern Ym2612Work ym2612_work;

// Where an operator's output (or the delayed value) goes in each algorithm.
enum Ym2612Dest : uint8_t { TO_C1, TO_C2, TO_M2, TO_DELAY, TO_OUT, TO_NONE };
struct Ym2612Route {
    Ym2612Dest op1, op2, op3, delay;  // operator 4 always goes to the channel output
};
inline constexpr Ym2612Route ym2612_routes[8] = {
    {TO_C1, TO_DELAY, TO_C2, TO_M2},   {TO_DELAY, TO_DELAY, TO_C2, TO_M2},
    {TO_C2, TO_DELAY, TO_C2, TO_M2},   {TO_C1, TO_DELAY, TO_C2, TO_C2},
    {TO_C1, TO_OUT, TO_C2, TO_DELAY},  {TO_NONE, TO_OUT, TO_OUT, TO_M2},
    {TO_C1, TO_OUT, TO_OUT, TO_DELAY}, {TO_OUT, TO_OUT, TO_OUT, TO_DELAY},
};

// The per-sample inputs that all channels share, for a run of up to ym2612_block_samples
// samples: LFO values and how many envelope clocks fall in each sample.
constexpr int ym2612_block_samples = 128;
struct Ym2612Block {
    uint32_t am[ym2612_block_samples];
    uint32_t pm[ym2612_block_samples];
    uint32_t env_ticks[ym2612_block_samples];
    uint32_t env_counter;  // env_counter before the block's first sample
    uint32_t env_total;    // envelope clocks in the whole block
    bool lfo;              // false: the LFO is off, and am and pm are not filled in
};
// Advances the LFO and the envelope clock by n samples, recording them in the block.
void ym2612_fill_block(Ym2612Block& block, int n);
// Renders n samples of one channel into out (its channel output per sample), stepping its
// envelopes at the block's envelope clocks. False when the channel is silent through the block:
// out is left untouched and stands for n zeros.
bool ym2612_render_channel(Ym2612Channel& ch, const Ym2612Block& block, int n, int32_t* out);
// Steps only the envelopes of one channel through the block (channel 6 while the DAC plays).
void ym2612_env_channel(Ym2612Channel& ch, const Ym2612Block& block, int n);

void ym2612_build_tables();
void ym2612_connect(Ym2612Channel& ch, int index);
void ym2612_refresh(Ym2612Channel& ch, bool ch3_special);
// Recomputes one operator's four envelope rate pairs from its rates and ks_rate.
void ym2612_env_rates(Ym2612Operator& op);
// The operator's attenuation from its envelope and total level (before AM).
uint32_t ym2612_env_out(const Ym2612Operator& op);
void ym2612_lfo_step();
void ym2612_env_step();
void ym2612_channel_calc(Ym2612Channel& ch);
