// What the player is told when something fails, and what stays as it was: a cartridge that does
// not load leaves the running game running, a game's memory that cannot be saved is reported and
// the old file kept, states and screenshots that fail say why.
#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/resource.h>

#include "core/vexo_core.h"
#include "platform/host.h"
#include "platform/text.h"
#include "tools/common/png_write.h"
#include "shell_fixture.h"

namespace {

// Runs the whole shell into failures and checks both what the player reads and what stays
// untouched. A test puts files on the storage card, launches, and queues the path and key presses
// before it sends the menu command that uses them up. Message boxes are then found in the call
// log, which is cleared beforehand so that a count of 1 belongs to that command. The running game
// is judged by snapshots of the machine's state, the saved files by their bytes.
class ShellFailures : public ShellTest {
protected:
    // Overwriting is allowed, so a test may put the same cartridge in place again for its next
    // case.
    void put_testrom(const char* name, const std::wstring& device_path) {
        std::filesystem::copy_file(testrom_path(name), host(device_path),
                                   std::filesystem::copy_options::overwrite_existing);
    }
    // Loads a cartridge from the menu, a Return ready for the message box a failure shows.
    void load(const std::wstring& device_path) {
        // Path and Return must both be waiting before the command goes out: the chooser takes the
        // one, a message box the other.
        choose(device_path);
        headless_press(VK_RETURN);
        command(IDM_LOAD_ROM);
    }
    // Counts logged message boxes whose line contains the text, so a caller may give just the
    // beginning of a message. Searching backwards from position 0 can match only at the start of
    // the line, which makes it a prefix test.
    size_t boxes_saying(const std::string& text) {
        size_t n = 0;
        for (const std::string& line : call_log_lines())
            n += line.rfind("MessageBoxW(", 0) == 0 && line.find(text) != std::string::npos;
        return n;
    }
    // Does nothing unless VEXO_PICTURES is set. The screen width goes into the file name, so
    // pictures from devices of different widths do not replace each other.
    void keep_picture(const char* what) {
        const char* dir = std::getenv("VEXO_PICTURES");
        if (!dir) return;
        std::vector<uint16_t> s(size_t(model.width) * model.height);
        for (int y = 0; y < model.height; ++y)
            for (int x = 0; x < model.width; ++x) s[size_t(y) * model.width + x] = *device_pixel(x, y);
        png_write_rgb565((std::string(dir) + "/" + what + "_" + std::to_string(model.width) + ".png").c_str(), s.data(),
                         model.width, model.height, model.width);
    }
    // Two equal snapshots mean the machine has neither run nor been changed in between. The check
    // is an EXPECT because an ASSERT cannot be used in a function that returns a value.
    std::vector<uint8_t> state_now() {
        std::vector<uint8_t> s(core_state_size());
        EXPECT_EQ(core_state_save_memory(s.data(), s.size()), 0);
        return s;
    }
};

TEST_F(ShellFailures, AFailedLoadRomLeavesTheRunningGameWhereItWas) {
    put_file(L"\\Storage Card\\empty.bin", "");
    // Starts with the four signature bytes of a zip entry and goes on with rubbish, so it is taken
    // for a zip and fails as a damaged one.
    put_file(L"\\Storage Card\\broken.zip", std::string("PK\x03\x04", 4) + std::string(300, 'x'));
    put_file(L"\\Storage Card\\header.smd", std::string(512, 'h'));
    put_file(L"\\Storage Card\\huge.bin", "");
    // Stretches the empty file to 9 MiB, 9437184 bytes, without the test having to build them in
    // memory.
    std::filesystem::resize_file(host(L"\\Storage Card\\huge.bin"), 9u << 20);
    struct Case {
        const wchar_t* path;
        const char* why;
    } cases[] = {
        {L"\\Storage Card\\empty.bin", "not a cartridge"},
        {L"\\Storage Card\\header.smd", "not a cartridge"},
        {L"\\Storage Card\\broken.zip", "damaged zip"},
        {L"\\Storage Card\\huge.bin", "too large"},
        {L"\\Storage Card\\what?.bin", "name not allowed"},
        {L"\\Storage Card\\missing.bin", "no such file"},
    };
    launch();
    open_demo();
    run_ms(300);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // The address is kept as well as the state: an unchanged pointer shows that the old image
        // was not swapped for a new copy.
        const uint8_t* image = rom_image;
        const uint64_t frames = shell_frames_run();
        const std::vector<uint8_t> before = state_now();
        call_log_clear();
        load(c.path);
        EXPECT_EQ(boxes_saying(std::string("Load Rom Failed! ") + utf8_from_wide(c.path) + ": " + c.why), 1u);
        EXPECT_EQ(rom_image, image) << "the old image stays in";
        // Has to be compared before the run_ms below, which moves the machine on.
        EXPECT_EQ(state_now(), before) << "the machine is where it was";
        EXPECT_STREQ(rom_path, demo_cartridge);
        EXPECT_EQ(run_state, RUN_RUNNING);
        run_ms(100);
        EXPECT_GT(shell_frames_run(), frames) << "and runs on";
    }
}

TEST_F(ShellFailures, CartridgeRamFileOnlyForAGameThatWroteIt) {
    put_testrom("cart_ram.bin", L"\\Storage Card\\saver.bin");
    launch();
    open_demo();
    run_ms(200);
    // Changing cartridges is a point where the demo's RAM would be saved, so the missing demo.srm
    // right after it is what counts.
    load(L"\\Storage Card\\saver.bin");
    EXPECT_FALSE(exists(L"\\Storage Card\\demo.srm")) << "the demo never writes its RAM";
    run_ms(200);
    quit();
    const std::string srm = file(L"\\Storage Card\\saver.srm");
    ASSERT_EQ(srm.size(), 16384u);
    // The length is given because the text begins with a zero byte. The game's letters lie at
    // offsets 1, 3, 5 and 7, with untouched zeros between them.
    EXPECT_EQ(srm.substr(0, 8), std::string("\0S\0A\0V\0E", 8));
}

TEST_F(ShellFailures, ALongerFileKeepsWhatLiesBeyondTheRam) {
    put_testrom("cart_ram.bin", L"\\Storage Card\\saver.bin");
    // 65536 bytes in two fills: the first 16384 match the cartridge's RAM, the other 49152 lie
    // beyond it. Different fill bytes show which part a save has touched.
    const std::string old = std::string(16384, '\x11') + std::string(49152, '\x77');
    put_file(L"\\Storage Card\\saver.srm", old);
    put_file(L"\\Storage Card\\demo.srm", old);
    launch();
    open_demo();
    run_ms(200);
    load(L"\\Storage Card\\saver.bin");
    run_ms(200);
    quit();
    EXPECT_EQ(file(L"\\Storage Card\\demo.srm"), old) << "a game that changed nothing leaves the file alone";
    const std::string saved = file(L"\\Storage Card\\saver.srm");
    ASSERT_EQ(saved.size(), old.size());
    // The 0x11 bytes between the letters come from the old file, so it was loaded into the RAM
    // before the game wrote. The literal is split before A and E because they are hex digits and
    // would otherwise be read as part of the escape.
    EXPECT_EQ(saved.substr(0, 8), std::string("\x11S\x11" "A\x11V\x11" "E", 8));
    EXPECT_EQ(saved.substr(16384), old.substr(16384));
}

// The full disk is a file-size limit (SIGXFSZ ignored, so the write fails instead of killing
// the process); a folder in the file's place stands for a folder that refuses the new file.
TEST_F(ShellFailures, CartridgeRamThatCannotBeSavedIsReportedAndTheOldFileKept) {
    struct Case {
        const char* what;
        bool full_disk;
        const char* why;
    } cases[] = {{"full disk", true, "the disk is full"}, {"folder in the way", false, "cannot write"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        restart();
        std::filesystem::create_directories(host(L"\\Storage Card"));
        put_testrom("cart_ram.bin", L"\\Storage Card\\saver.bin");
        const std::string old(16384, '\x42');
        // Clears a file or a whole folder of that name, whichever is there, so the case can set up
        // its own obstacle.
        std::filesystem::remove_all(host(L"\\Storage Card\\saver.srm"));
        if (c.full_disk)
            put_file(L"\\Storage Card\\saver.srm", old);
        else
            std::filesystem::create_directories(host(L"\\Storage Card\\saver.srm"));
        launch();
        shell_configure(ShellRunOptions{});
        load(L"\\Storage Card\\saver.bin");
        run_ms(200);
        settings.FPSLimit = 37;  // a setting changed in the run
        call_log_clear();
        // The closing is done step by step here, because the Return and the size limit must be in
        // place after the loop has ended and before shell_finish saves.
        SendMessageW(main_window, WM_CLOSE, 0, 0);
        while (shell_step()) {
        }
        headless_press(VK_RETURN);
        rlimit before{};
        getrlimit(RLIMIT_FSIZE, &before);
        auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
        if (c.full_disk) {
            rlimit small = before;
            // 8192 is half of the 16384 bytes to be saved, so the write cannot complete. Lowering
            // only the soft limit lets the process raise it again afterwards.
            small.rlim_cur = 8192;
            setrlimit(RLIMIT_FSIZE, &small);
        }
        shell_finish();
        // Limit and signal handler hold for the whole process, so both are put back before the
        // checks and their output.
        setrlimit(RLIMIT_FSIZE, &before);
        std::signal(SIGXFSZ, old_handler);
        EXPECT_EQ(boxes_saying(std::string("Cannot save the game's memory to \\Storage Card\\saver.srm: ") + c.why), 1u);
        EXPECT_EQ(shell_exit_status(), 1);
        if (c.full_disk) EXPECT_EQ(file(L"\\Storage Card\\saver.srm"), old);
        else EXPECT_TRUE(std::filesystem::is_directory(host(L"\\Storage Card\\saver.srm")));
        // A failed save must not leave its unfinished new file beside the old one.
        EXPECT_FALSE(exists(L"\\Storage Card\\saver.srm.new"));
        // The registry file writes numbers in hex: 37 is 2 * 16 + 5, hence 25. A failed game save
        // must not keep the settings from being stored.
        EXPECT_NE(registry_text().find("\"FPSLimit\"=dword:00000025"), std::string::npos) << "the settings were saved";
    }
}

TEST_F(ShellFailures, StatesOfferTheGamesNameAndReportWhatFailed) {
    // The folder goes and only the last extension is replaced: game.v1.zip keeps its .v1, and a
    // name without an extension simply gains .mds.
    struct Name {
        const wchar_t* image;
        const wchar_t* state;
    } names[] = {{L"\\Storage Card\\Cave Story.bin", L"Cave Story.mds"},
                 {L"\\roms\\game.v1.zip", L"game.v1.mds"},
                 {L"\\roms\\demo", L"demo.mds"}};
    for (const Name& n : names) EXPECT_EQ(default_state_name(n.image), n.state) << utf8_from_wide(n.image);

    launch();
    open_demo();
    run_ms(100);
    tap(120, 100);
    headless_press(VK_RETURN);  // Save As with the name it offers
    command(IDM_SAVE_STATE);
    EXPECT_TRUE(exists(L"\\Storage Card\\demo.mds"));

    put_file(L"\\Storage Card\\junk.mds", "not a state");
    // A folder under the state's name cannot be opened as a file, which makes the save fail.
    std::filesystem::create_directories(host(L"\\Storage Card\\folder.mds"));
    // The message for junk.mds stops before the reason, so any wording of it passes; the other two
    // are checked with theirs.
    struct Case {
        UINT command;
        const wchar_t* path;
        const char* message;
    } cases[] = {
        {IDM_LOAD_STATE, L"\\Storage Card\\junk.mds", "Cannot load the state from \\Storage Card\\junk.mds: "},
        {IDM_LOAD_STATE, L"\\Storage Card\\none.mds", "Cannot load the state from \\Storage Card\\none.mds: no such file"},
        {IDM_SAVE_STATE, L"\\Storage Card\\folder.mds", "Cannot save the state to \\Storage Card\\folder.mds: cannot write"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // Pauses the game. Each case ends with the game running again, so the next tap pauses it
        // once more instead of resuming it.
        tap(120, 100);
        const std::vector<uint8_t> before = state_now();
        call_log_clear();
        choose(c.path);
        headless_press(VK_RETURN);
        command(c.command);
        EXPECT_EQ(boxes_saying(c.message), 1u);
        EXPECT_EQ(state_now(), before) << "the machine stays as it was";
        EXPECT_EQ(run_state, RUN_RUNNING);
    }
}

TEST_F(ShellFailures, GrabImageWithEveryNameTakenWritesNothing) {
    // Takes all names from Screen000.tga to Screen999.tga. The one-byte content makes an
    // overwritten file easy to tell.
    for (int i = 0; i < 1000; ++i) put_file(screenshot_file_name(i), "x");
    launch();
    open_demo();
    run_ms(100);
    tap(120, 100);
    call_log_clear();
    headless_press(VK_RETURN);
    command(IDM_GRAB_IMAGE);
    EXPECT_EQ(boxes_saying("Screen000.tga to Screen999.tga all exist"), 1u);
    EXPECT_EQ(file(L"\\Screen999.tga"), "x");
    // The numbering must stop at three digits and not move on to a free fourth one.
    EXPECT_FALSE(exists(L"\\Screen1000.tga"));
}

TEST_F(ShellFailures, TheWindowTitleNamesTheGame) {
    std::string header(0x200, '\0');
    // The 16 bytes at 0x100 are where a cartridge names its console, here padded with spaces and
    // without SEGA. The title still takes homebrew from the file name, not from these bytes.
    std::memcpy(&header[0x100], "HOMEBREW        ", 16);
    put_file(L"\\Storage Card\\homebrew.bin", header + std::string(0x10000, '\0'));
    launch();
    EXPECT_EQ(host_view_title(), "Vexo v0.047");
    open_demo();
    EXPECT_EQ(host_view_title(), "Vexo v0.047 - demo");
    load(L"\\Storage Card\\homebrew.bin");
    EXPECT_EQ(host_view_title(), "Vexo v0.047 - homebrew (no SEGA header)") << "it loads, with a warning";
    EXPECT_EQ(run_state, RUN_RUNNING);
}

TEST_F(ShellFailures, AFrameLimitEndsTheRunWithoutAGame) {
    struct Case {
        const wchar_t* cartridge;
        const char* what;
    } cases[] = {{nullptr, "nothing chosen"}, {L"\\Storage Card\\missing.bin", "a cartridge that does not load"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        restart();
        shell_configure(ShellRunOptions{c.cartridge != nullptr, 30, nullptr});
        if (c.cartridge) choose(c.cartridge);
        launch();
        // Posted, not sent, so the load happens inside the shell_step loop below, as part of the
        // run that has to end.
        if (c.cartridge) PostMessageW(main_window, WM_COMMAND, IDM_LOAD_ROM, 0);
        int steps = 0;
        // The bound turns a run that does not end into a failed check instead of a hanging test.
        while (shell_step() && ++steps < 100000) {
        }
        EXPECT_LT(steps, 100000) << "the run ended";
        shell_finish();
        main_window = nullptr;
    }
}

}  // namespace

namespace {

// Letters that are device buttons on the host keyboard (z, x, c, v) and the signs of a file
// name type as text into Save As.
TEST_F(ShellFailures, SaveAsTakesTheTypedName) {
    launch();
    open_demo();
    run_ms(100);
    tap(120, 100);
    for (int i = 0; i < 8; ++i) headless_press(VK_BACK);  // "demo.mds" cleared
    // The eight backspaces, this text and the Return are taken in the order they were queued, so
    // all of them must come before the command that opens Save As.
    headless_text(L"Cave zx-c_v 1.mds");
    headless_press(VK_RETURN);
    command(IDM_SAVE_STATE);
    EXPECT_TRUE(exists(L"\\Storage Card\\Cave zx-c_v 1.mds"));
    EXPECT_FALSE(exists(L"\\Storage Card\\demo.mds"));
}

}  // namespace

namespace {

// The idle screen's texts are drawn on black on the dark grey window: on every device each box
// lies whole on the screen, clear of its edges and above the menu bar. (VEXO_PICTURES keeps the
// idle and paused screens for a look.)
TEST_F(ShellFailures, IdleScreenTextsFitOnEveryDevice) {
    for (DeviceKind kind : {DeviceKind::PocketPc240, DeviceKind::PocketPc480, DeviceKind::Smartphone176}) {
        restart_as(kind);
        launch();
        const int w = model.width, h = model.height;
        SCOPED_TRACE(w);
        // The top of the menu bar is where the scan for text stops.
        RECT bar{};
        GetWindowRect(menu_bar, &bar);
        run_ms(20);
        // Start values for an empty search: with no black pixel found, left stays w and right
        // stays -1, which would pass the edge checks, so the row count has to catch that case.
        int left = w, right = -1, rows = 0;
        for (int y = 0; y < bar.top; ++y) {
            bool row = false;
            // The window behind is grey, so an exactly black pixel belongs to a text box. The loop
            // widens left and right to cover all such pixels and counts a row once, however many
            // it has.
            for (int x = 0; x < w; ++x)
                if (*device_pixel(x, y) == 0) left = std::min(left, x), right = std::max(right, x), row = true;
            rows += row;
        }
        // More than 16 rows, or 32 on the 480-wide screen where everything is twice as large,
        // cannot come from a single line.
        EXPECT_GT(rows, 16 * (w == 480 ? 2 : 1)) << "two lines of text";
        EXPECT_GT(left, 0);
        EXPECT_LT(right, w - 1);
        EXPECT_EQ(*device_pixel(w / 2, bar.top - 1), 0x4208) << "nothing under the menu bar's edge";
        keep_picture("idle");
        open_demo();
        run_ms(300);
        // The middle of the upper third lies on the picture, above the keypad, where a tap pauses.
        tap(w / 2, h / 3);
        run_ms(20);
        ASSERT_EQ(run_state, RUN_PAUSED);
        keep_picture("paused");
        quit();
    }
}

}  // namespace

namespace {

// The chooser lists .md cartridges beside .bin ones: "..", demo.bin, game.md.
TEST_F(ShellFailures, LoadRomListsMdFiles) {
    put_testrom("demo.bin", L"\\Storage Card\\game.md");
    launch();
    // Fixes the folder the chooser opens in, so the number of Down presses needed is known.
    std::wcscpy(settings.RomInitDir, L"\\Storage Card");
    // Two steps down from the first entry, past demo.bin, reach game.md. If .md files were left
    // out of the list, rom_path would name something else.
    for (UINT key : {VK_DOWN, VK_DOWN, VK_RETURN}) headless_press(key);
    command(IDM_LOAD_ROM);
    EXPECT_STREQ(rom_path, L"\\Storage Card\\game.md");
    EXPECT_EQ(run_state, RUN_RUNNING);
}

}  // namespace
