// vexo-libretro-bench: retro_run frames per second on a cartridge, through a frontend that only
// counts what it is handed, to set beside `vexo-run --bench`. Words after ROUNDS: "runahead"
// also saves and loads back every frame, as a frontend's run-ahead does (retro_run +
// retro_serialize + retro_unserialize); "fast" picks the fast renderer. Each round runs the
// cartridge twice, as a frontend taking XRGB8888 (the console's levels) and as one taking only
// RGB565 (the core's pixels as they are), so that the cost of the conversion shows beside the
// frame's. Prints figures; never fails a build.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/libretro/retro_host.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: vexo-libretro-bench CORE.so ROM [FRAMES [ROUNDS [runahead] [fast]]]\n");
        return 2;
    }
    const long frames = argc > 3 ? std::atol(argv[3]) : 3000;
    const int rounds = argc > 4 ? std::atoi(argv[4]) : 1;
    bool run_ahead = false, fast = false;
    for (int a = 5; a < argc; ++a) {
        run_ahead |= std::string(argv[a]) == "runahead";
        fast |= std::string(argv[a]) == "fast";
    }
    if (!host_open(argv[1])) {
        std::fprintf(stderr, "vexo-libretro-bench: %s\n", host.error.c_str());
        return 1;
    }
    host.keep_output = false;
    if (fast) host.options["vexo_renderer"] = "Fast";
    std::vector<uint8_t> image = read_file(argv[2]);
    for (int r = 0; r < rounds; ++r) {
        double fps[2];
        for (int xrgb = 1; xrgb >= 0; --xrgb) {
            host.take_xrgb8888 = xrgb;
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
            fps[xrgb] = seconds > 0 ? double(frames) / seconds : 0.0;
            host.core.unload_game();
        }
        std::printf("fps: %.1f (XRGB8888), %.1f (RGB565): %.2f us a frame more, %.1f %%\n", fps[1], fps[0],
                    1e6 / fps[1] - 1e6 / fps[0], 100.0 * (fps[0] / fps[1] - 1.0));
    }
    host_close();
    return 0;
}
