// Frames per second on a folder of cartridges, as a user would run them: every cartridge in the
// accurate and the fast loop, with and without sound, and the share of each processor's cycles
// that idle skipping charged without emulating, the Z80 instructions each frame executed and the
// share of pictures handed over unchanged: fast-loop frames, accurate-loop lines, and the wait
// loops probed each frame in either loop (both processors).
//   vexo-bench corpus DIR [FRAMES, default 3000] [--no-idle-skip]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/bench/bench.h"
#include "tools/common/runner.h"

namespace {

// Times each cartridge of a folder in four modes and prints one table row per cartridge, then the
// median speed of each mode. A mode is started, run for the requested frames under a steady clock,
// read for its counters and stopped before the next begins. Speeds collect in one vector per mode
// for the medians, while the skip, probe and picture figures come from the two modes with sound
// and fill the end of the row.
struct Mode {
    const char* name;
    bool fast, sound;
};
constexpr Mode modes[] = {
    {"accurate+snd", false, true}, {"accurate", false, false}, {"fast+snd", true, true}, {"fast", true, false}};
// The header, the rows and the medians all walk modes in order, so a new entry adds its column
// everywhere.
constexpr int mode_count = sizeof modes / sizeof modes[0];

// A cartridge is what the loader takes and what carries the console's name at 0x100.
bool is_cartridge(const std::string& path) {
    uint8_t* image = nullptr;
    uint32_t size = 0;
    // The size test comes before the header is read, keeping offsets 0x100 to 0x103 inside the
    // image.
    bool ok = core_load_file(path.c_str(), &image, &size) == 0 && image && size >= 0x200;
    if (ok) {
        char text[5];
        // The image holds the two bytes of each 16-bit word swapped, so ^ 1 restores text order: i
        // = 0 reads 0x101, i = 1 reads 0x100.
        for (int i = 0; i < 4; ++i) text[i] = char(image[(0x100 + i) ^ 1]);
        text[4] = 0;
        // The second form accepts a name that starts one byte late, after a space.
        ok = std::strcmp(text, "SEGA") == 0 || std::strcmp(text, " SEG") == 0;
    }
    // Reached on success and failure alike; image starts null, which free accepts.
    std::free(image);
    return ok;
}

// Takes a copy, so sorting leaves the caller's order alone. An even count averages the middle
// pair: 50, 60, 70, 90 gives 65. A mode that started for no cartridge has an empty list and gives
// 0.
double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// A percentage, with 0 for an empty whole instead of a division by zero: share(30, 120) is 25.
double share(uint64_t part, uint64_t whole) { return whole ? 100.0 * double(part) / double(whole) : 0.0; }

}  // namespace

int bench_corpus(int argc, char** argv) {
    const char* dir = nullptr;
    long frames = 3000;
    bool skip = true;
    // The flag may stand anywhere. The first other argument is the folder and later ones set the
    // frame count; text that is no number becomes 0 in atol and ends in the usage message.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--no-idle-skip") == 0) skip = false;
        else if (!dir) dir = argv[i];
        else frames = std::atol(argv[i]);
    }
    if (!dir || frames <= 0) {
        std::fprintf(stderr, "usage: vexo-bench corpus DIR [FRAMES] [--no-idle-skip]\n");
        return 2;
    }
    std::vector<std::string> carts;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(dir, error))
        if (entry.is_regular_file() && is_cartridge(entry.path().string())) carts.push_back(entry.path().string());
    // A folder that cannot be opened sets error and yields an empty loop, so both failures arrive
    // here.
    if (error || carts.empty()) {
        std::fprintf(stderr, "corpus: no cartridges in %s\n", dir);
        return 2;
    }
    // Directory order is unspecified; sorting keeps the rows of two runs comparable.
    std::sort(carts.begin(), carts.end());

    std::printf("corpus: %zu cartridges, %ld frames each, idle skipping %s\n", carts.size(), frames,
                skip ? "on" : "off");
    std::printf("%-24s", "cartridge (fps)");
    for (const Mode& m : modes) std::printf(" %12s", m.name);
    std::printf(" %9s %9s %9s %9s %11s %9s %9s %9s %9s\n", "68k skip", "z80 skip", "68k fast", "z80 fast",
                "z80 ins/f", "lines kept", "fast kept", "probes/f", "fast p/f");
    std::vector<double> fps[mode_count];
    for (const std::string& path : carts) {
        std::printf("%-24s", std::filesystem::path(path).filename().string().c_str());
        // Processor 0 is the 68000 and 1 the Z80. The zeros stay, and are printed, when a mode
        // with sound fails to start.
        double skipped[2][2] = {};  // [fast][processor], with sound
        double z80_per_frame = 0;   // fast loop, with sound
        double kept = 0, lines = 0;
        double probes[2] = {};  // [fast], with sound
        for (int m = 0; m < mode_count; ++m) {
            RunnerConfig config;
            if (modes[m].fast) config.options |= OPT_FAST;
            if (!modes[m].sound) {
                config.options &= ~(OPT_YM2612 | OPT_SN76496);
                config.sound = false;
            }
            config.idle_skip = skip;
            std::string message;
            if (runner_start(path.c_str(), config, &message) != 0) {
                std::printf(" %12s", "-");
                // A failed start prints a dash to keep the columns aligned and adds nothing to the
                // mode's median.
                continue;
            }
            // Taken after the start and before the clock, so that probes are reported as their
            // rise over the timed frames.
            const CoreIdleCounts before = core_idle_counts();
            const auto t0 = std::chrono::steady_clock::now();
            for (long f = 0; f < frames; ++f) runner_frame(0, true, false);
            const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            const CoreIdleCounts counts = core_idle_counts();
            const int picture_lines = core_picture_lines();
            runner_stop();
            const double rate = t > 0 ? double(frames) / t : 0;
            fps[m].push_back(rate);
            if (modes[m].sound) {
                skipped[modes[m].fast][0] = share(counts.cpu68k_skipped, counts.cpu68k_cycles);
                skipped[modes[m].fast][1] = share(counts.z80_skipped, counts.z80_cycles);
                probes[modes[m].fast] = double(counts.cpu68k_probes - before.cpu68k_probes + counts.z80_probes -
                                               before.z80_probes) / double(frames);
                if (modes[m].fast) {
                    z80_per_frame = double(counts.z80_instructions) / double(frames);
                    kept = share(counts.pictures_kept, uint64_t(frames));
                } else {
                    // The whole is every line of every frame: 3000 frames of 224 lines make
                    // 672000. The casts keep the product in 64 bits even where long has 32.
                    lines = share(counts.lines_kept, uint64_t(frames) * uint64_t(picture_lines));
                }
            }
            std::printf(" %12.0f", rate);
            // The row has no newline yet, so without a flush a finished figure could stay in the
            // buffer during the next run.
            std::fflush(stdout);
        }
        std::printf(" %8.1f%% %8.1f%% %8.1f%% %8.1f%% %11.0f %8.1f%% %8.1f%% %9.1f %9.1f\n", skipped[0][0],
                    skipped[0][1], skipped[1][0], skipped[1][1], z80_per_frame, lines, kept, probes[0], probes[1]);
    }
    std::printf("%-24s", "median");
    for (int m = 0; m < mode_count; ++m) std::printf(" %12.0f", median(fps[m]));
    std::printf("\n");
    return 0;
}
