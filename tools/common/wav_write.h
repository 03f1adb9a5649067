#pragma once

#include <cstdint>
#include <cstdio>

// Streams 16-bit PCM frames into a WAV file; the sizes in the header are filled in by close().
class WavWriter {
public:
    ~WavWriter() { close(); }
    int open(const char* path, int rate, int channels);
    void append(const int16_t* samples, int32_t frames);
    int close();  // 0 when everything reached the file

private:
    std::FILE* file_ = nullptr;
    int rate_ = 0;
    int channels_ = 1;
    uint32_t bytes_ = 0;
    bool failed_ = false;
};
