// Whole-machine checks: each cartridge of testroms/ runs for a few frames and leaves what it
// measured in a work-RAM block (verdict word, first differing index, count, then the values).
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "sound/sound.h"
#include "tests/common/testdata.h"
#include "tests/tools/testrom_start.h"
#include "tools/common/runner.h"

namespace {

// Runs small cartridges on the whole emulated machine and compares the words they leave in work
// RAM with the values expected of the console. The fixture starts a cartridge, steps frames until
// the status word turns nonzero and reads the measurements back; some tests also look at counters,
// pad readings, the picture or the bytes sent to the DAC. The runner's functions take no machine
// argument, so the tests share one machine: results are read before runner_stop, and loops stop
// one cartridge before they start the next.
constexpr uint32_t result_status = 0xFF0000;
constexpr uint32_t result_first_bad = 0xFF0002;
constexpr uint32_t result_count = 0xFF0004;
constexpr uint32_t result_values = 0xFF0010;
// Begins 0x1F0 bytes after result_values, so value() reaches 248 words (index 0-247) before it
// would read into this block.
constexpr uint32_t result_extra = 0xFF0200;
// Any nonzero status word ends run_to_verdict, but expect_results accepts this one alone as a
// pass.
constexpr uint16_t status_pass = 0x600D;

// One expected measurement. The index counts words from result_values, not bytes, and the text is
// shown when the comparison fails.
struct Expect {
    int index;
    uint16_t value;
    const char* what;
};

class TestCartridge : public testing::Test {
protected:
    // Runs after an early return or a failed ASSERT too, so a machine left running does not reach
    // the next test. After a loop that has already stopped its last cartridge this is a second
    // runner_stop in a row.
    void TearDown() override { runner_stop(); }

    // Starts build/testroms/<name>; false (with the test skipped or failed) when it cannot.
    bool start(const std::string& name, const RunnerConfig& config = RunnerConfig()) {
        return start_testrom(name, config);
    }
    // The same in the fast frame loop or the accurate one.
    bool start(const std::string& name, bool fast) {
        // The fast flag is added to the default options, so both loops run with otherwise equal
        // settings.
        RunnerConfig config;
        if (fast) config.options |= OPT_FAST;
        return start(name, config);
    }

    // Runs frames until the cartridge writes its verdict; returns the frames it took, or -1.
    int run_to_verdict(int max_frames, uint32_t buttons = 0) {
        // Counts from 1, so a verdict in the very first frame returns 1 and callers can test for a
        // result above 0. It relies on the status word being zero until the cartridge writes it.
        for (int f = 1; f <= max_frames; ++f) {
            // The second argument turns drawing off, so a test that looks at the picture has to
            // run one more frame itself. The status is read after the whole frame, so the
            // cartridge may have run on past its verdict.
            runner_frame(buttons, false);
            if (runner_ram16(result_status) != 0) return f;
        }
        return -1;
    }

    // The values are 16-bit words at even addresses: index 3 is read from 0xFF0010 + 6 = 0xFF0016.
    static uint16_t value(int i) { return runner_ram16(result_values + 2 * uint32_t(i)); }
    static uint16_t extra(int i) { return runner_ram16(result_extra + 2 * uint32_t(i)); }

    static std::string dump() {
        std::string s;
        int n = runner_ram16(result_count);
        // The count comes from the cartridge and is still 0 if it stalled before writing it. Such
        // a count, or one above 64, is replaced by 16, so the message shows some values without
        // flooding the log.
        if (n <= 0 || n > 64) n = 16;
        char buf[16];
        for (int i = 0; i < n; ++i) {
            std::snprintf(buf, sizeof buf, "%s%04X", i ? " " : "", value(i));
            s += buf;
        }
        return s;
    }

    // The cartridge's own verdict, then each expectation row.
    void expect_results(const std::vector<Expect>& rows) {
        // An EXPECT rather than an ASSERT: after a bad verdict the rows are still compared, and
        // the log names the measurements that differ.
        EXPECT_EQ(runner_ram16(result_status), status_pass)
            << "first differing value " << runner_ram16(result_first_bad) << "; values: " << dump();
        for (const Expect& e : rows)
            EXPECT_EQ(value(e.index), e.value) << "value " << e.index << ": " << e.what;
    }
};

TEST_F(TestCartridge, InterruptLinesAndHvCounter) {
    if (!start("irq_hv.bin")) return;
    ASSERT_GT(run_to_verdict(10), 0) << "no verdict; values: " << dump();
    std::vector<Expect> rows = {
        {0, 22, "register 10 = 9: a horizontal interrupt every 10 lines up to line 220"},
        {23, 0xE1, "the vertical interrupt comes at line 224 and its copy loop runs into line 225"},
        {24, 223, "register 10 = 0: every line 1-223, line 224 taken by the vertical interrupt"},
        {25, 1, "the first of them is at line 1"},
        {26, 223, "the last at line 223"},
        {27, 1, "V went up by one from each to the next"},
        {28, 1, "H at handler entry was 0x1A-0x36, the start of the line"},
        {29, 1, "H advanced by half the 36 cycles of four NOPs and a read"},
    };
    // Fills indices 1-22 between the count at 0 and the value at 23. With i = 22 the line is 220,
    // the last multiple of ten before the vertical interrupt at 224, which is why row 0 expects
    // 22.
    for (int i = 1; i <= 22; ++i) rows.push_back({i, uint16_t(10 * i), "V at the horizontal interrupt of line 10 k"});
    expect_results(rows);
    // The two readings are compared in their low bytes, and the first has to be the smaller one,
    // as H grows along the line.
    EXPECT_LT(extra(0) & 0xFF, extra(1) & 0xFF) << "H of two readings on one line";
}

// Each request waits until it is taken: a late enable or a lowered mask lets it in before the
// next instruction, an enable cleared first withdraws it. The fast loop raises no horizontal
// interrupts, so there only the vertical cases are its own.
TEST_F(TestCartridge, InterruptsWaitUntilTaken) {
    // These four rows hold in both loops; the horizontal ones below are added for the accurate
    // loop only.
    const std::vector<Expect> vertical = {
        {0, 1, "enable set at line 0 after the blank: taken at once"},
        {1, 0, "enabled again: the request was taken, nothing waits"},
        {2, 1, "mask lowered at line 0 after a masked blank: taken at once"},
        {3, 0, "enable cleared before the mask is lowered: not taken"},
    };
    const std::vector<Expect> horizontal = {
        {4, 1, "enable set after the counter ran out: taken at once"},
        {5, 1, "mask lowered after a masked counter end: taken at once"},
        {6, 0, "enable cleared before the mask is lowered: not taken"},
    };
    for (bool fast : {false, true}) {
        SCOPED_TRACE(fast ? "fast" : "accurate");
        // A start that fails or is skipped ends the whole test, not just this pass of the loop.
        if (!start("irq_pending.bin", fast)) return;
        ASSERT_GT(run_to_verdict(20), 0) << "no verdict; values: " << dump();
        // The rows are compared directly here because expect_results would also demand the pass
        // word from a cartridge that measures the horizontal cases as well.
        if (fast) {
            for (const Expect& e : vertical) EXPECT_EQ(value(e.index), e.value) << e.what;
        } else {
            std::vector<Expect> rows = vertical;
            rows.insert(rows.end(), horizontal.begin(), horizontal.end());
            expect_results(rows);
        }
        runner_stop();
    }
}

TEST_F(TestCartridge, VdpStatusBits) {
    struct Region {
        const char* name;
        // Doubles as bit 0 of the status word and is ORed into the expected values: in the
        // vertical interrupt 0x08 becomes 0x09 at 50 Hz and stays 0x08 at 60 Hz.
        uint16_t pal;
        uint16_t version;
    };
    const Region machines[] = {
        {"vdp_status.bin", 1, 0xE0},       // region JUE: Europe wins, 50 Hz
        {"vdp_status_ntsc.bin", 0, 0xA0},  // region U: 60 Hz
    };
    for (const Region& m : machines) {
        SCOPED_TRACE(m.name);
        if (!start(m.name)) return;
        ASSERT_GT(run_to_verdict(10), 0) << "no verdict; values: " << dump();
        // Rows 7-14 are eight status reads in a row. They go 0x3520, 0x3520, 0x3524, 0x3524, then
        // the same with 0x36: bit 8 (FIFO full) gives way to bit 9 (FIFO empty) after four reads,
        // while bit 2 (horizontal blank) changes every two.
        expect_results({
            {0, uint16_t(m.pal), "active display: no vertical blank, no vertical interrupt flag"},
            {1, 100, "sampled at line 100"},
            {2, uint16_t(0x08 | m.pal), "in the vertical interrupt: the blank flag; taking it cleared F"},
            {3, uint16_t(0x08 | m.pal), "display off: the blank flag stays set all frame"},
            {15, m.pal, "vertical interrupt just disabled: the last one was taken, F is clear"},
            {4, uint16_t(0x80 | m.pal), "a frame later: F set at the blank stays, as nothing takes it"},
            {5, m.version, "version register"},
            {6, 1, "the FIFO bits change within 16 reads"},
            {7, uint16_t(0x3520 | m.pal), "FIFO full, first of four"},
            {9, uint16_t(0x3524 | m.pal), "horizontal blank bit every second pair of reads"},
            {11, uint16_t(0x3620 | m.pal), "FIFO empty for the next four"},
            {14, uint16_t(0x3624 | m.pal), "last of the eight"},
        });
        runner_stop();
    }
}

// The V counter counts through the vertical blank with the console's jumps, so the common
// start-up wait for V = 0xEF and then 0 ends once or twice a frame.
TEST_F(TestCartridge, VCounterSequence) {
    struct Case {
        const char* rom;
        bool fast;
        uint16_t vint_v, lines;
        uint16_t jump_from, jump_to;  // the one jump of a frame
        // At 60 Hz V passes 0xEF once a frame, after the jump back to 0xE5, so eight waits need
        // about eight frames. At 50 Hz it passes both 0xEF and 0 twice, which halves the time.
        uint16_t startup_frames;
    };
    const Case cases[] = {
        {"vcount_ntsc.bin", false, 0xE0, 262, 0xEA, 0xE5, 7},
        {"vcount.bin", false, 0xE0, 312, 0x02, 0xCB, 3},
        {"vcount_ntsc.bin", true, 0xE0, 262, 0xEA, 0xE5, 7},
        {"vcount.bin", true, 0xE0, 312, 0x02, 0xCB, 3},
        // 240 lines on a 50 Hz machine; a 60 Hz machine ignores the bit.
        {"vcount240.bin", false, 0xF0, 312, 0x0A, 0xD3, 4},
        {"vcount240.bin", true, 0xF0, 312, 0x0A, 0xD3, 4},
        {"vcount240_ntsc.bin", false, 0xE0, 262, 0xEA, 0xE5, 7},
        {"vcount240_ntsc.bin", true, 0xE0, 262, 0xEA, 0xE5, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.rom) + (c.fast ? " fast" : " accurate"));
        if (!start(c.rom, c.fast)) return;
        ASSERT_GT(run_to_verdict(20), 0) << "no verdict; values: " << dump();
        expect_results({
            {0, c.vint_v, "V on entry to the vertical interrupt"},
            {1, 0xFF, "the counter reaches 0xFF"},
            {2, c.lines, "one change per line of the frame"},
            {3, 1, "one jump in a frame besides 0xFF to 0x00"},
            {4, c.jump_from, "jump from"},
            {5, c.jump_to, "jump to"},
            {6, 0, "no second jump"},
            {10, c.startup_frames, "frames taken by eight start-up waits"},
        });
        EXPECT_EQ(runner_lines(), c.vint_v == 0xF0 ? 240 : 224) << "the picture ends where the blank begins";
        runner_stop();
    }
}

// Register 1 bit 3 on a 50 Hz machine: 240 lines through both loops and both renderers.
TEST_F(TestCartridge, PictureOf240Lines) {
    // Picture pixels are 5-6-5 words, and full intensity is not the top of the range: 0xEF5D is
    // red 29, green 58, blue 29.
    constexpr uint16_t blue = 0x085D, white = 0xEF5D;  // colour RAM 0x0E00 and 0x0EEE
    for (bool fast : {false, true}) {
        SCOPED_TRACE(fast ? "fast" : "accurate");
        if (!start("lines240.bin", fast)) return;
        ASSERT_GT(run_to_verdict(10), 0) << "no verdict; values: " << dump();
        // The frames up to the verdict were not drawn, so the pixel comparisons below need this
        // one.
        runner_frame(0);
        // Without horizontal interrupts in the fast loop, the rows that count them cannot hold, so
        // only the two vertical measurements are compared.
        if (fast) {
            EXPECT_EQ(value(0), 0xF0) << "V on entry to the vertical interrupt";
            EXPECT_EQ(value(1), 0x08) << "vertical blank there";
        } else {
            expect_results({
                {0, 0xF0, "V on entry to the vertical interrupt"},
                {3, 240, "horizontal interrupts on lines 1-239 and the one of line 240, taken after level 6"},
                {4, 0xEF, "the last at line 239"},
                {5, 0, "no vertical blank at line 230"},
            });
        }
        ASSERT_EQ(runner_lines(), 240);
        EXPECT_EQ(runner_picture_line(215)[100], blue) << "lines 208-223";
        // These lines exist only in a 240-line picture; a renderer that stopped at 224 would leave
        // them without the cartridge's white.
        for (int y : {224, 232, 239}) EXPECT_EQ(runner_picture_line(y)[100], white) << "line " << y;

        // A state keeps the mode: loaded into a machine just reset to 224 lines, it gives 240.
        std::vector<uint8_t> state(core_state_size());
        // The order matters: the state is saved at 240 lines, and the reset must be seen to give
        // 224 before the load. Without the reset, a load that left the mode alone would pass too.
        ASSERT_EQ(core_state_save_memory(state.data(), state.size()), 0);
        ASSERT_EQ(core_reset(), 0);
        EXPECT_EQ(core_picture_lines(), 224);
        ASSERT_EQ(core_state_load_memory(state.data(), state.size()), 0);
        EXPECT_EQ(core_picture_lines(), 240);
        // Draws from the loaded state, so the last line shows that rendering as well as the
        // reported height follows the restored mode.
        runner_frame(0);
        EXPECT_EQ(runner_picture_line(239)[100], white);
        runner_stop();
    }
}

// What the program sees of a region override: the version register and the 50/60 Hz flag.
TEST_F(TestCartridge, RegionOverrideReachesTheProgram) {
    // Each override differs from what the header alone gives: the JUE cartridge would run as
    // European and the U one at 60 Hz. In the version register 0x40 marks 50 Hz and 0x80 a machine
    // sold outside Japan, so 0xA0 is the USA and 0x20 Japan.
    const struct {
        const char* rom;  // header region
        CoreRegion region;
        uint16_t pal, version;
    } cases[] = {
        {"vdp_status.bin", CORE_REGION_USA, 0, 0xA0},  // JUE
        {"vdp_status.bin", CORE_REGION_JAPAN, 0, 0x20},
        {"vdp_status_ntsc.bin", CORE_REGION_EUROPE, 1, 0xE0},  // U
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.rom) + " as region " + std::to_string(int(c.region)));
        RunnerConfig config;
        config.region = c.region;
        if (!start(c.rom, config)) return;
        // Any nonzero verdict will do here; what counts are the two words compared below.
        ASSERT_GT(run_to_verdict(10), 0) << "no verdict; values: " << dump();
        EXPECT_EQ(value(0), c.pal) << "status bit 0";
        EXPECT_EQ(value(5), c.version) << "version register";
        runner_stop();
    }
}

// A loop that starts the longest transfer on every pass: on the console each one keeps the VDP
// busy (and for a 68000 transfer the 68000 too) for frames, so only a few passes fit in a frame,
// and the frames still come with their interrupts.
TEST_F(TestCartridge, DmaStormsTakeTheConsolesTime) {
    constexpr int frames = 10;
    for (const char* name : {"dma_storm.bin", "fill_storm.bin", "copy_storm.bin"}) {
        // The loop variable is the option bit itself: 0 leaves the accurate loop, OPT_FAST selects
        // the other.
        for (uint32_t loop : {0u, uint32_t(OPT_FAST)}) {
            SCOPED_TRACE(std::string(name) + (loop ? " (fast loop)" : " (accurate loop)"));
            RunnerConfig config;
            config.options |= loop;
            if (!start(name, config)) return;
            // Runs a fixed number of frames instead of waiting for a verdict, because the counts
            // below are judged against the time that passed.
            for (int f = 0; f < frames; ++f) runner_frame(0, false, false);
            // The counters are 32 bits wide with the high word first, as the 68000 stores them,
            // and the offsets are bytes: passes at 0xFF0200, interrupts at 0xFF0204.
            const uint32_t passes = uint32_t(runner_ram16(result_extra)) << 16 | runner_ram16(result_extra + 2);
            const uint32_t interrupts = uint32_t(runner_ram16(result_extra + 4)) << 16 | runner_ram16(result_extra + 6);
            // For 10 frames this allows 5 to 30 passes and asks for at least 9 interrupts.
            // Transfers that cost no time would push the passes far above the limit; a machine
            // stuck in one would miss the lower bounds.
            EXPECT_GE(passes, uint32_t(frames) / 2) << "the loop runs";
            EXPECT_LE(passes, 3u * frames) << "transfers that cannot fit in a frame";
            EXPECT_GE(interrupts, uint32_t(frames) - 1);
            runner_stop();
        }
    }
}

// A program that polls status bit 1 after a fill or copy waits as long as the transfer takes.
TEST_F(TestCartridge, DmaBusyWhileAFillOrCopyRuns) {
    for (bool fast : {false, true}) {
        SCOPED_TRACE(fast ? "fast" : "accurate");
        if (!start("dma_busy.bin", fast)) return;
        ASSERT_GT(run_to_verdict(10), 0) << "no verdict; values: " << dump();
        // The cartridge reports its durations as 0 or 1 in the rows, so the measured line counts
        // are put into the trace and appear with any failure.
        SCOPED_TRACE("lines busy: " + std::to_string(extra(0)) + ", " + std::to_string(extra(1)) + ", " +
                     std::to_string(extra(2)));
        // The blank leaves the VDP far more free VRAM accesses than the display does, which is why
        // the fill there ends in 5-6 lines rather than 60-61.
        expect_results({
            {0, 0, "not busy before any transfer"},
            {1, 1, "busy once a fill starts in the display"},
            {2, 1, "and clear 60-61 lines later"},
            {3, 1, "busy once a copy starts"},
            {4, 1, "and clear 56-57 lines later"},
            {5, 1, "busy once a fill starts in the blank"},
            {6, 1, "and clear 5-6 lines later"},
        });
        runner_stop();
    }
}

TEST_F(TestCartridge, DmaAndFill) {
    if (!start("dma.bin")) return;
    ASSERT_GT(run_to_verdict(5), 0) << "no verdict; values: " << dump();
    // Runs of words are compared at their ends, such as 0 and 7 of eight. For the fill, a word
    // 0xABCD at an even address leaves 0xCD there and 0xAB on the odd byte after it, read back as
    // 0xCDAB; at increment 2 the later bytes also land on odd addresses, hence 0x00AB.
    expect_results({
        {0, 0x0123, "ROM to VRAM, first word"},
        {7, 0x3210, "ROM to VRAM, eighth word"},
        {8, 0xBEEF, "a data write after the DMA goes where the DMA stopped"},
        {9, 0x0000, "nothing past it"},
        {10, 0x0102, "work RAM to VRAM, first word"},
        {17, 0x0F10, "work RAM to VRAM, eighth word"},
        {18, 0x0000, "nothing before the destination"},
        {19, 0x0EEE, "ROM to CRAM, entry 16"},
        {22, 0x0E00, "ROM to CRAM, entry 19"},
        {23, 0x0001, "work RAM to VSRAM, entry 2"},
        {26, 0x07FF, "work RAM to VSRAM, entry 5"},
        {27, 0xCDAB, "fill: low byte at the address, high byte at address XOR 1"},
        {28, 0x00AB, "fill at increment 2: the low byte of the next words"},
        {29, 0x00AB, "third byte of a fill of 3"},
        {30, 0x0000, "fill of 3 stops there"},
        {31, 0x5A5A, "fill at increment 1 covers whole words"},
        {34, 0x5A5A, "fill of 8 bytes: four words"},
        {35, 0x0000, "and no more"},
        {36, 0x0000, "DMA disabled: no transfer"},
        {38, 0x0000, "source in the Z80 area: no transfer"},
    });
}

TEST_F(TestCartridge, VramCopyMovesBytes) {
    if (!start("vram_copy.bin")) return;
    ASSERT_GT(run_to_verdict(5), 0) << "no verdict; values: " << dump();
    // The copy works byte by byte. At increment 2 the source bytes 0x11, 0x22 and so on land on
    // every other address, so each word holds one of them above a zero: index 9 is the first byte
    // and index 12 the fourth.
    expect_results({
        {0, 0x1122, "increment 1: the first entry"},
        {1, 0x3344, "and the second, which a word-wise copy loses"},
        {7, 0xFF01, "the eighth entry"},
        {8, 0x0000, "nothing past 16 bytes"},
        {9, 0x1100, "increment 2: the first source byte"},
        {10, 0x2200, "the second source byte two addresses on"},
        {12, 0x4400, "the fourth"},
        {13, 0xABCD, "from the end of VRAM"},
        {14, 0x1234, "wrapping to its start"},
    });
}

TEST_F(TestCartridge, Z80ProgramAndBankWindow) {
    if (!start("z80_bank.bin")) return;
    ASSERT_GT(run_to_verdict(10), 0) << "no verdict; values: " << dump();
    // The window shows 0x8000 bytes of the 68000's address space, so a bank starts at its number
    // times 0x8000: 0x142 gives 0xA10000, 0x1FF gives 0xFF8000 and 2 gives 0x10000.
    expect_results({
        {0, 1, "the program started once"},
        {1, 3, "it took the three vertical interrupts while it ran"},
        {2, 0x5A, "it wrote its RAM"},
        {3, 0xF3, "Z80 address 0x2000 reads its RAM again: the DI at 0x0000"},
        {4, 0xE0, "bank 0x142 reaches the version register at 0xA10001"},
        {5, 0x12, "bank 0x1FF reaches work RAM 0xFF8000"},
        {6, 0x34, "and 0xFF8001"},
        {7, 'V', "bank 2 reaches ROM 0x10000"},
        {14, '0', "eighth byte of the ROM signature"},
        {15, 0xC33C, "the Z80 wrote work RAM through the window"},
        {16, 1, "the program ran to its loop"},
        {17, 1, "and counted"},
        {18, 0xE0, "the bank the 68000 set through 0xA06000 (0x142) was in place"},
        {19, 0xFF, "Z80 address 0x7000, where nothing answers, reads 0xFF"},
    });
}

// Every byte the Z80 writes to the DAC while a test listens.
std::vector<uint8_t> dac_bytes;
// The listener receives nothing but the byte, so the recording has to live in a variable outside
// the fixture, and tests clear it before they listen.
void record_dac(uint8_t v) { dac_bytes.push_back(v); }

TEST_F(TestCartridge, Z80StreamsARomSampleToTheDac) {
    if (!start("z80_stream.bin")) return;
    dac_bytes.clear();
    ym2612_dac_listener = record_dac;
    const int frames = run_to_verdict(200);
    // Removed before the ASSERT below, which may leave the test; otherwise later cartridges would
    // go on filling dac_bytes.
    ym2612_dac_listener = nullptr;
    ASSERT_GT(frames, 0) << "no verdict; values: " << dump();
    expect_results({
        {0, 0, "held in reset, the Z80 does not run the driver loaded meanwhile"},
        {1, 1, "released, it starts it from the beginning"},
        {2, 0x42, "the driver took the command the 68000 left in its RAM"},
        {3, 1, "and played the sample to its end"},
    });
    constexpr size_t length = 0x2000;
    // Has to be an ASSERT, since the loop below indexes the first 0x2000 bytes. More may have
    // arrived, as the last frame runs to its end.
    ASSERT_GE(dac_bytes.size(), length);
    size_t wrong = 0, first_wrong = length;
    // The sample is a formula modulo 256: byte 0 is 11, byte 1 is 48, and byte 7 is 270 - 256 =
    // 14. The count is raised only on a mismatch, so first_wrong keeps the first one.
    for (size_t i = 0; i < length; ++i)
        if (dac_bytes[i] != uint8_t(i * 37 + 11) && wrong++ == 0) first_wrong = i;
    EXPECT_EQ(wrong, 0u) << "DAC bytes that differ from the ROM sample, the first at " << first_wrong;

    // The loop takes 118 cycles a byte, one of them a read through the window: with the wait
    // for the 68000's bus it plays at the pitch the console gives it.
    constexpr int measured_frames = 50;
    constexpr double z80_cycles_per_frame = 227.0 * 312;  // a PAL machine
    dac_bytes.clear();
    ym2612_dac_listener = record_dac;
    for (int f = 0; f < measured_frames; ++f) runner_frame(0, false);
    ym2612_dac_listener = nullptr;
    // 227 * 312 is 70824 cycles a frame, or 3541200 in 50 frames; at 121.2 cycles a byte that is
    // about 29218 bytes. If none arrived, the division gives infinity and the comparison below
    // fails.
    const double cycles_per_byte = z80_cycles_per_frame * measured_frames / double(dac_bytes.size());
    std::printf("streaming loop: %.2f Z80 cycles a byte, %.0f bytes a second\n", cycles_per_byte,
                3546894.0 / cycles_per_byte);
    // The accepted range is 120.9 to 121.5, so a window read that cost no bus wait, at 118 cycles,
    // fails.
    EXPECT_NEAR(cycles_per_byte, 118 + 3.2, 0.3) << "118 cycles of instructions and the bus wait of 3 or 4";
}

TEST_F(TestCartridge, Z80BusRequestAndReset) {
    if (!start("z80_busreq.bin")) return;
    ASSERT_GT(run_to_verdict(20), 0) << "no verdict; values: " << dump();
    // The rows build on one another: the start count is 1 at row 7, a reset under a held bus does
    // not start the Z80 until the release makes it 2, and the reset of the running Z80 makes it 3.
    expect_results({
        {0, 0, "0xA11100 bit 0 reads 0 while the 68000 holds the bus"},
        {1, 1, "1 once it is released"},
        {2, 0, "0 again after a new request"},
        {3, 1, "the Z80 ran while released"},
        {4, 1, "it stands still while the bus is held"},
        {5, 1, "and takes no interrupt then"},
        {6, 1, "it runs again after a release"},
        {7, 1, "one start so far"},
        {8, 1, "a reset while the bus is held does not run the Z80"},
        {9, 2, "it restarts from 0 when the bus is released"},
        {10, 3, "a reset while it runs restarts it at once"},
    });
}

TEST_F(TestCartridge, SixButtonPadPhases) {
    struct Case {
        uint32_t buttons;
        bool six_button;
        // A held button clears its bit. Up and Left clear bits 0 and 2 of 0x7F, giving 0x7A with
        // TH high; with TH low only Up has a bit, so 0x33 becomes 0x32.
        uint8_t reads[12];  // TH high, TH low for six pulses
        const char* what;
    };
    const Case cases[] = {
        {0, true, {0x7F, 0x33, 0x7F, 0x30, 0x7F, 0x3F, 0x7F, 0x33, 0x7F, 0x33, 0x7F, 0x33},
         "nothing held: the identifying 0 and 1 nibbles of the second and third pulse"},
        {PAD_UP | PAD_LEFT, true, {0x7A, 0x32, 0x7A, 0x30, 0x7F, 0x3F, 0x7A, 0x32, 0x7A, 0x32, 0x7A, 0x32},
         "d-pad in the three-button readings only"},
        {PAD_A | PAD_START, true, {0x7F, 0x03, 0x7F, 0x00, 0x7F, 0x0F, 0x7F, 0x03, 0x7F, 0x03, 0x7F, 0x03},
         "A and Start on every TH-low read"},
        {PAD_X | PAD_Y | PAD_Z | PAD_MODE, true,
         {0x7F, 0x33, 0x7F, 0x30, 0x70, 0x3F, 0x7F, 0x33, 0x7F, 0x33, 0x7F, 0x33},
         "X Y Z Mode only after the third rising edge with TH high"},
        {PAD_B | PAD_C | PAD_Y, true, {0x4F, 0x33, 0x4F, 0x30, 0x4D, 0x3F, 0x4F, 0x33, 0x4F, 0x33, 0x4F, 0x33},
         "B and C beside Z Y X Mode"},
        {PAD_RIGHT | PAD_DOWN | PAD_MODE | PAD_A, true,
         {0x75, 0x21, 0x75, 0x20, 0x77, 0x2F, 0x75, 0x21, 0x75, 0x21, 0x75, 0x21},
         "a mix of every group"},
        {PAD_X | PAD_A, true, {0x7F, 0x23, 0x7F, 0x20, 0x7B, 0x2F, 0x7F, 0x23, 0x7F, 0x23, 0x7F, 0x23},
         "X read in the third pulse"},
        {PAD_X | PAD_A, false, {0x7F, 0x23, 0x7F, 0x23, 0x7F, 0x23, 0x7F, 0x23, 0x7F, 0x23, 0x7F, 0x23},
         "three-button pad: every pulse is a three-button reading"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RunnerConfig config;
        // The default options include the six-button pad, so just the three-button case has to
        // clear the bit.
        if (!c.six_button) config.options &= ~OPT_SIX_BUTTON;
        if (!start("pad6.bin", config)) return;
        // Two frames: the first after reset has the cartridge still setting up.
        runner_frame(c.buttons, false);
        runner_frame(c.buttons, false);
        // Without this, a cartridge that never got to the pad would show up as twelve confusing
        // value mismatches.
        ASSERT_GE(extra(0), 1) << "the cartridge read no pad";
        for (int i = 0; i < 12; ++i)
            EXPECT_EQ(value(i), c.reads[i]) << "pulse " << i / 2 + 1 << (i & 1 ? ", TH low" : ", TH high");
        runner_stop();
    }
}

}  // namespace
