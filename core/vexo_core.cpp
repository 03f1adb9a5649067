// The core's face: the only place outside the core that writes pads, skip_render, sound_buffer,
// line_callback, core_options and sound_rate, so every program hands them over in one order.
#include "core/vexo_core.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/atomic_file.h"
#include "core/bus.h"
#include "core/idle_skip.h"
#include "core/machine.h"
#include "core/savestate.h"
#include "core/state_stream.h"
#include "sound/sound.h"
#include "video/video.h"

int core_init(const CoreConfig& config) {
    machine_init();
    idle_skip.cpu68k_cycles = idle_skip.cpu68k_skipped = idle_skip.z80_cycles = idle_skip.z80_skipped = 0;
    idle_skip.pictures_kept = lines_kept = 0;
    // Follows the idle-skip switch as it stands at init.
    keep_unchanged_pictures = idle_skip.on;
    // Stored directly rather than through core_configure, so no re-rate is triggered here.
    core_options = config.options;
    sound_rate = config.sound_rate;
    machine_set_region(config.region);
    return 0;
}

int core_load_file(const char* path, uint8_t** image, uint32_t* size) { return cartridge_load(path, image, size); }

const char* core_load_why() { return cartridge_load_why(); }
// Looks for the text anywhere in the 16 header characters. Without a cartridge core_info leaves
// system empty, so the answer is false.
bool core_header_names_sega() {
    const CoreInfo info = core_info();
    return std::strstr(info.system, "SEGA") != nullptr;
}
int core_load_memory(const uint8_t* data, size_t length, uint8_t** image, uint32_t* size) {
    return cartridge_load_memory(data, length, image, size);
}

int core_insert(uint8_t* image, uint32_t size) { return cartridge_insert(image, size); }

// Takes the same path as an insertion, with no image. Nothing here frees the old image, which
// stays the caller's.
void core_eject() { cartridge_insert(nullptr, 0); }

void core_exit() { machine_exit(); }

// Hands out the live buffer, not a copy. The window's end is inclusive, hence the + 1: 0x200000 to
// 0x203FFF gives 0x4000 bytes. An end below the start counts as no cartridge RAM.
CoreCartRam core_cart_ram() {
    if (!cart_ram.data || cart_ram.end < cart_ram.start) return {nullptr, 0};
    return {cart_ram.data, cart_ram.end - cart_ram.start + 1};
}

// Reading clears the flag, so a caller that gets true must act on it: the next call returns false
// unless the flag was set again.
bool core_cart_ram_changed() {
    bool changed = machine.misc.sram_changed != 0;
    machine.misc.sram_changed = 0;
    return changed;
}

namespace {

// The fast loop draws its picture whole at the end of the frame; its lines then leave through
// the line output as the accurate loop's do, skips included.
void hand_over_fast_frame(CoreLineFn line) {
    // The 40-cell picture is taken from row 8, column 8 of fast_frame; at 32 cells the start lies
    // 32 pixels earlier.
    const int back = screen_cells() == 40 ? 0 : 32;
    const uint16_t* first = fast_frame + 8 * fast_frame_width + 8 - back;
    for (int y = 0; y < beam.picture_lines; ++y) {
        const int32_t skip = line(y, first + y * fast_frame_width);
        if (skip > 0) y += skip;
    }
}

}  // namespace

int32_t core_frame(const CoreFrame& frame) {
    pads[0] = frame.pads[0];
    pads[1] = frame.pads[1];
    skip_render = frame.render ? 0 : 1;
    sound_buffer = frame.sound;
    line_callback = frame.line;
    machine_frame();
    // The globals hold the caller's pointers only while the frame runs. The fast hand-over
    // therefore takes the function from frame.line.
    line_callback = nullptr;
    if (frame.render && frame.line && (core_options & OPT_FAST)) hand_over_fast_frame(frame.line);
    sound_buffer = nullptr;
    return frame.sound ? samples_per_frame : 0;
}

int core_reset() { return machine_reset(1); }

void core_set_region(CoreRegion region) { machine_set_region(region); }

void core_configure(uint32_t options, int32_t rate) {
    constexpr uint32_t sound_bits = OPT_YM2612 | OPT_SN76496 | OPT_STEREO;
    // Must be worked out before the globals are overwritten, or old and new would always compare
    // equal. The XOR leaves the bits that differ, so a change of OPT_SHADOW alone is masked away
    // and does not re-rate the sound.
    bool rerate = rate != sound_rate || ((options ^ core_options) & sound_bits);
    core_options = options;
    sound_rate = rate;
    if (rerate) sound_rerate(core_options);
}

// The filter is passed on as a plain number, so both enumerations must agree on these values.
static_assert(int(CORE_SOUND_FILTER_FIRST) == SOUND_FILTER_FIRST && int(CORE_SOUND_FILTER_LATER) == SOUND_FILTER_LATER);
void core_set_sound_filter(CoreSoundFilter filter) {
    sound_set_filter(filter == CORE_SOUND_FILTER_FIRST || filter == CORE_SOUND_FILTER_LATER ? int32_t(filter) : int32_t(SOUND_FILTER_OFF));
}

uint32_t core_options_now() { return core_options; }
int32_t core_sound_rate() { return sound_rate; }
int32_t core_samples_per_frame() { return samples_per_frame; }

int core_picture_lines() { return beam.picture_lines; }

int core_screen_cells() { return screen_cells(); }

void core_line_to_rgb888(const uint16_t* in, uint32_t* out, int count) { rgb565_to_console_xrgb(in, out, count); }

// ---- save states -----------------------------------------------------------------------------

namespace {

// Shared by saving and loading. After a load the beam is set up again even if the walk failed,
// since registers may already have been replaced by then.
int run_state(void* stream, CoreStreamFn fn, uint32_t mode) {
    StateIo io{stream, fn, mode};
    state_save_load(io);
    // The picture height of the loaded registers.
    if (mode & STATE_LOAD) beam_frame_start();
    return io.failed ? 1 : 0;
}

}  // namespace

int core_state_save(void* stream, CoreStreamFn write) { return run_state(stream, write, STATE_SAVE | STATE_PROCESS); }
int core_state_load(void* stream, CoreStreamFn read) { return run_state(stream, read, STATE_LOAD | STATE_PROCESS); }

size_t core_state_size() {
    StateMemoryStream counter{nullptr, 0, 0};
    // Saving only reads the machine, apart from the scanline the walk zeroes for the file.
    int16_t scanline = machine.misc.scanline;
    run_state(&counter, state_memory_write, STATE_SAVE | STATE_PROCESS);
    machine.misc.scanline = scanline;
    return counter.pos;
}

// The size test is itself a counting save, so each call walks the state twice.
int core_state_save_memory(uint8_t* buffer, size_t size) {
    if (!buffer || size < core_state_size()) return 1;
    StateMemoryStream m{buffer, size, 0};
    return core_state_save(&m, state_memory_write);
}

int core_state_check(const uint8_t* data, size_t size, const char** why) {
    const char* reason = nullptr;
    // Read from bytes 8 to 11, low byte first: 0x34 0x12 0 0 gives 0x1234. The top byte is widened
    // before its shift, because from 0x80 on the result would not fit an int.
    uint32_t version = 0;
    if (!data || size < state_header_size) reason = "too short to be a save state";
    else if (std::memcmp(data, "Vexo", 4) != 0) reason = "not a save state (no Vexo marker)";
    else if ((version = data[8] | (data[9] << 8) | (data[10] << 16) | (uint32_t(data[11]) << 24)) == 0 ||
             version > core_version)
        reason = "a save state of an unknown version";
    else {
        StateSizes sizes = state_sizes(version);
        // The match is exact, so surplus bytes are refused just like missing ones.
        if (size != sizes.plain && size != sizes.before_steps && size != sizes.extended)
            reason = "a save state whose size does not fit its version and the sound and Z80 options";
        else
            reason = state_identity_refusal(data, size);
    }
    // The caller gets an empty string on acceptance, never null.
    if (why) *why = reason ? reason : "";
    return reason ? 1 : 0;
}

void core_state_seal(uint8_t* data, size_t size) { state_seal(data, size); }

int core_state_load_memory(const uint8_t* buffer, size_t size) {
    // Refused before anything is touched: a blob of another size or option set would load
    // only in part.
    if (core_state_check(buffer, size, nullptr)) return 1;
    // The stream record also serves writes and so holds a non-const pointer; only the read
    // callback is used with it here.
    StateMemoryStream m{const_cast<uint8_t*>(buffer), size, 0};
    return core_state_load(&m, state_memory_read);
}

namespace {

// Brings results out of the callback. opened is set as soon as the callback runs, which lets
// core_state_save_path tell 1 (never opened) from 2 (failed afterwards).
struct FileSave {
    bool opened;
    int rc;
};

// A file carries the checksum of its blocks, so that a damaged one is refused.
bool write_state_file(std::FILE* f, void* context) {
    auto* s = static_cast<FileSave*>(context);
    s->opened = true;
    // Built whole in memory first, because sealing works on the finished bytes.
    std::vector<uint8_t> state(core_state_size());
    s->rc = core_state_save_memory(state.data(), state.size());
    if (s->rc == 0) {
        state_seal(state.data(), state.size());
        if (std::fwrite(state.data(), 1, state.size(), f) != state.size()) s->rc = 1;
    }
    return s->rc == 0;
}

}  // namespace

int core_state_save_path(const char* path) {
    if (!path) return 1;
    FileSave save{false, 0};
    if (atomic_write_file(path, write_state_file, &save)) return 0;
    return save.opened ? 2 : 1;
}

int core_state_load_path(const char* path) {
    // A FIFO would block the open and a device would never end.
    if (!is_regular_file(path)) return 1;
    std::FILE* f = std::fopen(path, "rb");
    if (!f) return 1;
    // One byte more than the largest state, so an oversized file arrives as 0x40001 bytes and
    // fails the size check instead of being cut to a length that might pass.
    std::vector<uint8_t> data(core_state_max_size + 1);
    size_t n = std::fread(data.data(), 1, data.size(), f);
    // Asked before fclose, after which the stream may not be used. A short count alone is normal,
    // as most states are smaller than the buffer.
    bool failed = std::ferror(f);
    std::fclose(f);
    if (failed) return 2;
    return core_state_load_memory(data.data(), n) ? 1 : 0;
}

// ---- facts -----------------------------------------------------------------------------------

namespace {

// Needs length + 1 bytes in out for the terminator. Bytes outside 0x20 to 0x7E, zero included,
// become blanks, so the text cannot end early.
void header_text(char* out, uint32_t address, uint32_t length) {
    for (uint32_t i = 0; i < length; ++i) {
        uint8_t c = uint8_t(bus_read8(address + i));
        out[i] = (c >= 0x20 && c < 0x7F) ? char(c) : ' ';
    }
    out[length] = 0;
}

}  // namespace

CoreInfo core_info() {
    CoreInfo info{};
    info.rom_size = machine.romsize;
    info.pal = machine.misc.pal != 0;
    info.hw_version = machine.misc.hw_version;
    info.cart_ram_start = cart_ram.start;
    info.cart_ram_end = cart_ram.end;
    // Without an image the header is not read, and the zeroed info leaves the text fields empty.
    if (!machine.rom) return info;
    // Keeps the 68000's 24 address bits: 0xFF000200 becomes 0x000200.
    info.reset_vector = bus_read32(4) & 0xFFFFFF;
    header_text(info.system, 0x100, 16);
    header_text(info.title_domestic, 0x120, 48);
    header_text(info.title_overseas, 0x150, 48);
    header_text(info.serial, 0x180, 14);
    header_text(info.region, 0x1F0, 3);
    return info;
}

// This is the machine's own memory, so writes through the pointer change the running game.
uint8_t* core_work_ram() { return reinterpret_cast<uint8_t*>(machine.ram); }
