// The machine's operations: lifecycle, reset, frames and cartridge loading. The state they work
// on is in core/state.h.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/state.h"

// Core interface; 0 = success.
int machine_init();
int cartridge_insert(uint8_t* image, uint32_t size);
int machine_reset(int hard);
int machine_exit();
int machine_frame();
int frame_accurate();
int frame_fast();
int screen_cells();

// Cartridge loading (cartridge.cpp).
int cartridge_load(const char* path, uint8_t** image, uint32_t* length);
// The same rules for a file already in memory (zip included); the data is copied.
int cartridge_load_memory(const uint8_t* data, size_t size, uint8_t** image, uint32_t* length);
uint8_t* image_read_file(const char* path, uint32_t* length);
int image_is_zip(const char* path);
