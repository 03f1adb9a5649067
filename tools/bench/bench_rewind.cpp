// The rewind ring on the demo cartridge: what recording one frame costs beside the frame itself,
// what stepping back costs, and how many bytes a second of rewind takes.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "core/vexo_core.h"
#include "frontend/rewind.h"
#include "tools/bench/bench.h"

namespace {
// Milliseconds on the steady clock, which never runs backwards, so the difference of two calls is
// a valid duration.
double now_ms() {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
}  // namespace

int bench_rewind(int argc, char** argv) {
    const int frames = argc > 1 ? std::atoi(argv[1]) : 1200;
    const char* path = argc > 2 ? argv[2] : VEXO_TESTROMS_DIR "/demo.bin";
    uint8_t* image = nullptr;
    uint32_t size = 0;
    core_init(CoreConfig{});
    if (core_load_file(path, &image, &size) != 0) {
        std::fprintf(stderr, "vexo-bench rewind: cannot load %s\n", path);
        return 1;
    }
    core_insert(image, size);
    // Two values per sample frame, left and right; the one buffer is reused for every frame.
    std::vector<int16_t> sound(size_t(core_max_sample_frames(44100)) * 2);
    std::vector<uint16_t> picture(320 * 240);
    CoreFrame frame;
    frame.sound = sound.data();
    for (int i = 0; i < 120; ++i) core_frame(frame);  // past the start-up screens

    RewindRing ring;
    // The second argument is 64 << 20 = 67,108,864.
    ring.configure(size_t(frames), size_t(64) << 20);
    double emulate = 0, record = 0;
    for (int i = 0; i < frames; ++i) {
        const double t0 = now_ms();
        core_frame(frame);
        // One reading both ends the emulation interval and starts the recording interval, so the
        // two add up without a gap.
        const double t1 = now_ms();
        ring.record(0);
        record += now_ms() - t1;
        emulate += t1 - t0;
    }
    // Read before the loop below steps back, so the figures describe the ring as recording left
    // it.
    const size_t held = ring.frames(), bytes = ring.bytes();
    const double t2 = now_ms();
    size_t back = 0;
    while (ring.step_back(nullptr)) ++back;
    // Averages over the steps that succeeded; with none, dividing by 1 avoids a division by zero.
    const double step = (now_ms() - t2) / double(back ? back : 1);

    // 1000 / 60 is about 16.67 ms, so recording in 0.5 ms would print as 3.0 %.
    const double budget = 1000.0 / 60.0;
    std::printf("rewind ring, %d frames of the demo (state %zu bytes)\n", frames, ring.state_bytes());
    std::printf("  emulating a frame      %.3f ms\n", emulate / frames);
    std::printf("  recording a frame      %.3f ms  (%.1f %% of a 60 fps frame)\n", record / frames,
                100.0 * record / frames / budget);
    std::printf("  stepping back a frame  %.3f ms (without the replay)\n", step);
    // At 2,048 bytes a frame this prints 2048 * 60 / 1024 = 120.0 KB a second.
    std::printf("  held                   %zu frames, %zu bytes: %.0f bytes a frame, %.1f KB a second\n", held, bytes,
                double(bytes) / double(held ? held : 1), double(bytes) / double(held ? held : 1) * 60 / 1024);
    // The core was handed the image pointer, so it ejects before the memory is freed.
    core_eject();
    std::free(image);
    core_exit();
    return 0;
}
