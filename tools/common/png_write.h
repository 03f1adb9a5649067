#pragma once

#include <cstdint>

// Writes width x height RGB565 pixels (rows `stride` pixels apart) as an 8-bit RGB PNG.
// Returns 0 on success, 1 when the file cannot be written.
int png_write_rgb565(const char* path, const uint16_t* pixels, int width, int height, int stride);
