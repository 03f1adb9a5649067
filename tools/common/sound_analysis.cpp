/*
 * Measures recordings: reads 16-bit WAV data, averages windowed Fourier transforms into a power
 * spectrum, sums bands of it in decibels and counts abrupt jumps between samples. band_db relies
 * on the bin layout and scaling that power_spectrum produces, while big_steps works on the samples
 * directly. The functions share no state.
 */
#include "tools/common/sound_analysis.h"

#include <cmath>
#include <complex>
#include <cstdio>
#include <cstring>
#include <numbers>

namespace {

// In-place radix-2 transform without scaling; the length must be a power of two.
void fft(std::vector<std::complex<double>>& a) {
    const size_t n = a.size();
    // Puts the input in bit-reversed order, with j counting in reversed bits: for n = 8, i = 1, 2,
    // 3 gives j = 4, 2, 6. Swapping only when i < j keeps a pair from being swapped back.
    for (size_t i = 1, j = 0; i < n; ++i) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) std::swap(a[i], a[j]);
    }
    // Merges transforms of half the length into ones of length len, doubling until the whole array
    // is one.
    for (size_t len = 2; len <= n; len <<= 1) {
        const std::complex<double> w = std::polar(1.0, -2 * std::numbers::pi / double(len));
        for (size_t i = 0; i < n; i += len) {
            std::complex<double> wk = 1;
            for (size_t k = 0; k < len / 2; ++k, wk *= w) {
                const std::complex<double> u = a[i + k], v = a[i + k + len / 2] * wk;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
            }
        }
    }
}

}  // namespace

std::vector<double> power_spectrum(const int16_t* samples, size_t frames, int channels, size_t size) {
    std::vector<double> power(size / 2 + 1, 0.0);
    // Input shorter than one window yields all zeros, which band_db reports as -200.
    if (frames < size || channels < 1) return power;
    std::vector<double> window(size);
    double window_power = 0;
    for (size_t i = 0; i < size; ++i) {
        // Dividing by size, not size - 1, makes windows overlapped by half add up to exactly 1.
        window[i] = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * double(i) / double(size));
        window_power += window[i] * window[i];
    }
    std::vector<std::complex<double>> a(size);
    size_t count = 0;
    // 6,144 frames with size 4,096 give two windows, at 0 and 2,048; a tail too short for a full
    // window is left out.
    for (size_t start = 0; start + size <= frames; start += size / 2, ++count) {
        for (size_t i = 0; i < size; ++i) {
            double v = 0;
            for (int c = 0; c < channels; ++c) v += samples[(start + i) * size_t(channels) + size_t(c)];
            a[i] = v / channels / 32768.0 * window[i];
        }
        fft(a);
        // A real signal's negative frequencies mirror the positive ones, so bins are doubled,
        // except the first and last, which have no mirror.
        for (size_t i = 0; i <= size / 2; ++i) power[i] += std::norm(a[i]) * (i == 0 || i == size / 2 ? 1 : 2);
    }
    // Undoes the transform's gain and the window's loss, so the bins add up to about the mean
    // square: a full-scale sine gives 0.5, or -3 dB.
    for (double& p : power) p /= double(count) * window_power * double(size);
    return power;
}

double band_db(const std::vector<double>& spectrum, int rate, double from_hz, double to_hz) {
    // Recovers the window length from the bin count: 2,049 bins mean 4,096.
    const size_t size = (spectrum.size() - 1) * 2;
    double sum = 0;
    for (size_t i = 0; i < spectrum.size(); ++i) {
        const double f = double(i) * rate / double(size);
        // The upper edge is excluded, so adjoining bands never count a bin twice.
        if (f >= from_hz && f < to_hz) sum += spectrum[i];
    }
    return sum > 0 ? 10 * std::log10(sum) : -200;
}

size_t big_steps(const int16_t* samples, size_t frames, int channels, int threshold) {
    size_t n = 0;
    for (size_t i = 1; i < frames; ++i)
        for (int c = 0; c < channels; ++c) {
            // The subtraction is done in int, so even -32768 to 32767, a step of 65,535, does not
            // overflow.
            const int d = samples[i * size_t(channels) + size_t(c)] - samples[(i - 1) * size_t(channels) + size_t(c)];
            n += (d > threshold || d < -threshold) ? 1 : 0;
        }
    return n;
}

bool wav_read(const char* path, WavData& out) {
    std::FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    // Little-endian; the top byte is widened to unsigned first so that its shift cannot reach a
    // sign bit.
    auto u32 = [](const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; };
    uint8_t riff[12];
    bool ok = std::fread(riff, 1, 12, f) == 12 && std::memcmp(riff, "RIFF", 4) == 0 && std::memcmp(riff + 8, "WAVE", 4) == 0;
    bool format = false;
    while (ok) {
        uint8_t chunk[8];
        if (std::fread(chunk, 1, 8, f) != 8) {
            ok = false;
            break;
        }
        const uint32_t size = u32(chunk + 4);
        // The upper bound keeps the read inside fmt, and the lower one covers the fields used
        // below.
        if (std::memcmp(chunk, "fmt ", 4) == 0 && size >= 16 && size < 256) {
            uint8_t fmt[256];
            // Accepts only format 1, plain PCM, with 16 bits a sample.
            ok = std::fread(fmt, 1, size, f) == size && fmt[0] == 1 && fmt[14] == 16;
            out.channels = fmt[2];
            out.rate = int(u32(fmt + 4));
            format = ok && out.channels > 0;
        } else if (std::memcmp(chunk, "data", 4) == 0 && format) {
            out.samples.resize(size / 2);
            const size_t got = std::fread(out.samples.data(), 2, out.samples.size(), f);
            // Cuts a short read to whole frames: 7 stereo values become 6.
            out.samples.resize(got - got % size_t(out.channels));
            break;
        } else {
            // Chunks are padded to even length, so one of 5 bytes is skipped as 6.
            ok = std::fseek(f, long(size + (size & 1)), SEEK_CUR) == 0;
        }
    }
    std::fclose(f);
    return ok && format;
}
