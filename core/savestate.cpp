// Save states: one walk over the machine's blocks that either writes them or reads them back.
// A state file is outside input, so loaded values are brought into the ranges the machine
// itself produces before anything runs on them.
#include "core/savestate.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdio>
#include <cstring>
#include <utility>

#include "core/state.h"
#include "core/z80_side.h"
#include "sound/sound.h"
#include "video/video.h"


// The raw blocks are memory images of little-endian words.
static_assert(std::endian::native == std::endian::little);

size_t state_file_read(void* buffer, size_t size, size_t count, void* file) {
    return std::fread(buffer, size, count, static_cast<std::FILE*>(file));
}
size_t state_file_write(void* buffer, size_t size, size_t count, void* file) {
    return std::fwrite(buffer, size, count, static_cast<std::FILE*>(file));
}

namespace {

constexpr uint32_t version_plain_zram = 68;  // older files hold Z80 RAM byte-swapped
constexpr uint32_t version_full = 69;        // highpal, the Z80 and the sound chips
constexpr uint32_t header_extra = 33;

constexpr size_t cpu_block_size = 96;
constexpr size_t z80_block_size = 96;
constexpr size_t sn_block_size = 112;
constexpr size_t ym_block_size = 516;
constexpr size_t sound_ext_size = 352;
constexpr size_t sound_steps_size = 4 + sound_resampler_state_size;

// What the format leaves out is kept in the reserved tails of "cpu" (from byte 76) and
// "cpu_z80" (from byte 80) behind this marker; readers of the plain format skip those bytes.
// The Z80's q sits in reserved byte 76, read only beside the marker: older files hold 0 there.
// The "cpu" tail also carries the I/O registers, without which a restored game reads its pads
// with the TH line it never sets again; their register 0 is never read and stays out. Behind
// the marker, the "cpu" block's reserved bytes 70 and 71 hold the stopped flag and the pending
// interrupt level.
constexpr uint8_t ext_marker[4] = {'V', 'x', 'o', 1};
constexpr size_t cpu_stopped = 70, cpu_irq = 71;
constexpr size_t cpu_ext = 76;
constexpr size_t z80_ext = 80;
constexpr size_t z80_q = 76;
static_assert(cpu_ext + 5 + 15 == cpu_block_size && sizeof(Machine::ioports) == 16);
constexpr uint8_t z80_block_marker[4] = {'D', 'r', 'Z', 0};

// Longest overrun a Z80 slice can carry into the next one.
constexpr int32_t z80_max_carry = 128;

// A mode with both the save and the load bit saves.
bool is_saving(uint32_t mode) { return mode & STATE_SAVE; }
bool is_loading(uint32_t mode) { return !(mode & STATE_SAVE) && (mode & STATE_LOAD); }

// Through the stream: 0 when all of it moved.
int move(StateIo& io, void* data, uint32_t length) {
    const bool moves = io.fn && (is_saving(io.mode) || is_loading(io.mode));
    const size_t n = moves ? io.fn(data, 1, length, io.stream) : 0;
    if (n == length) return 0;
    if (!(is_loading(io.mode) && io.optional)) io.failed = true;
    return 1;
}

int transfer(StateIo& io, void* data, uint32_t length, const char* name) {
    return io.block ? io.block(data, length, name) : move(io, data, length);
}

void put16(uint8_t* p, uint16_t v) { p[0] = uint8_t(v), p[1] = uint8_t(v >> 8); }
void put32(uint8_t* p, uint32_t v) { put16(p, uint16_t(v)), put16(p + 2, uint16_t(v >> 16)); }
uint16_t get16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t get32(const uint8_t* p) { return get16(p) | (uint32_t(get16(p + 2)) << 16); }
bool has_marker(const uint8_t* p) { return std::memcmp(p, ext_marker, 4) == 0; }

void cpu_encode(uint8_t* b) {
    const Cpu68kContext& c = cpu68k_ctx;
    std::memset(b, 0, cpu_block_size);
    for (int i = 0; i < 8; ++i) put32(b + 4 * i, c.d[i]), put32(b + 32 + 4 * i, c.a[i]);
    put32(b + 64, uint32_t(uintptr_t(c.pc) - c.pc_base));
    b[68] = c.flags;
    b[69] = c.sr_high;
    b[cpu_stopped] = c.stopped ? 1 : 0;
    b[cpu_irq] = c.irq_level;
    put32(b + 72, c.other_sp);
    std::memcpy(b + cpu_ext, ext_marker, 4);
    b[cpu_ext + 4] = c.x_flag;
    std::memcpy(b + cpu_ext + 5, machine.ioports + 1, 15);
}

// Without the marker the pending interrupt level and the stopped state stay as they were.
void cpu_decode(const uint8_t* b) {
    Cpu68kContext& c = cpu68k_ctx;
    for (int i = 0; i < 8; ++i) c.d[i] = get32(b + 4 * i), c.a[i] = get32(b + 32 + 4 * i);
    // The 68000 fetches whole words, so an odd program counter cannot be resumed.
    uint32_t pc = get32(b + 64) & 0xFFFFFE;
    c.flags = b[68] & 0x0F;
    c.sr_high = b[69];
    c.other_sp = get32(b + 72);
    if (has_marker(b + cpu_ext)) {
        c.x_flag = b[cpu_ext + 4];
        c.stopped = b[cpu_stopped] & 1;
        c.irq_level = b[cpu_irq] & 7;
        std::memcpy(machine.ioports + 1, b + cpu_ext + 5, 15);
    }
    c.pc_base = 0;
    c.pc = c.rebase_pc(reinterpret_cast<const uint16_t*>(uintptr_t(pc)));
}

// The block's F layout next to the Z80's own (S Z Y H X P/V N C); Y and X are not kept.
struct FlagBit {
    uint8_t z80, block;
};
constexpr FlagBit flag_bits[] = {{0x04, 0x01}, {0x01, 0x02}, {0x40, 0x04}, {0x80, 0x08}, {0x10, 0x10}, {0x02, 0x20}};

uint8_t flags_to_block(uint8_t f) {
    uint8_t out = 0;
    for (const FlagBit& b : flag_bits)
        if (f & b.z80) out |= b.block;
    return out;
}
uint8_t flags_from_block(uint32_t f) {
    uint8_t out = 0;
    for (const FlagBit& b : flag_bits)
        if (f & b.block) out |= b.z80;
    return out;
}

// PC and SP are written as their Z80 address with a base of 0.
void z80_encode(uint8_t* b) {
    const Z80Context& z = z80_ctx;
    std::memset(b, 0, z80_block_size);
    std::memcpy(b, z80_block_marker, 4);
    put32(b + 4, z.pc);
    put32(b + 8, uint32_t(z.a) << 24);
    put32(b + 12, flags_to_block(z.f));
    put32(b + 16, uint32_t(z.bc) << 16);
    put32(b + 20, uint32_t(z.de) << 16);
    put32(b + 24, uint32_t(z.hl) << 16);
    put32(b + 28, z.sp);
    put32(b + 40, uint32_t(z.ix) << 16);
    put32(b + 44, uint32_t(z.iy) << 16);
    put32(b + 48, uint32_t(z.i) << 24);
    put32(b + 52, uint32_t(z.a2) << 24);
    put32(b + 56, flags_to_block(z.f2));
    put32(b + 60, uint32_t(z.bc2) << 16);
    put32(b + 64, uint32_t(z.de2) << 16);
    put32(b + 68, uint32_t(z.hl2) << 16);
    b[z80_q] = z.q;
    uint8_t* e = b + z80_ext;
    std::memcpy(e, ext_marker, 4);
    e[4] = z.f;
    e[5] = z.f2;
    e[6] = z.iff;
    e[7] = z.im;
    e[8] = z.r;
    e[9] = z.irq_line;
    e[10] = z.ei_delay;
    e[11] = uint8_t(z.irq_vector);
    put16(e + 12, z.wz);
    put16(e + 14, uint16_t(int16_t(z.cycles)));
}

int32_t z80_carry(int32_t cycles) { return cycles <= 0 && cycles >= -z80_max_carry ? cycles : 0; }

void z80_decode(const uint8_t* b) {
    Z80Context& z = z80_ctx;
    z.pc = uint16_t(get32(b + 4) - get32(b + 32));
    z.sp = uint16_t(get32(b + 28) - get32(b + 36));
    z.a = uint8_t(get32(b + 8) >> 24);
    z.f = flags_from_block(get32(b + 12));
    z.bc = uint16_t(get32(b + 16) >> 16);
    z.de = uint16_t(get32(b + 20) >> 16);
    z.hl = uint16_t(get32(b + 24) >> 16);
    z.ix = uint16_t(get32(b + 40) >> 16);
    z.iy = uint16_t(get32(b + 44) >> 16);
    z.i = uint8_t(get32(b + 48) >> 24);
    z.a2 = uint8_t(get32(b + 52) >> 24);
    z.f2 = flags_from_block(get32(b + 56));
    z.bc2 = uint16_t(get32(b + 60) >> 16);
    z.de2 = uint16_t(get32(b + 64) >> 16);
    z.hl2 = uint16_t(get32(b + 68) >> 16);
    z.cycles = z80_carry(int32_t(get32(b + 72)));
    const uint8_t* e = b + z80_ext;
    if (has_marker(e)) {
        z.f = e[4];
        z.f2 = e[5];
        z.iff = e[6] & 7;
        z.im = e[7] <= 2 ? e[7] : 0;  // the core runs any other mode as mode 0
        z.r = e[8];
        z.irq_line = e[9] ? 1 : 0;
        z.ei_delay = e[10] ? 2 : 0;  // between runs only "pending after a slice end" exists
        z.irq_vector = e[11];
        z.wz = get16(e + 12);
        z.cycles = z80_carry(int16_t(get16(e + 14)));
        z.q = b[z80_q];
    }
}

// A block without the Z80's marker cannot be trusted: the Z80 restarts and is sent into its
// interrupt handler, which is where a sound driver expects to be entered.
void z80_restart_in_irq() {
    z80_reset();
    z80_ctx.im = 1;
    z80_ctx.irq_vector = 0xFF;
    z80_ctx.irq_line = 1;
}

// "YM2612state" holds the registers only; what the chip made of them since follows it in a
// block of our own ("sound_ext": the marker, the chip's ym2612_save_extra bytes, then the output
// stage's filter state), so that a loaded machine sounds on exactly as the saved one. Files
// without it load as before: the chip silent until the game keys notes again.
constexpr size_t sound_ext_stage = 4 + ym2612_extra_size;
static_assert(sound_ext_size == sound_ext_stage + sound_output_state_size);

// The frame loop and the sound stepping read pal as a flag; a changed standard also needs
// the sound timing that goes with it.
void sanitize_misc(uint8_t pal_before) {
    MiscState& m = machine.misc;
    m.scanline = 0;
    m.pal = m.pal ? 1 : 0;
    m.z80_bank &= 0x1FF;
    if (m.pal != pal_before) sound_rerate(core_options);
}

void sanitize_video() {
    VideoState& v = machine.video;
    v.command_pending = v.command_pending ? 1 : 0;
    v.status &= 0x19;  // PAL, vertical blank, odd field
    v.irq_pending &= VDP_VINT | VDP_HINT;
}

}  // namespace

int state_blocks(StateIo& io, uint32_t version) {
    if (!(io.mode & STATE_PROCESS)) return 0;
    const bool saving = is_saving(io.mode), loading = is_loading(io.mode);
    Machine& m = machine;
    m.misc.scanline = 0;

    transfer(io, m.ram, sizeof m.ram, "ram");
    transfer(io, m.vram, sizeof m.vram, "vram");
    transfer(io, m.zram, sizeof m.zram, "zram");
    transfer(io, m.cram, sizeof m.cram, "cram");
    transfer(io, m.vsram, sizeof m.vsram, "vsram");
    if (version < version_full) {
        if (loading)
            for (int i = 0; i < 64; ++i) m.highpal[i] = colour_convert(m.cram[i]);
    } else {
        transfer(io, m.highpal, sizeof m.highpal, "highpal");
    }

    // A short read leaves the rest of the registers as they were.
    uint8_t cpu[cpu_block_size];
    cpu_encode(cpu);
    transfer(io, cpu, cpu_block_size, "cpu");
    if (loading) cpu_decode(cpu);

    const uint8_t pal_before = m.misc.pal;
    transfer(io, &m.misc, sizeof m.misc, "misc");
    transfer(io, &m.video, sizeof m.video, "video");
    if (loading) {
        sanitize_misc(pal_before);
        sanitize_video();
        ++vdp_generation;
    }

    if (version < version_plain_zram) {
        if (loading)
            for (size_t i = 0; i + 1 < sizeof m.zram; i += 2) std::swap(m.zram[i], m.zram[i + 1]);
        return 0;
    }
    if (version < version_full) return 0;

    if (core_options & (OPT_YM2612 | OPT_SN76496 | OPT_Z80)) {
        uint8_t z80[z80_block_size] = {};
        if (saving) {
            z80_encode(z80);
            transfer(io, z80, z80_block_size, "cpu_z80");
        } else if (loading) {
            if (transfer(io, z80, z80_block_size, "cpu_z80") != 0) z80_reset();
            else if (std::memcmp(z80, z80_block_marker, 4) == 0) z80_decode(z80);
            else z80_restart_in_irq();
        } else {
            transfer(io, z80, z80_block_size, "cpu_z80");
        }
    }
    if (core_options & (OPT_YM2612 | OPT_SN76496)) {
        transfer(io, sn76496_state_block(), sn_block_size, "SN76496state");
        if (loading) sn76496_post_load();
    }
    const bool fm = core_options & OPT_YM2612;
    if (fm) {
        transfer(io, ym2612_state_block(), ym_block_size, "YM2612state");
        if (loading) ym2612_post_load();
    }
    if (core_options & (OPT_YM2612 | OPT_SN76496)) {
        // Older files end before this block: its absence is no failure. Without FM its chip
        // bytes are zeros.
        uint8_t ext[sound_ext_size] = {};
        std::memcpy(ext, ext_marker, 4);
        if (fm) ym2612_save_extra(ext + 4);
        sound_output_state(ext + sound_ext_stage);
        io.optional = true;
        const bool read = transfer(io, ext, sound_ext_size, "sound_ext") == 0;
        io.optional = false;
        if (loading && read && has_marker(ext)) {
            if (fm) ym2612_load_extra(ext + 4);
            sound_output_load(ext + sound_ext_stage);
        }
        // The band-limited synthesis between frames, after it for the same reason.
        uint8_t steps[sound_steps_size] = {};
        std::memcpy(steps, ext_marker, 4);
        sound_resampler_state(steps + 4);
        io.optional = true;
        const bool read_steps = read && transfer(io, steps, sound_steps_size, "sound_steps") == 0;
        io.optional = false;
        if (loading && read_steps && has_marker(steps)) sound_resampler_load(steps + 4);
    }
    return 0;
}

namespace {

constexpr size_t identity_at = 16;
constexpr uint8_t identity_plain = 1, identity_sealed = 2;
uint32_t cart_crc, cart_size;

bool has_identity(const uint8_t* header) {
    return std::memcmp(header + identity_at, ext_marker, 3) == 0 &&
           (header[identity_at + 3] == identity_plain || header[identity_at + 3] == identity_sealed);
}

// The CRC-32 of zip and PNG (reflected, polynomial 0xEDB88320), here so that the core needs
// no zlib where it is built without zip support.
uint32_t crc32_of(const uint8_t* data, size_t size) {
    static const auto table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < size; ++i) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

uint32_t body_crc(const uint8_t* data, size_t size) {
    return size > state_header_size ? crc32_of(data + state_header_size, size - state_header_size) : 0;
}

}  // namespace

void state_set_cartridge(const uint8_t* image, uint32_t size) {
    cart_size = image ? size : 0;
    cart_crc = image ? crc32_of(image, size) : 0;
}

const char* state_identity_refusal(const uint8_t* data, size_t size) {
    if (!data || size < state_header_size || !has_identity(data)) return nullptr;
    if (cart_size && (get32(data + identity_at + 4) != cart_crc || get32(data + identity_at + 8) != cart_size))
        return "a state of another cartridge";
    if (data[identity_at + 3] == identity_sealed && get32(data + identity_at + 12) != body_crc(data, size))
        return "a damaged save state (its contents do not match their checksum)";
    return nullptr;
}

void state_seal(uint8_t* data, size_t size) {
    if (!data || size < state_header_size || !has_identity(data)) return;
    data[identity_at + 3] = identity_sealed;
    put32(data + identity_at + 12, body_crc(data, size));
}

int state_save_load(StateIo& io) {
    uint8_t header[state_header_size] = {'V', 'e', 'x', 'o'};
    put32(header + 8, core_version);
    put32(header + 12, header_extra);
    std::memcpy(header + identity_at, ext_marker, 3);
    header[identity_at + 3] = identity_plain;
    put32(header + identity_at + 4, cart_crc);
    put32(header + identity_at + 8, cart_size);
    move(io, header, sizeof header);
    state_blocks(io, get32(header + 8));
    return 0;
}

namespace {

size_t counted;
int counting_block(void*, uint32_t length, const char*) {
    counted += length;
    return 0;
}

}  // namespace

StateSizes state_sizes(uint32_t version) {
    // The walk in neither mode moves no data, only the scanline it zeroes for the file.
    const int16_t scanline = machine.misc.scanline;
    counted = state_header_size;
    StateIo io;
    io.mode = STATE_PROCESS;
    io.block = counting_block;
    state_blocks(io, version);
    machine.misc.scanline = scanline;
    StateSizes s{counted, counted, counted};
    if (version >= version_full && (core_options & (OPT_YM2612 | OPT_SN76496))) {
        s.before_steps -= sound_steps_size;
        s.plain = s.before_steps - sound_ext_size;
    }
    return s;
}
