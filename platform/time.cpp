/*
 * Supplies tick counts, sleeping and counting semaphores, on either a virtual or a real clock
 * depending on the backend. Headless, Sleep, ticks_advance and timed waits all go through
 * step_clock_locked, which runs the registered clients at each moment they have work due. A
 * semaphore wait alternates between trying to take a unit and moving that clock, because a
 * client's work may be what releases it. clock_mutex guards the clients and the stepping,
 * objects_mutex guards the handle and name tables, and each semaphore has a lock for its count.
 */
#include "platform/time.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/device.h"
#include "platform/service_reset.h"
#include "platform/system.h"
#include "platform/text.h"

namespace {

using Clock = std::chrono::steady_clock;

std::atomic<uint64_t> virtual_now{0};
std::atomic<Clock::rep> real_base{Clock::now().time_since_epoch().count()};
// Held for a whole clock step, so the simulated devices act one step at a time and in time
// order whoever moves the clock.
std::mutex clock_mutex;
std::vector<ClockClient> clock_clients;

bool headless() { return device_backend() == Backend::Headless; }

// Answers UINT64_MAX when no client is registered or none has work. The caller holds clock_mutex.
uint64_t next_due_locked() {
    uint64_t due = UINT64_MAX;
    for (const ClockClient& c : clock_clients) due = std::min(due, c.next_due(c.self));
    return due;
}

// Moves the clock to `target`, stopping at every moment a device acts so it sees its own time.
void step_clock_locked(uint64_t target) {
    for (;;) {
        const uint64_t due = next_due_locked();
        // Work due exactly at the target still runs. The loop ends only because run_until leaves a
        // client's next_due later than the time it was given; a client that kept reporting the
        // same moment would hold it here.
        if (due > target) break;
        // Work already overdue runs at the current time, so the clock never steps backwards.
        virtual_now.store(std::max(due, virtual_now.load()));
        for (const ClockClient& c : clock_clients) c.run_until(c.self, virtual_now.load());
    }
    virtual_now.store(std::max(target, virtual_now.load()));
    // Idle devices see time pass too, so a buffer written later starts playing from now.
    for (const ClockClient& c : clock_clients) c.run_until(c.self, virtual_now.load());
}

struct Semaphore {
    std::mutex m;
    std::condition_variable cv;
    LONG count;
    LONG max;
    std::wstring name;  // folded; empty when unnamed
};

std::mutex objects_mutex;
std::map<uintptr_t, std::shared_ptr<Semaphore>> objects;
// Weak, so a name alone does not keep a semaphore alive; the handles in objects do.
std::map<std::wstring, std::weak_ptr<Semaphore>> named_objects;
uintptr_t next_handle = 0x10000;

HANDLE new_handle_locked(std::shared_ptr<Semaphore> s) {
    const uintptr_t h = next_handle;
    next_handle += 4;
    objects[h] = std::move(s);
    return reinterpret_cast<HANDLE>(h);
}

// The shared pointer keeps the semaphore alive for a caller still waiting on it when another
// thread closes the last handle.
std::shared_ptr<Semaphore> find_object(HANDLE h) {
    std::lock_guard lock(objects_mutex);
    auto it = objects.find(reinterpret_cast<uintptr_t>(h));
    return it == objects.end() ? nullptr : it->second;
}

bool try_take(Semaphore& s) {
    std::lock_guard lock(s.m);
    if (s.count == 0) return false;
    --s.count;
    return true;
}

DWORD wait_headless(Semaphore& s, DWORD ms) {
    // Kept in 64 bits, so the deadline does not wrap the way the 32-bit tick count does.
    const uint64_t deadline = ms == INFINITE ? UINT64_MAX : virtual_ms() + ms;
    for (;;) {
        // Tried before any time moves, so a unit that is already there costs no virtual time.
        if (try_take(s)) return WAIT_OBJECT_0;
        bool stepped = false;
        {
            // s.m is not held during a step, so work set off by the step can call ReleaseSemaphore
            // on this same object.
            std::lock_guard lock(clock_mutex);
            const uint64_t due = next_due_locked();
            // Waiting 100 ms from 500 sets the deadline at 600. Work due at 540 moves the clock
            // there and the count is tried again; if the next work is due at 700, the clock goes
            // straight to 600 instead.
            if (due != UINT64_MAX && due <= deadline) {
                step_clock_locked(due);
                stepped = true;
            } else if (deadline != UINT64_MAX) {
                step_clock_locked(deadline);
            }
        }
        if (stepped) continue;
        // The step to the deadline may itself have led to a release, so the count gets one last
        // try before the timeout is reported.
        if (deadline != UINT64_MAX) return try_take(s) ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
        // Nothing simulated will act: only another thread can release it. Look again now and
        // then, in case that thread gives a device something to do instead.
        std::unique_lock lock(s.m);
        if (s.cv.wait_for(lock, std::chrono::milliseconds(10), [&] { return s.count > 0; })) {
            --s.count;
            return WAIT_OBJECT_0;
        }
    }
}

DWORD wait_real(Semaphore& s, DWORD ms) {
    std::unique_lock lock(s.m);
    auto ready = [&] { return s.count > 0; };
    if (ms == INFINITE)
        s.cv.wait(lock, ready);
    else if (!s.cv.wait_for(lock, std::chrono::milliseconds(ms), ready))
        return WAIT_TIMEOUT;
    // Still under the lock that the condition was checked with, so no other waiter can have taken
    // this unit.
    --s.count;
    return WAIT_OBJECT_0;
}

}  // namespace

DWORD GetTickCount() {
    if (headless()) return DWORD(virtual_now.load());
    const Clock::duration since(Clock::now().time_since_epoch().count() - real_base.load());
    // Cutting to 32 bits makes the count wrap to 0 after about 49.7 days.
    return DWORD(std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
}

void Sleep(DWORD dwMilliseconds) {
    if (headless())
        ticks_advance(dwMilliseconds);
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(dwMilliseconds));
}

void ticks_advance(DWORD ms) {
    // The current time is read under the lock, so two threads advancing by 10 and 20 move the
    // clock by 30 in total.
    std::lock_guard lock(clock_mutex);
    step_clock_locked(virtual_now.load() + ms);
}

uint64_t virtual_ms() { return virtual_now.load(); }

void clock_client_add(const ClockClient& client) {
    std::lock_guard lock(clock_mutex);
    clock_clients.push_back(client);
}

// Once this returns, the clock makes no more calls with this self, so its owner may free it.
void clock_client_remove(void* self) {
    std::lock_guard lock(clock_mutex);
    std::erase_if(clock_clients, [&](const ClockClient& c) { return c.self == self; });
}

// Clients stay registered and semaphores are left alone; only the two time origins start again.
void time_reset() {
    std::lock_guard lock(clock_mutex);
    virtual_now.store(0);
    real_base.store(Clock::now().time_since_epoch().count());
}

HANDLE CreateSemaphoreW(SECURITY_ATTRIBUTES*, LONG lInitialCount, LONG lMaximumCount, LPCWSTR lpName) {
    if (lMaximumCount <= 0 || lInitialCount < 0 || lInitialCount > lMaximumCount) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const std::wstring name = wide_fold(lpName ? lpName : L"");
    std::lock_guard lock(objects_mutex);
    if (!name.empty()) {
        auto it = named_objects.find(name);
        if (it != named_objects.end()) {
            // Fails when the last owner has gone but the name entry remains. A new semaphore is
            // then made and replaces the entry.
            if (auto existing = it->second.lock()) {
                SetLastError(ERROR_ALREADY_EXISTS);
                // The caller gets a handle of its own to the shared semaphore, which must be
                // closed separately. The counts passed in are ignored.
                return new_handle_locked(std::move(existing));
            }
        }
    }
    auto s = std::make_shared<Semaphore>();
    s->count = lInitialCount;
    s->max = lMaximumCount;
    s->name = name;
    if (!name.empty()) named_objects[name] = s;
    // Clears the error, so a caller can tell a new semaphore from one that was opened by name.
    SetLastError(ERROR_SUCCESS);
    return new_handle_locked(std::move(s));
}

BOOL ReleaseSemaphore(HANDLE hSemaphore, LONG lReleaseCount, LONG* lpPreviousCount) {
    auto s = find_object(hSemaphore);
    if (!s) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (lReleaseCount <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    {
        std::lock_guard lock(s->m);
        // Added in 64 bits because the sum can pass the range of LONG: a count of 1 plus
        // 2147483647 would overflow.
        if (int64_t(s->count) + lReleaseCount > s->max) {
            SetLastError(ERROR_TOO_MANY_POSTS);
            return FALSE;
        }
        if (lpPreviousCount) *lpPreviousCount = s->count;
        s->count += lReleaseCount;
    }
    // Several units may have been added, so all waiters wake; those that find the count at zero
    // again go on waiting.
    s->cv.notify_all();
    return TRUE;
}

DWORD WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds) {
    auto s = find_object(hHandle);
    if (!s) {
        SetLastError(ERROR_INVALID_HANDLE);
        return WAIT_FAILED;
    }
    return headless() ? wait_headless(*s, dwMilliseconds) : wait_real(*s, dwMilliseconds);
}

BOOL CloseHandle(HANDLE hObject) {
    std::lock_guard lock(objects_mutex);
    auto it = objects.find(reinterpret_cast<uintptr_t>(hObject));
    if (it == objects.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // Copied first, because erasing the handle may destroy the semaphore that holds the name.
    const std::wstring name = it->second->name;
    objects.erase(it);
    if (!name.empty()) {
        auto n = named_objects.find(name);
        // The name goes only when no other handle and no wait in progress still owns the
        // semaphore.
        if (n != named_objects.end() && n->second.expired()) named_objects.erase(n);
    }
    return TRUE;
}
