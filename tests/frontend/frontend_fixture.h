// What the frontend tests share: a guarded screen to blit into, a source frame of distinct
// pixels, and the demo cartridge on the headless device.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/vexo_core.h"
#include "frontend/display.h"
#include "tests/common/testdata.h"

// Pixel n, i of the source frame: distinct over lines 0..204, and never the guard value.
inline uint16_t src(int n, int i) {
    const uint16_t v = uint16_t(uint32_t(n * 320 + i) * 40503u);
    return v == 0xDEAD ? 0xDEAC : v;
}

struct SourceFrame {
    std::vector<uint16_t> pixels = std::vector<uint16_t>(224 * 320);
    SourceFrame() {
        for (int n = 0; n < 224; ++n)
            for (int i = 0; i < 320; ++i) pixels[n * 320 + i] = src(n, i);
    }
    explicit SourceFrame(uint16_t all) { pixels.assign(224 * 320, all); }
    const uint16_t* line(int n) const { return &pixels[size_t(n) * 320]; }
};

// How the screen memory is laid out: the ordinary row-major buffer, the physically landscape
// one (negative x pitch), a bottom-up one and a mirrored one.
enum class Pitches { Natural, Rotated, BottomUp, Mirrored };
constexpr Pitches all_pitches[] = {Pitches::Natural, Pitches::Rotated, Pitches::BottomUp, Pitches::Mirrored};

constexpr uint16_t guard_value = 0xDEAD;
constexpr size_t guard_pixels = 4096;

// A w x h screen inside guard bands, installed as the frame buffer with the given layout.
struct GuardedScreen {
    int w, h;
    Pitches pitches;
    std::vector<uint16_t> memory;
    GuardedScreen(int width, int height, Pitches p = Pitches::Natural, uint16_t fill = 0x1234)
        : w(width), h(height), pitches(p), memory(size_t(width) * height + 2 * guard_pixels, guard_value) {
        std::fill(memory.begin() + guard_pixels, memory.end() - guard_pixels, fill);
        install();
    }
    void install() {
        uint16_t* base = memory.data() + guard_pixels;
        display_geometry = {};
        display_geometry.cxWidth = DWORD(w);
        display_geometry.cyHeight = DWORD(h);
        display_geometry.cBPP = 16;
        switch (pitches) {
        case Pitches::Natural:
            display_geometry.cbxPitch = 2, display_geometry.cbyPitch = 2 * w;
            frame_buffer = reinterpret_cast<uint8_t*>(base);
            break;
        case Pitches::Rotated:
            display_geometry.cbxPitch = -2 * h, display_geometry.cbyPitch = 2;
            frame_buffer = reinterpret_cast<uint8_t*>(base + size_t(w - 1) * h);
            break;
        case Pitches::BottomUp:
            display_geometry.cbxPitch = 2, display_geometry.cbyPitch = -2 * w;
            frame_buffer = reinterpret_cast<uint8_t*>(base + size_t(h - 1) * w);
            break;
        case Pitches::Mirrored:
            display_geometry.cbxPitch = -2, display_geometry.cbyPitch = 2 * w;
            frame_buffer = reinterpret_cast<uint8_t*>(base + (w - 1));
            break;
        }
    }
    uint16_t at(int x, int y) const {
        const uint8_t* p = frame_buffer + ptrdiff_t(x) * display_geometry.cbxPitch + ptrdiff_t(y) * display_geometry.cbyPitch;
        uint16_t v;
        std::memcpy(&v, p, 2);
        return v;
    }
    bool guards_intact() const {
        for (size_t i = 0; i < guard_pixels; ++i)
            if (memory[i] != guard_value || memory[memory.size() - 1 - i] != guard_value) return false;
        return true;
    }
    // The picture as the device shows it, row-major.
    std::vector<uint16_t> picture() const {
        std::vector<uint16_t> out(size_t(w) * h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) out[size_t(y) * w + x] = at(x, y);
        return out;
    }
};

inline void blit_frame(CoreLineFn blitter, const SourceFrame& frame) {
    for (int n = 0; n < 224; ++n) blitter(n, frame.line(n));
}

// The demo cartridge inserted into a fresh core (40-cell picture after its first frames), or
// the core with no cartridge (reads as 32 cells).
struct DemoCartridge {
    uint8_t* image = nullptr;
    uint32_t size = 0;
    bool load(bool pal = false, const CoreConfig& config = CoreConfig{}) {
        release();
        core_init(config);
        if (core_load_file(testrom_path("demo.bin").c_str(), &image, &size) != 0) return false;
        // A 50 Hz variant: the header's region field says Europe only.
        if (pal) image[0x1F0 ^ 1] = 'E';
        core_insert(image, size);
        return true;
    }
    void release() {
        if (image) {
            core_eject();
            core_exit();
            std::free(image);
            image = nullptr;
        }
    }
    ~DemoCartridge() { release(); }
};
