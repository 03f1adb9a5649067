// Save states held in memory, behind the stream callbacks' fread/fwrite shape: a transfer moves
// through the bytes as through a file's and comes up short at the end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// A fixed buffer; with no buffer a write only counts, which is how a state's size is found.
struct StateMemoryStream {
    uint8_t* data;
    size_t size;
    size_t pos;
};
size_t state_memory_read(void* buffer, size_t size, size_t count, void* stream);
size_t state_memory_write(void* buffer, size_t size, size_t count, void* stream);

// Bytes that a save grows as it goes, for callers that do not know the size beforehand.
struct StateBytesStream {
    std::vector<uint8_t> bytes;
    size_t pos = 0;
};
size_t state_bytes_read(void* buffer, size_t size, size_t count, void* stream);
size_t state_bytes_write(void* buffer, size_t size, size_t count, void* stream);
