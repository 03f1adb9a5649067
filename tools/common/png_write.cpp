#include "tools/common/png_write.h"

#include <zlib.h>

#include <cstdio>
#include <vector>

namespace {

void put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(v >> shift));
}

// A chunk: length, type, data, and the CRC of type and data.
void put_chunk(std::vector<uint8_t>& out, const char* type, const uint8_t* data, size_t size) {
    put32(out, uint32_t(size));
    const size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data, data + size);
    put32(out, uint32_t(crc32(0, out.data() + start, uInt(out.size() - start))));
}

// Writes an 8-bit RGB PNG whose rows `fill_row` makes, one at a time, with zlib alone.
template <typename FillRow>
int write_png(const char* path, int width, int height, FillRow fill_row) {
    // Rows of RGB, each after its filter byte (0: none).
    const size_t row_bytes = size_t(width) * 3 + 1;
    std::vector<uint8_t> raw(size_t(height) * row_bytes);
    for (int y = 0; y < height; ++y) {
        raw[y * row_bytes] = 0;
        fill_row(y, &raw[y * row_bytes + 1]);
    }
    uLongf packed_size = compressBound(uLong(raw.size()));
    std::vector<uint8_t> packed(packed_size);
    if (compress2(packed.data(), &packed_size, raw.data(), uLong(raw.size()), 6) != Z_OK) return 1;

    static const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> out(signature, signature + 8);
    std::vector<uint8_t> header;
    put32(header, uint32_t(width));
    put32(header, uint32_t(height));
    header.insert(header.end(), {8, 2, 0, 0, 0});  // 8 bits, RGB, deflate, filter set 0, no interlace
    put_chunk(out, "IHDR", header.data(), header.size());
    put_chunk(out, "IDAT", packed.data(), packed_size);
    put_chunk(out, "IEND", nullptr, 0);

    std::FILE* f = std::fopen(path, "wb");
    if (!f) return 1;
    bool ok = std::fwrite(out.data(), 1, out.size(), f) == out.size();
    return std::fclose(f) == 0 && ok ? 0 : 1;
}

}  // namespace

int png_write_rgb565(const char* path, const uint16_t* pixels, int width, int height, int stride) {
    return write_png(path, width, height, [&](int y, uint8_t* row) {
        const uint16_t* src = pixels + size_t(y) * stride;
        for (int x = 0; x < width; ++x) {
            uint16_t p = src[x];
            // Widen each channel by repeating its top bits, so white stays white.
            unsigned r = (p >> 11) & 31, g = (p >> 5) & 63, b = p & 31;
            row[x * 3 + 0] = uint8_t((r << 3) | (r >> 2));
            row[x * 3 + 1] = uint8_t((g << 2) | (g >> 4));
            row[x * 3 + 2] = uint8_t((b << 3) | (b >> 2));
        }
    });
}

int png_write_xrgb8888(const char* path, const uint32_t* pixels, int width, int height, int stride) {
    return write_png(path, width, height, [&](int y, uint8_t* row) {
        const uint32_t* src = pixels + size_t(y) * stride;
        for (int x = 0; x < width; ++x) {
            row[x * 3 + 0] = uint8_t(src[x] >> 16);
            row[x * 3 + 1] = uint8_t(src[x] >> 8);
            row[x * 3 + 2] = uint8_t(src[x]);
        }
    });
}
