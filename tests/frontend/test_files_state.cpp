// Save states and cartridge RAM on the device's file system: a state loads whole or not at all,
// and the cartridge-RAM file follows its image.
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <vector>

#include "core/vexo_core.h"
#include "device_fixture.h"
#include "frontend/app_state.h"
#include "frontend/files.h"
#include "tests/common/testdata.h"

namespace {

// A snapshot of the whole machine as bytes, so that two moments can be compared with ==. It uses
// EXPECT because the ASSERT macros need a function that returns void.
std::vector<uint8_t> machine_state() {
    std::vector<uint8_t> s(core_state_size());
    EXPECT_EQ(core_state_save_memory(s.data(), s.size()), 0);
    return s;
}

std::string bytes(const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); }

void run_frames(int n) {
    for (int i = 0; i < n; ++i) core_frame(CoreFrame{});
}

}  // namespace

// Each test starts with the demo game inserted and its path set, as if it had been opened from
// \Storage Card\Games. The tests then call the frontend's own save and load functions and compare
// snapshots from machine_state.
class GameFiles : public HeadlessDevice {
protected:
    void SetUp() override {
        HeadlessDevice::SetUp();
        start_game_with(CoreConfig{}.options);
    }
    // Apart from SetUp so that a test can restart the game with other options. The caller first
    // ejects the game, shuts the core down and frees the old image, because rom_image is
    // overwritten here.
    void start_game_with(uint32_t options) {
        core_init(CoreConfig{options, 22050});
        ASSERT_EQ(core_load_file(testrom_path("demo.bin").c_str(), &rom_image, &rom_size), 0);
        ASSERT_EQ(core_insert(rom_image, rom_size), 0);
        std::wcscpy(rom_path, L"\\Storage Card\\Games\\demo.bin");
    }
    void TearDown() override {
        core_eject();
        core_exit();
        std::free(rom_image);
        // Cleared after the free so that no pointer to the released image is left behind.
        rom_image = nullptr;
        rom_size = 0;
        rom_path[0] = 0;
        HeadlessDevice::TearDown();
    }
};

TEST_F(GameFiles, SavedStateLoadsBackExactly) {
    run_frames(30);
    const std::vector<uint8_t> saved = machine_state();
    ASSERT_EQ(save_state_file(L"\\State.mds"), 0);
    // The file is the core's snapshot byte for byte, with nothing added around it.
    EXPECT_EQ(file(L"\\State.mds"), bytes(saved));
    run_frames(30);
    // If 30 more frames changed nothing, the comparison after loading would prove nothing.
    ASSERT_NE(machine_state(), saved);
    EXPECT_EQ(load_state_file(L"\\State.mds"), 0);
    EXPECT_EQ(machine_state(), saved);
}

TEST_F(GameFiles, UnfitStateFilesLeaveTheGameAsItWas) {
    run_frames(30);
    std::vector<uint8_t> good = machine_state();
    // Moves the machine away from `good`, so that even a partly loaded file would show as a
    // difference from `before`.
    run_frames(30);
    const std::vector<uint8_t> before = machine_state();

    std::vector<uint8_t> wrong_marker = good;
    wrong_marker[0] = 'X';
    std::vector<uint8_t> newer = good;
    // Byte 8 of the header holds the version; the test for older versions sets the same byte to
    // 68.
    newer[8] = 72;
    std::vector<uint8_t> longer = good;
    longer.push_back(0);
    struct Case {
        std::string file;
        const char* why;
    } cases[] = {
        {bytes(good).substr(0, good.size() / 2), "cut off in the middle of the video memory"},
        {bytes(good).substr(0, good.size() - 1), "one byte short of the last block"},
        {bytes(good).substr(0, 20), "shorter than the header"},
        {"", "empty"},
        {bytes(wrong_marker), "not a state"},
        {bytes(newer), "a version this program does not know"},
        {bytes(longer), "longer than any state of this machine"},
    };
    for (const Case& c : cases) {
        put_file(L"\\Bad.mds", c.file);
        EXPECT_EQ(load_state_file(L"\\Bad.mds"), 1) << c.why;
        // Checked after each file, because a loader that fails halfway would report 1 and still
        // have changed the machine.
        EXPECT_EQ(machine_state(), before) << c.why;
    }
    EXPECT_EQ(load_state_file(L"\\Missing.mds"), 1);
    EXPECT_EQ(machine_state(), before);
}

TEST_F(GameFiles, StateOfOtherOptionsIsRefusedBeforeAnythingLoads) {
    // Saved without the sound processors, the file lacks the last three blocks: it is refused
    // whole, where the core's stream loader alone runs out of data after the 68000 and video
    // blocks have already been overwritten.
    core_eject();
    core_exit();
    // The next start_game_with loads the image again into rom_image, so the old buffer has to be
    // freed here, after the core has let go of the game.
    std::free(rom_image);
    start_game_with(OPT_SIX_BUTTON);
    run_frames(20);
    ASSERT_EQ(save_state_file(L"\\Quiet.mds"), 0);
    core_eject();
    core_exit();
    std::free(rom_image);
    start_game_with(CoreConfig{}.options);
    run_frames(40);
    // The second game runs 40 frames against the 20 in the file, so the two states differ in
    // progress as well as in options.
    const std::vector<uint8_t> before = machine_state();
    EXPECT_EQ(load_state_file(L"\\Quiet.mds"), 1);
    EXPECT_EQ(machine_state(), before);
    // What the core's loader alone would have left: a machine half from the file.
    const std::string quiet = file(L"\\Quiet.mds");
    std::vector<uint8_t> q(quiet.begin(), quiet.end());
    struct Reader {
        std::vector<uint8_t>* d;
        size_t pos;
    } r{&q, 0};
    // Has the shape of fread. It captures nothing and finds its data through the stream pointer,
    // here a Reader with its position.
    auto read = [](void* buffer, size_t size, size_t count, void* stream) -> size_t {
        auto* rd = static_cast<Reader*>(stream);
        // A request larger than what is left copies nothing and returns 0. `pos` cannot pass the
        // size, so the subtraction does not wrap.
        if (size * count > rd->d->size() - rd->pos) return 0;
        std::memcpy(buffer, rd->d->data() + rd->pos, size * count);
        rd->pos += size * count;
        return count;
    };
    EXPECT_EQ(core_state_load(&r, read), 1);
    // The core's loader reports the failure but has already changed the machine, which is why
    // load_state_file has to judge the file before loading it.
    EXPECT_NE(machine_state(), before);
}

TEST_F(GameFiles, OlderVersionWithFewerBlocksStillLoads) {
    run_frames(30);
    const std::vector<uint8_t> saved = machine_state();
    // Version 68: no host palette and nothing after the video block.
    const size_t highpal = 65536 + 65536 + 8192 + 128 + 128, cpu_to_video = 96 + 32 + 64;
    std::vector<uint8_t> v68(saved.begin(), saved.begin() + 32 + highpal);
    // Skips the 128 bytes of the host palette, giving a file of 32 + 139520 + 192 = 139744 bytes.
    v68.insert(v68.end(), saved.begin() + 32 + highpal + 128, saved.begin() + 32 + highpal + 128 + cpu_to_video);
    // The version byte has to agree with the shorter layout, since it tells the loader which
    // blocks to expect.
    v68[8] = 68;
    put_file(L"\\Old.mds", bytes(v68));
    run_frames(30);
    ASSERT_EQ(load_state_file(L"\\Old.mds"), 0);
    const uint8_t* ram = core_work_ram();
    // Work RAM is the first block behind the header, hence the offset of 32.
    EXPECT_EQ(std::memcmp(ram, saved.data() + 32, core_work_ram_size), 0);
}

TEST_F(GameFiles, FailedSaveIsReportedAndLeavesNothingBehind) {
    // A folder with the name of the save file: the new content cannot take its place, so the save
    // has to fail and clean up.
    std::filesystem::create_directories(host(L"\\Locked.mds"));
    EXPECT_EQ(save_state_file(L"\\Locked.mds"), 1);
    EXPECT_FALSE(exists(L"\\Locked.mds.new"));
    EXPECT_TRUE(std::filesystem::is_directory(host(L"\\Locked.mds")));
}

TEST_F(GameFiles, CartRamFileBesideTheImage) {
    put_file(L"\\Storage Card\\Games\\demo.bin", "the image's folder");
    CoreCartRam ram = core_cart_ram();
    ASSERT_NE(ram.data, nullptr);
    // Neighbouring bytes differ (1, 8, 15 and so on, wrapping at 256), so shifted data would not
    // match.
    for (uint32_t i = 0; i < ram.size; ++i) ram.data[i] = uint8_t(i * 7 + 1);
    cart_ram_touched = true;  // as the game's own writes mark it
    write_cart_ram_file();
    const std::string written = file(L"\\Storage Card\\Games\\demo.srm");
    ASSERT_EQ(written.size(), ram.size);
    EXPECT_EQ(std::memcmp(written.data(), ram.data, ram.size), 0);
    EXPECT_FALSE(exists(L"\\Storage Card\\Games\\demo.srm.new"));

    // Read back into a fresh cartridge RAM; a short file fills only what it has.
    std::memset(ram.data, 0, ram.size);
    put_file(L"\\Storage Card\\Games\\demo.srm", written.substr(0, 100));
    read_cart_ram_file();
    EXPECT_EQ(std::memcmp(ram.data, written.data(), 100), 0);
    // In the full file this byte was 100 * 7 + 1 = 701, which is 189 modulo 256. Finding 0 shows
    // that reading stopped at the end of the 100 bytes.
    EXPECT_EQ(ram.data[100], 0);
    EXPECT_EQ(ram.data[ram.size - 1], 0);
}

TEST_F(GameFiles, MissingCartRamFileLeavesZerosAndNoRamWritesNothing) {
    CoreCartRam ram = core_cart_ram();
    // There is no .srm file yet. Reading has to leave the RAM at zero and must not create the
    // file.
    read_cart_ram_file();
    std::vector<uint8_t> zeros(ram.size, 0);
    EXPECT_EQ(std::memcmp(ram.data, zeros.data(), ram.size), 0);
    EXPECT_FALSE(exists(L"\\Storage Card\\Games\\demo.srm"));

    // After the game is gone (as after a failed load) nothing is created or truncated.
    put_file(L"\\Storage Card\\Games\\demo.srm", "saves");
    core_eject();
    core_exit();
    // rom_path still names the game, so the file could be found, but without a cartridge there is
    // no RAM to write and the old saves must stay.
    write_cart_ram_file();
    EXPECT_EQ(file(L"\\Storage Card\\Games\\demo.srm"), "saves");
    // Puts a running core with the game back, because TearDown ejects and shuts down once more.
    // rom_image has not been freed yet.
    core_init(CoreConfig{});
    core_insert(rom_image, rom_size);
}
