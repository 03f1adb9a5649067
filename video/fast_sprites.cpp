// The fast renderer's sprites: every sprite of the chain drawn once, whole, with no per-line
// limit and a frame-wide approximation of the X = 0 masking sprites.
#include <algorithm>

#include "core/state.h"
#include "video/fast_render.h"
#include "video/vdp_tables.h"
#include "video/video.h"

namespace {

constexpr int max_chain = 80;

const uint16_t* sprite_words(unsigned sprite) {
    const uint8_t* reg = machine.video.reg;
    const unsigned table = sprite_table(reg);
    return machine.vram + ((table + 4 * sprite) & 0x7FFC);
}

}  // namespace

void fast_sprite_pass(int pass, int right_limit) {
    const int examined_max = (machine.video.reg[12] & 1) ? 80 : 64;
    uint8_t listed[max_chain];
    int count = 0;
    // Picture lines still open to sprites; masking sprites close them from the top or bottom.
    int band_top = 0, band_bottom = beam.picture_lines;
    bool saved = false;
    int lo = 0, hi = 0;
    unsigned sprite = 0;
    for (int examined = 0; examined < examined_max; ++examined) {
        const uint16_t* s = sprite_words(sprite);
        int top = sprite_top(s, 0);
        int bottom = top + sprite_height(s);
        if (bottom > band_top && top <= band_bottom) {
            const int x = s[3] & 0x1FF;
            if (x != 0) {
                if (int(s[2] >> 15) == pass && x - 120 > -24 && x - 120 < right_limit)
                    listed[count++] = uint8_t(sprite);
            } else {
                // A masking sprite that touches the range kept from an earlier one joins it.
                if (saved) {
                    if (hi + 1 >= top && hi <= bottom && lo < top) top = lo;
                    else if (lo - 1 <= bottom && lo >= top && hi > bottom) bottom = hi;
                }
                if (top <= band_top) band_top = std::max(band_top, bottom + 1);
                else if (bottom >= band_bottom) band_bottom = std::min(band_bottom, top - 1);
                else {
                    lo = top;
                    hi = bottom;
                    saved = true;
                }
            }
        }
        sprite = s[1] & 0x7F;
        if (sprite == 0) break;
    }
    // Earlier sprites in the chain end up in front.
    while (count > 0) fast_draw_sprite(listed[--count]);
}

void fast_draw_sprite(unsigned sprite) {
    const uint16_t* s = sprite_words(sprite);
    int row = (s[0] & 0x1FF) - 120;
    const int left = (s[3] & 0x1FF) - 120;
    const int w = ((s[1] >> 10) & 3) + 1, h = ((s[1] >> 8) & 3) + 1;
    const unsigned attr = s[2];
    const unsigned flags = attr & 0x7800;  // palette and flips, laid out as in a name-table entry
    // Cells are stored column by column; flips walk the columns from the right and the rows
    // from the bottom.
    int column_first = int(attr & 0x7FF), column_step = h;
    if (attr & 0x0800) {
        column_first += (w - 1) * h;
        column_step = -h;
    }
    int row_first = 0, row_step = 1;
    if (attr & 0x1000) {
        row_first = h - 1;
        row_step = -1;
    }
    int i = 0;
    if (row <= 0) {
        // Cell rows lying wholly in the top margin or above it are not drawn.
        const int skip = ((-row) >> 3) + 1;
        i = skip;
        row += 8 * skip;
    }
    // Cells that start below the picture are not drawn.
    const int row_end = fast_picture_top + beam.picture_lines;
    for (; i < h; ++i, row += 8) {
        if (row >= row_end) break;
        const int cell = column_first + row_first + i * row_step;
        int column = left;
        for (int j = 0; j < w; ++j, column += 8) {
            if (column <= 0) continue;
            if (column >= fast_frame_width) break;
            fast_draw_tile(row, column, (unsigned(cell + j * column_step) & 0x7FF) | flags);
        }
    }
}
