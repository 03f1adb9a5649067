#pragma once

#include <cstdint>

// Write width x height pixels (rows `stride` pixels apart) as an 8-bit RGB PNG. Return 0 on
// success, 1 when the file cannot be written.
// RGB565, each channel widened by repeating its top bits: for pictures of the handheld's screen.
int png_write_rgb565(const char* path, const uint16_t* pixels, int width, int height, int stride);
// 0x00RRGGBB, as core_line_to_rgb888 makes them.
int png_write_xrgb8888(const char* path, const uint32_t* pixels, int width, int height, int stride);
