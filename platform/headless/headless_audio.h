// The headless backend's sound device: simulated, pulling from the wave output's queue as the
// virtual clock moves.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct WaveOut;

// headless/audio_headless.cpp: the simulated device keeps what it played (the buffers' samples
// in order, no silence) while recording is on. Recording survives device_start; the format is
// that of the device opened since recording began, and a device opened with another rate or
// channel count starts the recording again.
void headless_audio_record(bool on);
std::vector<int16_t> headless_audio_samples();
// A 16-bit PCM WAV file of the recorded samples, in the recorded format; false when it cannot
// be written or nothing was opened.
bool headless_audio_write_wav(const std::string& host_path);

// Inside the library: the device's start and end, for the backend's table.
bool headless_audio_open(WaveOut* w);
void headless_audio_close(WaveOut* w);
