// The plane pass with SSSE3 byte shuffles, one tile at a time, used only where the processor
// reports the extension.
#if defined(__x86_64__) || defined(__i386__)
#define PLANE_PASS_TARGET __attribute__((target("ssse3")))
#endif
#include "video/line_plane_pass.h"

#if VEXO_BYTE_SHUFFLES
#include "video/line_plane_shuffle.h"

void draw_plane_shuffled(int plane, HighTiles& high, int cells, bool direct) {
    plane_pass_for<TilePass<ShuffleDecode>::With>(plane, high, cells, direct);
}

#endif
