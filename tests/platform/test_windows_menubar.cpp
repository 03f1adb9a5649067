// The menu bar on the headless device: pop-ups opened by taps and soft keys, items chosen by
// taps and keys, gray items drawn gray and ignored, simple buttons, hiding.
#include <vector>

#include "platform/menubar.h"
#include "window_fixture.h"

namespace {

// Feeds taps and keys to a window with a menu bar and compares what reaches main_proc() with the
// expected lists. main_proc() has no access to the fixture, so it records commands and key presses
// in two vectors shared by the whole file. Queued input is worked off by settle(), after which the
// vectors can be read. Things visible only while a pop-up is open are checked in a paint callback,
// which then queues the taps that choose an item.
std::vector<UINT> commands;
std::vector<UINT> keys;

LRESULT main_proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
    // The low word of wparam carries the command's id.
    if (msg == WM_COMMAND) commands.push_back(LOWORD(wparam));
    if (msg == WM_KEYDOWN) keys.push_back(UINT(wparam));
    return DefWindowProcW(hwnd, msg, wparam, lparam);
}

class MenuBarTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        // The vectors outlive each test, so leftovers from the previous one have to go.
        commands.clear();
        keys.clear();
        MenuDesc menu;
        menu.popups = {
            {{L"Load Rom...", 40033}, {L"Resume", 40029, MF_GRAYED}, {L"Reset", 40038, MF_GRAYED},
             {L"Load State...", 40032}, {L"Save State...", 40031}, {L"Grab Image", 40034}, {L"Exit", 40035}},
            {{L"Display...", 40036}, {L"Sound...", 40037}, {L"Keys...", 40026}},
        };
        resources_add_menu(101, menu);
        // The last value of a button is the index of its pop-up in menu 101: File opens the first,
        // Options the second. The buttons of bar 106 have none and send their own id.
        resources_add_menubar(101, MenuBarDesc{101, {{102, L"File", 0}, {40015, L"Options", 1}}});
        resources_add_menubar(106, MenuBarDesc{0, {{40027, L"OK"}, {40028, L"Cancel"}}});
        main = make_main(main_proc);
        bar = create_bar(101);
        ASSERT_NE(bar, nullptr);
        settle();
    }
    // Gives null when the bar can't be created, which SetUp() checks before any test uses it.
    HWND create_bar(UINT id) {
        SHMENUBARINFO mb{};
        mb.cbSize = sizeof mb;
        mb.hwndParent = main;
        mb.nToolBarId = id;
        return SHCreateMenuBar(&mb) ? mb.hwndMB : nullptr;
    }
    // The pop-up is looked up by its button's id, 102, not by its position.
    HMENU file_menu() { return reinterpret_cast<HMENU>(SendMessageW(bar, SHCMBM_GETSUBMENU, 0, 102)); }
    // The File pop-up: seven rows of 22 pixels above the bar at 294.
    static int file_item_y(int i) { return 294 - 156 + 1 + 22 * i + 11; }

    HWND main = nullptr, bar = nullptr;
};

TEST_F(MenuBarTest, BarLiesAlongTheBottomAndOpensItsPopupAboveIt) {
    RECT r;
    GetWindowRect(bar, &r);
    EXPECT_EQ(r.top, 294);
    EXPECT_EQ(r.bottom, 320);
    EXPECT_EQ(r.right, 240);
    EXPECT_TRUE(logged("SHCreateMenuBar(101)"));
    bool open_seen = false;
    headless_tap(20, 307);
    headless_when_painted([&] {
        // The pop-up's frame stands on the bar; its first row is highlighted by nothing yet.
        EXPECT_EQ(pixel(0, 293), rgb(64, 64, 64));
        // Seven rows of 22 pixels and a frame of one pixel at top and bottom make 156, so the
        // frame's top edge is on row 138 and the white starts on row 139.
        EXPECT_EQ(pixel(5, 294 - 156), rgb(64, 64, 64));
        EXPECT_EQ(pixel(5, 294 - 155), rgb(255, 255, 255));
        open_seen = true;
        // Queued from inside the callback, so the pop-up stays open until the pixels have been
        // checked.
        headless_tap(20, file_item_y(0));
    });
    settle();
    EXPECT_TRUE(open_seen);
    EXPECT_EQ(commands, (std::vector<UINT>{40033}));
    EXPECT_EQ(pixel(5, 200), rgb(64, 64, 64)) << "the window painted again where the pop-up was";
}

TEST_F(MenuBarTest, GrayedItemsAreDrawnGrayIgnoredAndEnabledLater) {
    bool checked = false;
    headless_tap(20, 307);
    headless_when_painted([&] {
        // Finds the darkest red level, from 0 to 248, in a block around the row's middle. Text
        // strokes are the darkest part, so the result tells black text from gray.
        auto darkest = [](int y) {
            int best = 255;
            for (int x = 4; x < 60; ++x)
                for (int dy = -8; dy <= 8; ++dy) best = std::min(best, int(*device_pixel(x, y + dy) >> 11) << 3);
            return best;
        };
        EXPECT_LT(darkest(file_item_y(0)), 40) << "enabled text is black";
        EXPECT_GT(darkest(file_item_y(1)), 100) << "gray text";
        checked = true;
        headless_tap(20, file_item_y(1));  // Resume: grayed, the menu stays open
        // This command arrives only if the tap before it left the menu open.
        headless_tap(20, file_item_y(3));  // Load State
    });
    settle();
    EXPECT_TRUE(checked);
    EXPECT_EQ(commands, (std::vector<UINT>{40032}));
    HMENU file = file_menu();
    ASSERT_NE(file, nullptr);
    // The return value is the state before the call, so both items prove to have been gray; an
    // unknown id gives -1.
    EXPECT_EQ(EnableMenuItem(file, 40029, MF_BYCOMMAND | MF_ENABLED), MF_GRAYED);
    EXPECT_EQ(EnableMenuItem(file, 40038, MF_BYCOMMAND | MF_ENABLED), MF_GRAYED);
    EXPECT_EQ(EnableMenuItem(file, 99999, MF_BYCOMMAND | MF_ENABLED), UINT(-1));
    commands.clear();
    headless_tap(20, 307);
    headless_tap(20, file_item_y(1));
    settle();
    EXPECT_EQ(commands, (std::vector<UINT>{40029}));
}

TEST_F(MenuBarTest, SoftKeysArrowsReturnAndEscapeWorkThePopups) {
    struct Case {
        const char* what;
        std::vector<UINT> keys;
        std::vector<UINT> commands;
    } cases[] = {
        // The first enabled item is selected; Down skips the two grayed ones.
        {"file first item", {VK_TSOFT1, VK_RETURN}, {40033}},
        {"down past grayed", {VK_TSOFT1, VK_DOWN, VK_RETURN}, {40032}},
        {"up wraps to the end", {VK_TSOFT1, VK_UP, VK_RETURN}, {40035}},
        {"options second", {VK_TSOFT2, VK_DOWN, VK_RETURN}, {40037}},
        {"right moves to options", {VK_TSOFT1, VK_RIGHT, VK_RETURN}, {40036}},
        {"escape closes", {VK_TSOFT1, VK_DOWN, VK_ESCAPE}, {}},
    };
    // In File the enabled rows are 0, 3, 4, 5 and 6. Down from row 0 therefore lands on Load
    // State, and Up wraps to Exit. Moving right opens Options with its first item selected.
    for (const auto& c : cases) {
        commands.clear();
        for (UINT k : c.keys) headless_press(k);
        settle();
        EXPECT_EQ(commands, c.commands) << c.what;
    }
    // `keys` is not cleared between the cases, so this one check covers all of them.
    EXPECT_TRUE(keys.empty()) << "keys inside a pop-up reach no window";
}

TEST_F(MenuBarTest, TapOnAnotherButtonSwitchesPopupsAndOutsideCloses) {
    headless_tap(20, 307);
    // The second tap must both close File and open Options; otherwise the third would not reach an
    // Options row.
    headless_tap(70, 307);  // Options instead
    headless_tap(70, 294 - 66 + 1 + 22 * 2 + 11);  // Keys..., the third of three rows
    settle();
    EXPECT_EQ(commands, (std::vector<UINT>{40026}));
    commands.clear();
    headless_tap(20, 307);
    headless_tap(200, 60);  // outside: closes, and the tap goes nowhere else
    settle();
    EXPECT_TRUE(commands.empty());
}

TEST_F(MenuBarTest, SimpleButtonsSendTheirCommandAndHiddenBarsIgnoreSoftKeys) {
    HWND ok_bar = create_bar(106);
    settle();
    headless_tap(20, 307);
    headless_press(VK_TSOFT2);
    settle();
    EXPECT_EQ(commands, (std::vector<UINT>{40027, 40028})) << "the newer bar lies on top";
    // Removing the newer bar leaves the first one in place for the checks that follow.
    DestroyWindow(ok_bar);
    commands.clear();
    ShowWindow(bar, SW_HIDE);
    headless_press(VK_TSOFT1);
    headless_tap(20, 307);
    settle();
    EXPECT_TRUE(commands.empty());
    EXPECT_EQ(keys, (std::vector<UINT>{VK_TSOFT1})) << "with the bar hidden the key reaches the window";
    // Showing the bar again must bring the soft key back to it: the key opens File, and Return
    // picks the first item.
    ShowWindow(bar, SW_SHOW);
    headless_press(VK_TSOFT1);
    headless_press(VK_RETURN);
    settle();
    EXPECT_EQ(commands, (std::vector<UINT>{40033}));
}

TEST_F(MenuBarTest, DestroyingTheWindowTakesItsBarAlong) {
    DestroyWindow(main);
    EXPECT_FALSE(IsWindow(bar));
    // A message to a destroyed window returns 0, so the old handle yields no menu.
    EXPECT_EQ(SendMessageW(bar, SHCMBM_GETSUBMENU, 0, 102), 0);
}

}  // namespace
