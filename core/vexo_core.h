// The emulation core as the programs above it see it: the handheld frontend, the libretro core
// and the command-line tools. Everything they do to the machine goes through these calls, in
// this order for one cartridge:
//
//   core_init -> core_load_file (or an image of the caller's) -> core_insert
//     -> core_cart_ram (fill it from the cartridge-RAM file)
//     -> core_frame ... (core_configure, core_reset, state save/load between frames)
//     -> core_eject -> free the image -> core_cart_ram (write the file) -> core_exit
//
// There is one machine; nothing here may be called from two threads or during a frame.
//
// All of it is in vexo_core.cpp, which hands each call on: loading and inserting to
// cartridge.cpp and machine.cpp (init, reset, region), the frame to frame.cpp (both loops) and
// the chips behind bus.cpp and z80_side.cpp, save states to savestate.cpp (the block walk) and
// state_stream.cpp (states in memory), the idle counts to idle_skip.cpp; the record they all
// work on is in core/state.h.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/core_types.h"

// The option word, sample rate and region a cartridge starts with.
struct CoreConfig {
    uint32_t options = OPT_YM2612 | OPT_SN76496 | OPT_Z80 | OPT_STEREO | OPT_SIX_BUTTON | OPT_SHADOW;
    int32_t sound_rate = 44100;
    CoreRegion region = CORE_REGION_AUTO;
};

// What one frame is handed. `line` receives lines 0 .. core_picture_lines() - 1 as they are drawn
// (in fast mode, OPT_FAST, all of them after the frame's emulation; null: the picture is drawn
// but goes nowhere); `sound` has room for core_max_sample_frames(rate) sample frames, or is
// null for no sound this frame.
struct CoreFrame {
    uint32_t pads[2] = {0, 0};
    bool render = true;
    CoreLineFn line = nullptr;
    int16_t* sound = nullptr;
};

// Zeroes the machine and pads, installs the processors' memory maps and takes the options and
// sample rate. Returns 0.
int core_init(const CoreConfig& config);
// Loads a cartridge file (plain, interleaved or zipped) into a new buffer
// that the caller owns and frees with std::free. 0 ok, 1 no path, 2 cannot be read or is no
// cartridge (missing, not a regular file, empty, damaged, too large, a zip in a core built
// without zip support), 3 no memory for the bank-switch buffer (the image is handed out all the
// same and must be freed).
int core_load_file(const char* path, uint8_t** image, uint32_t* size);
// The same loader rules for bytes already in memory (a zip too): a new buffer the caller frees.
// Of a zip, the first member whose name ends in .bin, .gen, .md or .smd is taken (any case),
// else the first member.
int core_load_memory(const uint8_t* data, size_t length, uint8_t** image, uint32_t* size);
// Why the last load refused its file, in words for the user: "not a cartridge", "damaged zip",
// "too large", "cannot be read", "no memory"; "" after a success.
const char* core_load_why();
// Whether the inserted cartridge's header holds "SEGA" at 0x100 (homebrew often omits it).
bool core_header_names_sega();
// Inserts the image (not copied: it must live until core_eject) and hard-resets the machine.
int core_insert(uint8_t* image, uint32_t size);
// Takes the cartridge out; the image may then be freed.
void core_eject();
// Frees what the machine allocated for the cartridge (its RAM buffer).
void core_exit();

// Battery-backed cartridge RAM, valid from core_insert to core_exit; empty without it.
struct CoreCartRam {
    uint8_t* data;
    uint32_t size;
};
CoreCartRam core_cart_ram();
// True (and cleared) when the game changed a cartridge-RAM byte since the last call.
bool core_cart_ram_changed();

// Runs one frame. Returns the sample frames written to frame.sound (0 when it is null).
int32_t core_frame(const CoreFrame& frame);
// Hard reset, as the console's reset button. 1 when no cartridge is in.
int core_reset();
// The region of the console; takes effect at the next core_insert or core_reset. A value
// outside the enumeration counts as AUTO.
void core_set_region(CoreRegion region);
// Changes the option word and sample rate between frames; the sound chips are re-rated when the
// rate, the sound bits or the stereo bit change.
void core_configure(uint32_t options, int32_t sound_rate);
// The "Sound filter": takes effect from the next frame. A value outside the enumeration is off.
void core_set_sound_filter(CoreSoundFilter filter);
uint32_t core_options_now();
int32_t core_sound_rate();
// Sample frames per frame at the current rate and video standard, and the most any frame at
// `rate` may write (the buffer size callers need).
int32_t core_samples_per_frame();
constexpr int32_t core_max_sample_frames(int32_t rate) { return rate / 50 + 1; }

// Lines in the last frame's picture: 224, or 240 when a 50 Hz machine runs the 240-line mode
// (register 1 bit 3). The line output delivered that many lines. Also right after a reset (224)
// and a state load (what its registers ask for). Unlike the rest of this face it may be called
// from the line callback, where it is the height of the frame being drawn: fixed at the frame's
// start, before the first line.
int core_picture_lines();
// 40 or 32 cells: the width of the picture in the line output is 8 times this.
int core_screen_cells();

// Pixels of the line output (RGB 5-6-5, as the handheld shows them) to
// 0x00RRGGBB with the console's own output levels: black 0, full 255, the steps between and
// the shadowed and highlighted levels as the console's colour DAC makes them. For every screen
// that shows 8 bits a channel; any 16-bit value converts, and the call allocates nothing and
// keeps no state. `in` and `out` may not overlap.
void core_line_to_rgb888(const uint16_t* in, uint32_t* out, int count);

// Save states. The stream calls have fread's and fwrite's shape; a load that fails part-way
// leaves the machine as the blocks read so far made it, so callers reset or reload after one.
using CoreStreamFn = size_t (*)(void* buffer, size_t size, size_t count, void* stream);
int core_state_save(void* stream, CoreStreamFn write);
int core_state_load(void* stream, CoreStreamFn read);
// A state's size in bytes for the current cartridge and options.
size_t core_state_size();
// Whether these bytes are a state this machine can load with its current options: the "Vexo"
// marker, a version it knows, a size that fits that version and the options, and (when the
// state names one) the inserted cartridge; a sealed state's blocks must match their checksum.
// 0 yes; 1 no, with a one-line reason in *why (when why is not null).
int core_state_check(const uint8_t* data, size_t size, const char** why);
// Adds a checksum of the blocks to a state saved into memory, for one that goes into a file
// (core_state_save_path does it itself). Too slow for states kept every frame.
void core_state_seal(uint8_t* data, size_t size);
// Into and from memory: 0 ok, 1 buffer too small, or not a state core_state_check accepts.
int core_state_save_memory(uint8_t* buffer, size_t size);
int core_state_load_memory(const uint8_t* buffer, size_t size);
// Whole files: 0 ok, 1 cannot open (or not a regular file, or for a load not a state that
// core_state_check accepts), 2 write or read failed. A save is written whole or not at all: on
// failure the file that was there is left intact.
int core_state_save_path(const char* path);
int core_state_load_path(const char* path);
// The largest state file the machine writes or reads, for callers that read one into memory.
constexpr size_t core_state_max_size = 0x40000;

// Read-only facts about the inserted cartridge and machine.
struct CoreInfo {
    uint32_t rom_size;
    bool pal;
    uint8_t hw_version;       // the version register: region and video standard
    uint32_t reset_vector;    // initial program counter from the header
    uint32_t cart_ram_start;  // inclusive 68000 window of the cartridge RAM
    uint32_t cart_ram_end;
    char system[17];          // header text fields, NUL-terminated, trailing blanks kept
    char title_domestic[49];
    char title_overseas[49];
    char serial[15];
    char region[4];
};
CoreInfo core_info();
// Work RAM, 64 KB, as 32768 host-order words (the byte at 68000 address a is at index a ^ 1).
uint8_t* core_work_ram();
constexpr size_t core_work_ram_size = 0x10000;

// Idle skipping: a processor found spinning in a wait loop that nothing can end before its
// time slice does has the rest of the slice charged at once. Pictures, sound and state are the
// same with it off; the switch exists for measuring and for checking that. On by default.
void core_set_idle_skip(bool on);
// Cycles run and cycles of them skipped, per processor, the Z80 instructions executed, and the
// fast-loop pictures and accurate-loop lines handed over unchanged, since the last core_init;
struct CoreIdleCounts {
    uint64_t cpu68k_cycles, cpu68k_skipped;
    uint64_t z80_cycles, z80_skipped;
    uint64_t z80_instructions;
    uint64_t pictures_kept, lines_kept;
    uint64_t cpu68k_probes, z80_probes;  // wait loops probed since the program started
};
CoreIdleCounts core_idle_counts();
