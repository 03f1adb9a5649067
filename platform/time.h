// Time and the objects threads wait on. Headless, time is virtual: the tick counter starts at 0
// and moves only when a test advances it, when Sleep is called, or when a wait must let time pass
// (see WaitForSingleObject), so every run is the same. On the SDL2 backend ticks are real
// milliseconds since device_start.
#pragma once

#include "platform/wintypes.h"

struct SECURITY_ATTRIBUTES;

// time.cpp: ticks.
DWORD GetTickCount();
void Sleep(DWORD dwMilliseconds);  // headless: advances the virtual clock by that much
// Headless only: moves the virtual clock on. Everything the simulated devices owe up to the new
// time (wave buffers finished, their WOM_DONE callbacks run) has happened when it returns.
// Not to be called from a wave callback.
void ticks_advance(DWORD ms);

// time.cpp: the virtual clock's clients (the simulated wave device). Each says when it next has
// something to do and does what is due when the clock reaches a time; the clock calls them
// with its own lock held, in order of registration.
struct ClockClient {
    // Earliest virtual time (ms, 64-bit, never wraps) at which work falls due, or UINT64_MAX.
    uint64_t (*next_due)(void* self);
    void (*run_until)(void* self, uint64_t now);  // does everything due up to now
    void* self;
};
void clock_client_add(const ClockClient& client);
void clock_client_remove(void* self);  // waits for a clock step in progress
uint64_t virtual_ms();  // the virtual clock, unwrapped

// time.cpp: kernel objects. Handles are never reused, so a closed or made-up handle is refused
// (ERROR_INVALID_HANDLE), not followed.
constexpr DWORD INFINITE = 0xFFFFFFFF;
constexpr DWORD WAIT_OBJECT_0 = 0x00000000;
constexpr DWORD WAIT_TIMEOUT = 0x00000102;
constexpr DWORD WAIT_FAILED = 0xFFFFFFFF;
// Null with ERROR_INVALID_PARAMETER unless 0 <= lInitialCount <= lMaximumCount and
// lMaximumCount > 0. A name already in use opens that semaphore (ERROR_ALREADY_EXISTS).
HANDLE CreateSemaphoreW(SECURITY_ATTRIBUTES* lpSemaphoreAttributes, LONG lInitialCount,
                        LONG lMaximumCount, LPCWSTR lpName);
// FALSE with ERROR_TOO_MANY_POSTS (count unchanged) when the count would pass the maximum.
BOOL ReleaseSemaphore(HANDLE hSemaphore, LONG lReleaseCount, LONG* lpPreviousCount);
// Takes one unit. Headless, a wait that nothing can satisfy at once lets virtual time run to
// the next moment a simulated device acts, again and again, up to the timeout; with INFINITE
// and no device acting it blocks until another thread releases the object.
DWORD WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds);
BOOL CloseHandle(HANDLE hObject);
