// Idle skipping changes nothing but speed: every test cartridge and the demo, in both frame
// loops, give the same picture and sound every frame and the same machine state at the end with
// the skipping on and off.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/tools/testrom_start.h"
#include "tools/common/runner.h"

namespace {

// A short run under the sanitizers, whose builds are many times slower.
#if defined(__SANITIZE_ADDRESS__) || !defined(NDEBUG)
constexpr int frames = 60;
#else
constexpr int frames = 300;
#endif

uint64_t fnv(const void* data, size_t bytes, uint64_t h = 0xcbf29ce484222325ull) {
    const auto* p = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < bytes; ++i) h = (h ^ p[i]) * 0x100000001b3ull;
    return h;
}

struct Recording {
    std::vector<uint64_t> pictures, sounds;
    std::vector<uint8_t> state;
    CoreIdleCounts counts{};
    uint64_t probes_68k = 0;  // 68000 loops probed in this run
    uint16_t frames_seen = 0;  // the wait-loop cartridges' main-loop counter
};

Recording record(const std::string& name, bool fast, bool skip, bool three_button = false) {
    Recording r;
    RunnerConfig config;
    if (fast) config.options |= OPT_FAST;
    if (three_button) config.options &= ~uint32_t(OPT_SIX_BUTTON);
    config.idle_skip = skip;
    if (!start_testrom(name, config)) return r;
    const uint64_t probed_before = core_idle_counts().cpu68k_probes;
    for (int f = 0; f < frames; ++f) {
        // Buttons change now and then, so that the demo's ship and the pad loops see input.
        runner_frame(f % 50 < 25 ? 0 : 0x19u);
        r.pictures.push_back(fnv(runner_picture, sizeof runner_picture));
        r.sounds.push_back(fnv(runner_samples(), size_t(runner_sample_frames()) * 4));
    }
    r.state.resize(core_state_size());
    EXPECT_EQ(core_state_save_memory(r.state.data(), r.state.size()), 0);
    r.counts = core_idle_counts();
    r.probes_68k = r.counts.cpu68k_probes - probed_before;
    r.frames_seen = runner_ram16(0xFF0410);
    runner_stop();
    return r;
}

void expect_same_with_and_without(const std::string& name, bool fast, bool three_button = false) {
    const Recording off = record(name, fast, false, three_button);
    const Recording on = record(name, fast, true, three_button);
    ASSERT_EQ(off.pictures.size(), size_t(frames));
    ASSERT_EQ(on.pictures.size(), size_t(frames));
    for (int f = 0; f < frames; ++f) {
        ASSERT_EQ(on.pictures[size_t(f)], off.pictures[size_t(f)]) << "picture of frame " << f;
        ASSERT_EQ(on.sounds[size_t(f)], off.sounds[size_t(f)]) << "sound of frame " << f;
    }
    EXPECT_TRUE(on.state == off.state) << "machine state after the last frame";
    EXPECT_EQ(off.counts.cpu68k_skipped + off.counts.z80_skipped, 0u) << "skipping while off";
}

TEST(IdleSkip, SamePicturesSoundAndStateOnEveryCartridge) {
    for_each_testrom_and_loop([](const std::string& name, bool fast) { expect_same_with_and_without(name, fast); });
}

// A three-button pad has no phases to wrap through: a polling loop is skipped without the
// six-button protocol's limits.
TEST(IdleSkip, SameWithAThreeButtonPad) {
    for (const char* name : {"pad_poll.bin", "pad6.bin"})
        for (bool fast : {false, true}) {
            SCOPED_TRACE(std::string(name) + (fast ? ", fast loop" : ", accurate loop"));
            expect_same_with_and_without(name, fast, true);
        }
}

// The wait-loop cartridges are what the skipping is for: it must take most of their waiting (a
// status poll too, whose registers repeat only every eight reads, so skipping whole periods of
// eight rounds would leave a third of each line to run), and their loops must still end (the
// main loop runs once a frame). In the fast loop a Z80 waiting on its RAM is skipped across the
// lines that its slices are cut into for the sound chips, even where one round outlasts a line,
// as the demo's driver does between its drum samples. A wait on the V counter across many lines
// is probed on a few lines only, not again on every line and every frame (the second cartridge
// waits for another line every other frame). A main loop that pulses the pad's TH line and reads
// it is skipped between the rounds that reach the six-button phases.
TEST(IdleSkip, TakesTheWaitLoopsCartridgesWaiting) {
    struct Case {
        const char* name;
        bool fast;
        int cpu68k_percent, z80_percent;  // the least share of each processor's cycles skipped
        bool wait_loop;                   // counts its main-loop rounds
        int most_probes;                  // 68000 probes per frame at most; 0: any number
    };
    const Case cases[] = {
        {"wait_vcount.bin", false, 85, 0, true, 12}, {"wait_vcount.bin", true, 90, 0, true, 12},
        {"wait_lines.bin", false, 85, 0, true, 12}, {"wait_lines.bin", true, 90, 0, true, 12},
        {"wait_status.bin", false, 75, 0, true, 0}, {"wait_status.bin", true, 75, 0, true, 0},
        {"pad_poll.bin", false, 70, 0, true, 0},    {"pad_poll.bin", true, 90, 0, true, 0},
        {"wait_z80.bin", false, 75, 50, true, 0},   {"wait_z80.bin", true, 75, 70, true, 0},
        {"demo.bin", true, 0, 20, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.fast ? ", fast loop" : ", accurate loop"));
        const Recording on = record(c.name, c.fast, true);
        EXPECT_GE(on.counts.cpu68k_skipped * 100, on.counts.cpu68k_cycles * uint64_t(c.cpu68k_percent))
            << "the 68000's skipped share, at least " << c.cpu68k_percent << " %";
        EXPECT_GE(on.counts.z80_skipped * 100, on.counts.z80_cycles * uint64_t(c.z80_percent))
            << "the Z80's skipped share, at least " << c.z80_percent << " %";
        if (c.wait_loop) {
            EXPECT_GE(on.frames_seen, frames - 5);
        }
        if (c.most_probes > 0) {
            EXPECT_LE(on.probes_68k, uint64_t(frames) * uint64_t(c.most_probes)) << "68000 probes";
        }
    }
}

// A title screen that holds still is drawn twice and then handed over, frames (fast loop) or
// lines (accurate loop), except where a colour changes; a game that writes the VDP every frame
// has everything drawn. With the skipping off everything is drawn (the identity test above
// compares the two).
TEST(IdleSkip, HandsOverPicturesThatChangeNothing) {
    struct Case {
        const char* name;
        int least_percent, most_percent;  // of the frames or lines handed over
    };
    const Case cases[] = {{"static_screen.bin", 80, 99}, {"demo.bin", 0, 0}};
    for (const Case& c : cases) {
        for (bool fast : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (fast ? ", fast loop" : ", accurate loop"));
            const Recording on = record(c.name, fast, true), off = record(c.name, fast, false);
            const uint64_t whole = uint64_t(frames) * (fast ? 1 : 224);
            const uint64_t kept = fast ? on.counts.pictures_kept : on.counts.lines_kept;
            EXPECT_GE(kept * 100, whole * uint64_t(c.least_percent));
            EXPECT_LE(kept * 100, whole * uint64_t(c.most_percent));
            EXPECT_EQ(off.counts.pictures_kept + off.counts.lines_kept, 0u);
            EXPECT_EQ((fast ? on.counts.lines_kept : on.counts.pictures_kept), 0u) << "the other loop's count";
        }
    }
}

}  // namespace
