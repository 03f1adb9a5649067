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
// The region the next reset gives the machine (CORE_REGION_AUTO: the cartridge header's).
void machine_set_region(CoreRegion region);
// Fixes the shape of the frame about to run (beam in core/state.h) from the video standard and
// the registers; also after a reset and a state load.
void beam_frame_start();

// Cartridge loading (cartridge.cpp).
int cartridge_load(const char* path, uint8_t** image, uint32_t* length);
// The same rules for a file already in memory (zip included); the data is copied.
int cartridge_load_memory(const uint8_t* data, size_t size, uint8_t** image, uint32_t* length);
uint8_t* image_read_file(const char* path, uint32_t* length);
// Why the last cartridge_load or cartridge_load_memory refused its file; "" after a success.
const char* cartridge_load_why();
int image_is_zip(const char* path);
