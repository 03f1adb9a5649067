// The copier's interleaved layout of a linear image, for tests and fuzz seeds: a 512-byte header,
// then per 16 KB block (the image padded with zeros to whole blocks) the odd-addressed bytes
// followed by the even-addressed ones.
#pragma once

#include <cstdint>
#include <vector>

inline std::vector<uint8_t> copier_interleave(const std::vector<uint8_t>& linear) {
    std::vector<uint8_t> padded = linear;
    padded.resize((padded.size() + 16383) / 16384 * 16384, 0);
    std::vector<uint8_t> out(512, 0xAA);
    for (size_t k = 0; k < padded.size() / 16384; ++k) {
        const uint8_t* block = padded.data() + k * 16384;
        for (int i = 0; i < 8192; ++i) out.push_back(block[2 * i + 1]);
        for (int i = 0; i < 8192; ++i) out.push_back(block[2 * i]);
    }
    return out;
}
