// What a recording sounds like in numbers: its power spectrum, the energy per band and the
// count of large sample-to-sample steps (the clicks of aliasing and unfiltered edges).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The average power spectrum of interleaved 16-bit samples (channels mixed to mono), from Hann
// windows of `size` (a power of two) overlapping by half: size / 2 + 1 bins, bin i at
// i * rate / size Hz, in units of full scale squared.
std::vector<double> power_spectrum(const int16_t* samples, size_t frames, int channels, size_t size = 4096);

// The energy between two frequencies of a spectrum, in dB of full scale (-200 for none).
double band_db(const std::vector<double>& spectrum, int rate, double from_hz, double to_hz);

// Sample-to-sample steps larger than `threshold` on any channel.
size_t big_steps(const int16_t* samples, size_t frames, int channels, int threshold = 12000);

// A 16-bit PCM WAV file: its samples (interleaved), rate and channels; false when unreadable.
struct WavData {
    std::vector<int16_t> samples;
    int rate = 0;
    int channels = 0;
};
bool wav_read(const char* path, WavData& out);
