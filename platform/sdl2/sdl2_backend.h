// The SDL2 backend: the device in a desktop window, its sound through SDL2 audio.
#pragma once

struct BackendOps;
struct WaveOut;

// sdl2/sdl2_view.cpp: the backend to give device_start.
const BackendOps& sdl2_backend();

// Its parts, inside the library.
// sdl2/audio_sdl.cpp: SDL2 audio pulling from the wave output's queue on SDL's thread.
bool sdl_audio_open(WaveOut* w);
void sdl_audio_close(WaveOut* w);
// sdl2/screen_saver.cpp: the host screen saver, which the backlight requirement holds off.
void sdl_hold_screen_saver(bool hold);
