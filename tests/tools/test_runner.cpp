/*
 * Starts tiny in-memory cartridges through the runner, runs single frames and checks the globals
 * that the core and runner leave behind, then writes a short WAV file and reads its bytes back.
 * Because the machine state is global, the tests that start an image successfully also stop it at
 * the end.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "core/machine.h"
#include "sound/sound.h"
#include "tools/common/runner.h"
#include "tools/common/wav_write.h"
#include "video/video.h"

namespace {

// Vectors, a blank header naming the USA, and `bra.s *` at the reset address 0x200.
std::vector<uint8_t> idle_cartridge() {
    std::vector<uint8_t> rom(0x400, 0);
    // Stores the high byte first, the 68000's order; the swap at the end turns 60 FE at 0x200 into
    // FE 60.
    auto put16 = [&](uint32_t a, uint16_t v) { rom[a] = uint8_t(v >> 8), rom[a + 1] = uint8_t(v); };
    // The first two longs are the initial stack pointer, 0x00FFFE00, and the reset address,
    // 0x00000200.
    put16(0, 0x00FF), put16(2, 0xFE00), put16(4, 0), put16(6, 0x0200);
    rom[0x1F0] = 'U';
    // The displacement 0xFE is -2, counted from 0x202, so the branch lands on itself.
    put16(0x200, 0x60FE);
    // The runner takes images in the core's byte order.
    for (size_t i = 0; i + 1 < rom.size(); i += 2) std::swap(rom[i], rom[i + 1]);
    return rom;
}

TEST(Runner, StartsAnImageAndReportsFrames) {
    std::vector<uint8_t> rom = idle_cartridge();
    std::string error;
    RunnerConfig config;
    config.rate = 22050;
    ASSERT_EQ(runner_start_image(rom.data(), uint32_t(rom.size()), config, &error), 0) << error;
    EXPECT_EQ(machine.misc.hw_version, 0xA0);
    runner_frame(PAD_START);
    EXPECT_EQ(pads[0], PAD_START);
    // Integer division drops the half sample: 367, not 367.5.
    EXPECT_EQ(runner_sample_frames(), 22050 / 60);
    EXPECT_EQ(runner_width(), 256);
    EXPECT_EQ(sound_buffer, nullptr);  // lent for the frame only
    EXPECT_EQ(line_callback, nullptr);
    runner_stop();
    EXPECT_EQ(machine.rom, nullptr);
}

TEST(Runner, ReportsUnreadableCartridges) {
    std::string error;
    EXPECT_EQ(runner_start("/nonexistent/cart.bin", RunnerConfig{}, &error), 1);
    EXPECT_NE(error.find("cannot load cartridge"), std::string::npos) << error;
    EXPECT_EQ(runner_start_image(nullptr, 0, RunnerConfig{}, &error), 1);
}

TEST(Runner, FastModePictureComesFromTheFastFrame) {
    std::vector<uint8_t> rom = idle_cartridge();
    RunnerConfig config;
    config.options |= OPT_FAST;
    ASSERT_EQ(runner_start_image(rom.data(), uint32_t(rom.size()), config, nullptr), 0);
    for (uint8_t mode : {0x81, 0x00}) {
        // The idle program never writes this register, so the mode set here holds for the frame:
        // 40 cells, then 32.
        machine.video.reg[12] = mode;
        runner_frame(0);
        // Picture line y, column x is row 8 + y, column 8 + x of the fast frame in both widths.
        for (int y : {0, 100, 223})
            for (int x : {0, 7, runner_width() - 1})
                EXPECT_EQ(runner_picture_line(y)[x], fast_frame[(8 + y) * fast_frame_width + 8 + x])
                    << int(mode) << " " << y << " " << x;
    }
    runner_stop();
}

TEST(WavWriter, HeaderCarriesTheSizes) {
    std::filesystem::path path = std::filesystem::temp_directory_path() / "vexo-wav-test.wav";
    WavWriter wav;
    ASSERT_EQ(wav.open(path.c_str(), 32000, 2), 0);
    const int16_t frames[] = {1, -1, 2, -2, 0x7FFF, -0x8000};
    // The count is in stereo frames, not samples: 3 frames are 6 samples, or 12 bytes.
    wav.append(frames, 3);
    ASSERT_EQ(wav.close(), 0);
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    ASSERT_EQ(bytes.size(), 44u + 12u);
    // The top byte is widened first, since shifting a value of 0x80 or more by 24 would overflow
    // int.
    auto u32 = [&](size_t o) { return bytes[o] | bytes[o + 1] << 8 | bytes[o + 2] << 16 | uint32_t(bytes[o + 3]) << 24; };
    // The RIFF size leaves out its own first 8 bytes: 44 - 8 = 36.
    EXPECT_EQ(u32(4), 36u + 12u);
    EXPECT_EQ(u32(24), 32000u);
    // Two channels of 2 bytes make 4 bytes per frame.
    EXPECT_EQ(u32(28), 32000u * 4);
    EXPECT_EQ(u32(40), 12u);
    EXPECT_EQ(bytes[22], 2);
    EXPECT_EQ(bytes[44 + 8], 0xFF);  // 0x7FFF little-endian
    EXPECT_EQ(bytes[44 + 9], 0x7F);
    std::filesystem::remove(path);
}

}  // namespace
