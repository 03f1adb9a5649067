/*
 * Checks the tick counter, sleeping and counting semaphores on two clocks. Under the headless
 * backend time is virtual: it starts at zero with the device and moves when a test sleeps,
 * advances it or lets a wait time out, so exact values can be expected. The last test starts a
 * window backend instead, where ticks follow the host clock and a lower bound is all that can be
 * checked.
 */
#include <thread>

#include "platform/backend.h"
#include "platform/system.h"
#include "platform/time.h"
#include "tests/platform/platform_fixture.h"

namespace {

class Time : public PlatformTest {};

TEST_F(Time, HeadlessTicksMoveOnlyWhenAdvanced) {
    EXPECT_EQ(GetTickCount(), 0u);
    Sleep(4);
    EXPECT_EQ(GetTickCount(), 4u);
    ticks_advance(1000);
    EXPECT_EQ(GetTickCount(), 1004u);
    start(device_model_for(DeviceKind::PocketPc240));
    EXPECT_EQ(GetTickCount(), 0u);
}

TEST_F(Time, SemaphoresCountUnitsUpToTheirMaximum) {
    HANDLE s = CreateSemaphoreW(nullptr, 2, 3, nullptr);
    ASSERT_NE(s, nullptr);
    LONG previous = -1;
    EXPECT_EQ(WaitForSingleObject(s, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(s, INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(s, 0), WAIT_TIMEOUT);
    // The two units are gone, so this release takes the count from 0 to its maximum of 3. The
    // refused releases below leave it at 3, the next wait makes it 2, and that is what the last
    // release reports as previous.
    EXPECT_TRUE(ReleaseSemaphore(s, 3, &previous));
    EXPECT_EQ(previous, 0);
    EXPECT_FALSE(ReleaseSemaphore(s, 1, &previous));  // would pass the maximum
    EXPECT_EQ(GetLastError(), ERROR_TOO_MANY_POSTS);
    EXPECT_FALSE(ReleaseSemaphore(s, 0, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_TRUE(WaitForSingleObject(s, 0) == WAIT_OBJECT_0);
    EXPECT_TRUE(ReleaseSemaphore(s, 1, &previous));
    EXPECT_EQ(previous, 2);
    EXPECT_TRUE(CloseHandle(s));
    EXPECT_FALSE(CloseHandle(s));
    EXPECT_EQ(WaitForSingleObject(s, 0), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(ReleaseSemaphore(s, 1, nullptr));
    // Refused in turn: a start above the maximum, a negative start and a maximum of zero.
    EXPECT_EQ(CreateSemaphoreW(nullptr, 4, 3, nullptr), nullptr);
    EXPECT_EQ(CreateSemaphoreW(nullptr, -1, 3, nullptr), nullptr);
    EXPECT_EQ(CreateSemaphoreW(nullptr, 0, 0, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST_F(Time, NamedSemaphoresShareTheirCount) {
    HANDLE a = CreateSemaphoreW(nullptr, 0, 5, L"Vexo.Slots");
    // The name matches regardless of case, so b is a second handle to the same semaphore and its
    // starting count of 3 is ignored. One release through a therefore allows exactly one wait
    // through b.
    HANDLE b = CreateSemaphoreW(nullptr, 3, 5, L"vexo.slots");
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    ReleaseSemaphore(a, 1, nullptr);
    EXPECT_EQ(WaitForSingleObject(b, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(b, 0), WAIT_TIMEOUT);
    CloseHandle(a);
    CloseHandle(b);
}

TEST_F(Time, AHeadlessWaitLetsVirtualTimeRunToItsTimeout) {
    HANDLE s = CreateSemaphoreW(nullptr, 0, 1, nullptr);
    EXPECT_EQ(WaitForSingleObject(s, 250), WAIT_TIMEOUT);
    EXPECT_EQ(GetTickCount(), 250u);
    CloseHandle(s);
}

TEST_F(Time, AnInfiniteWaitEndsWhenAnotherThreadReleases) {
    HANDLE s = CreateSemaphoreW(nullptr, 0, 1, nullptr);
    // The release may come before or during the wait; either way one unit is taken, and the later
    // wait finds none.
    std::thread other([s] { ReleaseSemaphore(s, 1, nullptr); });
    EXPECT_EQ(WaitForSingleObject(s, INFINITE), WAIT_OBJECT_0);
    other.join();
    EXPECT_EQ(WaitForSingleObject(s, 0), WAIT_TIMEOUT);
    CloseHandle(s);
}

TEST_F(Time, RealTicksFollowTheHostClockOnTheWindowBackend) {
    DeviceModel m = device_model_for(DeviceKind::PocketPc240);
    m.root = root();
    // The clock asks only which kind of backend runs: one with a window and nothing behind it.
    static const BackendOps window_backend{.kind = Backend::Sdl2};
    device_start(m, window_backend);
    const DWORD t0 = GetTickCount();
    Sleep(20);
    // The unsigned difference stays right even if the tick counter wraps between the two readings.
    EXPECT_GE(GetTickCount() - t0, 20u);
    HANDLE s = CreateSemaphoreW(nullptr, 0, 1, nullptr);
    EXPECT_EQ(WaitForSingleObject(s, 10), WAIT_TIMEOUT);
    CloseHandle(s);
}

}  // namespace
