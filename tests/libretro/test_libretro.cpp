// The libretro core as a frontend sees it: opened with dlopen, fed cartridge bytes, run frame by
// frame. Pictures and sound are compared with vexo-run's for the same cartridge and frame, so the
// adapter is shown to change nothing the core does.
#include <gtest/gtest.h>
#include <minizip/zip.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>

#include "tests/common/testdata.h"
#include "tests/libretro/retro_host.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Frame rates the core must report to within 1e-5. As they are not exactly 60 and 50, the reported
// sample rates are not round either: 735 samples a frame at 59.922743 make about 44043.2 Hz.
constexpr double ntsc_fps = 59.922743;
constexpr double pal_fps = 49.701460;

std::string temp_path(const std::string& name) {
    // The process id keeps test programs running side by side out of each other's files. Within
    // one process a name is reused, so its file must be done with before the next helper writes
    // it.
    return testing::TempDir() + "vexo-libretro-" + std::to_string(getpid()) + "-" + name;
}

void write_file(const std::string& path, const Bytes& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

Bytes demo() {
    Bytes b = read_file(testrom_path("demo.bin"));
    // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and cannot
    // be used in a function that returns one. The helpers here therefore carry on after a failure.
    EXPECT_GT(b.size(), 0x200u) << "the demo cartridge is missing (testroms target)";
    return b;
}

// The demo with a header that asks for a European (50 Hz) machine.
Bytes pal_demo() {
    Bytes b = demo();
    // The region field of the cartridge header starts at 0x1F0. The size check keeps the copy
    // inside the image when the file was missing and demo() came back empty.
    if (b.size() > 0x200) std::memcpy(b.data() + 0x1F0, "E   ", 4);
    return b;
}

// The demo in 32-cell mode: every write of VDP register 12 keeps its other bits and drops H40.
Bytes narrow_demo() {
    Bytes b = demo();
    int patched = 0;
    for (size_t i = 0; i + 1 < b.size(); i += 2) {
        // A VDP register write is a word of 0x80 plus the register number, then the value, so 0x8C
        // is register 12. Both H40 bits (0x81) must be set to match: 0x8C81 becomes 0x8C00 and
        // 0x8C89 becomes 0x8C08. Stepping by two keeps to the 68000's word boundaries.
        if (b[i] == 0x8C && (b[i + 1] & 0x81) == 0x81) {
            b[i + 1] &= uint8_t(~0x81);
            ++patched;
        }
    }
    EXPECT_GE(patched, 2) << "the demo no longer writes register 12 where it did";
    return b;
}

// Three bytes per pixel, rows packed, the layout that host_picture_rgb() also gives, so the two
// can be compared with ==.
struct Picture {
    std::vector<uint8_t> rgb;
    unsigned width = 0, height = 0;
};

// vexo-run's picture after `frames` frames of `image`, with no buttons held.
Picture vexo_run_picture(const Bytes& image, int frames, const std::string& flags) {
    const std::string rom = temp_path("run.bin"), png = temp_path("run.png");
    write_file(rom, image);
    // The paths are quoted for the shell, while flags go in bare so that they may hold several
    // words or none.
    std::string command = std::string(VEXO_RUN) + " --quiet --frames " + std::to_string(frames) + " " + flags +
                          " --screenshot '" + png + "' '" + rom + "'";
    Picture p;
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    EXPECT_TRUE(png_read_rgb(png, &p.rgb, &p.width, &p.height)) << "no picture from " << command;
    std::remove(rom.c_str());
    std::remove(png.c_str());
    return p;
}

// vexo-run's sound of `frames` frames: interleaved stereo samples after the 44-byte header.
std::vector<int16_t> vexo_run_sound(const Bytes& image, int frames, const std::string& flags) {
    const std::string rom = temp_path("run.bin"), wav = temp_path("run.wav");
    write_file(rom, image);
    std::string command = std::string(VEXO_RUN) + " --quiet --frames " + std::to_string(frames) + " " + flags +
                          " --wav '" + wav + "' '" + rom + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    Bytes bytes = read_file(wav);
    // A file of 44 bytes or fewer gives no samples, which keeps the subtraction from wrapping
    // below zero. 48 bytes give two samples, one stereo pair.
    std::vector<int16_t> samples(bytes.size() > 44 ? (bytes.size() - 44) / 2 : 0);
    // The samples are copied as they lie in the file, little-endian, so this relies on a
    // little-endian machine.
    if (!samples.empty()) std::memcpy(samples.data(), bytes.data() + 44, samples.size() * 2);
    std::remove(rom.c_str());
    std::remove(wav.c_str());
    return samples;
}

// Builds the archive through a temporary file, which is read back and removed, so the tests can
// hand the core bytes as they do for a plain image.
Bytes zipped(const Bytes& member) {
    const std::string path = temp_path("cart.zip");
    zipFile zip = zipOpen(path.c_str(), APPEND_STATUS_CREATE);
    EXPECT_NE(zip, nullptr);
    zipOpenNewFileInZip(zip, "demo.bin", nullptr, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, Z_DEFAULT_COMPRESSION);
    zipWriteInFileInZip(zip, member.data(), unsigned(member.size()));
    zipCloseFileInZip(zip);
    zipClose(zip, nullptr);
    Bytes bytes = read_file(path);
    std::remove(path.c_str());
    return bytes;
}

// Entry f of both lists belongs to the same frame, so two recordings can be compared frame by
// frame.
struct Frames {
    std::vector<std::vector<uint32_t>> pictures;
    std::vector<std::vector<int16_t>> sound;
};

// Runs n frames and keeps the picture and sound of each. The buttons depend on the frame number
// within this call alone, so two calls with the same n from the same state must give the same
// result; the replay tests rest on that.
Frames run(int n) {
    Frames out;
    for (int f = 0; f < n; ++f) {
        // Bit 4 changes the direction after 16 frames: 0 to 15 hold down, 16 to 31 hold right, 32
        // to 47 hold down again. The movement gives the pictures something to differ in.
        host.held[0] = f & 16 ? 1u << RETRO_DEVICE_ID_JOYPAD_RIGHT : 1u << RETRO_DEVICE_ID_JOYPAD_DOWN;
        host.core.run();
        out.pictures.push_back(host.picture);
        out.sound.push_back(host.sound);
    }
    // Released, so that a direct host.core.run() after this one starts with no buttons held.
    host.held[0] = 0;
    return out;
}

// Asks for the size afresh at each call, so the buffer fits whatever the core reports at that
// moment.
Bytes serialize() {
    Bytes b(host.core.serialize_size());
    EXPECT_GT(b.size(), 0u);
    EXPECT_TRUE(host.core.serialize(b.data(), b.size()));
    return b;
}

// One core serves all the tests in the process, so what a test leaves in it would reach the next.
// SetUp resets the host's side and the pads, and TearDown unloads the cartridge.
class Libretro : public ::testing::Test {
protected:
    void SetUp() override {
        // A static local, so the library is opened for the first test and the later ones reuse the
        // result, a failure included.
        static bool opened = host_open(VEXO_LIBRETRO_CORE);
        ASSERT_TRUE(opened) << host.error;
        // What the core said when it was opened stays; everything else starts afresh.
        RetroHost fresh;
        // The function table and the option list are filled while the core is being opened, which
        // happens once; a blank host would lose them for good.
        fresh.core = host.core;
        fresh.variables_offered = host.variables_offered;
        host = fresh;
        // The core stays open between tests and would keep the devices that an earlier test
        // plugged in.
        for (unsigned port = 0; port < 2; ++port) host.core.set_controller_port_device(port, RETRO_DEVICE_JOYPAD);
    }
    void TearDown() override {
        // Also runs after tests that have already unloaded their cartridge, so the core has to
        // accept an unload with nothing loaded.
        host.core.unload_game();
        host.take_xrgb8888 = true;
    }

    // Loads `image` with the options given and checks the frontend was asked for the format it
    // takes: XRGB8888, else RGB565.
    void load(const Bytes& image, std::map<std::string, std::string> options = {}) {
        host.options = std::move(options);
        // A failed ASSERT leaves this helper but not the test that called it, which goes on with
        // no usable cartridge.
        ASSERT_TRUE(host_load(image));
        // SetUp puts pixel_format back to -1, so the first load of a test passes only if the core
        // asked for its format since then.
        ASSERT_EQ(host.pixel_format, host.take_xrgb8888 ? RETRO_PIXEL_FORMAT_XRGB8888 : RETRO_PIXEL_FORMAT_RGB565);
    }
};

TEST_F(Libretro, DescribesItselfAsAMegaDriveCore) {
    EXPECT_EQ(host.core.api_version(), unsigned(RETRO_API_VERSION));
    retro_system_info info{};
    host.core.get_system_info(&info);
    EXPECT_STREQ(info.valid_extensions, "bin|gen|md|smd|zip");
    EXPECT_STREQ(info.library_version, "0.047") << "the program's version, as its title shows it";
    EXPECT_FALSE(info.need_fullpath) << "the frontend hands bytes; the adapter needs no path";
    // Comparing whole sets catches an option added as well as one removed, in whatever order they
    // are offered.
    std::set<std::string> keys;
    for (const retro_variable& v : host.variables_offered) keys.insert(v.key);
    EXPECT_EQ(keys, (std::set<std::string>{"vexo_region", "vexo_renderer", "vexo_shadow_highlight", "vexo_z80",
                                           "vexo_sample_rate", "vexo_sound_filter"}));
}

// Runs a cartridge in the core and in vexo-run for the same number of frames and compares the last
// pictures byte for byte. Each case pairs the core's options with the command-line flags that
// should mean the same.
TEST_F(Libretro, PicturesMatchVexoRun) {
    struct Case {
        const char* what;
        Bytes image;
        std::map<std::string, std::string> options;
        const char* flags;
        unsigned width;
    };
    const Case cases[] = {
        {"40-cell NTSC", demo(), {}, "", 320},
        {"32-cell picture cropped to its 256 columns", narrow_demo(), {}, "", 256},
        {"PAL machine", pal_demo(), {}, "", 320},
        {"fast renderer", demo(), {{"vexo_renderer", "Fast"}}, "--fast", 320},
        {"fast renderer, 32 cells", narrow_demo(), {{"vexo_renderer", "Fast"}}, "--fast", 256},
        {"shadow/highlight off", demo(), {{"vexo_shadow_highlight", "Disabled"}}, "--no-shadow", 320},
    };
    constexpr int frames = 150;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Picture expected = vexo_run_picture(c.image, frames, c.flags);
        load(c.image, c.options);
        // Calls the core directly instead of run(), which would hold direction buttons that
        // vexo-run's side does not.
        for (int f = 0; f < frames; ++f) host.core.run();
        EXPECT_EQ(host.video_calls, frames);
        ASSERT_EQ(host.width, c.width);
        ASSERT_EQ(host.height, 224u);
        ASSERT_EQ(expected.width, host.width);
        ASSERT_EQ(expected.height, host.height);
        std::vector<uint8_t> got = host_picture_rgb();
        EXPECT_TRUE(got == expected.rgb) << "the picture differs from vexo-run's";
        // Two blank pictures would match as well, so the frame must also hold more than 16
        // colours.
        EXPECT_GT(std::set<uint32_t>(host.picture.begin(), host.picture.end()).size(), 16u) << "hardly a picture";
        host.core.unload_game();
        // The next case again expects exactly 150 calls, counted from zero.
        host.video_calls = 0;
    }
}

// A frontend that takes only RGB565 gets the core's own 5-6-5 frames: the same pictures, each
// of its colours standing for one colour of the XRGB8888 frames, whose levels are the console's.
TEST_F(Libretro, FrontendsTakingOnlyRgb565GetTheSamePictures) {
    for (const char* renderer : {"Accurate", "Fast"}) {
        SCOPED_TRACE(renderer);
        std::vector<uint32_t> xrgb;
        // XRGB8888 goes first and is saved in xrgb. The second pass then leaves the raw 5-6-5
        // frame in picture_565 and its widened form in picture, so all three show frame 150.
        for (bool take_xrgb : {true, false}) {
            host.take_xrgb8888 = take_xrgb;
            load(demo(), {{"vexo_renderer", renderer}});
            for (int f = 0; f < 150; ++f) host.core.run();
            if (take_xrgb) xrgb = host.picture;
            host.core.unload_game();
        }
        ASSERT_EQ(host.picture_565.size(), xrgb.size());
        std::map<uint16_t, uint32_t> level_of;
        int widened = 0;
        for (size_t i = 0; i < xrgb.size(); ++i) {
            // emplace keeps an entry that exists, so it->second is the level first seen for this
            // 5-6-5 colour. A later pixel of the same colour with another level fails below.
            const auto [it, first] = level_of.emplace(host.picture_565[i], xrgb[i]);
            // Counted once per colour, not per pixel, so that it can be set against the number of
            // colours.
            if (first) widened += host.picture[i] == xrgb[i];
            ASSERT_EQ(it->second, xrgb[i]) << "pixel " << i << ": one 5-6-5 colour, two levels";
        }
        EXPECT_GT(level_of.size(), 16u) << "hardly a picture";
        // At least one colour must differ from its widened value. If all were equal, the core
        // would be sending widened 5-6-5 colours and not the console's levels.
        EXPECT_LT(widened, int(level_of.size())) << "the XRGB8888 levels are the 5-6-5 ones widened";
    }
}

TEST_F(Libretro, SoundMatchesVexoRun) {
    struct Case {
        const char* what;
        Bytes image;
        const char* rate;
    };
    const Case cases[] = {{"NTSC at 44100 Hz", demo(), "44100"}, {"PAL at 22050 Hz", pal_demo(), "22050"}};
    constexpr int frames = 120;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<int16_t> expected = vexo_run_sound(c.image, frames, std::string("--rate ") + c.rate);
        load(c.image, {{"vexo_sample_rate", c.rate}});
        std::vector<int16_t> got;
        for (int f = 0; f < frames; ++f) {
            host.core.run();
            // host.sound holds one batch, so it is appended after each frame to build the length
            // that vexo-run writes to its file.
            got.insert(got.end(), host.sound.begin(), host.sound.end());
        }
        ASSERT_EQ(got.size(), expected.size());
        EXPECT_TRUE(got == expected) << "the sound differs from vexo-run's";
        // Fails when all the samples are zero, since two silent recordings would also be equal.
        EXPECT_NE(std::count(got.begin(), got.end(), 0), std::ptrdiff_t(got.size())) << "silence proves nothing";
        host.core.unload_game();
    }
}

TEST_F(Libretro, OneBatchOfSamplesPerFrameAtTheConsolesRate) {
    struct Case {
        const char* what;
        Bytes image;
        const char* rate;
        double fps;
        unsigned region;
        // The nominal rate divided by 60 or 50: 44100 / 60 = 735, 44100 / 50 = 882, 48000 / 60 =
        // 800 and 22050 / 50 = 441.
        size_t samples;
        // Last and with a default, so the cases that leave the region to the cartridge can omit
        // it.
        const char* region_option = "Auto";
    };
    const Case cases[] = {
        {"NTSC 44100 Hz", demo(), "44100", ntsc_fps, RETRO_REGION_NTSC, 735},
        {"PAL 44100 Hz", pal_demo(), "44100", pal_fps, RETRO_REGION_PAL, 882},
        {"NTSC 48000 Hz", demo(), "48000", ntsc_fps, RETRO_REGION_NTSC, 800},
        {"PAL 22050 Hz", pal_demo(), "22050", pal_fps, RETRO_REGION_PAL, 441},
        {"NTSC cartridge on a European console", demo(), "44100", pal_fps, RETRO_REGION_PAL, 882, "Europe"},
        {"PAL cartridge on an American console", pal_demo(), "44100", ntsc_fps, RETRO_REGION_NTSC, 735, "USA"},
        {"PAL cartridge on a Japanese console", pal_demo(), "44100", ntsc_fps, RETRO_REGION_NTSC, 735, "Japan"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        load(c.image, {{"vexo_sample_rate", c.rate}, {"vexo_region", c.region_option}});
        EXPECT_EQ(host.core.get_region(), c.region);
        retro_system_av_info av{};
        host.core.get_system_av_info(&av);
        EXPECT_NEAR(av.timing.fps, c.fps, 1e-5);
        // The reported rate is checked through its quotient with the frame rate, which must be the
        // whole number of samples that a batch holds. A plain 44100 over 59.922743 would give
        // about 735.95 and fail.
        EXPECT_NEAR(av.timing.sample_rate / av.timing.fps, double(c.samples), 1e-9)
            << "the frontend would expect another count per frame";
        EXPECT_EQ(av.geometry.base_width, 320u);
        EXPECT_EQ(av.geometry.base_height, 224u);
        EXPECT_EQ(av.geometry.max_height, 240u);
        // Counts from 1 so that f is the number of batches due after this run; audio_calls is put
        // back to zero after each case for the same reason.
        for (int f = 1; f <= 12; ++f) {
            host.core.run();
            ASSERT_EQ(host.audio_calls, f) << "one batch per frame";
            ASSERT_EQ(host.sound_frames, c.samples);
        }
        host.core.unload_game();
        host.audio_calls = 0;
    }
}

TEST_F(Libretro, ANewSampleRateReachesTheFrontend) {
    load(demo());
    host.core.run();
    EXPECT_EQ(host.sound_frames, 735u);
    host.options["vexo_sample_rate"] = "32000";
    // The core learns of the change by asking for it during the next run, so the new option value
    // has to be in place before the flag is raised.
    host.options_changed = true;
    host.core.run();
    EXPECT_EQ(host.av_info_changes, 1);
    EXPECT_NEAR(host.av_info_set.timing.sample_rate / host.av_info_set.timing.fps, 533.0, 1e-9);
    // The frame that picks up the change already has the new length: 32000 / 60 is 533.3, cut to
    // 533.
    EXPECT_EQ(host.sound_frames, 533u);
}

// Saves a state, plays 40 frames, goes back and plays them again. Pictures must be equal, while of
// the sound just the sample counts are compared here.
TEST_F(Libretro, UnserializeReplaysTheSameFrames) {
    load(demo());
    run(100);
    Bytes state = serialize();
    const size_t size = host.core.serialize_size();
    Frames first = run(40);
    EXPECT_EQ(host.core.serialize_size(), size) << "rewind and run-ahead need one size for the whole game";
    ASSERT_TRUE(host.core.unserialize(state.data(), state.size()));
    Frames again = run(40);
    for (size_t f = 0; f < first.pictures.size(); ++f) {
        ASSERT_EQ(first.pictures[f], again.pictures[f]) << "picture of frame " << f;
        ASSERT_EQ(first.sound[f].size(), again.sound[f].size()) << "sample count of frame " << f;
    }
    // If the demo stood still, the replayed pictures would match even without a working restore.
    EXPECT_NE(first.pictures.front(), first.pictures.back()) << "the demo stood still";
    Bytes small(size - 1);
    EXPECT_FALSE(host.core.serialize(small.data(), small.size())) << "a buffer too small must fail";
}

// Rewind and run-ahead keep buffers of the size they first saw, so no option may change it.
TEST_F(Libretro, StateSizeStaysWhateverTheOptions) {
    load(demo());
    run(10);
    const size_t size = host.core.serialize_size();
    const std::pair<const char*, const char*> changes[] = {
        {"vexo_renderer", "Fast"}, {"vexo_z80", "Disabled"}, {"vexo_shadow_highlight", "Disabled"},
        {"vexo_sample_rate", "22050"}, {"vexo_region", "Europe"},
    };
    // The options stay set from one turn to the next, so the changes pile up and the later sizes
    // are taken with the earlier ones still in force.
    for (const auto& [key, value] : changes) {
        SCOPED_TRACE(std::string(key) + " " + value);
        host.options[key] = value;
        host.options_changed = true;
        // The first of these frames lets the core notice the changed option, and the second runs
        // wholly under it.
        run(2);
        EXPECT_EQ(host.core.serialize_size(), size);
        Bytes state = serialize();
        EXPECT_TRUE(host.core.unserialize(state.data(), state.size()));
    }
    host.core.set_controller_port_device(0, RETRO_DEVICE_SUBCLASS(RETRO_DEVICE_JOYPAD, 0));
    host.core.set_controller_port_device(1, RETRO_DEVICE_SUBCLASS(RETRO_DEVICE_JOYPAD, 0));
    EXPECT_EQ(host.core.serialize_size(), size) << "three-button pads";
}

TEST_F(Libretro, UnserializeReplaysTheSameSound) {
    load(demo());
    run(100);
    Bytes state = serialize();
    Frames first = run(20);
    ASSERT_TRUE(host.core.unserialize(state.data(), state.size()));
    Frames again = run(20);
    // Compares the sample values themselves, so sound state missing from the saved state would
    // show even where the batch lengths agree.
    EXPECT_EQ(first.sound, again.sound) << "rewind and run-ahead replay the sound too";
}

// Hands the core states that it must refuse, then runs one frame to see that the machine still
// stands exactly where the good state put it.
TEST_F(Libretro, DamagedStatesAreRefusedAndChangeNothing) {
    // A state of another cartridge has this one's size: only its header names the other.
    load(read_file(testrom_path("smoke.bin")));
    run(20);
    const Bytes other = serialize();
    host.core.unload_game();
    load(demo());
    run(50);
    Bytes good = serialize();
    ASSERT_EQ(other.size(), good.size());
    host.core.run();
    // The frame that follows the good state with no buttons held. Each case below must arrive at
    // this picture again.
    const std::vector<uint32_t> next = host.picture;

    // Copies of the good state with one byte changed: byte 1 lies in the marker, and byte 8 is the
    // one by which the version is moved down or up.
    Bytes marker = good, older = good, newer = good;
    marker[1] ^= 0xFF;
    older[8] -= 1;
    newer[8] += 1;
    struct Case {
        const char* what;
        Bytes blob;
    };
    const Case cases[] = {
        {"truncated", Bytes(good.begin(), good.end() - 1)},
        {"one byte too many", [&] { Bytes b = good; b.push_back(0); return b; }()},
        {"empty", {}},
        {"wrong marker", marker},
        {"an older version laid out as this one", older},
        {"a newer version", newer},
        {"a state of another cartridge", other},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Puts the machine back to the known point before each refusal, because the case before it
        // has run a frame further.
        ASSERT_TRUE(host.core.unserialize(good.data(), good.size()));
        // An empty vector may have a null data(), so the empty case passes a real pointer with
        // size 0. It then tests the size, and the null pointer has its own check after the loop.
        EXPECT_FALSE(host.core.unserialize(c.blob.empty() ? good.data() : c.blob.data(), c.blob.size()));
        host.core.run();
        EXPECT_EQ(host.picture, next) << "a refused state changed the machine";
    }
    EXPECT_FALSE(host.core.unserialize(nullptr, good.size()));
}

TEST_F(Libretro, HostileImagesAreRefusedOrRunSafely) {
    Bytes noise(4096);
    uint32_t x = 12345;
    // A fixed seed gives the same 4096 bytes in each run, so a failure can be repeated. The byte
    // comes from bits 16 to 23, as the low bits of such a generator repeat after short periods.
    for (uint8_t& b : noise) b = uint8_t((x = x * 1103515245 + 12345) >> 16);
    Bytes broken_zip = zipped(demo());
    // A zip keeps its directory at the end, so the front half has the signature and some data but
    // no list of members.
    broken_zip.resize(broken_zip.size() / 2);
    struct Case {
        const char* what;
        Bytes image;
        bool loads;
    };
    const Case cases[] = {
        {"empty", {}, false},
        {"not really a zip", {'P', 'K', 3, 4, 0, 0}, false},
        {"a zip cut in half", broken_zip, false},
        {"larger than the mapper can describe", Bytes(8 * 1024 * 1024 + 16384 + 1), false},
        {"one byte", {0x4E}, true},
        {"noise", noise, true},
        {"an image whose header says 'RA' with a lying window", [] {
             Bytes b(0x400, 0);
             // The length is given because the literal contains zero bytes. The window it declares
             // starts at 0xFFFFFF00 and ends at 1, so its end lies far below its start.
             std::memcpy(b.data() + 0x1B0, "RA\xF8\x20\xFF\xFF\xFF\x00\x00\x00\x00\x01", 12);
             return b;
         }(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        host.options.clear();
        // Calls host_load directly, as load() would treat a refusal as a failure.
        ASSERT_EQ(host_load(c.image), c.loads);
        if (c.loads) {
            // The bytes need not be a sensible program: the core must get through the frames, and
            // its state must still save and load.
            run(30);
            Bytes state = serialize();
            run(5);
            EXPECT_TRUE(host.core.unserialize(state.data(), state.size()));
        } else {
            // Nothing is loaded: the frontend's calls find nothing and do nothing.
            host.core.run();
            EXPECT_EQ(host.video_calls, 0);
            EXPECT_EQ(host.core.serialize_size(), 0u);
            EXPECT_EQ(host.core.get_memory_data(RETRO_MEMORY_SAVE_RAM), nullptr);
        }
        host.core.unload_game();
        // The refused cases expect a count of zero, so no frames may carry over from a case that
        // ran.
        host.video_calls = 0;
    }
}

TEST_F(Libretro, ZippedCartridgeLoadsAsThePlainOne) {
    load(demo());
    run(60);
    const std::vector<uint32_t> plain = host.picture;
    host.core.unload_game();
    load(zipped(demo()));
    // Both passes start at a fresh load and hold the same buttons frame by frame, so a difference
    // can come only from how the image was unpacked.
    run(60);
    EXPECT_EQ(host.picture, plain);
}

// pad6.bin reads pad 1 with six TH pulses in every vertical interrupt and keeps each reading.
// Moving its two port addresses makes it read pad 2 instead.
Bytes pad_reader(unsigned port) {
    Bytes b = read_file(testrom_path("pad6.bin"));
    if (port == 0) return b;
    int patched = 0;
    for (size_t i = 0; i + 3 < b.size(); i += 2) {
        // Looks for the long words 0x00A10003 and 0x00A10009, the data and control ports of pad 1.
        // Adding 2 gives 0x00A10005 and 0x00A1000B, the same ports of pad 2.
        if (b[i] == 0x00 && b[i + 1] == 0xA1 && b[i + 2] == 0x00 && (b[i + 3] == 0x03 || b[i + 3] == 0x09)) {
            b[i + 3] += 2;
            ++patched;
        }
    }
    EXPECT_GE(patched, 3) << "pad6.bin no longer addresses pad 1 where it did";
    return b;
}

TEST_F(Libretro, PadsReachBothPorts) {
    constexpr unsigned three = RETRO_DEVICE_SUBCLASS(RETRO_DEVICE_JOYPAD, 0);
    // Turns a button number into its bit, the form that host.held uses.
    auto id = [](unsigned i) { return uint16_t(1u << i); };
    struct Case {
        const char* what;
        unsigned port;
        unsigned devices[2];
        uint16_t held;
        uint8_t reads[6];  // TH high and TH low of the first three pulses
    };
    // A held button reads as 0. With nothing held the first pulse gives 0x7F and 0x33; A and Start
    // clear bits 4 and 5 of the second, leaving 0x03. Up and left clear bits 0 and 2 of the first,
    // leaving 0x7A, but TH low carries up alone, hence 0x32. A six-button pad shows itself by 0x30
    // in the second pulse and gives X, Y, Z and Mode in the third; a three-button pad repeats the
    // first pulse.
    const Case cases[] = {
        {"nothing held", 0, {RETRO_DEVICE_JOYPAD, RETRO_DEVICE_JOYPAD}, 0, {0x7F, 0x33, 0x7F, 0x30, 0x7F, 0x3F}},
        {"Y and Start are A and Start", 0, {RETRO_DEVICE_JOYPAD, RETRO_DEVICE_JOYPAD},
         uint16_t(id(RETRO_DEVICE_ID_JOYPAD_Y) | id(RETRO_DEVICE_ID_JOYPAD_START)), {0x7F, 0x03, 0x7F, 0x00, 0x7F, 0x0F}},
        {"B and A are B and C", 0, {RETRO_DEVICE_JOYPAD, RETRO_DEVICE_JOYPAD},
         uint16_t(id(RETRO_DEVICE_ID_JOYPAD_B) | id(RETRO_DEVICE_ID_JOYPAD_A)), {0x4F, 0x33, 0x4F, 0x30, 0x4F, 0x3F}},
        {"L X R Select are X Y Z Mode", 0, {RETRO_DEVICE_JOYPAD, RETRO_DEVICE_JOYPAD},
         uint16_t(id(RETRO_DEVICE_ID_JOYPAD_L) | id(RETRO_DEVICE_ID_JOYPAD_X) | id(RETRO_DEVICE_ID_JOYPAD_R) |
                  id(RETRO_DEVICE_ID_JOYPAD_SELECT)),
         {0x7F, 0x33, 0x7F, 0x30, 0x70, 0x3F}},
        {"d-pad up and left", 0, {RETRO_DEVICE_JOYPAD, RETRO_DEVICE_JOYPAD},
         uint16_t(id(RETRO_DEVICE_ID_JOYPAD_UP) | id(RETRO_DEVICE_ID_JOYPAD_LEFT)), {0x7A, 0x32, 0x7A, 0x30, 0x7F, 0x3F}},
        {"three-button pads: no X, and the plain protocol", 0, {three, three},
         uint16_t(id(RETRO_DEVICE_ID_JOYPAD_L) | id(RETRO_DEVICE_ID_JOYPAD_Y)), {0x7F, 0x23, 0x7F, 0x23, 0x7F, 0x23}},
        {"a three-button pad beside a six-button one holds no X", 0, {three, RETRO_DEVICE_JOYPAD},
         uint16_t(id(RETRO_DEVICE_ID_JOYPAD_L)), {0x7F, 0x33, 0x7F, 0x30, 0x7F, 0x3F}},
        {"no device: nothing held", 0, {RETRO_DEVICE_NONE, RETRO_DEVICE_JOYPAD},
         uint16_t(id(RETRO_DEVICE_ID_JOYPAD_Y)), {0x7F, 0x33, 0x7F, 0x30, 0x7F, 0x3F}},
        {"pad 2", 1, {RETRO_DEVICE_JOYPAD, RETRO_DEVICE_JOYPAD},
         uint16_t(id(RETRO_DEVICE_ID_JOYPAD_Y) | id(RETRO_DEVICE_ID_JOYPAD_L)), {0x7F, 0x23, 0x7F, 0x20, 0x7B, 0x2F}},
    };
    // Runs the whole table twice, so that both branches of input_state() must lead to the same
    // readings.
    for (bool bitmasks : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (bitmasks ? ", one call per pad" : ", one call per button"));
            host.offer_bitmasks = bitmasks;
            host.core.deinit();  // the bitmask offer is taken at init
            host.core.init();
            load(pad_reader(c.port));
            // Set after deinit and init, so the devices of this case are the ones in place when
            // the frames run.
            for (unsigned p = 0; p < 2; ++p) host.core.set_controller_port_device(p, c.devices[p]);
            host.held[0] = host.held[1] = 0;
            host.held[c.port] = c.held;
            // The other port holds everything, to show it is not the one read.
            host.held[1 - c.port] = 0x0FFF;
            host.core.run();
            host.core.run();
            // The RAM is read as 16-bit words in the machine's own order, so byte addresses are
            // halved: the count at 0x200 is index 256 and the first reading at 0x10 is index 8.
            const auto* ram = static_cast<const uint16_t*>(host.core.get_memory_data(RETRO_MEMORY_SYSTEM_RAM));
            ASSERT_NE(ram, nullptr);
            ASSERT_GE(ram[0x200 / 2], 1) << "the cartridge read no pad";
            // The readings alternate between TH high and TH low, so an odd i is a low one and i /
            // 2 + 1 is the pulse: i = 5 is the third pulse, TH low.
            for (int i = 0; i < 6; ++i)
                EXPECT_EQ(ram[0x10 / 2 + i], c.reads[i]) << "pulse " << i / 2 + 1 << (i & 1 ? ", TH low" : ", TH high");
            host.core.unload_game();
        }
    }
}

// Checks the memory that a frontend reaches through pointers: the save RAM's size and its contents
// across a reset, the 64 KB of work RAM, and null once the cartridge is gone.
TEST_F(Libretro, MemoryForSaveFilesAndCheats) {
    struct Case {
        const char* what;
        const char* declaration;  // 12 header bytes at 0x1B0, or null
        size_t save_ram;
    };
    // The second declaration runs from 0x200001 to 0x200FFF, and 0x1000 bytes are expected for it,
    // as many as lie from 0x200000 to 0x200FFF.
    const Case cases[] = {
        {"no declaration: the default 16 KB window", nullptr, 0x4000},
        {"the header's window", "RA\xF8\x20\x00\x20\x00\x01\x00\x20\x0F\xFF", 0x1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes image = demo();
        // Copies exactly 12 bytes because the declaration has zero bytes inside, where a string
        // copy would stop.
        if (c.declaration) std::memcpy(image.data() + 0x1B0, c.declaration, 12);
        load(image);
        ASSERT_EQ(host.core.get_memory_size(RETRO_MEMORY_SAVE_RAM), c.save_ram);
        auto* save = static_cast<uint8_t*>(host.core.get_memory_data(RETRO_MEMORY_SAVE_RAM));
        ASSERT_NE(save, nullptr);
        // The frontend fills the RAM from its .srm file after loading; a reset must keep it.
        save[0] = 0x5A;
        // Marks the last byte as well as the first, so a block shorter than the reported size has
        // a chance to show.
        save[c.save_ram - 1] = 0xA5;
        run(3);
        host.core.reset();
        run(3);
        // A frontend may hold on to this pointer, so the reset must keep the block itself and not
        // just its contents.
        EXPECT_EQ(host.core.get_memory_data(RETRO_MEMORY_SAVE_RAM), save);
        EXPECT_EQ(save[0], 0x5A);
        EXPECT_EQ(save[c.save_ram - 1], 0xA5);
        EXPECT_EQ(host.core.get_memory_size(RETRO_MEMORY_SYSTEM_RAM), 0x10000u);
        EXPECT_NE(host.core.get_memory_data(RETRO_MEMORY_SYSTEM_RAM), nullptr);
        host.core.unload_game();
    }
    EXPECT_EQ(host.core.get_memory_data(RETRO_MEMORY_SYSTEM_RAM), nullptr) << "nothing is loaded";
}

}  // namespace
