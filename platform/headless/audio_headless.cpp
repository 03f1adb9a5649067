// The simulated wave device: it plays at the format's rate on the virtual clock, so a buffer
// of n sample frames written at time t is done at t + n * 1000 / rate ms (the fractions carried
// from one buffer to the next), and its WOM_DONE has run before the clock step returns.
#include <cstdio>
#include <cstring>
#include <mutex>

#include "platform/headless/headless_audio.h"
#include "platform/time.h"
#include "platform/wave_device.h"

namespace {

// One per open wave output, created by headless_audio_open and deleted by headless_audio_close.
// Progress is kept in frames x 1000 so that ms times rate needs no rounding: 1 ms at 44100 Hz is
// 44100 units, which is 44 frames played and 100 owed.
struct HeadlessAudio {
    WaveOut* w;
    DWORD rate;
    size_t block;
    uint64_t last_ms;
    uint64_t owed = 0;  // sample frames x 1000 not yet played, below one frame
};

std::mutex record_mutex;
bool recording = false;
bool recorded_any = false;
WAVEFORMATEX recorded_format{};
std::vector<int16_t> recorded;

// Tells the clock when the head buffer ends, rounded up so that run_until has all its frames by
// then. With 100 frames at 22050 Hz and nothing owed, 100000 / 22050 gives 5 ms; run_until then
// plays 110 frames and keeps 250 owed. UINT64_MAX means there is no end to wait for.
uint64_t next_due(void* self) {
    auto* a = static_cast<HeadlessAudio*>(self);
    const size_t bytes = wave_bytes_to_head_end(a->w);
    if (bytes == SIZE_MAX) return UINT64_MAX;
    const uint64_t needed = uint64_t(bytes / a->block) * 1000;
    // The debt stays below 1000, so this holds only when less than one whole frame is left; it
    // also keeps the subtraction below from wrapping.
    if (needed <= a->owed) return a->last_ms;
    return a->last_ms + (needed - a->owed + a->rate - 1) / a->rate;
}

void run_until(void* self, uint64_t now) {
    auto* a = static_cast<HeadlessAudio*>(self);
    if (now < a->last_ms) return;
    const uint64_t total = (now - a->last_ms) * a->rate + a->owed;
    a->last_ms = now;
    a->owed = total % 1000;
    // Elapsed time is spent even if the queue holds less, so a buffer queued late is not hurried
    // to catch up.
    const size_t bytes = size_t(total / 1000) * a->block;
    {
        std::lock_guard lock(record_mutex);
        if (recording) {
            const size_t start = recorded.size();
            recorded.resize(start + bytes / 2);
            const size_t got = wave_pull(a->w, reinterpret_cast<uint8_t*>(recorded.data() + start), bytes);
            // Trims the space that the queue could not fill, which keeps silence out of the
            // recording.
            recorded.resize(start + got / 2);
        } else {
            wave_pull(a->w, nullptr, bytes);
        }
    }
    // Waits with record_mutex released, so a completion callback that reads the recording does not
    // block on it.
    wave_wait_delivered(a->w);
}

void put_le(std::vector<uint8_t>& out, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

}  // namespace

bool headless_audio_open(WaveOut* w) {
    const WAVEFORMATEX& f = wave_format(w);
    auto* a = new HeadlessAudio{w, f.nSamplesPerSec, f.nBlockAlign, virtual_ms()};
    wave_device_state(w) = a;
    {
        std::lock_guard lock(record_mutex);
        if (recording) {
            const bool same = recorded_any && recorded_format.nSamplesPerSec == f.nSamplesPerSec &&
                              recorded_format.nChannels == f.nChannels;
            if (!same) recorded.clear();
            recorded_format = f;
            recorded_any = true;
        }
    }
    clock_client_add(ClockClient{next_due, run_until, a});
    return true;
}

void headless_audio_close(WaveOut* w) {
    auto* a = static_cast<HeadlessAudio*>(wave_device_state(w));
    // The clock must forget the client before the delete, or it could call next_due or run_until
    // with a freed pointer.
    clock_client_remove(a);
    delete a;
    wave_device_state(w) = nullptr;
}

void headless_audio_record(bool on) {
    std::lock_guard lock(record_mutex);
    // Only the change from off to on starts afresh; switching off keeps the samples for reading.
    if (on && !recording) {
        recorded.clear();
        recorded_any = false;
    }
    recording = on;
}

std::vector<int16_t> headless_audio_samples() {
    std::lock_guard lock(record_mutex);
    return recorded;
}

bool headless_audio_write_wav(const std::string& host_path) {
    std::vector<uint8_t> out;
    {
        std::lock_guard lock(record_mutex);
        if (!recorded_any) return false;
        const uint32_t data_bytes = uint32_t(recorded.size() * 2);
        const uint32_t channels = recorded_format.nChannels, rate = recorded_format.nSamplesPerSec;
        out.insert(out.end(), {'R', 'I', 'F', 'F'});
        // 36 is the header after its first 8 bytes: 100 mono samples make 200 data bytes, a size
        // field of 236 and a file of 244.
        put_le(out, 36 + data_bytes, 4);
        out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
        put_le(out, 16, 4);
        put_le(out, WAVE_FORMAT_PCM, 2);
        put_le(out, channels, 2);
        put_le(out, rate, 4);
        put_le(out, rate * channels * 2, 4);
        put_le(out, channels * 2, 2);
        put_le(out, 16, 2);
        out.insert(out.end(), {'d', 'a', 't', 'a'});
        put_le(out, data_bytes, 4);
        for (int16_t s : recorded) put_le(out, uint16_t(s), 2);
    }
    FILE* f = std::fopen(host_path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(out.data(), 1, out.size(), f) == out.size();
    // fclose comes first in the expression so that the file is closed even after a short write.
    return std::fclose(f) == 0 && ok;
}
