// Placeholder until the fast renderer lands.
#include "video/video.h"

uint16_t fast_frame[fast_frame_rows * fast_frame_width];
void fast_render_frame() {}
