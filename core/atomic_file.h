// Files written whole or not at all: what a save replaces stays intact until the new contents
// are safely on disk, so a full disk or a file-size limit can never cost the user the old file.
#pragma once

#include <cstdio>

// Writes the contents through `write` (true on success) into a new file beside `path`, checks
// every step (writes, flush, sync, close) and renames it over `path`. On any failure the new file
// is removed, `path` is left as it was and false is returned. A path that names an existing
// device or FIFO is written in place instead (nothing can be renamed over it), without blocking
// on a FIFO that has no reader.
bool atomic_write_file(const char* path, bool (*write)(std::FILE* file, void* context), void* context);

// True when `path` names a regular file (after symbolic links): what a loader may open without
// blocking on a FIFO or reading a device.
bool is_regular_file(const char* path);
