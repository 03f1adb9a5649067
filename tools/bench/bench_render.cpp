// Speed of the line renderer alone on a busy fixed scene: both planes scrolled per line, a
// window, 80 sprites with 20 on most lines, shadow/highlight, 40-cell mode; and of the fast
// renderer on the same scene.
//   vexo-bench render [FRAMES [VARIANT]]
//   vexo-bench fast [FRAMES [VARIANT]]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/machine.h"
#include "tools/bench/bench.h"
#include "video/video.h"

namespace {

uint32_t seed = 12345;
uint32_t next_random() {
    seed = seed * 1103515245u + 12345u;
    return seed >> 8;
}

void ctrl(uint16_t v) { vdp_port_write(0xC00004, v); }
void reg(unsigned n, unsigned v) { ctrl(uint16_t(0x8000 | n << 8 | (v & 0xFF))); }
void vram_at(unsigned addr) {
    ctrl(uint16_t(0x4000 | (addr & 0x3FFF)));
    ctrl(uint16_t(addr >> 14));
}
void data(uint16_t v) { vdp_port_write(0xC00000, v); }

// Returns the number of patterns set up.
unsigned build_scene(int variant) {
    std::memset(&machine.video, 0, sizeof machine.video);
    core_options = OPT_SHADOW;
    reg(1, 0x44);
    reg(2, 0xC000 >> 10);   // plane A
    reg(3, 0xB000 >> 10);   // window
    reg(4, 0xE000 >> 13);   // plane B
    reg(5, 0xD800 >> 9);    // sprites
    reg(7, 0x01);
    reg(11, 0x03);          // per-line horizontal scroll
    reg(12, variant & 1 ? 0x81 : 0x89);  // 40 cells, shadow/highlight
    reg(13, 0xFC00 >> 10);
    reg(15, 2);
    reg(16, 0x01);          // 64 x 32 planes
    reg(17, variant & 4 ? 0 : 0x06);  // window over cells 0-11
    reg(18, 0x00);

    ctrl(0xC000);
    ctrl(0x0000);
    for (unsigned i = 0; i < 64; ++i) data(uint16_t(next_random() & 0x0EEE));
    // 512 patterns (1408, up to the window's table, with variant bit 32), about one pixel in
    // five transparent.
    const unsigned patterns = variant & 32 ? 0xB000 / 32 : 512;
    vram_at(0);
    for (unsigned i = 0; i < patterns * 16; ++i) {
        uint16_t w = 0;
        for (int n = 0; n < 4; ++n) {
            const uint32_t r = next_random();
            w = uint16_t(w << 4 | ((r % 5) ? (r >> 4) % 15 + 1 : 0));
        }
        data(w);
    }
    // Plane A, window and plane B name tables: a quarter of the tiles high priority.
    for (unsigned table : {0xB000u, 0xC000u, 0xE000u}) {
        vram_at(table);
        for (unsigned i = 0; i < 64 * 32; ++i) {
            const uint32_t r = next_random();
            data(uint16_t(((r & 3) == 0 ? 0x8000 : 0) | (r & 0x7800) | (1 + (r >> 16) % (variant & 8 ? 63 : patterns - 1))));
        }
    }
    vram_at(0xFC00);
    for (unsigned line = 0; line < 224; ++line) {
        data(uint16_t(line * 3));
        data(uint16_t(0x10000 - line * 2));
    }
    vram_at(0xD800);
    for (unsigned n = 0; n < 80; ++n) {
        // Four bands of 20 sprites, 32 x 32 pixels each, so most lines carry 20 sprites.
        const unsigned band = n / 20, i = n % 20;
        const uint32_t r = next_random();
        data(uint16_t(variant & 2 ? 0 : 128 + band * 56 + (i & 3)));
        data(uint16_t(0x0F00 | (n + 1 < 80 ? n + 1 : 0)));
        data(uint16_t((r & 0xF800) | (1 + (r >> 16) % (variant & 8 ? 48 : 400))));
        data(uint16_t(128 + i * 16 - 8));
    }
    return patterns;
}

uint32_t checksum;
int32_t take_line(int32_t, const uint16_t* pixels) {
    checksum = checksum * 31 + pixels[0] + pixels[160] + pixels[319];
    return 0;
}

struct Timing {
    int frames;
    double total, best_round_fps, best_ns_per_line;
};

// Ten rounds; the best one is the figure least disturbed by other work on the machine.
template <typename Frame>
Timing time_rounds(int frames, Frame frame) {
    frame();  // warm-up
    constexpr int rounds = 10;
    const int per_round = (frames + rounds - 1) / rounds;
    double best = 1e30, total = 0;
    for (int round = 0; round < rounds; ++round) {
        const auto t0 = std::chrono::steady_clock::now();
        for (int f = 0; f < per_round; ++f) frame();
        const auto t1 = std::chrono::steady_clock::now();
        const double t = std::chrono::duration<double>(t1 - t0).count();
        best = t < best ? t : best;
        total += t;
    }
    return {per_round * rounds, total, per_round / best, best * 1e9 / (double(per_round) * 224)};
}

void print_timing(const char* what, const Timing& t, int variant) {
    std::printf("%s: %d frames of 224 lines in %.3f s (variant %d)\n", what, t.frames, t.total, variant);
    std::printf("%s: %.0f frames/s overall, %.0f frames/s best round, %.1f ns per line best", what,
                t.frames / t.total, t.best_round_fps, t.best_ns_per_line);
}

int frames_argument(int argc, char** argv) {
    const int frames = argc > 1 ? std::atoi(argv[1]) : 20000;
    return frames < 100 ? 100 : frames;
}

}  // namespace

// Variant bits (second argument) leave parts out, to see what each costs: 1 shadow/highlight,
// 2 sprites, 4 window; 8 draws from 63 patterns instead of 511, 32 from 1407.
int bench_render(int argc, char** argv) {
    const int variant = argc > 2 ? std::atoi(argv[2]) : 0;
    build_scene(variant);
    line_callback = take_line;
    line_skip = 0;
    const Timing t = time_rounds(frames_argument(argc, argv), [] {
        for (int y = 0; y < 224; ++y) render_line(y);
    });
    line_callback = nullptr;
    print_timing("render", t, variant);
    std::printf(" (checksum %08X)\n", checksum);
    return 0;
}

// The same variant bits, and 16: every pattern's bytes change before each frame, so that no
// tile is drawn as it was in an earlier frame. With 32 as well few tiles repeat within a frame.
int bench_fast(int argc, char** argv) {
    const int variant = argc > 2 ? std::atoi(argv[2]) : 0;
    const unsigned patterns = build_scene(variant);
    beam.picture_lines = 224;
    const bool change = variant & 16;
    unsigned frame = 0;
    const Timing t = time_rounds(frames_argument(argc, argv), [&] {
        if (change) {
            // A pixel of row 1 of every pattern takes the frame number's value.
            ++frame;
            for (unsigned p = 0; p < patterns; ++p)
                machine.vram[p * 16 + 2] = uint16_t((machine.vram[p * 16 + 2] & 0xFFF0) | (1 + frame % 15));
        }
        fast_render_frame();
    });
    uint32_t picture = 0;
    for (int y = 0; y < 224; ++y)
        for (int x = 0; x < 320; ++x) picture = picture * 31 + fast_frame[(8 + y) * fast_frame_width + 8 + x];
    print_timing("fast", t, variant);
    std::printf(" (last picture %08X)\n", picture);
    return 0;
}
