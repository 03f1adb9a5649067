// Save states: a 32-byte header and the machine's blocks back to back, written or read through
// replaceable stream callbacks.
#pragma once

#include <cstddef>
#include <cstdint>

// state_mode bits; the frontend sets 5 to save and 6 to load.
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

extern void* state_file;  // a FILE* unless the stream callbacks are replaced
extern uint32_t state_mode;
extern StateStreamFn state_read;   // default: fread
extern StateStreamFn state_write;  // default: fwrite
extern StateBlockFn state_block;   // installed only while state_save_load runs
// Set while the walk transfers a block that older files lack: a short read then only means
// that the file is of that age.
extern bool state_optional_block;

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

int state_save_load();
int state_blocks(uint32_t mode, uint32_t version);

// Closes an open state file (with fclose) and clears state_file and state_mode; for use when
// the cartridge changes. A frontend with its own stream closes its stream itself instead.
void state_close();

// The bytes a file of `version` holds for the current options, without and with the blocks
// that only newer files carry.
struct StateSizes {
    size_t plain, extended;
    size_t before_steps;  // with the sound chips' block, without the band-limited synthesis's
};
StateSizes state_sizes(uint32_t version);

// The whole round for the runner: open the file, save or load, close. 0 ok, 1 cannot open
// (or not a regular file, for a load), 2 the save failed: the file at `path` is then as it was.
int state_save_path(const char* path);
int state_load_path(const char* path);
