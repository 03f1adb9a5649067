// Save states: a 32-byte header and the machine's blocks back to back, written or read through
// stream callbacks.
#pragma once

#include <cstddef>
#include <cstdint>

// StateIo mode bits: 5 saves, 6 loads.
enum StateMode : uint32_t {
    STATE_SAVE = 1,
    STATE_LOAD = 2,
    STATE_PROCESS = 4,
};

// (buffer, element size, element count, stream) -> elements transferred; the core always
// passes an element size of 1.
using StateStreamFn = size_t (*)(void* buffer, size_t size, size_t count, void* file);
// (data, length, block name) -> 0 on success.
using StateBlockFn = int (*)(void* data, uint32_t length, const char* name);

// One walk over the state: `fn` writes to `stream` when saving and reads from it when loading.
// `block`, when set, is handed every block instead (the stream then sees only the header).
// The walk sets `optional` while it moves a block that older files lack, and `failed` when a
// transfer comes up short, except for such a block in a load: a file may end before it.
struct StateIo {
    void* stream = nullptr;
    StateStreamFn fn = nullptr;
    uint32_t mode = 0;
    StateBlockFn block = nullptr;
    bool optional = false;
    bool failed = false;
};

size_t state_file_read(void* buffer, size_t size, size_t count, void* file);   // a FILE*
size_t state_file_write(void* buffer, size_t size, size_t count, void* file);  // a FILE*

constexpr size_t state_header_size = 32;

// The inserted cartridge's identity (CRC-32 and size of its image), worked out once at insert
// and written into the reserved end of every state's header, which older readers skip: bytes
// 16-19 a marker, 20-23 the CRC-32, 24-27 the size, 28-31 a CRC-32 of the blocks when the
// marker's last byte is 2 (a sealed state; see state_seal).
void state_set_cartridge(const uint8_t* image, uint32_t size);
// Why a whole state (header and blocks) cannot be loaded into this cartridge, or null: another
// cartridge's identity, or a sealed body that does not match its checksum. States without the
// identity (older files) and a machine without a cartridge pass.
const char* state_identity_refusal(const uint8_t* data, size_t size);
// Adds the checksum of the blocks to a whole state in memory; a state without the identity is
// left as it is. Worth its cost for files, not for the states a frontend keeps every frame.
void state_seal(uint8_t* data, size_t size);

// The header, then the blocks. After a load the caller restarts the beam (beam_frame_start)
// for the picture height of the loaded registers.
int state_save_load(StateIo& io);
int state_blocks(StateIo& io, uint32_t version);

// The bytes a file of `version` holds for the current options, without and with the blocks
// that only newer files carry.
struct StateSizes {
    size_t plain, extended;
    size_t before_steps;  // with the sound chips' block, without the band-limited synthesis's
};
StateSizes state_sizes(uint32_t version);

// The whole round for the tools (core/state_path.cpp): open the file, save or load, close. 0 ok, 1 cannot open
// (or not a regular file, for a load), 2 the save failed: the file at `path` is then as it was.
int state_save_path(const char* path);
int state_load_path(const char* path);
