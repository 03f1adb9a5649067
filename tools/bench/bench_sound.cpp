// Sound synthesis speed: six FM channels playing notes with the LFO on, plus the tone generator,
// rendered frame by frame at 44100 Hz stereo; prints the multiple of real time.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/machine.h"
#include "sound/sound.h"
#include "tools/bench/bench.h"

static void fm(int part, uint8_t reg, uint8_t value) {
    ym2612_write(part ? 2 : 0, reg);
    ym2612_write(part ? 3 : 1, value);
}

static void program_chips() {
    fm(0, 0x22, 0x08 | 3);  // LFO on
    for (int c = 0; c < 6; ++c) {
        const int part = c / 3, n = c % 3;
        for (int op = 0; op < 4; ++op) {
            const uint8_t r = uint8_t(op * 4 + n);
            fm(part, uint8_t(0x30 + r), uint8_t(0x10 * (op & 3) + 1 + op));  // DT, MUL
            fm(part, uint8_t(0x40 + r), uint8_t(op == 3 ? 0x08 : 0x20));     // TL
            fm(part, uint8_t(0x50 + r), 0x5F);                               // KS 1, AR 31
            fm(part, uint8_t(0x60 + r), 0x85);                               // AM on, D1R 5
            fm(part, uint8_t(0x70 + r), 0x00);                               // D2R 0
            fm(part, uint8_t(0x80 + r), 0x2F);                               // SL 2, RR 15
        }
        fm(part, uint8_t(0xA4 + n), uint8_t(0x20 | (c & 3)));  // block 4
        fm(part, uint8_t(0xA0 + n), uint8_t(0x40 + 0x20 * c));
        fm(part, uint8_t(0xB0 + n), uint8_t((c << 3 & 0x38) | (c + 1) % 8));  // feedback, algorithm
        fm(part, uint8_t(0xB4 + n), uint8_t(0xC0 | 0x20 | 0x05));           // L+R, AMS 2, PMS 5
    }
    const uint8_t psg[] = {0x8E, 0x0F, 0x92, 0xA5, 0x1A, 0xB3, 0xC9, 0x07, 0xD4, 0xE4, 0xF6};
    for (uint8_t b : psg) sn76496_write(b);
}

// Keys every channel on, or off so that it releases.
static void key_all(bool on) {
    for (int c = 0; c < 6; ++c) fm(0, 0x28, uint8_t((on ? 0xF0 : 0x00) | (c / 3) << 2 | c % 3));
}

// Renders `frames` frames the way machine_frame finishes them, playing four notes a second so
// that the envelopes keep moving; returns the seconds taken.
static double render_frames(std::vector<int16_t>& buffer, int frames, int64_t& checksum) {
    const auto start = std::chrono::steady_clock::now();
    for (int f = 0; f < frames; ++f) {
        if (f % 15 == 0) key_all(true);
        if (f % 15 == 12) key_all(false);
        std::memset(buffer.data(), 0, buffer.size() * sizeof(int16_t));
        sound_frame_end();
        checksum += buffer[size_t(f) % buffer.size()];
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

int bench_sound(int argc, char** argv) {
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 10;
    const int passes = argc > 2 ? std::atoi(argv[2]) : 5;
    if (seconds <= 0 || passes <= 0) {
        std::fprintf(stderr, "usage: vexo-bench sound [seconds of audio per pass] [passes]\n");
        return 2;
    }
    machine.misc.pal = 0;
    sound_rate = 44100;
    core_options = OPT_YM2612 | OPT_SN76496 | OPT_STEREO;
    const int32_t frame = sound_rerate(core_options);
    program_chips();
    std::vector<int16_t> buffer(size_t(frame) * 2);
    sound_buffer = buffer.data();
    int64_t checksum = 0;
    render_frames(buffer, 60, checksum);  // warm up
    std::vector<double> speeds;
    for (int p = 0; p < passes; ++p) speeds.push_back(seconds / render_frames(buffer, seconds * 60, checksum));
    sound_buffer = nullptr;
    std::sort(speeds.begin(), speeds.end());
    std::printf("sound: 6 FM channels with LFO + tone generator, 44100 Hz stereo, %d x %d s: "
                "best %.1fx, median %.1fx real time (checksum %lld)\n",
                passes, seconds, speeds.back(), speeds[speeds.size() / 2], static_cast<long long>(checksum));
    return 0;
}
