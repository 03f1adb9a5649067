// The line renderer's state and passes, shared by its plane, sprite and shadow/highlight files.
#pragma once

#include <cstdint>

// x = -32 .. 327; entry i holds x = i - 32. Drawing stays within x = -8 .. 327.
constexpr int line_buffer_size = 360;
constexpr int line_buffer_left = 32;
extern uint16_t line_buffer[line_buffer_size];

extern int32_t current_line;

// High-priority plane tiles met in the low-priority pass: the extra left tile and 40 more.
constexpr int tile_queue_capacity = 41;
struct TileQueueEntry {
    uint16_t entry;
    uint16_t pos;   // x + 8, 1 .. 327
    uint8_t row2;   // twice the pattern row, before vertical flipping
};
struct TileQueue {
    int count;
    TileQueueEntry item[tile_queue_capacity];
};
extern TileQueue plane_b_high;
extern TileQueue plane_a_high;

constexpr int sprite_high_capacity = 20;
struct SpriteHighEntry {
    int16_t pos;   // x + 8 of the left edge
    uint16_t q;    // pattern word index of the first column
    uint8_t palette_base;
    uint8_t w, h;  // cells
    uint8_t hflip;
};
struct SpriteHighList {
    int count;
    SpriteHighEntry item[sprite_high_capacity];
};
extern SpriteHighList sprite_high;
extern bool sprite_mask_off;

// Per position x = -8 .. 327 (entry x + 8): bit 0 shadow, bit 1 colour 0x3E, bit 2 colour 0x3F.
constexpr int shadow_state_size = 336;
extern uint8_t shadow_state[shadow_state_size];
// Set by compose_line when the line is drawn with shadow/highlight.
extern bool shadow_active;

void compose_line();
// plane 0 = A, 1 = B.
void draw_plane(int plane, TileQueue& queue, int cells);
void draw_window(int first_pair, int end_pair, int pass);
void draw_high_tiles(const TileQueue& queue);
// True when the row is fully transparent.
bool draw_pattern_row(int x, unsigned word_index, unsigned palette_base);
bool draw_pattern_row_hflip(int x, unsigned word_index, unsigned palette_base);
// Pattern row as one value, pixel 0 in bits 31-28.
uint32_t pattern_row_bits(unsigned word_index);

void sprite_scan(int right_limit);
void draw_sprite(unsigned n);
void draw_high_sprites();

// Shadow/highlight marking by layer (positions are x + 8) and the final pass.
void shadow_line_start();
void shadow_mark_tile(int pos, bool high);
void shadow_clear_opaque(int pos, uint32_t bits, bool hflip);
void shadow_mark_sprite(int pos, uint32_t bits, bool hflip, unsigned palette_base);
void shadow_final_pass();
