// Save states straight to and from a file, as the tools take them: no checksum, no size check
// before the load (the face's core_state_*_path add both).
#include <cstdio>

#include "core/atomic_file.h"
#include "core/machine.h"
#include "core/savestate.h"

namespace {

// A write error sticks to the stream, so one look after the walk sees any short block.
bool write_state(std::FILE* f, void* opened) {
    *static_cast<bool*>(opened) = true;
    StateIo io{f, state_file_write, STATE_SAVE | STATE_PROCESS};
    state_save_load(io);
    return !std::ferror(f);
}

}  // namespace

int state_save_path(const char* path) {
    if (!path) return 1;
    bool opened = false;
    if (atomic_write_file(path, write_state, &opened)) return 0;
    return opened ? 2 : 1;
}

int state_load_path(const char* path) {
    // A FIFO would block the open and a device never ends.
    if (!is_regular_file(path)) return 1;
    std::FILE* f = std::fopen(path, "rb");
    if (!f) return 1;
    StateIo io{f, state_file_read, STATE_LOAD | STATE_PROCESS};
    state_save_load(io);
    std::fclose(f);
    beam_frame_start();
    return 0;
}
