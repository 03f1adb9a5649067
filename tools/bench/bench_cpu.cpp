// Emulated speed of the 68000 core: the cpu_bench cartridge on the console's bus, run in
// scanline slices as the frame scheduler does.
//   vexo-bench cpu [EMULATED_SECONDS per timed run, default 30]
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "core/machine.h"
#include "core/m68k_side.h"
#include "tools/bench/bench.h"

namespace {

constexpr int64_t clock_hz = 7670454;  // NTSC 68000 clock
constexpr int32_t line_cycles = 488;

bool start(uint8_t* image, uint32_t size) {
    machine_init();
    return cartridge_insert(image, size) == 0 && machine_reset(1) == 0;
}

}  // namespace

int bench_cpu(int argc, char** argv) {
    double seconds = argc > 1 ? std::atof(argv[1]) : 30.0;
    if (seconds < 1.0) seconds = 1.0;
    const char* path = VEXO_TESTROMS_DIR "/cpu_bench.bin";
    uint8_t* image = nullptr;
    uint32_t size = 0;
    if (cartridge_load(path, &image, &size) != 0 || !image) {
        std::fprintf(stderr, "cpu benchmark: cannot load %s\n", path);
        return 2;
    }
    if (!start(image, size)) {
        std::fprintf(stderr, "cpu benchmark: reset failed\n");
        std::free(image);
        return 2;
    }

    // Instructions per emulated second, counted one instruction per run.
    int64_t count = 0, counted_cycles = 0;
    while (counted_cycles < clock_hz) {
        counted_cycles += cpu68k_run(0);
        ++count;
    }
    double cycles_per_instruction = double(counted_cycles) / double(count);

    // The best of three timed runs, to keep other work on the host out of the figure.
    int64_t target = int64_t(seconds * double(clock_hz)), done = 0;
    double host = 1e30;
    for (int round = 0; round < 3; ++round) {
        start(image, size);
        int64_t cycles = 0;
        auto t0 = std::chrono::steady_clock::now();
        while (cycles < target) cycles += cpu68k_run(line_cycles);
        auto t1 = std::chrono::steady_clock::now();
        double t = std::chrono::duration<double>(t1 - t0).count();
        if (t < host) {
            host = t;
            done = cycles;
        }
    }

    double instructions = double(done) / cycles_per_instruction;
    std::printf("cpu: %.1f emulated seconds in %.3f s host (best of 3)\n", double(done) / clock_hz, host);
    std::printf("cpu: %.0f emulated MHz (%.0fx real time)\n", double(done) / host / 1e6,
                double(done) / clock_hz / host);
    std::printf("cpu: %.2f cycles per instruction, %.2f host ns per instruction\n",
                cycles_per_instruction, host * 1e9 / instructions);
    // The workload loops inside the cartridge forever; a PC elsewhere means it went astray.
    uint32_t pc = uint32_t(uintptr_t(cpu68k_ctx.pc) - cpu68k_ctx.pc_base);
    if (pc < 0x200 || pc >= size) std::printf("cpu: workload left the cartridge (PC %06X)\n", pc);
    cartridge_insert(nullptr, 0);
    std::free(image);
    machine_exit();
    return 0;
}
