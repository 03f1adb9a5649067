// Save states through an in-memory stream: the block list, the byte layouts, old versions, the
// Z80 block's marker rule, our extension in the reserved bytes, and damaged files.
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "core/savestate.h"
#include "core/state_stream.h"
#include "core/z80_side.h"
#include "sound/sound.h"
#include "video/video.h"
#include "sound/ym2612.h"
#include "tests/common/testdata.h"
#include "tests/core/core_fixture.h"
#include "video/video.h"

#include <zlib.h>

namespace {

using Bytes = std::vector<uint8_t>;

// Checks save states by the list of blocks walked, by the bytes each block puts into the file, and
// by what a load makes of old, foreign and damaged files. The fixture saves and loads through a
// byte vector; tests set fields, save, then read the bytes at fixed offsets or patch them and load
// again. Those offsets hold for a version-71 file with all_sound, and with fewer options only up
// to the first block left out. The machine, both processors and the sound chips are globals, so
// start() has to come before a save. The last test drives the fixed-buffer stream alone, without a
// machine.
constexpr uint32_t all_sound = OPT_YM2612 | OPT_SN76496 | OPT_Z80;

// Offsets in a version-71 file with every block present.
constexpr size_t at_ram = 32, at_vram = at_ram + 65536, at_zram = at_vram + 65536, at_cram = at_zram + 8192,
                 at_vsram = at_cram + 128, at_highpal = at_vsram + 128, at_cpu = at_highpal + 128,
                 at_misc = at_cpu + 96, at_video = at_misc + 32, at_z80 = at_video + 64, at_sn = at_z80 + 96,
                 at_ym = at_sn + 112, at_sound_ext = at_ym + 516, at_sound_steps = at_sound_ext + 352,
                 full_size = at_sound_steps + 344;

// Writes the low byte first whatever the host's order: 0x1234 becomes 34 12 00 00. The caller has
// to make sure that four bytes exist at the offset.
void put32(Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
}
uint32_t get32(const Bytes& b, size_t at) {
    // The top byte is widened before its shift, because 0x80 and above shifted left by 24 does not
    // fit a signed int.
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (uint32_t(b[at + 3]) << 24);
}

class StateTest : public MachineTest {
protected:
    // Holds the bytes of the latest save or load. Both replace it whole, so a result that is
    // needed later has to be copied out, as save() does by returning a vector.
    StateBytesStream stream;

    void SetUp() override {
        // Only the cartridge is prepared here; each test calls start() itself with the options it
        // needs.
        cart.put16(0x200, 0x60FE);  // bra.s * : a game waiting for its interrupt
    }

    Bytes save() {
        // Begins with an empty stream, so that a second save in the same test is not appended to
        // the first.
        stream = {};
        StateIo io{&stream, state_bytes_write, STATE_SAVE | STATE_PROCESS};
        EXPECT_EQ(state_save_load(io), 0);
        // A failed transfer shows in this flag and not in the return value, which stays 0 even for
        // a walk without a stream, so both are checked.
        EXPECT_FALSE(io.failed);
        return stream.bytes;
    }
    // Returns how many bytes of the file the load consumed.
    size_t load(const Bytes& file) {
        // Reading starts at position 0. The failed flag is deliberately not checked after a load,
        // since tests also pass files that end too early, and for those the return value has to be
        // 0 as well.
        stream = {file, 0};
        StateIo io{&stream, state_bytes_read, STATE_LOAD | STATE_PROCESS};
        EXPECT_EQ(state_save_load(io), 0);
        beam_frame_start();
        return stream.pos;
    }
};

// Filled by record_block in the order of the walk. It is shared by all walks, so it has to be
// cleared before each one.
std::vector<std::pair<std::string, uint32_t>> recorded;
// Takes the place of a stream: it notes a block's name and length and moves no data.
int record_block(void*, uint32_t length, const char* name) {
    recorded.emplace_back(name, length);
    return 0;
}

TEST_F(StateTest, BlockListFollowsOptionsAndVersion) {
    const std::vector<std::pair<std::string, uint32_t>> base = {
        {"ram", 65536}, {"vram", 65536}, {"zram", 8192}, {"cram", 128}, {"vsram", 128}};
    const std::pair<std::string, uint32_t> highpal{"highpal", 128}, cpu{"cpu", 96}, misc{"misc", 32},
        video{"video", 64}, z80{"cpu_z80", 96}, sn{"SN76496state", 112}, ym{"YM2612state", 516},
        ext{"sound_ext", 352}, steps{"sound_steps", 344};
    struct Case {
        const char* what;
        uint32_t options, version;
        std::vector<std::pair<std::string, uint32_t>> tail;  // after the five memories
    };
    const Case cases[] = {
        {"everything on", all_sound | OPT_STEREO, 71, {highpal, cpu, misc, video, z80, sn, ym, ext, steps}},
        {"no sound chip and no Z80: blocks 1-9", OPT_STEREO | OPT_FAST, 71, {highpal, cpu, misc, video}},
        {"Z80 alone", OPT_Z80, 71, {highpal, cpu, misc, video, z80}},
        {"tone generator alone", OPT_SN76496, 71, {highpal, cpu, misc, video, z80, sn, ext, steps}},
        {"FM alone brings the tone generator's block too", OPT_YM2612, 71, {highpal, cpu, misc, video, z80, sn, ym, ext, steps}},
        {"version 69 is the first full one", all_sound, 69, {highpal, cpu, misc, video, z80, sn, ym, ext, steps}},
        {"version 68 has no highpal, Z80 or sound", all_sound, 68, {cpu, misc, video}},
        {"version 67 likewise", all_sound, 67, {cpu, misc, video}},
    };
    // One start serves all cases. The walk goes by core_options and the version it is given, so
    // the loop changes just those.
    start(all_sound);
    for (const Case& c : cases) {
        // Save and load must walk the same list in the same order. The file has no names or
        // lengths between its blocks, so a block that is extra or missing on one side would shift
        // everything behind it.
        for (uint32_t mode : {STATE_SAVE | STATE_PROCESS, STATE_LOAD | STATE_PROCESS}) {
            core_options = c.options;
            recorded.clear();
            StateIo io;
            io.mode = mode;
            io.block = record_block;
            EXPECT_EQ(state_blocks(io, c.version), 0);
            auto want = base;
            want.insert(want.end(), c.tail.begin(), c.tail.end());
            EXPECT_EQ(recorded, want) << c.what << (mode & STATE_SAVE ? " (save)" : " (load)");
        }
    }
    recorded.clear();
    StateIo io;
    io.mode = STATE_SAVE;
    io.block = record_block;
    state_blocks(io, 71);
    EXPECT_TRUE(recorded.empty()) << "without the process bit nothing is walked";
}

TEST_F(StateTest, HeaderAndAWalkWithoutStream) {
    start(all_sound);
    Bytes file = save();
    // The 32-byte header and fourteen blocks with nothing between them, 141292 bytes in all.
    ASSERT_EQ(file.size(), full_size);
    // Behind the reserved bytes' marker, the cartridge's CRC-32 and size; no checksum of the
    // blocks in a state kept in memory.
    uint8_t want[32] = {'V', 'e', 'x', 'o', 0, 0, 0, 0, 71, 0, 0, 0, 33, 0, 0, 0, 'V', 'x', 'o', 1};
    // The CRC takes bytes 20-23 of the header and the size bytes 24-27; bytes 28-31 stay zero.
    const uint32_t crc = uint32_t(crc32(0, machine.rom, machine.romsize)), size = machine.romsize;
    std::memcpy(want + 20, &crc, 4);
    std::memcpy(want + 24, &size, 4);
    EXPECT_EQ(Bytes(file.begin(), file.begin() + 32), Bytes(want, want + 32));
    EXPECT_EQ(load(file), full_size);

    StateIo none{nullptr, nullptr, STATE_SAVE | STATE_PROCESS};  // no stream: nothing breaks
    EXPECT_EQ(state_save_load(none), 0);
    EXPECT_TRUE(none.failed) << "a walk that moved nothing is no success";
}

TEST_F(StateTest, CpuBlockLayout) {
    start(0);
    Cpu68kContext& c = cpu68k_ctx;
    // Every register gets a value of its own, so two that change places in the file are noticed.
    for (int i = 0; i < 8; ++i) c.d[i] = 0x11111111u * i, c.a[i] = 0xA0000000u + i;
    c.pc_base = uintptr_t(machine.rom);
    // The program counter is held as a host pointer into the cartridge. Only its distance from
    // pc_base, 0x1234 here, may reach the file, as a host address means nothing in another run.
    c.pc = reinterpret_cast<const uint16_t*>(machine.rom + 0x1234);
    c.flags = 0x0B;
    c.sr_high = 0x27;
    c.other_sp = 0x00FF8000;
    c.x_flag = 2;
    for (int i = 0; i < 16; ++i) machine.ioports[i] = uint8_t(0xC0 + i);
    Bytes file = save();
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(get32(file, at_cpu + 4 * i), 0x11111111u * i);
        EXPECT_EQ(get32(file, at_cpu + 32 + 4 * i), 0xA0000000u + i);
    }
    EXPECT_EQ(get32(file, at_cpu + 64), 0x1234u);
    EXPECT_EQ(file[at_cpu + 68], 0x0B);
    EXPECT_EQ(file[at_cpu + 69], 0x27);
    EXPECT_EQ(file[at_cpu + 70] | file[at_cpu + 71], 0);
    EXPECT_EQ(get32(file, at_cpu + 72), 0x00FF8000u);
    // Our marker, X, then I/O registers 1-15 (register 0 is never read back).
    const uint8_t tail[20] = {'V', 'x', 'o', 1, 2, 0xC1, 0xC2, 0xC3, 0xC4, 0xC5, 0xC6, 0xC7, 0xC8, 0xC9,
                              0xCA, 0xCB, 0xCC, 0xCD, 0xCE, 0xCF};
    EXPECT_EQ(Bytes(file.begin() + at_cpu + 76, file.begin() + at_cpu + 96), Bytes(tail, tail + 20));
}

TEST_F(StateTest, MiscVideoAndMemoriesAreRaw) {
    start(0);
    machine.ram[0] = 0x1234;  // 68000 address 0xFF0000 = 0x12
    machine.zram[1] = 0x56;
    machine.cram[2] = 0x0EEE;
    machine.misc.z80_bank = 0x1A5;
    machine.misc.hw_version = 0xA0;
    machine.misc.scanline = 100;  // a save writes 0 here
    machine.video.reg[12] = 0x81;
    machine.video.addr = 0xC002;
    machine.video.status = 0x89;
    Bytes file = save();
    // Work RAM is written as 16-bit host words, low byte first, so the byte the 68000 sees first
    // comes second in the file.
    EXPECT_EQ(file[at_ram], 0x34);
    EXPECT_EQ(file[at_ram + 1], 0x12);
    EXPECT_EQ(file[at_zram + 1], 0x56);
    // Entries are 16 bits wide, which puts entry 2 at byte 4, again with the low byte first.
    EXPECT_EQ(file[at_cram + 4], 0xEE);
    EXPECT_EQ(file[at_cram + 5], 0x0E);
    EXPECT_EQ(file[at_misc + 10], 0xA5);
    EXPECT_EQ(file[at_misc + 11], 0x01);
    EXPECT_EQ(file[at_misc + 7], 0xA0);
    EXPECT_EQ(file[at_misc + 4] | file[at_misc + 5], 0);
    EXPECT_EQ(file[at_video + 12], 0x81);
    EXPECT_EQ(file[at_video + 38] | (file[at_video + 39] << 8), 0xC002);
    // The whole 0x89 is written, although a load keeps only the bits in 0x19 of this word.
    EXPECT_EQ(get32(file, at_video + 40), 0x89u);
}

TEST_F(StateTest, Z80BlockLayoutAndFlagOrder) {
    start(OPT_Z80);
    Z80Context& z = z80_ctx;
    z.pc = 0x1234, z.sp = 0x1FF0;
    z.a = 0xA1, z.bc = 0xB2C3, z.de = 0xD4E5, z.hl = 0x4866, z.ix = 0x1357, z.iy = 0x2468, z.i = 0x3F;
    z.a2 = 0x5A, z.bc2 = 0x0102, z.de2 = 0x0304, z.hl2 = 0x0506;
    z.f = 0xFF, z.f2 = 0x00;
    Bytes file = save();
    const size_t b = at_z80;
    const uint8_t marker[4] = {'D', 'r', 'Z', 0};
    EXPECT_EQ(Bytes(file.begin() + b, file.begin() + b + 4), Bytes(marker, marker + 4));
    struct Word {
        const char* what;
        size_t offset;
        uint32_t value;
    };
    // A register sits at the top of its 32-bit word: an 8-bit value is shifted by 24, so A = 0xA1
    // gives 0xA1000000, and a 16-bit one by 16. PC and SP are stored as a pointer and a base
    // instead; with the base at 0 the pointer is the plain address.
    const Word words[] = {
        {"PC as the address", 4, 0x1234}, {"A high", 8, 0xA1000000}, {"F: all six kept flags", 12, 0x3F},
        {"BC", 16, 0xB2C30000}, {"DE", 20, 0xD4E50000}, {"HL", 24, 0x48660000}, {"SP", 28, 0x1FF0},
        {"PC base 0", 32, 0}, {"SP base 0", 36, 0}, {"IX", 40, 0x13570000}, {"IY", 44, 0x24680000},
        {"I", 48, 0x3F000000}, {"A'", 52, 0x5A000000}, {"F'", 56, 0}, {"BC'", 60, 0x01020000},
        {"DE'", 64, 0x03040000}, {"HL'", 68, 0x05060000}, {"cycle counter", 72, 0}, {"reserved", 76, 0},
    };
    for (const Word& w : words) EXPECT_EQ(get32(file, b + w.offset), w.value) << w.what;

    struct Flag {
        const char* what;
        uint8_t z80, block;
    };
    const Flag flags[] = {
        {"S", 0x80, 0x08}, {"Z", 0x40, 0x04}, {"H", 0x10, 0x10}, {"P/V", 0x04, 0x01},
        {"N", 0x02, 0x20}, {"C", 0x01, 0x02}, {"bits 5 and 3 are not in the layout", 0x28, 0x00},
    };
    // Flags are tried one at a time because the all-set 0x3F above would look the same if two of
    // them had changed places.
    for (const Flag& f : flags) {
        z.f = f.z80;
        EXPECT_EQ(save()[b + 12], f.block) << f.what;
    }
}

// An old file built byte by byte: blocks 1-5 and 7-9 only.
Bytes old_file(uint32_t version) {
    // Zero-filled, with room for the header and the eight blocks of the old versions. highpal, the
    // Z80 and the sound blocks are absent.
    Bytes f(32 + 65536 + 65536 + 8192 + 128 + 128 + 96 + 32 + 64, 0);
    const uint8_t head[] = {'V', 'e', 'x', 'o'};
    std::memcpy(f.data(), head, 4);
    put32(f, 8, version);
    put32(f, 12, 33);
    // The at_ constants from the CPU block on do not fit this file: without the 128 bytes of
    // highpal, that block and those behind it start 128 bytes earlier.
    size_t ram = 32, zram = 32 + 131072, cram = zram + 8192, cpu = cram + 256, misc = cpu + 96;
    f[ram] = 0x34, f[ram + 1] = 0x12;
    // Two different bytes, so that the load shows whether it swapped the pair.
    f[zram] = 0xAA, f[zram + 1] = 0xBB;
    f[cram + 2] = 0x0E, f[cram + 3] = 0x00;  // entry 1 = 0x000E, pure red
    put32(f, cpu + 0, 0xD0D0D0D0);
    put32(f, cpu + 60, 0x00FFFE00);  // A7
    put32(f, cpu + 64, 0x00000200);
    f[cpu + 68] = 0x04;
    f[cpu + 69] = 0x25;
    put32(f, cpu + 72, 0x00FF0000);
    f[misc + 1] = 1;  // z80_run
    f[misc + 7] = 0xE0;
    return f;
}

TEST_F(StateTest, OldVersionsLoadTheirBlocks) {
    struct Case {
        const char* what;
        uint32_t version;
        uint8_t zram0, zram1;
    };
    const Case cases[] = {
        {"version 68 keeps Z80 RAM in plain order", 68, 0xAA, 0xBB},
        {"version 67 has it byte-swapped", 67, 0xBB, 0xAA},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        start(all_sound);
        // These three have no place in an old file, so a load must leave them as they are set
        // here.
        z80_ctx.a = 0x77;
        cpu68k_ctx.x_flag = 2;
        machine.ioports[1] = 0x40;
        Bytes file = old_file(c.version);
        EXPECT_EQ(load(file), file.size()) << "exactly the old blocks are read";
        EXPECT_EQ(machine.ram[0], 0x1234);
        EXPECT_EQ(machine.zram[0], c.zram0);
        EXPECT_EQ(machine.zram[1], c.zram1);
        // With no highpal block in the file, the converted colours have to be made again from the
        // loaded CRAM. Leaving them out would keep the palette from before the load.
        for (int i = 0; i < 64; ++i) ASSERT_EQ(machine.highpal[i], colour_convert(machine.cram[i])) << i;
        EXPECT_EQ(machine.highpal[1], cram_to_rgb565(0x000E));
        EXPECT_EQ(cpu68k_ctx.d[0], 0xD0D0D0D0u);
        EXPECT_EQ(cpu68k_ctx.a[7], 0x00FFFE00u);
        EXPECT_EQ(uintptr_t(cpu68k_ctx.pc) - cpu68k_ctx.pc_base, 0x200u);
        EXPECT_EQ(cpu68k_ctx.flags, 0x04);
        EXPECT_EQ(cpu68k_ctx.sr_high, 0x25);
        EXPECT_EQ(cpu68k_ctx.other_sp, 0x00FF0000u);
        EXPECT_EQ(cpu68k_ctx.x_flag, 2) << "no extension: X stays";
        EXPECT_EQ(machine.ioports[1], 0x40) << "and so do the I/O registers";
        EXPECT_EQ(machine.misc.z80_run, 1);
        EXPECT_EQ(machine.misc.hw_version, 0xE0);
        EXPECT_EQ(z80_ctx.a, 0x77) << "no Z80 block in old files";
    }
}

// A version-71 file of the plain format: everything up to the Z80 block from a real save, the
// Z80 block written as another reader of the format would.
TEST_F(StateTest, Z80BlockMarkerRule) {
    start(all_sound);
    Bytes file = save();
    Bytes plain = file;
    // Clearing the whole block also wipes the extension, so the load has to treat what is written
    // back below as the plain format.
    std::fill(plain.begin() + at_z80, plain.begin() + at_z80 + 96, 0);
    const uint8_t marker[4] = {'D', 'r', 'Z', 0};
    std::memcpy(plain.data() + at_z80, marker, 4);
    put32(plain, at_z80 + 4, 0x40001000 + 0x0123);  // PC pointer and base with a difference of 0x123
    put32(plain, at_z80 + 32, 0x40001000);
    put32(plain, at_z80 + 28, 0x00000010);  // SP pointer below its base: the difference wraps
    // In 32-bit arithmetic 0x10 - 0xFFFFE020 is 0x1FF0, the SP expected below. A wider subtraction
    // without a cut to 16 bits would give something else.
    put32(plain, at_z80 + 36, 0xFFFFE020);
    put32(plain, at_z80 + 8, 0x42000000);
    put32(plain, at_z80 + 12, 0x3F);  // every flag of the layout
    plain[at_z80 + 76] = 0x55;        // reserved: q only beside the extension marker

    Z80Context& z = z80_ctx;
    // Puts known values into the Z80 before each load, so that kept, replaced and reset fields can
    // be told apart. im is 2 here: it stays 2 with the plain block, becomes 1 with a wrong marker
    // and 0 after a short read.
    auto prime = [&] { z.iff = 3, z.im = 2, z.r = 0x55, z.irq_line = 0, z.irq_vector = 0x12, z.pc = 0x777, z.q = 0x11; };

    prime();
    load(plain);
    EXPECT_EQ(z.pc, 0x123);
    EXPECT_EQ(z.sp, 0x1FF0);
    EXPECT_EQ(z.a, 0x42);
    // 0x80 + 0x40 + 0x10 + 0x04 + 0x02 + 0x01, each bit of the block mapped back through the table
    // of the layout test.
    EXPECT_EQ(z.f, 0xD7) << "S Z H P/V N C, bits 5 and 3 clear";
    EXPECT_EQ(z.iff, 3) << "the plain format leaves the interrupt state alone";
    EXPECT_EQ(z.im, 2);
    EXPECT_EQ(z.r, 0x55);
    EXPECT_EQ(z.q, 0x11);

    Bytes wrong = plain;
    // One wrong marker byte is enough to have the whole block ignored: PC and SP come from the
    // reset and not from the values still in the file.
    wrong[at_z80] = 'X';
    prime();
    load(wrong);
    EXPECT_EQ(z.pc, 0);
    EXPECT_EQ(z.sp, 0x2000);
    EXPECT_EQ(z.im, 1);
    EXPECT_EQ(z.irq_vector, 0xFFu);
    EXPECT_EQ(z.irq_line, 1);
    EXPECT_EQ(z.iff, 3) << "a reset keeps IFF1/IFF2";

    // Ends 50 bytes into the 96-byte Z80 block. The marker, PC and SP are there, but a block that
    // is not complete must not be used in part. Unlike the wrong marker, this leaves im and
    // irq_line at 0.
    Bytes short_file(plain.begin(), plain.begin() + at_z80 + 50);
    prime();
    load(short_file);
    EXPECT_EQ(z.pc, 0) << "a failed Z80 read resets the Z80";
    EXPECT_EQ(z.im, 0);
    EXPECT_EQ(z.irq_line, 0);
}

TEST_F(StateTest, ExtensionKeepsWhatTheFormatLeavesOut) {
    start(all_sound);
    Z80Context& z = z80_ctx;
    Cpu68kContext& c = cpu68k_ctx;
    // F and F' both have bits 5 and 3 set (0x28). The block's own flag words have no place for
    // them, so they can come back only through the extension.
    z.f = 0x28 | 0x81, z.f2 = 0x2A, z.iff = 5, z.im = 2, z.r = 0x9C, z.irq_line = 1, z.irq_vector = 0xFF;
    z.wz = 0xBEEF, z.ei_delay = 2, z.cycles = -7, z.i = 0x12, z.pc = 0x0456, z.sp = 0x1F00, z.q = 0xA9;
    c.x_flag = 2, c.d[3] = 0xCAFEF00D, c.flags = 0x0A, c.irq_level = 4, c.stopped = 1;
    machine.misc.pad_th_phase[0] = 3, machine.misc.sram_reg = 0xFF;
    machine.video.command_pending = 1, machine.video.access = 0x0B;
    machine.ioports[1] = 0x40, machine.ioports[4] = 0x40;  // pad 1's TH as a high output
    Bytes file = save();
    // The copies are taken before the frames below change these globals; after the load they are
    // what the machine is compared with.
    const Z80Context z_saved = z;
    const MiscState misc_saved = machine.misc;
    const VideoState video_saved = machine.video;

    // Run on, then come back.
    for (int i = 0; i < 3; ++i) machine_frame();
    // Wipes the fields after the frames, so that one the load does not restore cannot pass by
    // still holding its old value. A new field in the extension needs a line here as well as a
    // check below.
    z.f = 0, z.iff = 0, z.im = 0, z.r = 0, z.wz = 0, z.ei_delay = 0, z.cycles = 0, z.irq_line = 0, z.q = 0;
    c.x_flag = 0, c.d[3] = 0;
    std::memset(&machine.misc, 0, sizeof machine.misc);
    std::memset(machine.ioports, 0, sizeof machine.ioports);
    c.irq_level = 0, c.stopped = 0;
    load(file);

    EXPECT_EQ(z.f, 0xA9);
    EXPECT_EQ(z.f2, 0x2A);
    EXPECT_EQ(z.iff, 5);
    EXPECT_EQ(z.im, 2);
    EXPECT_EQ(z.r, 0x9C);
    EXPECT_EQ(z.irq_line, 1);
    EXPECT_EQ(z.wz, 0xBEEF);
    EXPECT_EQ(z.q, 0xA9);
    EXPECT_EQ(z.ei_delay, 2);
    EXPECT_EQ(z.cycles, -7);
    EXPECT_EQ(z.i, 0x12);
    EXPECT_EQ(z.pc, z_saved.pc);
    EXPECT_EQ(z.sp, z_saved.sp);
    EXPECT_EQ(c.x_flag, 2);
    EXPECT_EQ(machine.ioports[1], 0x40);
    EXPECT_EQ(machine.ioports[4], 0x40);
    EXPECT_EQ(c.d[3], 0xCAFEF00Du);
    EXPECT_EQ(c.flags, 0x0A);
    EXPECT_EQ(c.irq_level, 4);
    EXPECT_EQ(c.stopped, 1u);
    EXPECT_EQ(std::memcmp(&machine.misc, &misc_saved, sizeof misc_saved), 0) << "well-formed misc is kept as is";
    EXPECT_EQ(std::memcmp(&machine.video, &video_saved, sizeof video_saved), 0);
}

// The interrupts a frame left waiting come back with a state, so an enable set after the load
// raises them at once; a state from before they were kept (its F bit set, nothing in the byte
// after the status word) has none waiting.
TEST_F(StateTest, PendingInterruptsSurviveAState) {
    start(0);
    machine.video.reg[1] = 0x40;  // display on, both interrupts off
    machine.video.reg[10] = 0;
    machine_frame();
    ASSERT_EQ(machine.video.irq_pending, VDP_VINT | VDP_HINT);
    Bytes file = save();
    // The waiting requests have a byte of their own, 44 in the video block, right behind the
    // 32-bit status word at 40.
    EXPECT_EQ(file[at_video + 44], VDP_VINT | VDP_HINT);
    struct Case {
        const char* what;
        uint8_t pending_byte;
        // 0x8164 writes 0x64 to register 1, whose bit 0x20 enables the vertical interrupt; 0x8014
        // writes 0x14 to register 0, whose bit 0x10 enables the horizontal one.
        uint16_t enable;  // a register write after the load
        int level;
    } cases[] = {
        {"vertical", VDP_VINT | VDP_HINT, 0x8164, 6},
        {"horizontal", VDP_VINT | VDP_HINT, 0x8014, 4},
        {"a state from before the pending flags", 0, 0x8164, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes f = file;
        f[at_video + 44] = c.pending_byte;
        // The stored status gets its F bit in all cases, also in the one with no request waiting.
        // F read back after the load therefore has to follow the pending byte and not this word.
        put32(f, at_video + 40, get32(f, at_video + 40) | 0x80);
        // Empties the pending requests, so those seen after the load can only have come from the
        // file.
        ASSERT_EQ(machine_reset(0), 0);
        EXPECT_EQ(machine.video.irq_pending, 0);
        load(f);
        EXPECT_EQ(bool(vdp_status() & 0x80), bool(c.pending_byte & VDP_VINT)) << "F shows the request";
        EXPECT_EQ(cpu68k_ctx.irq_level, 0) << "both enables are off";
        // Enabling an interrupt through the control port has to look at the waiting requests at
        // once, without a frame in between. With both waiting, enabling just the horizontal one
        // gives level 4 and not 6.
        vdp_port_write(0xC00004, c.enable);
        EXPECT_EQ(cpu68k_ctx.irq_level, c.level);
    }
}

TEST_F(StateTest, HostileValuesAreBroughtIntoRange) {
    start(all_sound);
    // Saved once and never changed; each case damages its own copy, so the effects of two cases
    // cannot mix.
    const Bytes good = save();
    struct Case {
        const char* what;
        std::function<void(Bytes&)> damage;
        std::function<bool()> holds;
    };
    // The carried overrun is tried in both places it can come from. Bytes 94-95 of the Z80 block
    // get 0x4000, which has to be dropped to 0. For the plain slot at 72, byte 80 is cleared as
    // well, and 0x7FFFFFFF has to end up between -128 and 0.
    const Case cases[] = {
        {"odd 68000 program counter is made even", [](Bytes& f) { put32(f, at_cpu + 64, 0x1235); },
         [] { return uintptr_t(cpu68k_ctx.pc) - cpu68k_ctx.pc_base == 0x1234; }},
        {"68000 flags keep only N Z C V", [](Bytes& f) { f[at_cpu + 68] = 0xFF; }, [] { return cpu68k_ctx.flags == 0x0F; }},
        {"scanline is 0 in any loaded state", [](Bytes& f) { f[at_misc + 4] = 0x34, f[at_misc + 5] = 0x92; },
         [] { return machine.misc.scanline == 0; }},
        {"pal is a flag", [](Bytes& f) { f[at_misc + 8] = 0x37; }, [] { return machine.misc.pal == 1; }},
        {"another video standard brings its sound timing", [](Bytes& f) { f[at_misc + 8] = 0; },
         [] { return machine.misc.pal == 0 && lines_per_frame == 262 && samples_per_frame == sound_rate / 60; }},
        {"Z80 bank has 9 bits", [](Bytes& f) { f[at_misc + 10] = 0xFF, f[at_misc + 11] = 0xFF; },
         [] { return machine.misc.z80_bank == 0x1FF; }},
        {"VDP status holds only its three stored bits", [](Bytes& f) { put32(f, at_video + 40, 0xFFFFFFFF); },
         [] { return machine.video.status == 0x19; }},
        {"pending interrupts keep their two bits", [](Bytes& f) { f[at_video + 44] = 0xFF; },
         [] { return machine.video.irq_pending == (VDP_VINT | VDP_HINT); }},
        {"a pending command is a flag", [](Bytes& f) { f[at_video + 36] = 0x80; },
         [] { return machine.video.command_pending == 1; }},
        {"Z80 interrupt mode 3 and up runs as mode 0", [](Bytes& f) { f[at_z80 + 87] = 9; },
         [] { return z80_ctx.im == 0; }},
        {"Z80 interrupt flags keep their three bits", [](Bytes& f) { f[at_z80 + 86] = 0xFF; },
         [] { return z80_ctx.iff == 7; }},
        {"Z80 interrupt line is a flag", [](Bytes& f) { f[at_z80 + 89] = 0x40; }, [] { return z80_ctx.irq_line == 1; }},
        {"an impossible carried overrun is dropped", [](Bytes& f) { f[at_z80 + 94] = 0x00, f[at_z80 + 95] = 0x40; },
         [] { return z80_ctx.cycles == 0; }},
        {"a counter in the plain format's slot is bounded too", [](Bytes& f) { put32(f, at_z80 + 72, 0x7FFFFFFF), f[at_z80 + 80] = 0; },
         [] { return z80_ctx.cycles <= 0 && z80_ctx.cycles >= -128; }},
        {"an EI delay can only be pending between runs", [](Bytes& f) { f[at_z80 + 90] = 1; },
         [] { return z80_ctx.ei_delay == 2; }},
        {"FM timer counts stay below their periods", [](Bytes& f) { put32(f, at_sound_ext + 8, 0xFFFFFFFF), put32(f, at_sound_ext + 12, 0xFFFFFFF0); },
         [] { return ym2612.chip.ta_count < ym2612.chip.tac && ym2612.chip.tb_count < ym2612.chip.tbc; }},
        {"an unknown envelope state is off, a level past silence is silence",
         [](Bytes& f) { f[at_sound_ext + 100 + 8] = 0xEE, f[at_sound_ext + 100 + 4] = 0xFF, f[at_sound_ext + 100 + 5] = 0xFF; },
         [] { return ym2612.ch[0].op[0].state == ENV_OFF && ym2612.ch[0].op[0].env_level == 1023; }},
    };
    for (const Case& c : cases) {
        Bytes file = good;
        c.damage(file);
        load(file);
        EXPECT_TRUE(c.holds()) << c.what;
        machine_frame();  // and the machine runs on
    }
}

TEST_F(StateTest, PathFunctionsOpenAndClose) {
    start(all_sound);
    std::string path = (std::filesystem::temp_directory_path() / ("vexo-state-" + std::to_string(getpid()))).string();
    machine.ram[5] = 0x5A5A;
    EXPECT_EQ(state_save_path(path.c_str()), 0);
    // A state on disk is as long as one kept in memory, so the offsets above hold for both.
    EXPECT_EQ(std::filesystem::file_size(path), full_size);
    // Clears the word, so that only the load can bring 0x5A5A back.
    machine.ram[5] = 0;
    EXPECT_EQ(state_load_path(path.c_str()), 0);
    EXPECT_EQ(machine.ram[5], 0x5A5A);
    std::filesystem::remove(path);
    // 1 is the result when no file could be opened: the one just removed, one in a folder that
    // does not exist, and a null path.
    EXPECT_EQ(state_load_path(path.c_str()), 1);
    EXPECT_EQ(state_save_path("/nonexistent-folder/x.mds"), 1);
    EXPECT_EQ(state_load_path(nullptr), 1);
}

// Thousands of damaged states, each followed by a frame: nothing may crash, hang or reach
// outside memory (the sanitizer build checks the last).
// The demo cartridge, when the test cartridges are built, damages a state that uses every chip.
TEST_F(StateTest, DamagedStatesNeverBreakTheMachine) {
    std::mt19937 rng(99);
    std::vector<int16_t> samples(8192);
    uint8_t* demo = nullptr;
    uint32_t demo_size = 0;
    // The demo is optional. If it does not load, the pointer is null and the two passes that need
    // it are left out.
    if (cartridge_load(testrom_path("demo.bin").c_str(), &demo, &demo_size) != 0) demo = nullptr;
    // Passes 0 and 1 run the fixture's own cartridge, 2 and 3 the demo. Odd passes take the fast
    // loop, even ones the other loop with stereo and the six-button pad.
    for (int pass = 0; pass < (demo ? 4 : 2); ++pass) {
        uint32_t options = pass & 1 ? all_sound | OPT_FAST : all_sound | OPT_STEREO | OPT_SIX_BUTTON;
        start(options);
        if (pass >= 2) cartridge_insert(demo, demo_size);
        // The frames write their samples here. The vector belongs to this test, so the pointer is
        // cleared at the end of the pass and must not outlive it.
        sound_buffer = samples.data();
        // Lets the game run first, so the state that gets damaged is one in the middle of play and
        // not the one right after a reset.
        for (int i = 0; i < 30; ++i) machine_frame();
        const Bytes good = save();
        for (int round = 0; round < 1000; ++round) {
            Bytes file = good;
            switch (round % 4) {
            case 0:
                file.resize(rng() % file.size());
                break;
            case 1:
                // Flips 1 to 64 single bits anywhere, the header included. This mostly leaves
                // values close to valid ones, unlike the random bytes of the next two cases.
                for (int n = 1 + rng() % 64; n > 0; --n) file[rng() % file.size()] ^= uint8_t(1 << (rng() % 8));
                break;
            case 2:  // the register blocks, where a few bytes steer the whole machine
                for (int n = 1 + rng() % 32; n > 0; --n) file[at_cpu + rng() % (file.size() - at_cpu)] = uint8_t(rng());
                break;
            default:
                // Overwrites one run of up to 4095 bytes, starting behind the 32-byte header; the
                // second condition stops the run at the end of the file.
                for (size_t k = 32 + rng() % (file.size() - 32), n = rng() % 4096; n > 0 && k < file.size(); --n, ++k)
                    file[k] = uint8_t(rng());
                break;
            }
            if (rng() % 4 == 0) put32(file, 8, rng() % 4 == 0 ? rng() : 66 + rng() % 6);
            load(file);
            // The ranges are checked before the frame runs, so a value that slipped through is
            // reported as such and not as some later crash. The limits are those of the single
            // cases in HostileValuesAreBroughtIntoRange.
            ASSERT_LE(machine.misc.z80_bank, 0x1FF);
            ASSERT_LE(machine.misc.pal, 1);
            ASSERT_EQ(machine.video.status & ~0x19u, 0u);
            ASSERT_LE(machine.video.irq_pending, VDP_VINT | VDP_HINT);
            ASSERT_EQ((uintptr_t(cpu68k_ctx.pc) - cpu68k_ctx.pc_base) & 1, 0u);
            // The machine is not restarted between rounds, so each damaged state is loaded over
            // whatever the one before left behind.
            machine_frame();
        }
        sound_buffer = nullptr;
    }
    // The cartridge is taken out before its memory is freed, so the machine is not left holding
    // the demo's image.
    cartridge_insert(nullptr, 0);
    std::free(demo);
    std::free(bank_map.swap_buffer);
    // The buffer hangs on a global that other tests free too. Null makes such a second free
    // harmless.
    bank_map.swap_buffer = nullptr;
}

// A fixed buffer ends like a file: the transfer that crosses its end comes up short, and with
// no buffer a write only counts.
TEST(StateMemoryStream, TransfersStopAtTheEnd) {
    uint8_t buffer[6] = {1, 2, 3, 4, 5, 6}, out[4] = {};
    StateMemoryStream m{buffer, sizeof buffer, 0};
    EXPECT_EQ(state_memory_read(out, 1, 4, &m), 4u);
    // Two of the six bytes are left, so a request for four returns 2 and moves the position just
    // to the end.
    EXPECT_EQ(state_memory_read(out, 1, 4, &m), 2u);
    EXPECT_EQ(out[0], 5);
    EXPECT_EQ(out[1], 6);
    EXPECT_EQ(out[2], 3);  // untouched past the short read
    EXPECT_EQ(m.pos, 6u);

    uint8_t data[4] = {9, 9, 9, 9};
    // The position may be set directly. From 4, a write of four bytes has room for two and, like
    // the read, reports only those.
    m.pos = 4;
    EXPECT_EQ(state_memory_write(data, 1, 4, &m), 2u);
    EXPECT_EQ(buffer[5], 9);
    // At the end nothing fits any more: the result is 0 and the buffer stays as it is.
    EXPECT_EQ(state_memory_write(data, 1, 4, &m), 0u);

    // Without a buffer, writes report full success and add up in pos, 4 + 3 = 7, so a save into
    // such a stream measures its size. A read still gets nothing, since no bytes were kept.
    StateMemoryStream counter{nullptr, 0, 0};
    EXPECT_EQ(state_memory_write(data, 1, 4, &counter), 4u);
    EXPECT_EQ(state_memory_write(data, 1, 3, &counter), 3u);
    EXPECT_EQ(counter.pos, 7u);
    EXPECT_EQ(state_memory_read(out, 1, 1, &counter), 0u);
}

}  // namespace
