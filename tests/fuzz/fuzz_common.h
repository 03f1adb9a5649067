// What the fuzz targets share: a machine started from an image in memory, and the checks that
// must hold after any input.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/machine.h"
#include "core/vexo_core.h"

// A failed property is a finding: libFuzzer keeps the input that led to it.
#define FUZZ_CHECK(cond)                                                                 \
    do {                                                                                 \
        if (!(cond)) {                                                                   \
            std::fprintf(stderr, "fuzz check failed: %s (%s:%d)\n", #cond, __FILE__, __LINE__); \
            std::abort();                                                                \
        }                                                                                \
    } while (0)

// Reads a whole file (a test cartridge) or aborts: a target without its cartridge is broken.
inline std::vector<uint8_t> fuzz_read_file(const char* path) {
    std::FILE* f = std::fopen(path, "rb");
    FUZZ_CHECK(f != nullptr);
    std::vector<uint8_t> data;
    uint8_t buffer[65536];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) data.insert(data.end(), buffer, buffer + n);
    std::fclose(f);
    return data;
}

// Kept out of line, so that the coverage ignore list (a byte loop) reaches it.
[[gnu::noinline]] inline uint64_t fuzz_image_sum(const uint8_t* image, uint32_t size) {
    uint64_t sum = 0;
    for (uint32_t i = 0; i < size; ++i) sum = sum * 31 + image[i];
    return sum;
}

// Runs frames with sound into a buffer of the size the face promises is enough, checking what
// every frame must keep: the sample count, the image untouched, the machine's own ranges.
inline void fuzz_run_frames(int frames, const uint8_t* image, uint32_t size, uint64_t image_sum) {
    static std::vector<int16_t> sound(size_t(core_max_sample_frames(44100)) * 2 + 64);
    for (int f = 0; f < frames; ++f) {
        CoreFrame frame;
        frame.pads[0] = uint32_t(f * 0x9E3779B9u) & 0xFFF;
        frame.sound = sound.data();
        const int32_t n = core_frame(frame);
        FUZZ_CHECK(n == core_samples_per_frame());
        FUZZ_CHECK(n <= core_max_sample_frames(core_sound_rate()));
        FUZZ_CHECK((machine.video.status & ~0x19u) == 0);  // PAL, vertical blank, odd field
        FUZZ_CHECK(machine.video.irq_pending <= (VDP_VINT | VDP_HINT));
        FUZZ_CHECK(machine.misc.z80_bank <= 0x1FF);
        FUZZ_CHECK(machine.misc.pal <= 1);
    }
    // Only the bank mapper may move the image's bytes, and only in images above 4 MB.
    if (size <= 0x400000) FUZZ_CHECK(fuzz_image_sum(image, size) == image_sum);
}
