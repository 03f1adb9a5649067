// Whole-machine save-state round trip: a state saved at frame N and loaded into a freshly
// started machine must go on exactly as the uninterrupted run, picture for picture and sample
// for sample (what rewind and run-ahead rely on).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <filesystem>
#include <string>
#include <vector>

#include "core/machine.h"
#include "core/savestate.h"
#include "tests/common/testdata.h"
#include "tools/common/runner.h"

namespace {

namespace fs = std::filesystem;

constexpr int save_at = 90, run_on = 150;

// Changing buttons, so that games reading the pads take different paths after the save.
uint32_t buttons(int frame) {
    uint32_t b = 0;
    if ((frame / 5) & 1) b |= PAD_START;
    if ((frame / 3) % 3 == 1) b |= PAD_A | PAD_RIGHT;
    if ((frame / 11) & 1) b |= PAD_C | PAD_DOWN;
    return b;
}

struct Recording {
    std::vector<std::vector<uint16_t>> pictures;
    std::vector<std::vector<int16_t>> sound;
    std::vector<uint8_t> ram, zram;
};

void run_frames(int from, int to, Recording& out) {
    for (int f = from; f < to; ++f) {
        runner_frame(buttons(f));
        out.pictures.emplace_back(runner_picture, runner_picture + 224 * 320);
        out.sound.emplace_back(runner_samples(), runner_samples() + runner_sample_frames() * 2);
    }
    const uint8_t* ram = reinterpret_cast<const uint8_t*>(machine.ram);
    out.ram.assign(ram, ram + sizeof machine.ram);
    out.zram.assign(machine.zram, machine.zram + sizeof machine.zram);
}

// A cartridge that never settles: the main loop churns D1 and D5 (through X), the Z80 counts in
// its RAM and takes an interrupt per frame, and every vertical interrupt folds all of that and
// pad 1 into the background colour. Any register the load fails to restore shows on screen.
// With `stop` the main loop waits in STOP instead and counts one in D1 per interrupt, so a
// 68000 that resumes running after the load counts one too many.
std::vector<uint8_t> churning_cartridge(bool stop) {
    std::vector<uint8_t> rom(0x400, 0);
    auto words = [&](uint32_t a, std::initializer_list<uint16_t> ws) {
        for (uint16_t w : ws) rom[a] = uint8_t(w >> 8), rom[a + 1] = uint8_t(w), a += 2;
        return a;
    };
    words(0, {0x00FF, 0xFE00, 0x0000, 0x0200});
    words(0x70, {0x0000, 0x02C0, 0x0000, 0x02C0, 0x0000, 0x0280});  // levels 4, 5 and 6
    rom[0x1F0] = 'U';
    const uint32_t loop = words(0x200, {
        0x46FC, 0x2700,                       // move.w #$2700,sr
        0x43F9, 0x00C0, 0x0004,               // lea $C00004,a1
        0x41F9, 0x00C0, 0x0000,               // lea $C00000,a0
        0x32BC, 0x8164,                       // display, vertical interrupt, mode 5
        0x32BC, 0x8C81,                       // 40 cells
        0x32BC, 0x8F02,                       // increment 2
        0x33FC, 0x0100, 0x00A1, 0x1100,       // take the Z80 bus
        0x45F9, 0x0000, 0x0300,               // lea $300,a2
        0x47F9, 0x00A0, 0x0000,               // lea $A00000,a3
        0x7E47,                               // moveq #71,d7
        0x16DA,                               // copy: move.b (a2)+,(a3)+
        0x51CF, 0xFFFC,                       // dbra d7,copy
        0x33FC, 0x0000, 0x00A1, 0x1200,       // reset the Z80
        0x33FC, 0x0000, 0x00A1, 0x1100,       // and let it run
        0x46FC, 0x2000,                       // move.w #$2000,sr
    });
    if (stop)
        words(loop, {
            0x4E72, 0x2000,                   // loop: stop #$2000
            0x5241,                           // addq.w #1,d1
            0x60F8,                           // bra.s loop
        });
    else
        words(loop, {
            0x5E41,                           // loop: addq.w #7,d1
            0xE355,                           // roxl.w #1,d5
            0xB345,                           // eor.w d1,d5
            0x60F8,                           // bra.s loop
        });
    words(0x280, {
        0x1639, 0x00A1, 0x0003,               // move.b $A10003,d3
        0xD803,                               // add.b d3,d4
        0x1439, 0x00A0, 0x1000,               // move.b $A01000,d2
        0xD441,                               // add.w d1,d2
        0xBB42,                               // eor.w d5,d2
        0xD444,                               // add.w d4,d2
        0x1C39, 0x00A0, 0x1001,               // move.b $A01001,d6
        0xD446,                               // add.w d6,d2
        0x22BC, 0xC000, 0x0000,               // CRAM write at 0
        0x3082,                               // move.w d2,(a0)
        0x4E73,                               // rte
    });
    words(0x2C0, {0x4E73});
    const uint8_t z80[] = {
        0x31, 0x00, 0x20,  // ld sp,$2000
        0xED, 0x56,        // im 1
        0xFB,              // ei
        0x21, 0x00, 0x10,  // ld hl,$1000
        0x34,              // loop: inc (hl)
        0x18, 0xFD,        // jr loop
    };
    const uint8_t z80_irq[] = {
        0xF5,              // push af
        0x3A, 0x01, 0x10,  // ld a,($1001)
        0x3C,              // inc a
        0x32, 0x01, 0x10,  // ld ($1001),a
        0xF1,              // pop af
        0xFB,              // ei
        0xED, 0x4D,        // reti
    };
    std::memcpy(&rom[0x300], z80, sizeof z80);
    std::memcpy(&rom[0x338], z80_irq, sizeof z80_irq);
    for (size_t i = 0; i + 1 < rom.size(); i += 2) std::swap(rom[i], rom[i + 1]);
    return rom;
}

std::vector<std::string> cartridges() {
    std::vector<std::string> found;
    fs::path dir = fs::path(testrom_path(""));
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec)) {
        std::string name = e.path().filename().string();
        if (e.path().extension() == ".bin" && name.find(".z80.") == std::string::npos) found.push_back(e.path().string());
    }
    return found;
}

TEST(SaveStateRoundTrip, LoadedStateRunsOnLikeTheOriginal) {
    const std::vector<uint8_t> built_in[2] = {churning_cartridge(false), churning_cartridge(true)};
    std::vector<std::string> carts = cartridges();
    if (carts.empty()) std::printf("no test cartridges in %s: only the built-in ones run\n", testrom_path("").c_str());
    carts.insert(carts.begin(), {"#0", "#1"});  // the built-in cartridges
    const std::string state = (fs::temp_directory_path() / ("vexo-roundtrip-" + std::to_string(getpid()) + ".mds")).string();

    for (uint32_t extra : {0u, uint32_t(OPT_FAST)}) {
        RunnerConfig config;
        config.options |= extra;
        // The fast loop runs with the sound filter, whose state the file carries too.
        config.filter = extra ? CORE_SOUND_FILTER_FIRST : CORE_SOUND_FILTER_OFF;
        for (const std::string& cart : carts) {
            const bool own = cart[0] == '#';
            SCOPED_TRACE((own ? cart[1] == '1' ? "built-in cartridge waiting in STOP" : "built-in churning cartridge" : cart) +
                         (extra ? " (fast loop)" : " (accurate loop)"));
            std::string error;
            auto start = [&] {
                const std::vector<uint8_t>& image = built_in[cart[1] == '1'];
                return own ? runner_start_image(image.data(), uint32_t(image.size()), config, &error)
                           : runner_start(cart.c_str(), config, &error);
            };
            ASSERT_EQ(start(), 0) << error;
            Recording whole;
            run_frames(0, save_at, whole);
            ASSERT_EQ(state_save_path(state.c_str()), 0);
            whole.pictures.clear();
            whole.sound.clear();
            run_frames(save_at, save_at + run_on, whole);

            ASSERT_EQ(start(), 0) << error;
            runner_frame(0);  // the fresh machine has run a little of its own before the load
            // What only our extension of the format carries must come from the file.
            cpu68k_ctx.x_flag ^= 2;
            cpu68k_ctx.stopped ^= 1;
            z80_ctx.f ^= 0x28;
            z80_ctx.iff ^= 3;
            ASSERT_EQ(state_load_path(state.c_str()), 0);
            Recording resumed;
            run_frames(save_at, save_at + run_on, resumed);
            runner_stop();

            for (int i = 0; i < run_on; ++i) {
                ASSERT_TRUE(whole.pictures[i] == resumed.pictures[i]) << "first different picture: frame " << save_at + i;
                ASSERT_TRUE(whole.sound[i] == resumed.sound[i]) << "first different sound: frame " << save_at + i;
            }
            EXPECT_TRUE(whole.ram == resumed.ram) << "work RAM differs at the end";
            EXPECT_TRUE(whole.zram == resumed.zram) << "Z80 RAM differs at the end";
        }
    }
    fs::remove(state);
}

}  // namespace
