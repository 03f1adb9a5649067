// vexo-libretro-bench: retro_run frames per second on a cartridge, through a frontend that only
// counts what it is handed, to set beside `vexo-run --bench`. With "runahead" every frame is
// also saved and loaded back, as a frontend's run-ahead does (retro_run + retro_serialize +
// retro_unserialize). Prints figures; never fails a build.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "tests/libretro/retro_host.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: vexo-libretro-bench CORE.so ROM [FRAMES [ROUNDS [runahead]]]\n");
        return 2;
    }
    const long frames = argc > 3 ? std::atol(argv[3]) : 3000;
    const int rounds = argc > 4 ? std::atoi(argv[4]) : 1;
    const bool run_ahead = argc > 5 && std::strcmp(argv[5], "runahead") == 0;
    if (!host_open(argv[1])) {
        std::fprintf(stderr, "vexo-libretro-bench: %s\n", host.error.c_str());
        return 1;
    }
    host.keep_output = false;
    std::vector<uint8_t> image = read_file(argv[2]);
    for (int r = 0; r < rounds; ++r) {
        if (!host_load(image)) {
            std::fprintf(stderr, "vexo-libretro-bench: the core refused '%s'\n", argv[2]);
            return 1;
        }
        std::vector<uint8_t> state(host.core.serialize_size());
        auto begin = std::chrono::steady_clock::now();
        for (long f = 0; f < frames; ++f) {
            host.core.run();
            if (run_ahead && !(host.core.serialize(state.data(), state.size()) &&
                               host.core.unserialize(state.data(), state.size()))) {
                std::fprintf(stderr, "vexo-libretro-bench: a state did not round-trip\n");
                return 1;
            }
        }
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        std::printf("fps: %.1f\n", seconds > 0 ? double(frames) / seconds : 0.0);
        host.core.unload_game();
    }
    host_close();
    return 0;
}
