// Cartridge image loading: plain or zipped dumps, linear or in the copier's interleaved layout,
// turned into the core's byte order.
#if VEXO_ZIP
#include <minizip/unzip.h>
#endif

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cctype>
#include <cstring>

#include "core/atomic_file.h"
#include "core/machine.h"

namespace {

constexpr uint32_t block_size = 0x80000;  // one bank of the mapper
constexpr uint32_t mapper_threshold = 0x400000;
constexpr uint32_t copier_header = 512;
constexpr uint32_t copier_block = 16384;
// The bank table has 16 entries of 512 KB, so 8 MB is the largest image the mapper can
// describe; larger files are refused rather than half mapped. The reader stops at the largest
// file that can still become such an image (an interleaved 8 MB dump), so that a huge or
// lying file never makes us allocate more than that.
constexpr uint32_t max_image = 16 * block_size;
constexpr uint32_t max_file = max_image + copier_header;

uint32_t round4(uint32_t n) { return (n + 3) & ~3u; }

// Why the last load refused its file, in the words the programs show the user.
const char* load_why = "";

#if VEXO_ZIP
// A zip archive held in memory, read through minizip's file callbacks.
struct MemoryFile {
    const uint8_t* data;
    size_t size;
    size_t pos;
};

voidpf memory_open(voidpf opaque, const char*, int) { return opaque; }
uLong memory_read(voidpf, voidpf stream, void* buffer, uLong size) {
    auto* m = static_cast<MemoryFile*>(stream);
    size_t n = m->pos < m->size ? std::min<size_t>(size, m->size - m->pos) : 0;
    std::memcpy(buffer, m->data + m->pos, n);
    m->pos += n;
    return uLong(n);
}
uLong memory_write(voidpf, voidpf, const void*, uLong) { return 0; }
long memory_tell(voidpf, voidpf stream) { return long(static_cast<MemoryFile*>(stream)->pos); }
long memory_seek(voidpf, voidpf stream, uLong offset, int origin) {
    auto* m = static_cast<MemoryFile*>(stream);
    size_t base = origin == ZLIB_FILEFUNC_SEEK_SET ? 0 : origin == ZLIB_FILEFUNC_SEEK_CUR ? m->pos : m->size;
    // As with a file, a seek may pass the end (reads there find nothing), so that an archive
    // reads the same from memory as from disk.
    if (offset > SIZE_MAX / 2 - base) return -1;
    m->pos = base + offset;
    return 0;
}
int memory_close(voidpf, voidpf) { return 0; }
int memory_error(voidpf, voidpf) { return 0; }

// Archives often carry a readme beside the dump: the member taken is the first whose name ends
// in a cartridge extension, or the first of all when none does.
bool cartridge_name(const char* name) {
    const char* dot = std::strrchr(name, '.');
    if (!dot) return false;
    for (const char* ext : {".bin", ".gen", ".md", ".smd"}) {
        if (std::strlen(dot) != std::strlen(ext)) continue;
        bool same = true;
        for (size_t i = 0; dot[i]; ++i)
            if (std::tolower(static_cast<unsigned char>(dot[i])) != ext[i]) same = false;
        if (same) return true;
    }
    return false;
}

bool go_to_cartridge_member(unzFile zip) {
    if (unzGoToFirstFile(zip) != UNZ_OK) return false;
    unz_file_pos first;
    if (unzGetFilePos(zip, &first) != UNZ_OK) return false;
    int rc = UNZ_OK;
    for (uLong n = 0; rc == UNZ_OK && n < 65536; ++n, rc = unzGoToNextFile(zip)) {
        char name[256];
        unz_file_info info;
        if (unzGetCurrentFileInfo(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK) break;
        if (cartridge_name(name)) return true;
    }
    return unzGoToFilePos(zip, &first) == UNZ_OK;
}

// The cartridge member of an open archive, with room for the loader's padding.
uint8_t* read_zip_member(unzFile zip, uint32_t* length) {
    load_why = "damaged zip";
    if (!zip) return nullptr;
    unz_file_info info{};
    if (!go_to_cartridge_member(zip) ||
        unzGetCurrentFileInfo(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK ||
        info.uncompressed_size > max_file || unzOpenCurrentFile(zip) != UNZ_OK) {
        if (info.uncompressed_size > max_file) load_why = "too large";
        unzClose(zip);
        return nullptr;
    }
    uint32_t size = uint32_t(info.uncompressed_size);
    uint8_t* buffer = static_cast<uint8_t*>(std::calloc(round4(size) + 4, 1));
    bool ok = buffer && unzReadCurrentFile(zip, buffer, size) == int(size);
    // Closing the member is what reports a CRC mismatch, so its result matters.
    if (unzCloseCurrentFile(zip) != UNZ_OK) ok = false;
    if (unzClose(zip) != UNZ_OK) ok = false;
    if (!ok) {
        std::free(buffer);
        return nullptr;
    }
    *length = round4(size);
    return buffer;
}

uint8_t* read_zip(const char* path, uint32_t* length) { return read_zip_member(unzOpen(path), length); }

uint8_t* read_zip_memory(const uint8_t* data, size_t size, uint32_t* length) {
    MemoryFile file{data, size, 0};
    zlib_filefunc_def calls{memory_open, memory_read, memory_write, memory_tell, memory_seek,
                            memory_close, memory_error, &file};
    return read_zip_member(unzOpen2("memory", &calls), length);
}
#else
// Built without zip support, an archive is refused: read as a plain dump it would make a
// machine that runs garbage.
uint8_t* read_zip(const char*, uint32_t*) {
    load_why = "a zip archive (this build reads none)";
    return nullptr;
}
uint8_t* read_zip_memory(const uint8_t*, size_t, uint32_t*) {
    load_why = "a zip archive (this build reads none)";
    return nullptr;
}
#endif

uint8_t* read_plain_memory(const uint8_t* data, size_t size, uint32_t* length) {
    if (size > max_file) {
        load_why = "too large";
        return nullptr;
    }
    uint8_t* buffer = static_cast<uint8_t*>(std::calloc(round4(uint32_t(size)) + 4, 1));
    if (!buffer) return nullptr;
    if (size) std::memcpy(buffer, data, size);
    *length = uint32_t(size);
    return buffer;
}

uint8_t* read_plain(const char* path, uint32_t* length) {
    std::FILE* f = std::fopen(path, "rb");
    if (!f) return nullptr;
    long end = -1;
    if (std::fseek(f, 0, SEEK_END) == 0) end = std::ftell(f);
    if (end < 0 || uint64_t(end) > max_file || std::fseek(f, 0, SEEK_SET) != 0) {
        if (end >= 0 && uint64_t(end) > max_file) load_why = "too large";
        std::fclose(f);
        return nullptr;
    }
    uint32_t rounded = round4(uint32_t(end));
    uint8_t* buffer = static_cast<uint8_t*>(std::calloc(rounded + 4, 1));
    if (!buffer) {
        std::fclose(f);
        return nullptr;
    }
    *length = uint32_t(std::fread(buffer, 1, rounded, f));
    std::fclose(f);
    return buffer;
}

// Each 16 KB block holds the odd-addressed bytes in its first half and the even ones in its
// second; writing block k 512 bytes lower than it was read squeezes the header out.
void deinterleave(uint8_t* image, uint32_t length) {
    uint8_t* work = static_cast<uint8_t*>(std::calloc(copier_block, 1));
    if (!work) return;
    for (uint32_t k = 0; copier_header + (k + 1) * copier_block <= length; ++k) {
        const uint8_t* source = image + copier_header + k * copier_block;
        for (uint32_t i = 0; i < copier_block / 2; ++i) {
            work[2 * i] = source[i];
            work[2 * i + 1] = source[copier_block / 2 + i];
        }
        std::memcpy(image + k * copier_block, work, copier_block);
    }
    // The squeeze leaves the old tail of the last block behind the image; clear it so that
    // reads just past the end see zeros, as after a linear image.
    std::memset(image + length - copier_header, 0, copier_header);
    std::free(work);
}

void swap_bytes(uint8_t* image, uint32_t length) {
    for (uint32_t i = 0; i + 2 <= length; i += 2) {
        uint8_t t = image[i];
        image[i] = image[i + 1];
        image[i + 1] = t;
    }
}

}  // namespace

// Opening a FIFO would wait for a writer, and a device has no end to read to: only regular
// files are opened.
int image_is_zip(const char* path) {
    if (!is_regular_file(path)) return 0;
    std::FILE* f = std::fopen(path, "rb");
    if (!f) return 0;
    char magic[2];
    size_t n = std::fread(magic, 1, 2, f);
    std::fclose(f);
    return n == 2 && magic[0] == 'P' && magic[1] == 'K';
}

uint8_t* image_read_file(const char* path, uint32_t* length) {
    load_why = "cannot be read";
    if (!is_regular_file(path)) return nullptr;
    uint32_t n = 0;
    uint8_t* buffer = image_is_zip(path) ? read_zip(path, &n) : read_plain(path, &n);
    if (buffer && length) *length = n;
    return buffer;
}

namespace {

// Turns a freshly read file into the core's byte order and sets up the bank map.
int prepare_image(uint8_t* image, uint32_t length, uint8_t** image_out, uint32_t* length_out) {
    // An empty file is no cartridge: refusing it lets the user see the failure instead of a
    // machine that never starts.
    if (image && length == 0) {
        std::free(image);
        image = nullptr;
        load_why = "not a cartridge";
    }
    if (!image) return 2;
    if (length % copier_block == copier_header) {
        deinterleave(image, length);
        length -= copier_header;
    } else {
        swap_bytes(image, length);
    }
    // A lone copier header (a 512-byte file, or a zip member rounded up to it) leaves nothing.
    if (length == 0 || length > max_image) {
        load_why = length == 0 ? "not a cartridge" : "too large";
        std::free(image);
        return 2;
    }
    load_why = "";
    if (length_out) *length_out = length;
    // Without somewhere to hand the image to, nobody could ever free it.
    if (image_out) *image_out = image;
    else std::free(image);

    BankMap& b = bank_map;
    std::free(b.swap_buffer);  // left by a previous cartridge that nobody freed
    b.swap_buffer = nullptr;
    b.blocks = length / block_size;
    for (uint32_t i = 0; i < 16; ++i) b.block_of[i] = uint8_t(i);
    if (length > mapper_threshold) {
        b.swap_buffer = static_cast<uint8_t*>(std::malloc(block_size));
        if (!b.swap_buffer) {
            load_why = "no memory";
            return 3;
        }
    }
    return 0;
}

}  // namespace

const char* cartridge_load_why() { return load_why; }

int cartridge_load(const char* path, uint8_t** image_out, uint32_t* length_out) {
    if (!path) {
        load_why = "no file";
        return 1;
    }
    uint32_t length = 0;
    uint8_t* image = image_read_file(path, &length);
    return prepare_image(image, length, image_out, length_out);
}

int cartridge_load_memory(const uint8_t* data, size_t size, uint8_t** image_out, uint32_t* length_out) {
    load_why = "no file";
    if (!data && size) return 1;
    load_why = "not a cartridge";
    uint32_t length = 0;
    bool zip = size >= 2 && data[0] == 'P' && data[1] == 'K';
    uint8_t* image = zip ? read_zip_memory(data, size, &length) : read_plain_memory(data, size, &length);
    return prepare_image(image, length, image_out, length_out);
}
