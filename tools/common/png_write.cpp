#include "tools/common/png_write.h"

#include <png.h>

#include <cstdio>
#include <vector>

namespace {

// Writes an 8-bit RGB PNG whose rows `fill_row` makes, one at a time.
template <typename FillRow>
int write_png(const char* path, int width, int height, FillRow fill_row) {
    FILE* f = std::fopen(path, "wb");
    if (!f) return 1;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        std::fclose(f);
        return 1;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<png_byte> row(size_t(width) * 3);
    for (int y = 0; y < height; ++y) {
        fill_row(y, row.data());
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return std::fclose(f) == 0 ? 0 : 1;
}

}  // namespace

int png_write_rgb565(const char* path, const uint16_t* pixels, int width, int height, int stride) {
    return write_png(path, width, height, [&](int y, png_byte* row) {
        const uint16_t* src = pixels + size_t(y) * stride;
        for (int x = 0; x < width; ++x) {
            uint16_t p = src[x];
            // Widen each channel by repeating its top bits, so white stays white.
            unsigned r = (p >> 11) & 31, g = (p >> 5) & 63, b = p & 31;
            row[x * 3 + 0] = png_byte((r << 3) | (r >> 2));
            row[x * 3 + 1] = png_byte((g << 2) | (g >> 4));
            row[x * 3 + 2] = png_byte((b << 3) | (b >> 2));
        }
    });
}

int png_write_xrgb8888(const char* path, const uint32_t* pixels, int width, int height, int stride) {
    return write_png(path, width, height, [&](int y, png_byte* row) {
        const uint32_t* src = pixels + size_t(y) * stride;
        for (int x = 0; x < width; ++x) {
            row[x * 3 + 0] = png_byte(src[x] >> 16);
            row[x * 3 + 1] = png_byte(src[x] >> 8);
            row[x * 3 + 2] = png_byte(src[x]);
        }
    });
}
