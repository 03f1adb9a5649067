/*
 * Keeps a queue of caller-owned buffers for the one open device and returns them through a
 * callback. waveOutWrite appends prepared headers, the device side drains them with wave_pull, and
 * finished ones move to a second list that a dispatcher thread empties, calling WOM_DONE for each.
 * The record's mutex guards both lists and the header flags; it is released around callbacks so
 * that they can write again. Closing needs an empty queue, which waveOutReset provides.
 */
#include "platform/waveout.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

#include "platform/backend.h"
#include "platform/calllog.h"
#include "platform/device.h"
#include "platform/service_reset.h"
#include "platform/wave_device.h"

struct WaveOut {
    std::mutex m;
    std::condition_variable cv;  // buffers finished, a callback returned, or stopping
    WAVEFORMATEX format{};
    WAVEOUTPROC callback = nullptr;
    DWORD_PTR instance = 0;
    std::deque<WAVEHDR*> queue;  // written, oldest first
    size_t head_offset = 0;      // bytes of the oldest already played
    std::deque<WAVEHDR*> done;   // played, WOM_DONE still to send
    // True while a WOM_DONE callback runs unlocked; an empty done list alone would not show that
    // the last one has returned.
    bool delivering = false;
    bool stopping = false;
    // Starts true so that silence before the first write is not counted as an underrun.
    bool starved = true;  // nothing to play since the last dry spell was counted
    std::thread dispatcher;
    std::thread::id dispatcher_id;
    void* device_state = nullptr;
};

namespace {

std::mutex devices_mutex;
WaveOut* open_device = nullptr;
std::atomic<uint32_t> underrun_count{0};

WaveOut* valid(HWAVEOUT h) {
    std::lock_guard lock(devices_mutex);
    auto* w = reinterpret_cast<WaveOut*>(h);
    return w && w == open_device ? w : nullptr;
}

bool header_size_ok(UINT cb) { return cb == 32 || cb == sizeof(WAVEHDR); }

// A buffer plays whole sample frames only: a ragged tail would swap the channels of everything
// after it. The header's reserved field is the driver's, and keeps that length.
size_t playable(const WAVEHDR* h) { return size_t(h->reserved); }

// Thread body: sends WOM_DONE one at a time, in the order of the done list.
void dispatch(WaveOut* w) {
    std::unique_lock lock(w->m);
    for (;;) {
        w->cv.wait(lock, [w] { return w->stopping || !w->done.empty(); });
        if (w->done.empty()) return;
        WAVEHDR* h = w->done.front();
        w->done.pop_front();
        // The flags change before the callback so that it can write the same header again at once;
        // waveOutWrite refuses one still marked WHDR_INQUEUE.
        h->dwFlags = (h->dwFlags & ~WHDR_INQUEUE) | WHDR_DONE;
        w->delivering = true;
        lock.unlock();
        // The header is not touched after this call, as the callback may have queued it again or
        // freed it.
        if (w->callback) w->callback(reinterpret_cast<HWAVEOUT>(w), WOM_DONE, w->instance, DWORD_PTR(h), 0);
        lock.lock();
        w->delivering = false;
        w->cv.notify_all();
    }
}

void send(WaveOut* w, UINT msg) {
    if (w->callback) w->callback(reinterpret_cast<HWAVEOUT>(w), msg, w->instance, 0, 0);
}

bool format_ok(const WAVEFORMATEX& f) {
    return f.wFormatTag == WAVE_FORMAT_PCM && (f.nChannels == 1 || f.nChannels == 2) && f.wBitsPerSample == 16 &&
           f.nSamplesPerSec >= 1000 && f.nSamplesPerSec <= 192000;
}

// The dispatcher sends what is still done, then ends.
void stop_dispatcher(WaveOut* w) {
    {
        // Set under the lock: otherwise the dispatcher could test its condition, miss the change
        // and then sleep through the notification.
        std::lock_guard lock(w->m);
        w->stopping = true;
    }
    w->cv.notify_all();
    w->dispatcher.join();
}

void stop_device(WaveOut* w) {
    if (backend().audio_close) backend().audio_close(w);
}

}  // namespace

size_t wave_pull(WaveOut* w, uint8_t* out, size_t bytes) {
    std::lock_guard lock(w->m);
    size_t taken = 0;
    // An empty buffer at the head is done as soon as the device reaches it.
    while (!w->queue.empty() && (taken < bytes || w->head_offset >= playable(w->queue.front()))) {
        WAVEHDR* h = w->queue.front();
        // With 300 bytes left in the head and 1024 asked for, 300 are copied and the header
        // finishes; the next pass takes up to 724 from its successor.
        const size_t n = std::min(playable(h) - w->head_offset, bytes - taken);
        if (out) std::memcpy(out + taken, h->lpData + w->head_offset, n);
        taken += n;
        w->head_offset += n;
        if (w->head_offset >= playable(h)) {
            w->queue.pop_front();
            w->head_offset = 0;
            w->done.push_back(h);
        }
    }
    // The flag stays set until waveOutWrite clears it, so ten short pulls in a row add 1.
    if (taken < bytes && !w->starved) {
        w->starved = true;
        underrun_count.fetch_add(1);
    }
    if (!w->done.empty()) w->cv.notify_all();
    return taken;
}

size_t wave_bytes_to_head_end(WaveOut* w) {
    std::lock_guard lock(w->m);
    return w->queue.empty() ? SIZE_MAX : playable(w->queue.front()) - w->head_offset;
}

void wave_wait_delivered(WaveOut* w) {
    // Inside a callback delivering is true until that callback returns, so the dispatcher would
    // wait for itself.
    if (std::this_thread::get_id() == w->dispatcher_id) return;
    std::unique_lock lock(w->m);
    w->cv.wait(lock, [w] { return w->done.empty() && !w->delivering; });
}

const WAVEFORMATEX& wave_format(const WaveOut* w) { return w->format; }
void*& wave_device_state(WaveOut* w) { return w->device_state; }

MMRESULT waveOutOpen(HWAVEOUT* phwo, UINT uDeviceID, const WAVEFORMATEX* pwfx, DWORD_PTR dwCallback,
                     DWORD_PTR dwInstance, DWORD fdwOpen) {
    // A query runs the argument and format checks but opens nothing, and so does not report a
    // device that is already open.
    const bool query = fdwOpen & WAVE_FORMAT_QUERY;
    if (phwo) *phwo = nullptr;
    const DWORD callback_kind = fdwOpen & 0x00070000;
    MMRESULT r = MMSYSERR_NOERROR;
    if ((!phwo && !query) || !pwfx)
        r = MMSYSERR_INVALPARAM;
    else if (uDeviceID != WAVE_MAPPER && uDeviceID != 0)
        r = MMSYSERR_BADDEVICEID;
    else if (callback_kind != CALLBACK_NULL && callback_kind != CALLBACK_FUNCTION)
        r = MMSYSERR_NOTSUPPORTED;
    else if (!format_ok(*pwfx))
        r = WAVERR_BADFORMAT;
    else if (device().wave_refused)
        r = MMSYSERR_ALLOCATED;
    if (r == MMSYSERR_NOERROR && !query) {
        std::lock_guard lock(devices_mutex);
        if (open_device) {
            r = MMSYSERR_ALLOCATED;
        } else {
            auto* w = new WaveOut;
            w->format = *pwfx;
            // Derived here instead of taken from the caller: 16-bit stereo gives 4 bytes a frame,
            // and 176400 bytes a second at 44100 Hz. waveOutWrite divides by it, so it must not be
            // 0.
            w->format.nBlockAlign = WORD(pwfx->nChannels * 2);
            w->format.nAvgBytesPerSec = pwfx->nSamplesPerSec * w->format.nBlockAlign;
            w->format.cbSize = 0;
            if (callback_kind == CALLBACK_FUNCTION) w->callback = reinterpret_cast<WAVEOUTPROC>(dwCallback);
            w->instance = dwInstance;
            // The thread and its id are in place before the backend sees the device, so buffers
            // finished from then on can be delivered.
            w->dispatcher = std::thread(dispatch, w);
            w->dispatcher_id = w->dispatcher.get_id();
            const bool started = backend().audio_open && backend().audio_open(w);
            if (started) {
                open_device = w;
                *phwo = reinterpret_cast<HWAVEOUT>(w);
            } else {
                // The thread must be joined before the delete, since destroying a joinable
                // std::thread terminates the program.
                stop_dispatcher(w);
                delete w;
                r = MMSYSERR_NODRIVER;
            }
        }
    }
    if (!query) {
        call_log("waveOutOpen(" + std::to_string(pwfx ? pwfx->nSamplesPerSec : 0) + ", " +
                 std::to_string(pwfx ? pwfx->nChannels : 0) + ") = " + std::to_string(r));
    }
    // Sent with devices_mutex released, because a callback that writes buffers reaches valid(),
    // which locks it.
    if (r == MMSYSERR_NOERROR && !query) send(reinterpret_cast<WaveOut*>(*phwo), WOM_OPEN);
    return r;
}

MMRESULT waveOutClose(HWAVEOUT hwo) {
    WaveOut* w = valid(hwo);
    if (!w) return MMSYSERR_INVALHANDLE;
    // A callback still running may write another buffer, so the queue is checked after deliveries
    // have settled.
    wave_wait_delivered(w);
    {
        std::lock_guard lock(w->m);
        if (!w->queue.empty()) return WAVERR_STILLPLAYING;
    }
    stop_device(w);
    stop_dispatcher(w);
    {
        std::lock_guard lock(devices_mutex);
        open_device = nullptr;
    }
    call_log("waveOutClose() = 0");
    // The handle is already invalid for other calls here, but the record lives until the callback
    // has returned.
    send(w, WOM_CLOSE);
    delete w;
    return MMSYSERR_NOERROR;
}

namespace {

// A queued header is refused both ways, so its flags cannot change under the device. Preparing
// also demands a data pointer.
MMRESULT set_prepared(HWAVEOUT hwo, WAVEHDR* pwh, UINT cbwh, bool prepared) {
    WaveOut* w = valid(hwo);
    if (!w) return MMSYSERR_INVALHANDLE;
    if (!pwh || !header_size_ok(cbwh) || (prepared && !pwh->lpData)) return MMSYSERR_INVALPARAM;
    std::lock_guard lock(w->m);
    if (pwh->dwFlags & WHDR_INQUEUE) return WAVERR_STILLPLAYING;
    pwh->dwFlags = prepared ? pwh->dwFlags | WHDR_PREPARED : pwh->dwFlags & ~WHDR_PREPARED;
    return MMSYSERR_NOERROR;
}

}  // namespace

MMRESULT waveOutPrepareHeader(HWAVEOUT hwo, WAVEHDR* pwh, UINT cbwh) { return set_prepared(hwo, pwh, cbwh, true); }
MMRESULT waveOutUnprepareHeader(HWAVEOUT hwo, WAVEHDR* pwh, UINT cbwh) { return set_prepared(hwo, pwh, cbwh, false); }

MMRESULT waveOutWrite(HWAVEOUT hwo, WAVEHDR* pwh, UINT cbwh) {
    WaveOut* w = valid(hwo);
    if (!w) return MMSYSERR_INVALHANDLE;
    if (!pwh || !header_size_ok(cbwh)) return MMSYSERR_INVALPARAM;
    std::lock_guard lock(w->m);
    if (!(pwh->dwFlags & WHDR_PREPARED)) return WAVERR_UNPREPARED;
    if (pwh->dwFlags & WHDR_INQUEUE) return WAVERR_STILLPLAYING;
    pwh->dwFlags = (pwh->dwFlags & ~WHDR_DONE) | WHDR_INQUEUE;
    // Whole frames only: 1003 bytes of 4-byte stereo frames play as 1000.
    pwh->reserved = pwh->dwBufferLength - pwh->dwBufferLength % w->format.nBlockAlign;
    w->queue.push_back(pwh);
    w->starved = false;
    return MMSYSERR_NOERROR;
}

MMRESULT waveOutReset(HWAVEOUT hwo) {
    WaveOut* w = valid(hwo);
    if (!w) return MMSYSERR_INVALHANDLE;
    {
        std::lock_guard lock(w->m);
        // Appended behind buffers already finished, so callbacks keep the order of writing.
        w->done.insert(w->done.end(), w->queue.begin(), w->queue.end());
        w->queue.clear();
        w->head_offset = 0;
        // The silence that follows a reset is intended and must not count as an underrun.
        w->starved = true;
    }
    w->cv.notify_all();
    wave_wait_delivered(w);
    return MMSYSERR_NOERROR;
}

uint32_t wave_underruns() { return underrun_count.load(); }

void wave_reset() {
    WaveOut* w;
    {
        // Held just for the copy: the calls below lock this mutex themselves, and it is not
        // recursive.
        std::lock_guard lock(devices_mutex);
        w = open_device;
    }
    if (w) {
        waveOutReset(reinterpret_cast<HWAVEOUT>(w));
        waveOutClose(reinterpret_cast<HWAVEOUT>(w));
    }
    // Cleared after the close, so pulls made until then leave no count behind.
    underrun_count.store(0);
}
