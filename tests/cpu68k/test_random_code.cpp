// Hostile input: random words as code, vectors and data, random registers. Every run must end
// within its budget (or stopped) with the PC inside the 24-bit space; under the sanitizer any
// access outside the buffers fails the test.
#include <gtest/gtest.h>

#include "tests/cpu68k/cpu_harness.h"

namespace {

uint32_t next(uint32_t& state) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
}

}  // namespace

TEST(RandomCode, RunsEndWithinTheirBudget) {
    struct Row { uint32_t seed; uint32_t image_size; const char* what; };
    const Row rows[] = {
        {0x1234567, 0x10000, "64 KB image"},
        {0x89ABCDE, 0x1006, "short image with an odd tail"},
        {0x0F0F0F0, 0x40, "image smaller than the vector table"},
    };
    for (const Row& r : rows) {
        CpuHarness h(r.image_size);
        uint32_t state = r.seed;
        for (uint32_t a = 0; a < r.image_size; a += 2) h.put16(a, next(state));
        for (uint32_t a = 0; a < 0x10000; a += 2) h.put16(0xFF0000 + a, next(state));
        for (uint32_t& d : h.c.d) d = next(state);
        for (uint32_t& a : h.c.a) a = next(state);
        h.c.other_sp = next(state);
        h.c.sr_high = uint8_t(next(state));
        h.set_pc(next(state) & 0xFFFFFE);
        for (int slice = 0; slice < 3000; ++slice) {
            if (slice % 50 == 0) h.c.irq_level = uint8_t(next(state) & 7);
            h.run(488);
            ASSERT_LE(h.c.cycles, 0) << r.what;
            ASSERT_GE(h.c.cycles, -400) << r.what;
            ASSERT_LT(h.pc(), 0x1000000u) << r.what;
            if (h.c.stopped) h.c.irq_level = 7;
        }
    }
}
