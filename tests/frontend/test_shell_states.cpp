// The shell's run states and the moves between them, driven through the window procedure and
// the main loop on the headless device.
#include <algorithm>
#include <fstream>

#include "core/vexo_core.h"
#include "platform/gx.h"
#include "platform/registry.h"
#include "platform/system.h"
#include "shell_fixture.h"

// Each test starts the shell on a simulated device, moves it between run states with taps, menu
// commands, keys or focus messages, and checks the result in run_state, the frame counter, the
// call log, the screen or the files. launch() comes before open_demo(), and choose() sets the file
// dialog's answer before the command that asks for it. run_state, settings and main_window are
// globals shared with the shell, so a test can change a setting directly while paused. Such a
// change is expected to take effect at the tap that resumes, which is why many tests pause, change
// and tap again.
TEST_F(ShellTest, StartUpWindowTitleMenusAndZout) {
    put_file(L"zout.txt", "old log");
    launch();
    EXPECT_FALSE(exists(L"zout.txt"));
    wchar_t title[32] = {};
    GetWindowTextW(main_window, title, 32);
    EXPECT_STREQ(title, L"Vexo v0.047");
    EXPECT_EQ(platform_kind, 2) << "Pocket PC on Windows CE 4";
    EXPECT_EQ(run_state, RUN_IDLE);
    EXPECT_TRUE(IsWindowVisible(menu_bar));
    EXPECT_TRUE(grayed(IDM_RESUME));
    EXPECT_TRUE(grayed(IDM_RESET));
    EXPECT_FALSE(grayed(IDM_LOAD_STATE));
}

TEST_F(ShellTest, StateTable) {
    launch();
    open_demo();
    EXPECT_EQ(run_state, RUN_RUNNING);
    EXPECT_FALSE(IsWindowVisible(menu_bar)) << "the menu bar hides while running";
    EXPECT_FALSE(grayed(IDM_RESUME));
    EXPECT_FALSE(grayed(IDM_RESET));
    run_ms(200);
    const uint64_t after_start = shell_frames_run();
    // At a pacing rate of 60, 200 ms has room for 12 frames, so 10 leaves a little slack.
    EXPECT_GE(after_start, 10u);

    tap(120, 100);  // outside the keypad area
    EXPECT_EQ(run_state, RUN_PAUSED);
    EXPECT_TRUE(IsWindowVisible(menu_bar));
    run_ms(200);
    // The count was read before the tap and no time ran in between, so equality also shows that
    // the pausing tap runs no frame of its own.
    EXPECT_EQ(shell_frames_run(), after_start) << "nothing runs while paused";
    tap(120, 100);
    EXPECT_EQ(run_state, RUN_RUNNING);

    struct Step {
        UINT command;
        const char* what;
    } resuming[] = {{IDM_RESUME, "Resume"},
                    {IDM_RESET, "Reset"},
                    {IDM_LOAD_STATE, "Load State with nothing chosen"},
                    {IDM_SAVE_STATE, "Save State with nothing chosen"}};
    for (const Step& s : resuming) {
        tap(120, 100);
        // A tap toggles, so one wrong state here would invert each later step; the test stops
        // instead.
        ASSERT_EQ(run_state, RUN_PAUSED);
        // The empty path plays a dialog closed without a choice. The two state commands must leave
        // the pause even then.
        choose(L"");
        command(s.command);
        EXPECT_EQ(run_state, RUN_RUNNING) << s.what;
    }

    tap(120, 100);
    command(IDM_GRAB_IMAGE);
    EXPECT_EQ(run_state, RUN_PAUSED) << "Grab Image stays paused";
    open_demo();
    EXPECT_EQ(run_state, RUN_RUNNING) << "a new cartridge starts at once";

    tap(120, 100);
    command(IDM_EXIT);
    // Exit only asks for the end. The loop steps until the shell reports it, and the registry is
    // read after shell_finish().
    while (shell_step()) {
    }
    shell_finish();
    EXPECT_EQ(main_window, nullptr);
    EXPECT_EQ(run_state, RUN_IDLE);
    EXPECT_FALSE(exists(L"\\Storage Card\\demo.srm")) << "a game that never wrote its RAM gets no file";
    const std::string registry = registry_text();
    for (const char* name : {"Landscape", "SoundSampleRate", "FPSLimit", "RomInitDir", "KEY_MENU"})
        EXPECT_NE(registry.find(name), std::string::npos) << name;
    EXPECT_NE(registry.find("Storage Card"), std::string::npos) << "the folder of the last cartridge";
}

TEST_F(ShellTest, TitleBarOkClosesLikeExit) {
    launch();
    command(IDOK);
    // The very next step must already report the end; there is no loop here to hide a delay.
    EXPECT_FALSE(shell_step());
}

TEST_F(ShellTest, SecondInstanceOnlyBringsTheFirstForward) {
    launch();
    HWND first = main_window;
    // Written after launch(), because a full start deletes zout.txt. The file surviving the second
    // start shows that it returned early with 1.
    put_file(L"zout.txt", "kept");
    EXPECT_EQ(shell_start(GetModuleHandleW(nullptr)), 1);
    EXPECT_EQ(main_window, first);
    EXPECT_TRUE(exists(L"zout.txt")) << "the second start does nothing else";
    EXPECT_EQ(run_state, RUN_IDLE);
}

TEST_F(ShellTest, FocusLossPausesOnlyARunningGame) {
    launch();
    SendMessageW(main_window, WM_KILLFOCUS, 0, 0);
    EXPECT_EQ(run_state, RUN_IDLE);
    open_demo();
    SendMessageW(main_window, WM_KILLFOCUS, 0, 0);
    EXPECT_EQ(run_state, RUN_PAUSED);
    // The message is sent a second time because a tap toggles but focus loss must not: a paused
    // game stays paused.
    SendMessageW(main_window, WM_KILLFOCUS, 0, 0);
    EXPECT_EQ(run_state, RUN_PAUSED);
}

TEST_F(ShellTest, MenuKeyTogglesPauseOnSmartphoneOnly) {
    struct Case {
        DeviceKind kind;
        bool pauses;
    } cases[] = {{DeviceKind::PocketPc240, false}, {DeviceKind::Smartphone176, true}};
    for (const Case& c : cases) {
        restart_as(c.kind);
        launch();
        // With no cartridge the key must leave the shell idle on both devices.
        SendMessageW(main_window, WM_KEYDOWN, 0x1B, 0);
        EXPECT_EQ(run_state, RUN_IDLE);
        open_demo();
        ASSERT_EQ(run_state, RUN_RUNNING);
        SendMessageW(main_window, WM_KEYDOWN, 0x1B, 0);
        EXPECT_EQ(run_state, c.pauses ? RUN_PAUSED : RUN_RUNNING) << int(c.kind);
        // On the Pocket PC the game never paused, so this press only confirms that it runs on; on
        // the Smartphone it undoes the pause.
        SendMessageW(main_window, WM_KEYDOWN, 0x1B, 0);
        EXPECT_EQ(run_state, RUN_RUNNING) << "pressed again it resumes";
    }
}

TEST_F(ShellTest, BacklightHeldWhileRunning) {
    launch();
    ASSERT_TRUE(settings.KeepBacklightOn);
    open_demo();
    // This is a count, not a flag: a start that took a second hold would show as 2, and a pause
    // that missed its release as 1.
    EXPECT_EQ(backlight_holds(), 1);
    tap(120, 100);
    EXPECT_EQ(backlight_holds(), 0);
    tap(120, 100);
    EXPECT_EQ(backlight_holds(), 1);
    open_demo();  // a start over a running game
    EXPECT_EQ(backlight_holds(), 1);

    tap(120, 100);
    // Changed while no hold is out, so the zero after the next tap shows that resuming reads the
    // setting again.
    settings.KeepBacklightOn = 0;
    tap(120, 100);
    EXPECT_EQ(backlight_holds(), 0);
}

TEST_F(ShellTest, FailedLoadShowsTheBoxKeepsItemsAndState) {
    put_file(L"\\Storage Card\\broken.bin", "");
    launch();
    choose(L"\\Storage Card\\broken.bin");
    // The key is queued before the command, since the modal box opens inside command() and would
    // otherwise have nothing to close it.
    headless_press(VK_RETURN);  // dismisses the message box
    command(IDM_LOAD_ROM);
    EXPECT_EQ(logged("MessageBoxW(Load Rom Failed! \\Storage Card\\broken.bin: not a cartridge)"), 1u);
    EXPECT_EQ(run_state, RUN_IDLE);
    // Both items were gray after launch, and the attempt to load enables them even though it
    // failed.
    EXPECT_FALSE(grayed(IDM_RESUME));
    EXPECT_FALSE(grayed(IDM_RESET));
    EXPECT_FALSE(exists(L"\\Storage Card\\broken.srm")) << "no cartridge RAM, no file";

    // Resumed with no cartridge the loop runs nothing until a tap pauses again.
    command(IDM_RESUME);
    EXPECT_EQ(run_state, RUN_RUNNING);
    const uint64_t frames = shell_frames_run();
    run_ms(100);
    EXPECT_EQ(shell_frames_run(), frames);
    tap(120, 100);
    EXPECT_EQ(run_state, RUN_PAUSED);
}

// The cases build on each other, as no setting is put back: the 22050 of the first case is still
// in force at the last check. The new rate and FPS limit must differ from the starting values, or
// the resume would have no change to react to.
TEST_F(ShellTest, ResumeRecreatesTheWaveOutputOnlyForItsOwnSettings) {
    launch();
    open_demo();
    struct Case {
        void (*change)();
        bool reopens;
        const char* what;
    } cases[] = {
        {[] { settings.SoundSampleRate = 22050; }, true, "sample rate"},
        {[] { settings.FPSLimit = 50; }, true, "FPS limit"},
        {[] { settings.SoundStereo = !settings.SoundStereo; }, true, "stereo"},
        {[] { settings.EnableZ80 = !settings.EnableZ80; }, false, "Z80"},
        {[] { settings.FastRender = !settings.FastRender; }, false, "fast render"},
        {[] { settings.Enable6Button = !settings.Enable6Button; }, false, "six buttons"},
        {[] { settings.EnableShadow = !settings.EnableShadow; }, false, "shadow"},
        {[] {}, false, "nothing"},
    };
    for (const Case& c : cases) {
        tap(120, 100);
        c.change();
        // Cleared after the pause and the change, so that the counts cover only what the resuming
        // tap does.
        call_log_clear();
        tap(120, 100);
        EXPECT_EQ(logged("waveOutClose"), c.reopens ? 1u : 0u) << c.what;
        EXPECT_EQ(logged("waveOutOpen"), c.reopens ? 1u : 0u) << c.what;
        run_ms(50);
    }
    // Sound switched off closes it; on again opens it, with the options that go with it.
    tap(120, 100);
    settings.EnableSound = 0;
    call_log_clear();
    tap(120, 100);
    EXPECT_EQ(logged("waveOutClose"), 1u);
    // With sound off both sound chips must leave the option mask too, not just the wave output.
    EXPECT_EQ(core_options_now() & (OPT_YM2612 | OPT_SN76496), 0u);
    tap(120, 100);
    settings.EnableSound = 1;
    call_log_clear();
    tap(120, 100);
    EXPECT_EQ(logged("waveOutOpen"), 1u);
    EXPECT_EQ(core_options_now() & (OPT_YM2612 | OPT_SN76496), OPT_YM2612 | OPT_SN76496);
    EXPECT_EQ(core_sound_rate(), 22050);
}

TEST_F(ShellTest, OptionBitsFollowTheSettingsAtStartAndResume) {
    launch();
    settings.EnableZ80 = 0;
    settings.Enable6Button = 0;
    settings.SoundStereo = 0;
    open_demo();
    // The whole mask is compared, so a bit left set for the Z80, six buttons or stereo fails as
    // surely as a missing one.
    EXPECT_EQ(core_options_now(), uint32_t(OPT_YM2612 | OPT_SN76496 | OPT_SHADOW));
    tap(120, 100);
    settings.EnableShadow = 0;
    settings.FastRender = 1;
    settings.EnableZ80 = 1;
    tap(120, 100);
    EXPECT_EQ(core_options_now(), uint32_t(OPT_YM2612 | OPT_SN76496 | OPT_FAST | OPT_Z80));
}

// PocketPC gives the major version less 2 (3 to 5 become 1 to 3). Smartphone or a refused query
// gives the major version plus 1 (3 to 5 become 4 to 6). Other text, or a version outside 3 to 5,
// gives 0. Letter case in the text does not matter.
TEST_F(ShellTest, PlatformKindFromVersionAndPlatformText) {
    struct Case {
        DWORD major;
        const wchar_t* text;  // empty: the query is refused as on Smartphones
        int32_t kind;
    } cases[] = {
        {3, L"PocketPC", 1}, {4, L"pocketpc", 2}, {5, L"POCKETPC", 3}, {3, L"Smartphone", 4},
        {4, L"", 5},         {5, L"smartphone", 6}, {4, L"Handheld", 0}, {6, L"PocketPC", 0},
        {2, L"", 0},
    };
    for (const Case& c : cases) {
        model.os_major = c.major;
        model.platform_text = c.text;
        // The device is started anew for each row, so that detection sees the changed model.
        start_device();
        EXPECT_EQ(detect_platform(), c.kind) << c.major << " " << std::wstring(c.text).size();
    }
}

TEST_F(ShellTest, IpaqOemTextSetsTheFixedFrameBufferDevice) {
    model.oem_text = L"Compaq iPAQ H3800";
    restart();
    launch();
    EXPECT_TRUE(ipaq_h3800);
}

TEST_F(ShellTest, PausedScreenShowsThePictureAndItsText) {
    // A 480-wide screen shows the 240-wide paused screen at twice the size, below its own
    // (twice as high) title bar.
    struct Case {
        DeviceKind kind;
        int k;
    } cases[] = {{DeviceKind::PocketPc240, 1}, {DeviceKind::PocketPc480, 2}};
    for (const Case& c : cases) {
        restart_as(c.kind);
        const int w = model.width, h = model.height, top = 26 * c.k;
        launch();
        run_ms(20);
        const uint16_t* screen = device_screen();
        // Copied before the game opens, because the running picture starts at screen row 0 and
        // covers the title bar's rows.
        const std::vector<uint16_t> title(screen, screen + size_t(w) * top);
        open_demo();
        run_ms(500);
        // The picture as it ran: rows 0..167 of the portrait layout (0..335 when 480 wide).
        const std::vector<uint16_t> running(screen, screen + size_t(w) * h);
        tap(w / 2, 100 * c.k);
        run_ms(20);  // the repaint
        ASSERT_EQ(run_state, RUN_PAUSED) << w;
        RECT client;
        GetWindowRect(main_window, &client);
        EXPECT_EQ(client.top, top) << w;
        EXPECT_EQ(client.bottom, h) << w;
        EXPECT_TRUE(std::equal(title.begin(), title.end(), screen)) << "the title bar is left alone, " << w;
        // The paused picture is the running one moved by the window's place and (8, 0) -> (0, 6).
        int same = 0;
        for (int y = 0; y < 100 * c.k; ++y)
            for (int x = 0; x < 200 * c.k; ++x)
                same += screen[(top + 6 * c.k + y) * w + x] == running[y * w + x + 8 * c.k];
        // The area holds 200 x 100 pixels times k squared, so 95% must match: 19000 of 20000 at k
        // = 1, 76000 of 80000 at k = 2. At k = 1 its first pixel compares screen row 32, column 0
        // with running row 0, column 8.
        EXPECT_GT(same, 19000 * c.k * c.k) << w;
        // "Game paused." in white on black, centred in the text rectangle (146..266 of the window).
        int white = 0;
        for (int y = top + 146 * c.k; y < top + 266 * c.k; ++y)
            for (int x = 0; x < w; ++x) {
                const uint16_t v = screen[y * w + x];
                // Pixels are 5-6-5 bits of red, green and blue. Limits of 28 of 31 and 56 of 63
                // accept near-white as well as full white.
                white += (v >> 11) >= 28 && ((v >> 5) & 63) >= 56 && (v & 31) >= 28;
            }
        EXPECT_GT(white, 20 * c.k * c.k) << w;
    }
}

TEST_F(ShellTest, GrabImageWritesTheWholeScreen) {
    launch();
    open_demo();
    run_ms(300);
    tap(120, 100);
    run_ms(20);
    command(IDM_GRAB_IMAGE);
    const std::string tga = file(L"\\Screen000.tga");
    // An 18-byte header and 240 x 320 pixels of 3 bytes: 18 + 230400.
    ASSERT_EQ(tga.size(), 230418u);
    const uint16_t* screen = device_screen();
    // The top-left device pixel is the last row's first pixel in the file.
    const uint16_t p = screen[0];
    const size_t at = 18 + size_t(319) * 240 * 3;
    // The file stores blue, green, red. Each channel is moved to the top of its byte with the low
    // bits zero, so 0xFFFF becomes F8, FC, F8.
    EXPECT_EQ(uint8_t(tga[at]), uint8_t(p << 3));
    EXPECT_EQ(uint8_t(tga[at + 1]), uint8_t((p >> 3) & 0xFC));
    EXPECT_EQ(uint8_t(tga[at + 2]), uint8_t((p >> 8) & 0xF8));
    command(IDM_GRAB_IMAGE);
    // The second grab takes the next number instead of replacing the first file.
    EXPECT_TRUE(exists(L"\\Screen001.tga"));
}

TEST_F(ShellTest, GrabImageFromTheMenuShowsThePausedScreenWithoutTheMenu) {
    launch();
    open_demo();
    run_ms(300);
    tap(120, 100);
    run_ms(20);
    // Taken before the menu opens, as the reference the grabbed file must equal.
    const std::vector<uint16_t> paused(device_screen(), device_screen() + 240 * 320);
    headless_press(VK_F1);  // File, then down to Grab Image
    for (int i = 0; i < 5; ++i) headless_press(VK_DOWN);
    headless_press(VK_RETURN);
    drain();
    const std::string tga = file(L"\\Screen000.tga");
    ASSERT_EQ(tga.size(), 230418u);
    int differing = 0;
    for (int y = 0; y < 320; ++y)
        for (int x = 0; x < 240; ++x) {
            const uint16_t p = paused[size_t(y) * 240 + size_t(x)];
            // File rows run bottom to top, so screen row y is file row 319 - y; the pixel at (0,
            // 0) lies at 18 + 319 * 240 * 3 = 229698.
            const size_t at = 18 + (size_t(319 - y) * 240 + size_t(x)) * 3;
            differing += uint8_t(tga[at]) != uint8_t(p << 3) || uint8_t(tga[at + 2]) != uint8_t((p >> 8) & 0xF8);
        }
    EXPECT_EQ(differing, 0) << "the pop-up or the pressed File button is in the picture";
}

TEST_F(ShellTest, StatesSavedAndLoadedFromTheMenu) {
    launch();
    open_demo();
    run_ms(300);
    tap(120, 100);
    choose(L"\\Storage Card\\one.mds");
    command(IDM_SAVE_STATE);
    EXPECT_EQ(run_state, RUN_RUNNING);
    ASSERT_TRUE(exists(L"\\Storage Card\\one.mds"));
    const std::string saved = file(L"\\Storage Card\\one.mds");
    std::vector<uint8_t> at_save(saved.begin(), saved.end());
    // The game runs on so that its state moves away from the saved one; otherwise a load that did
    // nothing could pass.
    run_ms(300);
    tap(120, 100);
    choose(L"\\Storage Card\\one.mds");
    command(IDM_LOAD_STATE);
    EXPECT_EQ(run_state, RUN_RUNNING);
    std::vector<uint8_t> now(core_state_size());
    // No time runs between the load and this snapshot, so it must equal the file byte for byte,
    // even though the shell is already running again.
    core_state_save_memory(now.data(), now.size());
    EXPECT_EQ(now, at_save);
}
