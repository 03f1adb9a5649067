/*
 * Moves save-state bytes to and from memory in the shape of fread and fwrite. Callbacks cast the
 * stream pointer back to their own struct and advance its position; the growing stream borrows the
 * fixed buffer's reader.
 */
#include "core/state_stream.h"

#include <algorithm>
#include <cstring>

size_t state_memory_read(void* buffer, size_t size, size_t count, void* stream) {
    auto* m = static_cast<StateMemoryStream*>(stream);
    if (size == 0 || !m->data) return 0;
    // Whole elements only: with 10 bytes left and a size of 4, two are copied. A pos beyond size
    // would wrap the unsigned subtraction.
    size_t n = std::min(count, (m->size - m->pos) / size);
    std::memcpy(buffer, m->data + m->pos, n * size);
    m->pos += n * size;
    return n;
}

size_t state_memory_write(void* buffer, size_t size, size_t count, void* stream) {
    auto* m = static_cast<StateMemoryStream*>(stream);
    if (size == 0) return 0;
    size_t n = count;
    if (m->data) {
        n = std::min(count, (m->size - m->pos) / size);
        std::memcpy(m->data + m->pos, buffer, n * size);
    }
    m->pos += n * size;
    return n;
}

size_t state_bytes_read(void* buffer, size_t size, size_t count, void* stream) {
    auto* s = static_cast<StateBytesStream*>(stream);
    // The clamp keeps pos within the bytes, as the subtraction in state_memory_read needs.
    StateMemoryStream view{s->bytes.data(), s->bytes.size(), std::min(s->pos, s->bytes.size())};
    size_t n = state_memory_read(buffer, size, count, &view);
    s->pos = view.pos;
    return n;
}

size_t state_bytes_write(void* buffer, size_t size, size_t count, void* stream) {
    auto* s = static_cast<StateBytesStream*>(stream);
    const auto* p = static_cast<const uint8_t*>(buffer);
    s->bytes.insert(s->bytes.end(), p, p + size * count);
    s->pos = s->bytes.size();
    return count;
}
