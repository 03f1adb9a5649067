// SDL2 audio pulling from the wave queue on SDL's own thread; a short queue plays silence.
#include <SDL.h>

#include <cstring>

#include "platform/sdl2/sdl2_backend.h"
#include "platform/wave_device.h"

namespace {

void SDLCALL pull(void* userdata, Uint8* stream, int len) {
    const size_t got = wave_pull(static_cast<WaveOut*>(userdata), stream, size_t(len));
    std::memset(stream + got, 0, size_t(len) - got);
}

}  // namespace

bool sdl_audio_open(WaveOut* w) {
    if (!SDL_WasInit(SDL_INIT_AUDIO) && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    const WAVEFORMATEX& f = wave_format(w);
    SDL_AudioSpec want{}, have{};
    want.freq = int(f.nSamplesPerSec);
    want.format = AUDIO_S16SYS;
    want.channels = Uint8(f.nChannels);
    // About 10 ms per callback: short enough to follow the frames, long enough not to starve.
    want.samples = 64;
    while (want.samples < f.nSamplesPerSec / 100) want.samples = Uint16(want.samples * 2);
    want.callback = pull;
    want.userdata = w;
    // No changes allowed: SDL converts to whatever the host device takes.
    const SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (id == 0) return false;
    wave_device_state(w) = reinterpret_cast<void*>(uintptr_t(id));
    SDL_PauseAudioDevice(id, 0);
    return true;
}

void sdl_audio_close(WaveOut* w) {
    // Waits for a callback in progress, so the queue is no longer read afterwards.
    SDL_CloseAudioDevice(SDL_AudioDeviceID(reinterpret_cast<uintptr_t>(wave_device_state(w))));
    wave_device_state(w) = nullptr;
}
