#include "frontend/wave.h"

#include <cstdlib>
#include <cstring>

#include "core/vexo_core.h"
#include "frontend/app_state.h"
#include "frontend/input.h"
#include "platform/time.h"

HWAVEOUT wave_out = nullptr;
uint16_t wave_slot_count = 64;
uint32_t wave_slot_bytes = 0;
uint32_t wave_slot_stride = 0;
uint8_t* wave_memory = nullptr;
WAVEHDR* wave_headers = nullptr;
uint32_t wave_index = 0;
HANDLE wave_free = nullptr;

namespace {
uint32_t wave_block = 0;  // bytes per sample frame
}

int wave_open(uint32_t rate, uint32_t channels) {
    if (wave_out) return 0;
    if (rate == 0 || channels < 1 || channels > 2) return 1;
    const uint32_t fps = pace_fps > 0 ? uint32_t(pace_fps) : 60;
    const uint32_t samples = rate / fps;
    wave_slot_count = is_pocket_pc() ? 512 : 64;
    WAVEFORMATEX format = {};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = WORD(channels);
    format.nSamplesPerSec = rate;
    format.nAvgBytesPerSec = rate * channels * 2;
    format.nBlockAlign = WORD(channels * 2);
    format.wBitsPerSample = 16;
    format.cbSize = 0;
    // A refused device shows below: no header can be prepared.
    waveOutOpen(&wave_out, WAVE_MAPPER, &format, reinterpret_cast<DWORD_PTR>(&wave_done), 0, CALLBACK_FUNCTION);
    wave_block = channels * 2;
    wave_slot_bytes = samples * wave_block;
    const uint32_t most = uint32_t(core_max_sample_frames(int32_t(rate)));
    wave_slot_stride = (samples > most ? samples : most) * wave_block;
    const uint32_t n = wave_slot_count;
    wave_memory = static_cast<uint8_t*>(std::calloc(n, wave_slot_stride));
    if (!wave_memory) {
        wave_close();
        return 1;
    }
    wave_headers = static_cast<WAVEHDR*>(std::calloc(n, sizeof(WAVEHDR)));
    if (!wave_headers) {
        wave_close();
        return 1;
    }
    for (uint32_t i = 0; i < n; ++i) {
        WAVEHDR& h = wave_headers[i];
        h.lpData = reinterpret_cast<char*>(wave_memory + size_t(i) * wave_slot_stride);
        // Prepared over the whole slot, so that any length queued later lies inside it.
        h.dwBufferLength = wave_slot_stride;
        if (waveOutPrepareHeader(wave_out, &h, sizeof h) != MMSYSERR_NOERROR) {
            wave_close();
            return 0;
        }
        h.dwBufferLength = wave_slot_bytes;
    }
    // One slot is always the one being filled, so at most N - 1 may be queued: with N, the
    // frame after a full ring would write into a slot the device still plays.
    wave_free = CreateSemaphoreW(nullptr, LONG(n) - 1, LONG(n), nullptr);
    wave_index = 0;
    return 0;
}

int wave_close() {
    if (wave_out) waveOutReset(wave_out);
    if (wave_headers) {
        for (uint32_t i = 0; i < wave_slot_count; ++i) {
            if (!wave_headers[i].lpData) break;
            waveOutUnprepareHeader(wave_out, &wave_headers[i], sizeof(WAVEHDR));
        }
    }
    std::free(wave_memory);
    std::free(wave_headers);
    wave_memory = nullptr;
    wave_headers = nullptr;
    if (wave_out) waveOutClose(wave_out);
    wave_out = nullptr;
    // Every finished slot's callback has run once the device was reset.
    if (wave_free) CloseHandle(wave_free);
    wave_free = nullptr;
    return 0;
}

int16_t* wave_current_slot() {
    if (!wave_headers) return nullptr;
    return reinterpret_cast<int16_t*>(wave_headers[wave_index].lpData);
}

bool wave_slot_holds(int32_t rate, bool stereo) {
    if (!wave_headers || rate <= 0 || wave_block != (stereo ? 4u : 2u)) return false;
    return uint64_t(core_max_sample_frames(rate)) * wave_block <= wave_slot_stride;
}

int wave_queue(int32_t sample_frames) {
    if (!wave_headers) return 1;
    WAVEHDR& h = wave_headers[wave_index];
    uint32_t written = sample_frames > 0 ? uint32_t(sample_frames) * wave_block : 0;
    if (written > wave_slot_stride) written = wave_slot_stride;
    // A frame shorter than a pacing frame is followed by silence, as the slot was made.
    if (written < wave_slot_bytes) std::memset(h.lpData + written, 0, wave_slot_bytes - written);
    h.dwBufferLength = written > wave_slot_bytes ? written : wave_slot_bytes;
    if (waveOutWrite(wave_out, &h, sizeof h) != MMSYSERR_NOERROR) return 1;
    wave_index = (wave_index + 1) & (uint32_t(wave_slot_count) - 1);
    WaitForSingleObject(wave_free, INFINITE);
    return 0;
}

void wave_done(HWAVEOUT, UINT message, DWORD_PTR, DWORD_PTR, DWORD_PTR) {
    if (message == WOM_DONE) ReleaseSemaphore(wave_free, 1, nullptr);
}

void wave_drain() {
    if (!wave_headers || !wave_free) return;
    // Every unit taken back is a slot that finished; all of them back, the ring is empty.
    const LONG units = LONG(wave_slot_count) - 1;
    for (LONG i = 0; i < units; ++i) WaitForSingleObject(wave_free, INFINITE);
    ReleaseSemaphore(wave_free, units, nullptr);
}
