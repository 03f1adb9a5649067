// The Keys, Display and Sound dialogs opened from the paused shell and driven by taps and keys,
// their rules read back from the controls and the settings record.
#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "frontend/dialogs.h"
#include "platform/input.h"
#include "platform/window_system.h"
#include "shell_fixture.h"

namespace {

// A chain of dialog actions delivered one after another from inside the dialog's own loop:
// each step queues its input and then the next step, so taps land on controls as they are now.
class DialogScript {
public:
    // The control is looked up when the step runs, not when the script is written, so the dialog
    // need not exist yet and a control that has moved is still hit in its middle.
    DialogScript& tap(int id) {
        steps.push_back([id] {
            RECT r{};
            GetWindowRect(GetDlgItem(GetActiveWindow(), id), &r);
            headless_tap((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        });
        return *this;
    }
    // A drop-down list's rectangle includes the open list: its box is the top row.
    DialogScript& tap_top(int id) {
        // The middle of the whole rectangle could fall into the list part, so the tap goes 6
        // pixels below the top edge instead.
        steps.push_back([id] {
            RECT r{};
            GetWindowRect(GetDlgItem(GetActiveWindow(), id), &r);
            headless_tap((r.left + r.right) / 2, r.top + 6);
        });
        return *this;
    }
    DialogScript& press(UINT vk) {
        steps.push_back([vk] { headless_press(vk); });
        return *this;
    }
    DialogScript& type(const wchar_t* keys) {
        // The step keeps the pointer and not a copy of the text, so the string must live until the
        // script has run. A literal does.
        steps.push_back([keys] { headless_type(keys); });
        return *this;
    }
    // Runs inside the dialog with its window.
    DialogScript& check(std::function<void(HWND)> f) {
        // A check may capture locals by reference as long as open() returns before they go out of
        // scope, since the script runs inside that call.
        steps.push_back([f] { f(GetActiveWindow()); });
        return *this;
    }
    // OK and Cancel are given as the keys F1 and F2, so these steps work without knowing where the
    // buttons are.
    DialogScript& ok() { return press(VK_F1); }
    DialogScript& cancel() { return press(VK_F2); }
    // Queues the script; the flag is set when its last step has been delivered.
    std::shared_ptr<bool> start() {
        // The flag is shared between the caller and the last step, so it stays valid whichever of
        // them lets go first.
        auto done = std::make_shared<bool>(false);
        steps.push_back([done] { *done = true; });
        // The steps are moved out into the shared queue, which leaves this object empty: a script
        // can be started once.
        next(std::make_shared<std::deque<std::function<void()>>>(std::move(steps)));
        return done;
    }

private:
    std::deque<std::function<void()>> steps;
    // Each callback holds a share of the queue, which keeps it alive between deliveries. The chain
    // ends when a callback finds it empty.
    static void next(std::shared_ptr<std::deque<std::function<void()>>> q) {
        headless_call([q] {
            if (q->empty()) return;
            auto step = std::move(q->front());
            q->pop_front();
            // The step runs before the next callback is queued, so the input it made comes first.
            // With tap then check, the check sees the dialog after the tap has been handled.
            step();
            next(q);
        });
    }
};

bool ticked(HWND dialog, int id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED; }
bool shown(HWND dialog, int id) { return IsWindowVisible(GetDlgItem(dialog, id)); }
bool enabled(HWND dialog, int id) { return IsWindowEnabled(GetDlgItem(dialog, id)); }
// The buffer takes 63 characters and the terminating null, plenty for the key names and numbers
// read here.
std::wstring text(HWND dialog, int id) {
    wchar_t t[64] = {};
    GetDlgItemTextW(dialog, id, t, 64);
    return t;
}

}  // namespace

// Code 0 stands for no key and shows as dots. Codes without a name are padded with a space to two
// hex digits, so 5 gives "0x 5", while longer ones such as 0x1234 are shown whole.
TEST(KeyName, NamesTheKeysAndShowsOthersInHex) {
    struct Case {
        uint32_t code;
        const wchar_t* name;
    } cases[] = {{0, L"..."},       {0x26, L"Up"},     {'Q', L"Q"},      {'7', L"7"},         {0x20, L"Space"},
                 {0x1B, L"Escape"}, {0xC1, L"App 1"},  {0xC4, L"App 4"}, {0x70, L"F1"},       {0x08, L"Backspace"},
                 {5, L"0x 5"},      {0x1234, L"0x1234"}, {0x60, L"0x60"}};
    for (const Case& c : cases) EXPECT_EQ(key_name(c.code), c.name) << c.code;
}

class DialogTest : public ShellTest {
protected:
    // The application is running but no game is loaded. A test that needs another device has to
    // quit() first and then restart and launch again.
    void SetUp() override {
        ShellTest::SetUp();
        launch();
    }
    // The dialog from the Options menu, with `script` delivered while it is open.
    void open(UINT command_id, DialogScript& script) {
        // The script must be queued before the command, because command() does not return until
        // the dialog has closed.
        std::shared_ptr<bool> done = script.start();
        command(command_id);
        drain();  // the key-up of the last press
        EXPECT_TRUE(*done) << "the dialog ended before its script did";
    }
};

TEST_F(DialogTest, KeysCaptureThroughTheButtonsAndOkStoresThem) {
    // The record is changed after the launch, directly in memory, and the dialog fills its
    // controls from it when it opens.
    settings.Enable6Button = 0;
    DialogScript s;
    // A key's button and name have the ids KEYS_BUTTON and KEYS_NAME plus the key's index. Tapping
    // a button clears the name to "..." and waits for a key. VK_LWIN is refused without ending the
    // wait, VK_RIGHT ends it, and the first 'Q' then has nowhere to go.
    s.check([](HWND d) {
         EXPECT_TRUE(ticked(d, KEYS_THREE_BUTTON));
         EXPECT_FALSE(shown(d, KEYS_BUTTON + int(KEY_X))) << "X, Y, Z only with six buttons";
         EXPECT_FALSE(shown(d, KEYS_NAME + int(KEY_Z)));
         EXPECT_EQ(text(d, KEYS_NAME + int(KEY_A)), L"App 1");
         EXPECT_EQ(text(d, KEYS_NAME + int(KEY_MENU)), L"Escape");
     })
        .tap(KEYS_BUTTON + int(KEY_A))
        .check([](HWND d) { EXPECT_EQ(text(d, KEYS_NAME + int(KEY_A)), L"..."); })
        .press(VK_LWIN)  // the Start-menu key stays with the shell on Pocket PC
        .check([](HWND d) { EXPECT_EQ(text(d, KEYS_NAME + int(KEY_A)), L"..."); })
        .press(VK_RIGHT)
        .check([](HWND d) { EXPECT_EQ(text(d, KEYS_NAME + int(KEY_A)), L"Right"); })
        .press('Q')  // not capturing: swallowed
        .tap(KEYS_SIX_BUTTON)
        .check([](HWND d) { EXPECT_TRUE(shown(d, KEYS_BUTTON + int(KEY_X))); })
        .tap(KEYS_BUTTON + int(KEY_X))
        .press('Q')
        .ok();
    open(IDM_KEYS, s);
    // 0x27 is VK_RIGHT. The 'Q' pressed while nothing was being captured has not replaced it.
    EXPECT_EQ(settings.keys[KEY_A], 0x27u);
    EXPECT_EQ(settings.keys[KEY_X], uint32_t('Q'));
    EXPECT_EQ(settings.Enable6Button, 1);
}

TEST_F(DialogTest, KeysCancelRestoresCapturesButKeepsTheButtonCount) {
    settings.Enable6Button = 1;
    // The values from before the dialog, which Cancel has to put back for both captured keys.
    const uint32_t b = settings.keys[KEY_B], start = settings.keys[KEY_START];
    DialogScript s;
    s.tap(KEYS_BUTTON + int(KEY_B)).press('B').tap(KEYS_BUTTON + int(KEY_START)).press('S');
    // Shows that the capture did take place, so the unchanged settings at the end come from Cancel
    // and not from a key that was ignored.
    s.check([](HWND d) { EXPECT_EQ(text(d, KEYS_NAME + int(KEY_START)), L"S"); });
    s.tap(KEYS_THREE_BUTTON).cancel();
    open(IDM_KEYS, s);
    EXPECT_EQ(settings.keys[KEY_B], b);
    EXPECT_EQ(settings.keys[KEY_START], start);
    EXPECT_EQ(settings.Enable6Button, 0) << "Cancel stores the three/six-button choice";
}

TEST_F(DialogTest, KeysAssignedWithTheKeysAloneOnEveryDevice) {
    for (DeviceKind kind : {DeviceKind::PocketPc240, DeviceKind::Smartphone176}) {
        SCOPED_TRACE(int(kind));
        quit();
        // The new model must be set between quit() and restart(), since the device is started from
        // it there.
        model = device_model_for(kind);
        restart();
        launch();
        settings.Enable6Button = 0;
        // Up gets a known key, so the name "Up" in the first check can only mean that 0xC1 was not
        // stored.
        settings.keys[KEY_UP] = 0x26;
        const uint32_t left = settings.keys[KEY_LEFT];
        DialogScript s;
        // Return has two meanings here. On a focused button it starts a capture, and during a
        // capture it is an ordinary key to be stored, so for Down the first Return opens the
        // capture and the second becomes the key.
        s.press(VK_TAB).press(VK_TAB)  // past the two radio buttons to Up
            .press(0xC1)               // not capturing: a hardware key does nothing
            .check([](HWND d) { EXPECT_EQ(text(d, KEYS_NAME + int(KEY_UP)), L"Up"); })
            .press(VK_RETURN)          // the action key presses the focused button
            .check([](HWND d) { EXPECT_EQ(text(d, KEYS_NAME + int(KEY_UP)), L"..."); })
            .press('Q')
            .press(VK_TAB)             // on to Down
            .press(VK_RETURN)
            .press(VK_RETURN)          // captured as Down's key, not a press
            .check([](HWND d) { EXPECT_EQ(text(d, KEYS_NAME + int(KEY_DOWN)), L"Return"); })
            .ok();
        open(IDM_KEYS, s);
        EXPECT_EQ(settings.keys[KEY_UP], uint32_t('Q'));
        EXPECT_EQ(settings.keys[KEY_DOWN], uint32_t(VK_RETURN));
        // Left comes after the two keys assigned here and must not have picked up any of the
        // presses.
        EXPECT_EQ(settings.keys[KEY_LEFT], left);
    }
}

TEST_F(DialogTest, KeysCaptureNeedsTheGameApiInput) {
    // The device started in SetUp does not know this flag, so the shell is closed and started
    // again on the changed model.
    model.gx_input_refused = true;
    quit();
    restart();
    launch();
    DialogScript s;
    // With the input refused, a tap on the button starts no capture: the name stays "Up" instead
    // of turning to dots, and the 'U' that follows is dropped.
    s.tap(KEYS_BUTTON + int(KEY_UP)).check([](HWND d) { EXPECT_EQ(text(d, KEYS_NAME + int(KEY_UP)), L"Up"); });
    s.press('U').ok();
    open(IDM_KEYS, s);
    EXPECT_EQ(settings.keys[KEY_UP], 0x26u);
}

TEST_F(DialogTest, DisplayLayoutsFpsLimitAndTheExclusivePair) {
    // The starting values are set so that each step below has something to change: no frame limit,
    // shadow on and fast rendering off.
    settings.PortraitLarge = 1;
    settings.FPSLimit = 0;
    settings.FastRender = 0;
    settings.EnableShadow = 1;
    DialogScript s;
    // The first check also empties the number box, so ticking the limit has to fill in the 60.
    // Then fast rendering and shadow are ticked in turn, each clearing the other, which leaves
    // shadow as the one to be stored.
    s.check([](HWND d) {
         EXPECT_TRUE(ticked(d, DISPLAY_PORTRAIT_LARGE));
         EXPECT_FALSE(ticked(d, DISPLAY_FPS_LIMIT));
         EXPECT_FALSE(enabled(d, DISPLAY_FPS_EDIT));
         EXPECT_TRUE(shown(d, DISPLAY_KEYPAD)) << "the keypad box belongs to Pocket PC";
         SetDlgItemTextW(d, DISPLAY_FPS_EDIT, L"");
     })
        .tap(DISPLAY_FPS_LIMIT)
        .check([](HWND d) {
            EXPECT_TRUE(enabled(d, DISPLAY_FPS_EDIT));
            EXPECT_EQ(text(d, DISPLAY_FPS_EDIT), L"60") << "an empty box gets 60";
        })
        .tap(DISPLAY_FAST_RENDER)
        .check([](HWND d) {
            EXPECT_TRUE(ticked(d, DISPLAY_FAST_RENDER));
            EXPECT_FALSE(ticked(d, DISPLAY_SHADOW));
        })
        .tap(DISPLAY_SHADOW)
        .check([](HWND d) {
            EXPECT_TRUE(ticked(d, DISPLAY_SHADOW));
            EXPECT_FALSE(ticked(d, DISPLAY_FAST_RENDER));
        })
        .tap(DISPLAY_LANDSCAPE_RIGHT)
        .ok();
    open(IDM_DISPLAY, s);
    // The landscape layouts are stored as two values: Landscape says that the picture is turned
    // and LandscapeLeft which way, so the right-hand one is 1 and 0.
    EXPECT_EQ(settings.Landscape, 1);
    EXPECT_EQ(settings.LandscapeLeft, 0);
    EXPECT_EQ(settings.PortraitLarge, 1) << "landscape layouts leave it as it was";
    EXPECT_EQ(settings.FPSLimit, 60u);
    EXPECT_EQ(settings.FastRender, 0);
    EXPECT_EQ(settings.EnableShadow, 1);

    // Opening the dialog a second time shows that the stored values find their way back into the
    // controls.
    DialogScript t;
    t.check([](HWND d) {
         EXPECT_TRUE(ticked(d, DISPLAY_LANDSCAPE_RIGHT));
         EXPECT_TRUE(ticked(d, DISPLAY_FPS_LIMIT));
     })
        .tap(DISPLAY_PORTRAIT)
        .tap(DISPLAY_FPS_LIMIT)  // unticked: stores 0
        .ok();
    open(IDM_DISPLAY, t);
    EXPECT_EQ(settings.Landscape, 0);
    EXPECT_EQ(settings.PortraitLarge, 0) << "Portrait clears it";
    EXPECT_EQ(settings.FPSLimit, 0u);
}

TEST_F(DialogTest, DisplayFpsTypedAndCancelStoresNothing) {
    DialogScript s;
    s.tap(DISPLAY_FPS_LIMIT).tap(DISPLAY_FPS_EDIT);
    // Two Backspaces clear a two-digit limit such as 60 before the new number is typed. Without
    // them the digits would be added to the old ones.
    s.press(VK_BACK).press(VK_BACK).type(L"30").ok();
    open(IDM_DISPLAY, s);
    EXPECT_EQ(settings.FPSLimit, 30u);

    // The layout picked here must not reach the settings, so Landscape is still 0 after Cancel.
    DialogScript t;
    t.tap(DISPLAY_LANDSCAPE_LEFT).tap(DISPLAY_SMOOTH).cancel();
    open(IDM_DISPLAY, t);
    EXPECT_EQ(settings.Landscape, 0);
    EXPECT_EQ(settings.SmoothStretch, 1);
}

TEST_F(DialogTest, SmoothStretchOnlyWhereALayoutHasIt) {
    struct Case {
        DeviceKind kind;
        bool smooth;
    } cases[] = {{DeviceKind::PocketPc240, false}, {DeviceKind::PocketPc480, false}, {DeviceKind::Smartphone176, true}};
    // restart_as() closes the running shell itself, so each case begins with a fresh device that
    // still has to be launched.
    for (const Case& c : cases) {
        restart_as(c.kind);
        launch();
        DialogScript s;
        s.check([&](HWND d) { EXPECT_EQ(enabled(d, DISPLAY_SMOOTH), c.smooth) << model.width; }).ok();
        open(IDM_DISPLAY, s);
    }
}

TEST_F(DialogTest, DisplayHidesTheKeypadBoxOffPocketPc) {
    quit();
    model = device_model_for(DeviceKind::Smartphone176);
    restart();
    launch();
    // Set to 1 first, so that the 0 at the end must have been written by OK. The hidden box is
    // read back like the visible ones.
    settings.EnableScreenKeypad = 1;
    DialogScript s;
    s.check([](HWND d) { EXPECT_FALSE(shown(d, DISPLAY_KEYPAD)); }).ok();
    open(IDM_DISPLAY, s);
    EXPECT_EQ(settings.EnableScreenKeypad, 0) << "a hidden box reads as not ticked";
}

TEST_F(DialogTest, SoundRateListAndTheEnableBox) {
    // 8000 is the first entry of the list, index 0. Two presses of Down lead to index 2, which OK
    // stores as 22050.
    settings.SoundSampleRate = 8000;
    DialogScript s;
    s.check([](HWND d) {
         EXPECT_EQ(SendDlgItemMessageW(d, SOUND_RATE, CB_GETCOUNT, 0, 0), 5);
         EXPECT_EQ(SendDlgItemMessageW(d, SOUND_RATE, CB_GETCURSEL, 0, 0), 0);
         EXPECT_TRUE(enabled(d, SOUND_RATE));
     })
        .tap_top(SOUND_RATE)
        .press(VK_DOWN)
        .press(VK_DOWN)
        .press(VK_RETURN)
        .check([](HWND d) { EXPECT_EQ(SendDlgItemMessageW(d, SOUND_RATE, CB_GETCURSEL, 0, 0), 2); })
        .tap(SOUND_ENABLE)
        .check([](HWND d) {
            EXPECT_FALSE(enabled(d, SOUND_RATE));
            EXPECT_FALSE(enabled(d, SOUND_STEREO));
            EXPECT_TRUE(enabled(d, SOUND_Z80));
        })
        .tap(SOUND_Z80)
        .ok();
    open(IDM_SOUND, s);
    EXPECT_EQ(settings.SoundSampleRate, 22050u);
    EXPECT_EQ(settings.EnableSound, 0);
    EXPECT_EQ(settings.EnableZ80, 0);
}

TEST_F(DialogTest, SoundUnknownRateHasNoSelectionAndIsKept) {
    // 12000 is not among the listed rates, so the list reports CB_ERR. OK must then leave the rate
    // alone rather than use that result as an index.
    settings.SoundSampleRate = 12000;
    DialogScript s;
    s.check([](HWND d) { EXPECT_EQ(SendDlgItemMessageW(d, SOUND_RATE, CB_GETCURSEL, 0, 0), CB_ERR); })
        .tap(SOUND_STEREO)
        .ok();
    open(IDM_SOUND, s);
    EXPECT_EQ(settings.SoundSampleRate, 12000u);
    EXPECT_EQ(settings.SoundStereo, 0);
}

TEST_F(DialogTest, TitleBarOkStoresOnPocketPc) {
    DialogScript s;
    // IDOK arrives here as a command of its own, not through the F1 key that ok() presses, and has
    // to store the settings in the same way.
    s.tap(SOUND_STEREO).check([](HWND d) { SendMessageW(d, WM_COMMAND, IDOK, 0); });
    open(IDM_SOUND, s);
    EXPECT_EQ(settings.SoundStereo, 0);
}

TEST_F(DialogTest, EveryControlFitsTheScreenAboveTheMenuBar) {
    // The Smartphone's screen is narrower than the dialogs at their usual 1.5 pixels a unit.
    for (DeviceKind kind : {DeviceKind::PocketPc240, DeviceKind::PocketPc480, DeviceKind::Smartphone176}) {
        quit();
        model = device_model_for(kind);
        restart();
        launch();
        settings.Enable6Button = 1;  // the X, Y and Z keys shown too
        // The free area between the two bars. With bars of 26 pixels on a 240 x 320 screen,
        // controls would have to lie within rows 26 to 294.
        const RECT room{0, taskbar_height(), model.width, model.height - menubar_height()};
        for (UINT id : {IDM_KEYS, IDM_DISPLAY, IDM_SOUND}) {
            SCOPED_TRACE(std::to_string(int(kind)) + " dialog " + std::to_string(id));
            DialogScript s;
            s.check([&](HWND d) {
                 const Window* w = window_get(d);
                 // A failed ASSERT leaves just this lambda, so the script still goes on to its OK
                 // and the dialog closes.
                 ASSERT_TRUE(w);
                 int seen = 0;
                 for (HWND c : w->children) {
                     // Controls hidden on this device are left out, as their position does not
                     // matter.
                     if (!IsWindowVisible(c)) continue;
                     RECT r{};
                     GetWindowRect(c, &r);
                     EXPECT_TRUE(r.left >= room.left && r.right <= room.right && r.top >= room.top &&
                                 r.bottom <= room.bottom)
                         << GetDlgCtrlID(c) << ": " << r.left << "," << r.top << " " << r.right << "," << r.bottom;
                     ++seen;
                 }
                 // Guards against an empty pass: with no visible child, the loop would check
                 // nothing and still succeed.
                 EXPECT_GT(seen, 4);
             }).ok();
            open(id, s);
        }
    }
}
