/*
 * Streams 16-bit samples into a file behind a 44-byte RIFF header. open() writes the header with a
 * data length of 0, append() turns samples into little-endian bytes and counts them in bytes_, and
 * close() seeks back and writes the header again with the real length. A failed write, seek or
 * close is remembered in failed_ until close() returns it as 1.
 */
#include "tools/common/wav_write.h"

#include <cstring>

namespace {
void put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}
void put16(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

void header(uint8_t* h, int rate, int channels, uint32_t bytes) {
    std::memcpy(h, "RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes: the other 36 header bytes plus the samples.
    put32(h + 4, 36 + bytes);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    put32(h + 16, 16);
    put16(h + 20, 1);  // PCM
    put16(h + 22, uint16_t(channels));
    put32(h + 24, uint32_t(rate));
    put32(h + 28, uint32_t(rate * channels * 2));
    put16(h + 32, uint16_t(channels * 2));
    put16(h + 34, 16);
    std::memcpy(h + 36, "data", 4);
    put32(h + 40, bytes);
}
}  // namespace

int WavWriter::open(const char* path, int rate, int channels) {
    // A file still open from an earlier call is finished first; its result is dropped here.
    close();
    file_ = std::fopen(path, "wb");
    if (!file_) return 1;
    rate_ = rate;
    channels_ = channels;
    bytes_ = 0;
    uint8_t h[44];
    header(h, rate, channels, 0);
    failed_ = std::fwrite(h, 1, sizeof h, file_) != sizeof h;
    return failed_ ? 1 : 0;
}

void WavWriter::append(const int16_t* samples, int32_t frames) {
    if (!file_ || frames <= 0) return;
    size_t count = size_t(frames) * size_t(channels_);
    uint8_t buffer[512];
    for (size_t i = 0; i < count;) {
        size_t n = 0;
        for (; n < sizeof buffer / 2 && i < count; ++n, ++i) put16(buffer + 2 * n, uint16_t(samples[i]));
        if (std::fwrite(buffer, 2, n, file_) != n) failed_ = true;
        bytes_ += uint32_t(2 * n);
    }
}

int WavWriter::close() {
    if (!file_) return 0;
    uint8_t h[44];
    header(h, rate_, channels_, bytes_);
    if (std::fseek(file_, 0, SEEK_SET) != 0 || std::fwrite(h, 1, sizeof h, file_) != sizeof h) failed_ = true;
    if (std::fclose(file_) != 0) failed_ = true;
    file_ = nullptr;
    return failed_ ? 1 : 0;
}
