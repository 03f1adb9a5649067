// The fast full-frame renderer's own pieces: whole-tile drawing into fast_frame, the plane,
// window and sprite passes and the frame's high-priority tile queues.
#pragma once

#include <cstdint>

// Frame rows 0-7 and the 8 rows below the picture, and columns 0-7, are margins for tiles and
// sprites that start above, below or left of the picture.
constexpr int fast_picture_top = 8;
constexpr int fast_picture_left = 8;
// Tile rows of the tallest picture (240 lines); one more when a plane is scrolled vertically,
// of 41 columns.
constexpr int fast_max_tile_rows = 30;
constexpr int fast_queue_capacity = (fast_max_tile_rows + 1) * 41;

// High-priority plane tiles met in a plane pass, drawn after the low-priority sprites.
// Each entry: bits 15-0 name-table entry, 24-16 frame column, 29-25 tile row of the pass.
struct FastTileQueue {
    uint16_t header;  // frame row of tile row 0: 8 - (vertical scroll AND 7)
    uint16_t count;
    uint32_t entry[fast_queue_capacity];
};

extern FastTileQueue fast_plane_b_high;
extern FastTileQueue fast_plane_a_high;

// Draws the pattern of a name-table entry (bits 14-13 palette, 12 vertical and 11 horizontal
// flip, 10-0 pattern; the priority bit is ignored) with its top left pixel at frame
// (row, column). True when all 64 pixels are transparent.
// Draws with the colour-pair tables, which fast_render_frame brings up to date with highpal.
bool fast_draw_tile(int row, int column, unsigned entry);

// Plane 0 is A, 1 is B; cell columns c0 .. c1 - 1 and tile rows r0 .. r1 - 1 of the picture.
void fast_draw_plane(int plane, FastTileQueue& queue, int c0, int r0, int c1, int r1);
void fast_draw_window(int c0, int r0, int c1, int r1, int pass);
void fast_draw_high_tiles(const FastTileQueue& queue);

// pass 0 draws the low-priority sprites, 1 the high-priority ones; right_limit is 328 in
// 40-cell mode and 264 in 32-cell mode.
void fast_sprite_pass(int pass, int right_limit);
void fast_draw_sprite(unsigned sprite);
