// Small helpers shared by the sound tests: register writes, rendering and pitch measurement.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "core/machine.h"
#include "sound/sn76496.h"
#include "sound/sound.h"
#include "sound/ym2612.h"

// Writes as the bus hands them over: the chip's output first brought up to the write's time.
inline void fm_port_as_bus(int port, uint8_t value) {
    if (ym2612_write_is_heard(port, value)) sound_catch_up();
    ym2612_write(port, value);
}
inline void psg_as_bus(uint8_t value) {
    sound_catch_up_psg();
    sn76496_write(value);
}

// One YM2612 register write through the ports (part 0 or 1).
inline void fm_write(int part, uint8_t reg, uint8_t value) {
    fm_port_as_bus(part ? 2 : 0, reg);
    fm_port_as_bus(part ? 3 : 1, value);
}

// Channel c (0-5) register base: part and offset within the part.
inline void fm_channel_write(int c, uint8_t reg, uint8_t value) {
    fm_write(c / 3, uint8_t(reg + c % 3), value);
}
// Operator slot s in register order (0 = operator 1, 1 = operator 3, 2 = operator 2, 3 = operator 4).
inline void fm_operator_write(int c, int slot, uint8_t reg, uint8_t value) {
    fm_write(c / 3, uint8_t(reg + 4 * slot + c % 3), value);
}

inline void fm_key(int c, uint8_t operators) {
    fm_write(0, 0x28, uint8_t(operators << 4 | (c / 3) << 2 | c % 3));
}

// A fresh NTSC chip at the given rate.
inline void fm_start(int32_t rate, uint32_t clock = ym2612_clock_ntsc) {
    ym2612_init(clock, rate);
    ym2612_reset();
}

// Channel c as a plain sine: algorithm 7, operator 4 alone at full level, instant attack, no
// decay, the given block, F-number and multiple.
inline void fm_sine(int c, int block, int fnum, int mul) {
    fm_channel_write(c, 0xB0, 0x07);
    for (int slot = 0; slot < 4; ++slot) {
        fm_operator_write(c, slot, 0x30, uint8_t(mul));
        fm_operator_write(c, slot, 0x40, slot == 3 ? 0 : 0x7F);
        fm_operator_write(c, slot, 0x50, 0x1F);
        fm_operator_write(c, slot, 0x60, 0x00);
        fm_operator_write(c, slot, 0x70, 0x00);
        fm_operator_write(c, slot, 0x80, 0x0F);
    }
    fm_channel_write(c, 0xA4, uint8_t(block << 3 | fnum >> 8));
    fm_channel_write(c, 0xA0, uint8_t(fnum & 0xFF));
}

inline std::vector<int16_t> fm_render(int n, bool stereo = false) {
    std::vector<int16_t> out(size_t(n) * (stereo ? 2 : 1));
    ym2612_update(out.data(), n, stereo);
    return out;
}

// Fundamental frequency of a signal from its crossings of `level` upwards, interpolated
// between samples; 0 when fewer than two crossings exist.
inline double crossing_frequency(const std::vector<int16_t>& s, double rate, double level = 0.0) {
    double first = -1, last = -1;
    int crossings = 0;
    for (size_t i = 1; i < s.size(); ++i) {
        const double a = s[i - 1] - level, b = s[i] - level;
        if (a < 0 && b >= 0) {
            const double t = double(i - 1) + a / (a - b);
            if (first < 0) first = t;
            last = t;
            ++crossings;
        }
    }
    if (crossings < 2) return 0;
    return (crossings - 1) * rate / (last - first);
}
