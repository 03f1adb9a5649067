/*
 * Runs the VDP's three kinds of DMA (moves from 68000 memory, VRAM fills and VRAM copies) and
 * checks the memories, the address and the bus reads afterwards. Registers must be set before the
 * command, because the command itself starts a move or a copy, while a fill waits for the next
 * data word. Register 23 picks the kind: top bit clear for a move, 0x80 for a fill, 0xC0 for a
 * copy.
 */
#include "tests/video/video_fixture.h"

namespace vdptest {
namespace {

using VdpDma = VdpTest;

// Registers 19-23 for a 68000 transfer of len words from source.
void dma_source(uint32_t source, unsigned len) {
    // The length is a word count. The source is a byte address that the registers hold halved, so
    // bit 0 is lost: 0xFF0000 becomes 0x7F8000, written as 0x00, 0x80 and 0x7F. The mask on
    // register 23 keeps its top bit clear, which would otherwise select a fill or a copy.
    reg(19, len & 0xFF);
    reg(20, len >> 8);
    reg(21, (source >> 1) & 0xFF);
    reg(22, (source >> 9) & 0xFF);
    reg(23, (source >> 17) & 0x7F);
}

TEST_F(VdpDma, From68000MemoryIntoVram) {
    // The arrays are indexed by word and the bus by byte: index 0x400 is address 0x000800, and
    // VRAM index 0x1000 is address 0x2000.
    for (unsigned i = 0; i < 16; ++i) fake_bus.rom[0x400 + i] = uint16_t(0x1000 + i);
    reg(1, 0x14);
    reg(15, 2);
    dma_source(0x000800, 16);
    command(VRAM_W | DMA, 0x2000);
    for (unsigned i = 0; i < 16; ++i) EXPECT_EQ(machine.vram[0x1000 + i], 0x1000 + i) << i;
    EXPECT_EQ(machine.video.addr, 0x2020);
    EXPECT_EQ(fake_bus.reads, 16);
    EXPECT_EQ(fake_bus.last, 0x00081Eu);
    const uint8_t* r = machine.video.reg;
    EXPECT_EQ(r[19], 16) << "registers are left as set";
    EXPECT_EQ(r[20], 0);
    EXPECT_EQ(r[21], 0x00);
    EXPECT_EQ(r[22], 0x04);
}

TEST_F(VdpDma, SourceRules) {
    // Both source arrays are filled with 0x5A5A before the transfer, so a row expecting 0xDEAD
    // expects a word that neither array was given. Rows without reads must also leave the
    // destination at 0.
    const struct {
        const char* what;
        uint32_t source;
        bool enabled;
        unsigned len;
        int reads;
        uint16_t first;  // word stored at the destination
    } cases[] = {
        {"cartridge", 0x000100, true, 4, 4, 0x5A5A},
        {"last cartridge words", 0x7FFFF8, true, 4, 4, 0xDEAD},
        {"work RAM", 0xFF0000, true, 4, 4, 0x5A5A},
        {"work RAM start at 0xE00000", 0xE00000, true, 4, 4, 0xDEAD},
        {"Z80 area is not read", 0xA00000, true, 4, 0, 0},
        {"I/O area is not read", 0xA10000, true, 4, 0, 0},
        {"VDP area is not read", 0xC00000, true, 4, 0, 0},
        {"just below 0xE00000 is not read", 0xDFFFFE, true, 4, 0, 0},
        {"DMA disabled", 0x000100, false, 4, 0, 0},
        {"length 0 transfers nothing", 0x000100, true, 0, 0, 0},
    };
    for (auto c : cases) {
        reset_vdp();
        for (uint16_t& w : fake_bus.ram) w = 0x5A5A;
        for (uint16_t& w : fake_bus.rom) w = 0x5A5A;
        reg(1, c.enabled ? 0x14 : 0x04);
        reg(15, 2);
        dma_source(c.source, c.len);
        command(VRAM_W | DMA, 0x0100);
        EXPECT_EQ(fake_bus.reads, c.reads) << c.what;
        EXPECT_EQ(machine.video.addr, c.reads ? 0x0100 + 2 * c.reads : 0x0100) << c.what;
        EXPECT_EQ(machine.vram[0x80], c.first) << c.what;
        // With no reads there is no last address to compare, and c.reads - 1 would point before
        // the source.
        if (c.reads) {
            EXPECT_EQ(fake_bus.last, c.source + 2 * (c.reads - 1)) << c.what;
        }
    }
}

TEST_F(VdpDma, IntoColourRamIsCutAt128) {
    for (unsigned i = 0; i < 64; ++i) fake_bus.ram[i] = uint16_t(0x0100 + i);
    reg(1, 0x14);
    reg(15, 2);
    // Byte address 0x40 is entry 32, so 32 words reach entry 63 and the rest wrap to entry 0. The
    // cut allows 128 - 0x40 = 64 words, exactly the length asked for.
    dma_source(0xFF0000, 64);
    command(CRAM_W | DMA, 0x0040);
    for (unsigned i = 0; i < 32; ++i) {
        EXPECT_EQ(machine.cram[32 + i], 0x0100 + i) << "first half into entries 32-63";
        EXPECT_EQ(machine.cram[i], 0x0120 + i) << "then wraps to entries 0-31";
    }
    for (unsigned i = 0; i < 64; ++i) EXPECT_EQ(machine.highpal[i], cram_to_rgb565(machine.cram[i]));
    EXPECT_EQ(fake_bus.reads, 64);

    // A long transfer handles no more than 128 - addr words.
    reset_vdp();
    reg(1, 0x14);
    reg(15, 2);
    // The cut takes the byte address from 128 and uses the result as a word count: 112 here, more
    // than the 64 entries, so the writes go round the table.
    dma_source(0xFF0000, 0xFFFF);
    command(CRAM_W | DMA, 0x0010);
    EXPECT_EQ(fake_bus.reads, 128 - 0x10);

    reset_vdp();
    reg(1, 0x14);
    reg(15, 2);
    dma_source(0xFF0000, 64);
    command(CRAM_W | DMA, 0x0080);
    EXPECT_EQ(fake_bus.reads, 0) << "from 0x80 up nothing moves";
    EXPECT_EQ(machine.video.addr, 0x0080);
}

TEST_F(VdpDma, IntoVsramAndInReadCodes) {
    for (unsigned i = 0; i < 8; ++i) fake_bus.ram[i] = uint16_t(0x300 + i);
    reg(1, 0x14);
    reg(15, 2);
    dma_source(0xFF0000, 8);
    command(VSRAM_W | DMA, 0x0004);
    for (unsigned i = 0; i < 8; ++i) EXPECT_EQ(machine.vsram[2 + i], 0x300 + i);

    reset_vdp();
    reg(1, 0x14);
    reg(15, 2);
    dma_source(0xFF0000, 8);
    command(VRAM_R | DMA, 0x0004);
    EXPECT_EQ(fake_bus.reads, 8) << "the source is still read";
    EXPECT_EQ(machine.video.addr, 0x0014) << "and the address advances";
    EXPECT_EQ(machine.vram[2], 0) << "without storing";
}

TEST_F(VdpDma, VramFill) {
    // The low byte of the data word goes to the start address first. Then, len times, the high
    // byte goes to the other byte of the addressed word and the address advances. In the first row
    // 0xCD lands at 0x1000 and 0xAB at 0x1001, 0x1003 and 0x1005. From the odd start 0x3001, 0xCD
    // lands there and 0xAB at 0x3000 and 0x3003.
    const struct {
        const char* what;
        unsigned addr, inc, len;
        std::vector<std::pair<unsigned, uint16_t>> words;  // byte address, expected word
        uint16_t addr_after;
    } cases[] = {
        {"fill of three", 0x1000, 2, 3, {{0x1000, 0xCDAB}, {0x1002, 0x00AB}, {0x1004, 0x00AB}, {0x1006, 0}}, 0x1006},
        {"length 0 writes only the first byte", 0x2000, 2, 0, {{0x2000, 0xCD00}}, 0x2000},
        {"odd start", 0x3001, 1, 2, {{0x3000, 0xABCD}, {0x3002, 0x00AB}, {0x3004, 0}}, 0x3003},
        {"increment wraps", 0xFFFE, 2, 2, {{0xFFFE, 0xCDAB}, {0x0000, 0x00AB}}, 0x0002},
    };
    for (const auto& c : cases) {
        reset_vdp();
        reg(1, 0x14);
        reg(15, c.inc);
        reg(19, c.len & 0xFF);
        reg(20, c.len >> 8);
        reg(23, 0x80);
        command(VRAM_W | DMA, c.addr);
        EXPECT_EQ(machine.vram[(c.addr >> 1) & 0x7FFF], 0) << c.what << ": the command only arms it";
        data(0xABCD);
        for (auto [b, w] : c.words) EXPECT_EQ(machine.vram[b >> 1], w) << c.what << " @" << std::hex << b;
        EXPECT_EQ(machine.video.addr, c.addr_after) << c.what;
    }
    // Without DMA enabled the data word is an ordinary write.
    reset_vdp();
    // Bit 4, the DMA enable, is clear here, so the word is stored unswapped and the length of 3
    // has no effect.
    reg(1, 0x04);
    reg(15, 2);
    reg(19, 3);
    reg(23, 0x80);
    command(VRAM_W | DMA, 0x1000);
    data(0xABCD);
    EXPECT_EQ(machine.vram[0x800], 0xABCD);
    EXPECT_EQ(machine.vram[0x801], 0);
}

TEST_F(VdpDma, OneDataWriteStartsOneFill) {
    reg(1, 0x14);
    reg(15, 2);
    reg(19, 2);
    reg(20, 0);
    reg(23, 0x80);
    command(VRAM_W | DMA, 0x1000);
    data(0xABCD);
    EXPECT_EQ(machine.video.addr, 0x1004);
    data(0x1234);
    EXPECT_EQ(machine.vram[0x1004 >> 1], 0x1234) << "the next write is a plain write where the fill stopped";
    EXPECT_EQ(machine.vram[0x1006 >> 1], 0) << "and fills nothing";
    EXPECT_EQ(machine.vram[0x1000 >> 1], 0xCDAB) << "the fill stays as it was";
    EXPECT_EQ(machine.video.addr, 0x1006);
    // A new fill command arms the next fill again.
    command(VRAM_W | DMA, 0x2000);
    // Length and mode are not set again, so the byte at 0x2003 appears only if the first fill left
    // registers 19 and 20 as they were.
    data(0x5566);
    EXPECT_EQ(machine.vram[0x2002 >> 1], 0x0055);
}

// VRAM copy works on bytes: source byte (reg 22:reg 21) + i goes to addr, which advances by the
// increment after each byte. Byte b is the high half of word b >> 1 for even b.
TEST_F(VdpDma, VramCopyMovesBytes) {
    struct Byte {
        unsigned addr;
        uint8_t value;
    };
    // Bytes move one at a time, so in the overlapping row each read sees the byte just written and
    // 0x10 spreads up to 0x1004. In the last row the source starts at 0x1001, so its 65536th byte
    // is the one at 0x1000, whose 0x10 is what stays.
    const struct {
        const char* what;
        unsigned source, dest, len, increment;
        std::vector<Byte> bytes;  // VRAM bytes afterwards
        uint16_t addr_after;
    } cases[] = {
        {"increment 1 copies a block as it is", 0x1000, 0x2000, 6, 1,
         {{0x2000, 0x10}, {0x2001, 0x11}, {0x2004, 0x14}, {0x2005, 0x15}, {0x2006, 0x00}}, 0x2006},
        {"increment 1 to an odd address shifts by a byte", 0x1000, 0x2001, 3, 1,
         {{0x2000, 0x00}, {0x2001, 0x10}, {0x2002, 0x11}, {0x2003, 0x12}, {0x2004, 0x00}}, 0x2004},
        {"increment 2 spreads the bytes over every other address", 0x1000, 0x2000, 4, 2,
         {{0x2000, 0x10}, {0x2001, 0x00}, {0x2002, 0x11}, {0x2004, 0x12}, {0x2006, 0x13}, {0x2007, 0x00}},
         0x2008},
        {"an odd source starts in the low half", 0x1001, 0x2000, 2, 1, {{0x2000, 0x11}, {0x2001, 0x12}}, 0x2002},
        {"the source wraps at the end of VRAM", 0xFFFE, 0x2000, 4, 1,
         {{0x2000, 0xEE}, {0x2001, 0xFF}, {0x2002, 0x00}, {0x2003, 0x01}}, 0x2004},
        {"the destination wraps too", 0x1000, 0xFFFF, 3, 1,
         {{0xFFFF, 0x10}, {0x0000, 0x11}, {0x0001, 0x12}, {0x0002, 0x02}}, 0x0002},
        {"a copy one byte ahead of its source repeats the first byte", 0x1000, 0x1001, 4, 1,
         {{0x1000, 0x10}, {0x1001, 0x10}, {0x1004, 0x10}, {0x1005, 0x15}}, 0x1005},
        {"length 0 is 65536 bytes: with increment 0 the last one stays", 0x1001, 0x3000, 0, 0,
         {{0x3000, 0x10}}, 0x3000},
    };
    for (const auto& c : cases) {
        reset_vdp();
        // Bytes 0x1000-0x10FF hold 0x10, 0x11, ...; bytes 0-3 0x00-0x03; 0xFFFE-0xFFFF 0xEE 0xFF.
        for (unsigned i = 0; i < 0x100; ++i) {
            uint16_t& w = machine.vram[(0x1000 + i) >> 1];
            // Each step replaces one half of the word and keeps the other: at i = 5 the low half
            // of word 0x802 becomes 0x15 beside the 0x14 from the step before.
            w = i & 1 ? uint16_t((w & 0xFF00) | ((0x10 + i) & 0xFF)) : uint16_t((w & 0xFF) | ((0x10 + i) & 0xFF) << 8);
        }
        machine.vram[0x7FFF] = 0xEEFF;  // bytes 0xFFFE, 0xFFFF
        machine.vram[0] = 0x0001;       // bytes 0, 1 before the copy
        machine.vram[1] = 0x0203;
        reg(1, 0x14);
        reg(15, c.increment);
        reg(19, c.len & 0xFF);
        reg(20, c.len >> 8);
        // A copy source is a byte address and is not halved, unlike that of a 68000 transfer:
        // 0xFFFE gives 0xFE and 0xFF.
        reg(21, c.source & 0xFF);
        reg(22, c.source >> 8);
        reg(23, 0xC0);
        command(VRAM_R | DMA | 0x10, c.dest);  // the CD bits a copy command carries
        for (const Byte& b : c.bytes) {
            const uint16_t w = machine.vram[b.addr >> 1];
            EXPECT_EQ(b.addr & 1 ? w & 0xFF : w >> 8, b.value) << c.what << " @" << std::hex << b.addr;
        }
        EXPECT_EQ(machine.video.addr, c.addr_after) << c.what;
        EXPECT_EQ(fake_bus.reads, 0) << "68000 memory is not touched";
    }
}

}  // namespace
}  // namespace vdptest
