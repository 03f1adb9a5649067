// Speed of the sixteen line blitters on their own screens, one frame of 224 busy lines at a time.
//   vexo-bench blit [FRAMES]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "frontend/display.h"
#include "frontend/settings.h"
#include "tools/bench/bench.h"

int bench_blit(int argc, char** argv) {
    int frames = argc > 1 ? std::atoi(argv[1]) : 4000;
    if (frames < 10) frames = 10;
    settings_defaults();
    settings.EnableScreenKeypad = 0;  // the landscape layouts then draw all 320 pixels
    picture_top = 0;
    std::vector<uint16_t> source(224 * 320);
    uint32_t seed = 1;
    for (uint16_t& p : source) p = uint16_t((seed = seed * 1103515245u + 12345u) >> 16);
    std::vector<uint16_t> screen(480 * 640);
    double worst = 1e30;
    const char* worst_name = "";
    uint32_t checksum = 0;
    for (const BlitterEntry& e : all_blitters) {
        display_geometry = {};
        display_geometry.cxWidth = DWORD(e.w);
        display_geometry.cyHeight = DWORD(e.h);
        display_geometry.cbxPitch = 2;
        display_geometry.cbyPitch = 2 * e.w;
        frame_buffer = reinterpret_cast<uint8_t*>(screen.data());
        // Ten rounds; the best one is the figure least disturbed by other work on the machine.
        constexpr int rounds = 10;
        const int per_round = (frames + rounds - 1) / rounds;
        double best = 1e30;
        for (int round = 0; round < rounds; ++round) {
            const auto t0 = std::chrono::steady_clock::now();
            for (int f = 0; f < per_round; ++f)
                for (int n = 0; n < 224; ++n) e.blitter(n, &source[size_t(n) * 320]);
            const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            best = t < best ? t : best;
        }
        checksum = checksum * 31 + screen[1000] + screen[e.w * 100 + 7];
        const double lines = per_round * 224.0 / best;
        std::printf("blit %s: %.0f lines/s\n", e.name, lines);
        if (lines < worst) worst = lines, worst_name = e.name;
    }
    frame_buffer = nullptr;
    std::printf("blit (costliest) %s: %.0f lines/s (checksum %08X)\n", worst_name, worst, checksum);
    return 0;
}
