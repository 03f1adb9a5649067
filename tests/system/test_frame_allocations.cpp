// Running frames allocates nothing: every test cartridge, in both frame loops, with sound, once
// its first frames have set everything up.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "tests/tools/testrom_start.h"
#include "tools/common/runner.h"

namespace {

std::atomic<bool> counting{false};
std::atomic<long> allocations{0};

void* counted(std::size_t size) {
    if (counting.load(std::memory_order_relaxed)) allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}

}  // namespace

// Every allocation of this test program passes here; only those while counting are counted.
void* operator new(std::size_t size) { return counted(size); }
void* operator new[](std::size_t size) { return counted(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

TEST(FrameAllocations, NoneWhileFramesRun) {
    for_each_testrom_and_loop([](const std::string& name, bool fast) {
        RunnerConfig config;
        if (fast) config.options |= OPT_FAST;
        if (!start_testrom(name, config)) return;
        for (int f = 0; f < 5; ++f) runner_frame(0);
        allocations = 0;
        counting = true;
        for (int f = 0; f < 60; ++f) runner_frame(f % 20 < 10 ? 0 : 0x19u);
        counting = false;
        EXPECT_EQ(allocations.load(), 0) << "allocations in 60 frames";
        runner_stop();
    });
}

}  // namespace
