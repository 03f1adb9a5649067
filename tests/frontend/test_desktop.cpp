// The desktop program's own features, driven through the host keys as the window delivers them:
// region, fast-forward, rewind, quick states and the recent games.
#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "core/vexo_core.h"
#include "frontend/desktop.h"
#include "frontend/dialogs.h"
#include "platform/dialog.h"
#include "platform/text.h"
#include "platform/waveout.h"
#include "platform/host.h"
#include "platform/registry.h"
#include "shell_fixture.h"

namespace {

// The buffer is sized from core_state_size() first, then filled in place, so two results can be
// compared byte for byte. A failed save marks the test as failed but still returns the buffer.
std::vector<uint8_t> machine_state() {
    std::vector<uint8_t> s(core_state_size());
    EXPECT_EQ(core_state_save_memory(s.data(), s.size()), 0);
    return s;
}

// Reads the shown pixels row by row into one list, so pixel (x, y) sits at y * width + x and two
// pictures of the same device can be compared entry by entry.
std::vector<uint16_t> screen() {
    std::vector<uint16_t> out;
    for (int y = 0; y < device().height; ++y)
        for (int x = 0; x < device().width; ++x) out.push_back(*device_pixel(x, y));
    return out;
}

class DesktopTest : public ShellTest {
protected:
    // Settings a test wants in force are written before this call. A failed ASSERT in here leaves
    // just the helper, so the test body goes on after it.
    void start_demo() {
        launch();
        open_demo();
        ASSERT_EQ(run_state, RUN_RUNNING);
    }
    // A press and release of a host key as the window hands it over, between two loop passes.
    void press(HostKey key) {
        // No loop pass runs between the two calls, and the tests read desktop_note() straight
        // after them. The key's action and its note must therefore happen inside host_key_taken,
        // not in a later shell_step().
        host_key_taken(key, true);
        host_key_taken(key, false);
    }
    // The main loop until exactly `n` more frames have run.
    void run_frames(uint64_t n) {
        // The target is an absolute frame count. A pass that ran several frames at once, as under
        // fast-forward, could overshoot it, and the ASSERT_EQ after the loop catches that.
        const uint64_t target = shell_frames_run() + n;
        while (shell_frames_run() < target) ASSERT_TRUE(shell_step());
        ASSERT_EQ(shell_frames_run(), target);
    }
    // Measures speed in frames per stretch of virtual time: 60 frames in 1000 ms is normal speed
    // for a 60 Hz console.
    uint64_t frames_in(DWORD ms) {
        const uint64_t before = shell_frames_run();
        run_ms(ms);
        return shell_frames_run() - before;
    }
    void set_setting(const wchar_t* name, const std::wstring& text) {
        HKEY key = open_settings_key();
        // The byte count takes in the terminating null: "usa" is stored as 4 characters times
        // sizeof(wchar_t).
        RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                       DWORD((text.size() + 1) * sizeof(wchar_t)));
        RegCloseKey(key);
    }
    // The type of the argument picks the overload: a wide string is stored as REG_SZ, a number as
    // REG_DWORD.
    void set_setting(const wchar_t* name, DWORD value) {
        HKEY key = open_settings_key();
        RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
        RegCloseKey(key);
    }
};

TEST_F(DesktopTest, RegionSetsVersionRegisterFrameRateAndPacing) {
    // Version register: bit 7 overseas, bit 6 the 50 Hz video standard.
    struct Case {
        const wchar_t* setting;
        bool from_command_line;
        uint8_t region_bits;
        bool pal;
    } cases[] = {{L"usa", false, 0x80, false},
                 {L"europe", false, 0xC0, true},
                 {L"japan", false, 0x00, false},
                 {L"europe", true, 0xC0, true}};
    // The order of the cases matters. The last one writes no setting, so the registry still holds
    // "japan" from the case before, and the command line's "europe" has to win over it without
    // replacing it.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::string(c.setting, c.setting + wcslen(c.setting)) << " command line "
                                        << c.from_command_line);
        HostRun run;
        if (c.from_command_line) run.options = {{"Region", "europe"}};
        else set_setting(L"Region", c.setting);
        // The run's options must be in place before start_demo(), because the region is expected
        // to be in force as soon as the cartridge runs.
        host_run_configure(run);
        start_demo();
        const CoreInfo info = core_info();
        // The mask keeps bits 7 and 6 and ignores the rest of the register. Europe sets both, 0x80
        // + 0x40 = 0xC0, and Japan sets neither.
        EXPECT_EQ(info.hw_version & 0xC0, c.region_bits);
        EXPECT_EQ(info.pal, c.pal);
        EXPECT_EQ(core_samples_per_frame(), core_sound_rate() / (c.pal ? 50 : 60));
        // Paced at the machine's own rate, so the sound made is the sound played.
        run_ms(200);
        // The 200 ms before this keep the start-up out of the count. A margin of 2 accepts 48 to
        // 52 frames for Europe and 58 to 62 for the others, so the two rates cannot be confused.
        EXPECT_NEAR(double(frames_in(1000)), c.pal ? 50.0 : 60.0, 2.0);
        quit();
        if (c.from_command_line) {
            EXPECT_NE(registry_text().find("\"Region\"=\"japan\""), std::string::npos)
                << "a region of the command line is not stored";
        }
        // The options are set apart from the device, so they are cleared here or the "europe" of
        // the command line would reach whatever starts next.
        host_run_configure(HostRun{});
        restart_as(DeviceKind::PocketPc240);
    }
}

TEST_F(DesktopTest, RegionFromTheSoundDialogTakesEffectAtReset) {
    start_demo();
    EXPECT_FALSE(core_info().pal) << "the demo's header asks for a 60 Hz console";
    // A tap on the running game pauses it, which is the state the menu commands below are used in.
    tap(120, 100);
    // Options > Sound..., the console box: Europe is the third entry below Auto.
    headless_call([] {
        // This is queued before the command is sent, because IDM_SOUND does not return until the
        // dialog has closed. The dialog's own loop then delivers the call, with the dialog as the
        // active window.
        HWND dialog = GetActiveWindow();
        SendDlgItemMessageW(dialog, SOUND_REGION, CB_SETCURSEL, 2, 0);
        SendMessageW(dialog, WM_COMMAND, IDM_DIALOG_OK, 0);
    });
    command(IDM_SOUND);
    // The choice is known to the frontend at once, while the core keeps its old region until
    // IDM_RESET. The checks below hold the two apart.
    EXPECT_EQ(desktop_region(), CORE_REGION_EUROPE);
    command(IDM_RESUME);
    EXPECT_FALSE(core_info().pal) << "not before the reset";
    tap(120, 100);
    command(IDM_RESET);
    EXPECT_TRUE(core_info().pal);
}

TEST_F(DesktopTest, FastForwardRunsMoreFramesPerShownFrame) {
    start_demo();
    run_ms(200);
    const uint64_t normal = frames_in(1000);
    EXPECT_NEAR(double(normal), 60.0, 2.0);

    host_key_taken(HostKey::Tab, true);
    EXPECT_TRUE(desktop_fast_forward());
    EXPECT_EQ(desktop_note(), L"Fast-forward");
    const uint64_t fast = frames_in(1000);
    // The tolerance grows with the speed, since one shown frame more or less counts
    // FastForwardSpeed frames. At a speed of 4 and 60 normal frames it would be 240 plus or minus
    // 8.
    EXPECT_NEAR(double(fast), double(normal * desktop.FastForwardSpeed), 2.0 * desktop.FastForwardSpeed);
    host_key_taken(HostKey::Tab, false);
    EXPECT_FALSE(desktop_fast_forward());
    EXPECT_NEAR(double(frames_in(1000)), double(normal), 2.0);

    // As a switch: one press on, the next off.
    desktop.FastForwardToggle = 1;
    // The press includes the release, so in switch mode the key-up must not end the fast-forward.
    press(HostKey::Tab);
    EXPECT_TRUE(desktop_fast_forward());
    // Half a second at normal speed is about 30 frames. With normal = 60 the bound is 120, so this
    // asks for more than four times the usual pace.
    EXPECT_GT(frames_in(500), 4 * normal / 2);
    press(HostKey::Tab);
    EXPECT_FALSE(desktop_fast_forward());

    // Paused, Tab belongs to the dialogs and the device again.
    tap(120, 100);
    // A false result means the frontend did not take the key, which leaves it for the window's
    // ordinary key handling.
    EXPECT_FALSE(host_key_taken(HostKey::Tab, true));
    EXPECT_FALSE(desktop_fast_forward());
}

TEST_F(DesktopTest, FastForwardMutesTheSoundWithFadesAtBothEnds) {
    // Recording starts before the game so that the sample positions below count from the beginning
    // of playback.
    headless_audio_record(true);
    start_demo();
    run_ms(1500);
    host_key_taken(HostKey::Tab, true);
    run_ms(1000);
    host_key_taken(HostKey::Tab, false);
    run_ms(1000);
    const std::vector<int16_t> played = headless_audio_samples();
    headless_audio_record(false);
    const int channels = 2;
    const size_t frames = played.size() / channels;
    // The samples are interleaved, so frame f starts at f * channels. The louder channel counts,
    // and a frame is silent when both are exactly 0.
    auto loudness = [&](size_t f) {
        int m = 0;
        for (int c = 0; c < channels; ++c) m = std::max(m, std::abs(int(played[f * channels + c])));
        return m;
    };
    // The longest silence after the first second is the fast-forward.
    size_t best = 0, best_end = 0, run = 0;
    // The run length restarts at each sounding frame, and best_end is one past the last silent
    // one. Silence over frames 12000 to 19999 gives best = 8000, best_end = 20000 and so start =
    // 12000.
    for (size_t f = 8000; f < frames; ++f) {
        run = loudness(f) == 0 ? run + 1 : 0;
        if (run > best) best = run, best_end = f + 1;
    }
    const size_t start = best_end - best;
    ASSERT_GT(best, 6000u) << "most of a second of fast-forward is silent";
    // These two bounds leave music on both sides of the silence, so the fade checks, which look 4
    // frames each way, stay inside the recording and past the skipped start.
    ASSERT_GT(start, 8000u + 8);
    ASSERT_LT(best_end + 8, frames);
    int peak = 0;
    for (size_t f = 8000; f < start; ++f) peak = std::max(peak, loudness(f));
    // A peak above 1000 also keeps the fade limit meaningful: peak / 20 is then at least 50,
    // whereas a near-silent recording would give a limit of about 0.
    ASSERT_GT(peak, 1000) << "the demo plays music before";
    // Faded: the last sample frames before the silence and the first after it are near zero.
    for (size_t f = start - 4; f < start; ++f) EXPECT_LT(loudness(f), peak / 20) << "cut without a fade at " << f;
    for (size_t f = best_end; f < best_end + 4; ++f) EXPECT_LT(loudness(f), peak / 20) << "back without a fade at " << f;
}

TEST_F(DesktopTest, RewindReturnsTheExactStateAndPictureAndRunsOnAsBefore) {
    start_demo();
    run_ms(1500);
    // The ring must already reach further back than the 60 frames rewound below.
    ASSERT_GE(desktop_rewind_frames(), 61u);
    const auto then_state = machine_state();
    const auto then_screen = screen();
    run_frames(60);
    const auto later_state = machine_state();
    const auto later_screen = screen();
    // Without a difference between the two moments, the equal states after the rewind would prove
    // nothing.
    ASSERT_NE(then_state, later_state);

    const uint64_t before = desktop_frames_rewound(), frames_before = shell_frames_run();
    host_key_taken(HostKey::Backspace, true);
    while (desktop_frames_rewound() < before + 60) ASSERT_TRUE(shell_step());
    host_key_taken(HostKey::Backspace, false);
    // The loop stops at 60 or more, so equality shows that no pass went back further than asked.
    EXPECT_EQ(desktop_frames_rewound(), before + 60);
    EXPECT_EQ(shell_frames_run(), frames_before) << "rewinding runs no frame forward";
    EXPECT_TRUE(machine_state() == then_state);
    EXPECT_TRUE(screen() == then_screen);

    // Replaying the same 60 frames finds anything the rewind failed to restore that shows up only
    // later in the state or picture.
    run_frames(60);
    EXPECT_TRUE(machine_state() == later_state) << "the game runs on exactly as it first did";
    EXPECT_TRUE(screen() == later_screen);
}

TEST_F(DesktopTest, RewindRingStopsAtItsLengthAndAtTheOldestState) {
    set_setting(L"RewindSeconds", 1);
    start_demo();
    // Three seconds make about 180 frames, three times what the ring holds, so old states have
    // been dropped by now.
    run_ms(3000);
    EXPECT_EQ(desktop_rewind_frames(), 60u) << "one second at 60 frames a second";
    EXPECT_GT(desktop_rewind_bytes(), 0u);
    host_key_taken(HostKey::Backspace, true);
    // The key is held for two seconds against one second of history, so the ring runs dry while
    // rewinding is still asked for.
    run_ms(2000);
    host_key_taken(HostKey::Backspace, false);
    EXPECT_EQ(desktop_rewind_frames(), 0u);
    const auto oldest = machine_state();
    EXPECT_EQ(shell_frames_run() > 0, true);
    run_frames(1);
    EXPECT_FALSE(machine_state() == oldest) << "the game runs on after the ring ran out";
}

TEST_F(DesktopTest, QuickStatesSaveLoadUndoAndSlots) {
    start_demo();
    run_ms(300);
    const std::wstring slot1 = L"\\Storage Card\\demo.1.mds";
    press(HostKey::F8);
    EXPECT_EQ(desktop_note(), L"No state in slot 1");
    press(HostKey::F5);
    EXPECT_EQ(desktop_note(), L"State 1 saved");
    EXPECT_TRUE(desktop_note_visible());
    const auto saved = machine_state();
    ASSERT_TRUE(exists(slot1));
    // The file is as long as the serialized state, with nothing added around it.
    EXPECT_EQ(file(slot1).size(), saved.size());
    run_frames(60);
    // The state 60 frames after the save, kept as the reference for the replay from the loaded
    // state further down.
    const auto ahead = machine_state();

    run_ms(1600);
    const auto moved_on = machine_state();
    ASSERT_NE(moved_on, saved);
    EXPECT_FALSE(desktop_note_visible()) << "the note is gone after a second and a half";
    press(HostKey::F8);
    EXPECT_EQ(desktop_note(), L"State 1 loaded");
    EXPECT_TRUE(machine_state() == saved);
    // Undo brings back the state from just before the load, and it goes one step deep: the second
    // F9 finds nothing and must leave the game alone.
    press(HostKey::F9);
    EXPECT_EQ(desktop_note(), L"Load undone");
    EXPECT_TRUE(machine_state() == moved_on);
    press(HostKey::F9);
    EXPECT_EQ(desktop_note(), L"No load to undo");
    EXPECT_TRUE(machine_state() == moved_on);

    // Starting from slot 1, the keys also cover both ends of the range: F6 goes from 1 round to 9,
    // and F7 from 9 back to 1.
    struct Step {
        HostKey key;
        const wchar_t* note;
    } slots[] = {{HostKey::F7, L"Slot 2"}, {HostKey::F8, L"No state in slot 2"}, {HostKey::F6, L"Slot 1"},
                 {HostKey::F6, L"Slot 9"}, {HostKey::F7, L"Slot 1"}};
    for (const Step& s : slots) {
        press(s.key);
        EXPECT_EQ(desktop_note(), s.note);
    }
    EXPECT_TRUE(machine_state() == moved_on);

    // A loaded state runs on exactly as the game first did from there.
    press(HostKey::F8);
    run_frames(60);
    EXPECT_TRUE(machine_state() == ahead);

    // A file that is no state leaves the game as it was.
    const auto now = machine_state();
    put_file(slot1, "not a state");
    press(HostKey::F8);
    EXPECT_EQ(desktop_note(), L"State 1 cannot be loaded");
    EXPECT_TRUE(machine_state() == now);

    // A save that cannot be written says so.
    std::filesystem::create_directories(host(L"\\Storage Card\\demo.2.mds"));
    // A directory now stands at the path of slot 2, so the file there cannot be opened for
    // writing.
    press(HostKey::F7);
    press(HostKey::F5);
    EXPECT_EQ(desktop_note(), L"State 2 not saved");

    // The slot number goes in front of the new extension. In the second path the dot belongs to
    // the folder, so nothing is cut off and ".4.mds" is simply added to "game".
    EXPECT_EQ(quick_state_path(L"\\Storage Card\\game.bin", 3), L"\\Storage Card\\game.3.mds");
    EXPECT_EQ(quick_state_path(L"\\a.b\\game", 4), L"\\a.b\\game.4.mds");
}

TEST_F(DesktopTest, NoteLiesOnThePictureAndLeavesNothingBehind) {
    struct Layout {
        const char* name;
        DWORD landscape, left, large;
    } layouts[] = {{"portrait", 0, 0, 0}, {"portrait large", 0, 0, 1}, {"landscape left", 1, 1, 0}, {"landscape right", 1, 0, 0}};
    for (const Layout& l : layouts) {
        SCOPED_TRACE(l.name);
        set_setting(L"Landscape", l.landscape);
        set_setting(L"LandscapeLeft", l.left);
        set_setting(L"PortraitLarge", l.large);
        // The same frames twice, the second time with a note shown at frame 30.
        std::vector<uint16_t> noted[2], after[2];
        // Both runs start from a fresh device and count frames rather than time, so the note is
        // the one difference between them. The layout settings must outlast restart_as() for the
        // second run to use them too.
        for (int with_note = 0; with_note < 2; ++with_note) {
            start_demo();
            run_frames(30);
            if (with_note) press(HostKey::F7);
            run_frames(2);
            noted[with_note] = screen();
            run_frames(120);  // two seconds: the note has faded
            EXPECT_FALSE(desktop_note_visible());
            after[with_note] = screen();
            quit();
            restart_as(DeviceKind::PocketPc240);
        }
        size_t inked = 0;
        // Counts the pixels that differ between the run with the note and the one without it at
        // the same frame.
        for (size_t i = 0; i < noted[0].size(); ++i) inked += noted[1][i] != noted[0][i];
        EXPECT_GT(inked, 100u) << "the note shows";
        EXPECT_TRUE(after[1] == after[0]) << "the note leaves no trace once faded";
    }
}

TEST_F(DesktopTest, RecentGamesAreKeptAndOffered) {
    const std::string demo_host = std::filesystem::absolute(host(demo_cartridge)).string();
    // An older entry whose file does not exist: it still has to move down the list when the demo
    // is added, and later the chooser has to pass over it.
    set_setting(L"RecentGame1", wide_from_utf8((folder / "gone.bin").string()));
    start_demo();
    ASSERT_FALSE(desktop.recent.empty());
    EXPECT_EQ(desktop.recent[0], demo_host);
    quit();
    EXPECT_NE(registry_text().find("RecentGame2"), std::string::npos) << "the older entry moved down";

    // A fresh start without a cartridge: the chooser lists what still exists; OK plays it.
    restart();
    launch();
    // Queued ahead of the call, because the chooser runs its own loop and the key that accepts it
    // must already be waiting.
    headless_press(VK_F1);
    EXPECT_TRUE(desktop_offer_recent());
    drain();
    EXPECT_EQ(run_state, RUN_RUNNING);
    // The list stores host paths, yet the game is opened under its device path again.
    EXPECT_STREQ(rom_path, demo_cartridge);
}

}  // namespace
