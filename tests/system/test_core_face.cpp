// The core's face as its programs use it: states through memory and streams, refusing a bad
// blob before anything changes (and saying why), re-rating between frames.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "core/vexo_core.h"
#include "tests/tools/testrom_start.h"

namespace {

using Bytes = std::vector<uint8_t>;

struct Frames {
    std::vector<std::vector<uint16_t>> pictures;
    std::vector<std::vector<int16_t>> sound;
};

Frames run(int n) {
    Frames out;
    for (int f = 0; f < n; ++f) {
        runner_frame(f & 8 ? PAD_START | PAD_A : 0);
        out.pictures.emplace_back(runner_picture, runner_picture + 224 * 320);
        out.sound.emplace_back(runner_samples(), runner_samples() + runner_sample_frames() * 2);
    }
    return out;
}

Bytes save_state() {
    Bytes b(core_state_size());
    EXPECT_EQ(core_state_save_memory(b.data(), b.size()), 0);
    return b;
}

class CoreFace : public ::testing::Test {
protected:
    void TearDown() override { runner_stop(); }
};

TEST_F(CoreFace, StateInMemoryRunsOnIdentically) {
    ASSERT_TRUE(start_testrom("demo.bin"));
    run(100);
    Bytes state = save_state();
    EXPECT_EQ(std::memcmp(state.data(), "Vexo", 4), 0);
    EXPECT_EQ(core_state_size(), state.size()) << "the size must not depend on the moment";
    Frames first = run(60);
    ASSERT_EQ(core_state_load_memory(state.data(), state.size()), 0);
    Frames again = run(60);
    ASSERT_EQ(first.pictures.size(), again.pictures.size());
    for (size_t f = 0; f < first.pictures.size(); ++f) {
        ASSERT_EQ(first.pictures[f], again.pictures[f]) << "picture of frame " << f;
        ASSERT_EQ(first.sound[f], again.sound[f]) << "sound of frame " << f;
    }
}

TEST_F(CoreFace, BadBlobsAreRefusedBeforeAnythingChanges) {
    ASSERT_TRUE(start_testrom("demo.bin"));
    run(30);
    Bytes good = save_state();
    run(7);
    Bytes before = save_state();
    struct Case {
        const char* what;
        Bytes blob;
    };
    Bytes marker = good, version = good, old_size = good;
    marker[0] = 'X';
    version[8] = core_version + 1;
    old_size[8] = 68;  // a version whose files hold fewer blocks
    const Case cases[] = {
        {"truncated", Bytes(good.begin(), good.end() - 1)},
        {"one byte too many", [&] { Bytes b = good; b.push_back(0); return b; }()},
        {"header only", Bytes(good.begin(), good.begin() + 32)},
        {"empty", {}},
        {"wrong marker", marker},
        {"newer version", version},
        {"size of another version", old_size},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const char* why = nullptr;
        EXPECT_EQ(core_state_check(c.blob.data(), c.blob.size(), &why), 1);
        ASSERT_NE(why, nullptr);
        EXPECT_GT(std::strlen(why), 10u) << "a reason a user can read";
        EXPECT_EQ(core_state_load_memory(c.blob.data(), c.blob.size()), 1);
        EXPECT_EQ(save_state(), before);
    }
    EXPECT_EQ(core_state_load_memory(nullptr, good.size()), 1);
    Bytes small(good.size() - 1);
    EXPECT_EQ(core_state_save_memory(small.data(), small.size()), 1);
}

// Files written before the sound chips' own block, and by the versions before the Z80 and sound
// blocks, still load; their sizes are the ones the check accepts.
TEST_F(CoreFace, OlderFilesAreAcceptedAndLoad) {
    ASSERT_TRUE(start_testrom("demo.bin"));
    run(40);
    const Bytes good = save_state();
    constexpr size_t sound_ext = 352, sound_steps = 344, highpal_at = 32 + 0x10000 * 2 + 0x2000 + 128 * 2,
                     highpal = 128;
    const Bytes without_ext(good.begin(), good.end() - sound_steps - sound_ext);
    const Bytes without_steps(good.begin(), good.end() - sound_steps);
    Bytes v68(good.begin(), good.begin() + highpal_at);
    v68.insert(v68.end(), good.begin() + highpal_at + highpal, good.begin() + highpal_at + highpal + 96 + 32 + 64);
    v68[8] = 68;
    for (const Bytes* blob : {&without_ext, &without_steps, static_cast<const Bytes*>(&v68)}) {
        SCOPED_TRACE(blob == &v68 ? "version 68" : blob == &without_ext ? "without the sound block" : "without the steps block");
        const char* why = "unset";
        EXPECT_EQ(core_state_check(blob->data(), blob->size(), &why), 0);
        EXPECT_STREQ(why, "");
        ASSERT_EQ(core_state_load_memory(blob->data(), blob->size()), 0);
        run(5);
    }
    // The full state still reloads exactly after those.
    ASSERT_EQ(core_state_load_memory(good.data(), good.size()), 0);
    EXPECT_EQ(save_state(), good);
}

// A state names its cartridge: another cartridge's state is refused with its reason, one from
// before the name loads, and a sealed state (a file's) must match its checksum.
TEST_F(CoreFace, AStateOfAnotherCartridgeIsRefusedAndOlderStatesLoad) {
    ASSERT_TRUE(start_testrom("demo.bin"));
    run(30);
    const Bytes demo = save_state();
    runner_stop();
    ASSERT_TRUE(start_testrom("smoke.bin"));
    run(20);
    const Bytes own = save_state();
    ASSERT_EQ(own.size(), demo.size()) << "the states of both are of one size: only the name tells them apart";
    Bytes sealed = own, sealed_demo = demo;
    core_state_seal(sealed.data(), sealed.size());
    core_state_seal(sealed_demo.data(), sealed_demo.size());
    const auto with = [](Bytes b, size_t at, uint8_t v) { return b[at] = v, b; };
    const struct {
        const char* what;
        Bytes blob;
        const char* refusal;  // a word of the reason, or null: accepted
    } cases[] = {
        {"another cartridge's state", demo, "another cartridge"},
        {"another cartridge's sealed state", sealed_demo, "another cartridge"},
        {"this cartridge's, of another size", with(own, 24, uint8_t(own[24] + 4)), "another cartridge"},
        {"from before the name", [&] { Bytes b = own; std::fill(b.begin() + 16, b.begin() + 32, 0); return b; }(), nullptr},
        {"this cartridge's, sealed", sealed, nullptr},
        {"sealed, then one byte changed", with(sealed, 1000, uint8_t(sealed[1000] ^ 1)), "checksum"},
    };
    run(7);
    const Bytes before = save_state();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const char* why = nullptr;
        EXPECT_EQ(core_state_check(c.blob.data(), c.blob.size(), &why), c.refusal ? 1 : 0);
        ASSERT_NE(why, nullptr);
        EXPECT_EQ(core_state_load_memory(c.blob.data(), c.blob.size()), c.refusal ? 1 : 0);
        if (c.refusal) {
            EXPECT_NE(std::strstr(why, c.refusal), nullptr) << why;
            EXPECT_EQ(save_state(), before) << "the machine stays as it was";
        }
        ASSERT_EQ(core_state_load_memory(before.data(), before.size()), 0);
    }
}

// A state file carries the checksum of its blocks: one damaged on the disk is refused whole.
TEST_F(CoreFace, AStateFileDamagedOnTheDiskIsRefused) {
    ASSERT_TRUE(start_testrom("demo.bin"));
    run(30);
    const std::string path = ::testing::TempDir() + "vexo-sealed-" + std::to_string(getpid()) + ".mds";
    ASSERT_EQ(core_state_save_path(path.c_str()), 0);
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    f.seekg(5000);
    const char byte = char(f.get());
    EXPECT_EQ(core_state_load_path(path.c_str()), 0);
    f.seekp(5000);
    f.put(char(byte ^ 0x10));
    f.close();
    run(3);
    const Bytes before = save_state();
    EXPECT_EQ(core_state_load_path(path.c_str()), 1);
    EXPECT_EQ(save_state(), before) << "the machine stays as it was";
    std::remove(path.c_str());
}

// A stream that takes `room` bytes and then fails, as a full disk does.
struct Limited {
    size_t room;
    size_t taken = 0;
};
size_t limited_write(void*, size_t size, size_t count, void* stream) {
    auto* s = static_cast<Limited*>(stream);
    size_t n = std::min(count, (s->room - s->taken) / size);
    s->taken += n * size;
    return n;
}

TEST_F(CoreFace, StreamFailuresAreReported) {
    ASSERT_TRUE(start_testrom("demo.bin"));
    size_t size = core_state_size();
    for (size_t room : {size_t(0), size_t(31), size / 2, size - 1}) {
        SCOPED_TRACE(room);
        Limited s{room};
        EXPECT_EQ(core_state_save(&s, limited_write), 1);
    }
    Limited enough{size};
    EXPECT_EQ(core_state_save(&enough, limited_write), 0);
    EXPECT_EQ(enough.taken, size);
}

TEST_F(CoreFace, SizeAndRateFollowTheOptions) {
    RunnerConfig silent;
    silent.options = OPT_SIX_BUTTON;
    ASSERT_TRUE(start_testrom("demo.bin", silent));
    size_t without_sound = core_state_size();
    core_configure(RunnerConfig().options, 22050);
    EXPECT_GT(core_state_size(), without_sound) << "the Z80 and sound chips add their blocks";
    EXPECT_EQ(core_samples_per_frame(), 22050 / 60);
    core_configure(RunnerConfig().options, 8000);
    EXPECT_EQ(core_samples_per_frame(), 8000 / 60);
    EXPECT_LE(core_samples_per_frame(), core_max_sample_frames(8000));
}

TEST_F(CoreFace, FactsOfTheDemoCartridge) {
    ASSERT_TRUE(start_testrom("demo.bin"));
    CoreInfo info = core_info();
    EXPECT_GT(info.rom_size, 0u);
    EXPECT_EQ(std::strncmp(info.system, "SEGA", 4), 0) << info.system;
    EXPECT_EQ(info.reset_vector & 1, 0u);
    CoreCartRam ram = core_cart_ram();
    ASSERT_NE(ram.data, nullptr);
    EXPECT_EQ(ram.size, info.cart_ram_end - info.cart_ram_start + 1);
}

// The region override sets the version register and the video standard as that console has
// them, from the next reset on; AUTO is the header's rule (the test cartridges say JUE: Europe).
TEST_F(CoreFace, RegionOverrideTakesEffectAtReset) {
    const struct {
        CoreRegion region;
        uint8_t version;
        bool pal;
        int32_t samples;  // per frame at 44100 Hz
    } cases[] = {
        {CORE_REGION_AUTO, 0xE0, true, 882},
        {CORE_REGION_JAPAN, 0x20, false, 735},
        {CORE_REGION_USA, 0xA0, false, 735},
        {CORE_REGION_EUROPE, 0xE0, true, 882},
        {CoreRegion(9), 0xE0, true, 882},  // out of range: AUTO
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.region));
        RunnerConfig config;
        config.region = c.region;
        ASSERT_TRUE(start_testrom("vdp_status.bin", config));
        EXPECT_EQ(core_info().hw_version, c.version);
        EXPECT_EQ(core_info().pal, c.pal);
        EXPECT_EQ(core_samples_per_frame(), c.samples);
        runner_stop();
    }
    // Set while a cartridge runs, it waits for the reset.
    ASSERT_TRUE(start_testrom("vdp_status.bin"));
    core_set_region(CORE_REGION_USA);
    EXPECT_TRUE(core_info().pal);
    ASSERT_EQ(core_reset(), 0);
    EXPECT_FALSE(core_info().pal);
    EXPECT_EQ(core_info().hw_version, 0xA0);
    core_set_region(CORE_REGION_AUTO);
    ASSERT_EQ(core_reset(), 0);
    EXPECT_EQ(core_info().hw_version, 0xE0);
}

// A 240-line frame hands out lines 0-239 in both loops, and the callback knows the height from
// the first line; lines it asks to skip are not handed out.
int lines_seen, lines_handed;
int height_at_line0;
int32_t skip_after_line;
int32_t note_line(int32_t line, const uint16_t*) {
    if (line == 0) height_at_line0 = core_picture_lines();
    lines_seen = line + 1 > lines_seen ? line + 1 : lines_seen;
    ++lines_handed;
    return skip_after_line;
}

TEST_F(CoreFace, LineOutputOf240LineFrames) {
    struct Case {
        uint32_t loop;
        int32_t skip;
        int handed;
    };
    for (const Case c : {Case{0, 0, 240}, Case{OPT_FAST, 0, 240}, Case{0, 1, 120}, Case{OPT_FAST, 1, 120}, Case{OPT_FAST, 2, 80}}) {
        SCOPED_TRACE(testing::Message() << "fast " << (c.loop != 0) << " skip " << c.skip);
        RunnerConfig config;
        config.options |= c.loop;
        ASSERT_TRUE(start_testrom("lines240.bin", config));
        for (int f = 0; f < 5; ++f) runner_frame(0);  // it sets the mode up on its first frame
        CoreFrame frame;
        frame.line = note_line;
        lines_seen = lines_handed = height_at_line0 = 0;
        skip_after_line = c.skip;
        core_frame(frame);
        EXPECT_EQ(height_at_line0, 240);
        EXPECT_EQ(lines_seen, 240 - c.skip);
        EXPECT_EQ(lines_handed, c.handed);
        EXPECT_EQ(core_picture_lines(), 240);
        frame.render = false;
        lines_handed = 0;
        core_frame(frame);
        EXPECT_EQ(lines_handed, 0) << "a frame not drawn hands out no lines";
        runner_stop();
    }
}

}  // namespace
