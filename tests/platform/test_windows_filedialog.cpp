// The file chooser behind tGetFile on the headless device: it lists the device's folders and the
// files that match the filter, opens in the initial folder, walks into folders and up, and
// returns full device paths (or an empty name when cancelled).
#include <sys/stat.h>

#include <cstdlib>

#include "platform/filedialog.h"
#include "platform/host.h"
#include "platform/library.h"
#include "platform/menubar.h"
#include "platform/resources.h"
#include "window_fixture.h"

namespace {

// Each label and its pattern list end in a null. The literal's own terminator adds the second null
// that closes the whole list, so the explicit \0 at the end must stay.
constexpr const wchar_t* kRomFilter = L"Rom Files\0*.bin;*.gen;*.smd;*.zip\0";

// tGetFile does not return until the chooser is answered, so each test queues its keys and taps,
// or a paint callback, before the call. The chooser takes them from the queue, and the test then
// reads the result from the shared buffer `file`.
class FileDialogTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        for (const char* f : {"Games/a.bin", "Games/b.txt", "Games/c.GEN", "Games/z.zip", "Games/sub/deep.smd", "top.bin"})
            write_file(root() + "/" + f, "x");
        // A FIFO would hang whatever opened it.
        EXPECT_EQ(mkfifo((root() + "/Games/b.bin").c_str(), 0600), 0);
        // The owner shows its menu bar along the bottom, as the paused or idle shell does.
        resources_add_menubar(106, MenuBarDesc{0, {{40027, L"OK"}, {40028, L"Cancel"}}});
        // The window has to exist before the menu bar, which names it as parent, and menu 106 has
        // to be registered by then.
        main = make_main(DefWindowProcW);
        SHMENUBARINFO mb{};
        mb.cbSize = sizeof mb;
        mb.hwndParent = main;
        mb.nToolBarId = 106;
        EXPECT_TRUE(SHCreateMenuBar(&mb));
        // Drains what creating the window and bar has queued, so that a test's input starts from
        // an empty queue.
        settle();
        file[0] = 0;
    }
    // The result points at the fixture's `file`, so successive calls share one buffer. A test that
    // wants a name offered writes it there before calling tGetFile.
    OPENFILENAMEW descriptor(const wchar_t* initial, const wchar_t* filter = kRomFilter) {
        OPENFILENAMEW ofn{};
        ofn.lStructSize = 76;
        ofn.hwndOwner = main;
        ofn.lpstrFilter = filter;
        ofn.lpstrFile = file;
        ofn.nMaxFile = 260;
        ofn.lpstrInitialDir = initial;
        return ofn;
    }
    // List rows are 20 pixels from screen row 46; the buttons lie along the bottom, above the
    // owner's menu bar (rows 294 to 319).
    static void tap_row(int i) { headless_tap(60, 46 + 20 * i + 10); }
    // The three x positions are the centres of equal thirds of the 240-pixel screen, and y 280
    // stays clear of the menu bar that begins at row 294.
    static void tap_up() { headless_tap(40, 280); }
    static void tap_cancel() { headless_tap(120, 280); }
    static void tap_ok() { headless_tap(200, 280); }

    HWND main = nullptr;
    wchar_t file[260];
};

TEST_F(FileDialogTest, KeysWalkTheFilteredListOfTheInitialFolder) {
    struct Case {
        const char* what;
        std::vector<UINT> keys;
        const wchar_t* path;
    } cases[] = {
        // Rows: [up], sub\, a.bin, c.GEN, z.zip; b.txt is filtered out, the FIFO b.bin left out.
        {"first file", {VK_DOWN, VK_DOWN, VK_RETURN}, L"\\Games\\a.bin"},
        {"upper-case extension", {VK_DOWN, VK_DOWN, VK_DOWN, VK_RETURN}, L"\\Games\\c.GEN"},
        {"the end holds", {VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN, VK_RETURN}, L"\\Games\\z.zip"},
        {"into a folder", {VK_DOWN, VK_RETURN, VK_DOWN, VK_RETURN}, L"\\Games\\sub\\deep.smd"},
        {"up one folder", {VK_RETURN, VK_DOWN, VK_DOWN, VK_RETURN}, L"\\top.bin"},
        {"left goes up", {VK_LEFT, VK_DOWN, VK_RETURN}, L"\\top.bin"},
    };
    for (const auto& c : cases) {
        // The selection starts on row 0, so two downs reach row 2, a.bin. Six downs would pass the
        // last row, 4, and must stop on z.zip.
        for (UINT k : c.keys) headless_press(k);
        OPENFILENAMEW ofn = descriptor(L"\\Games");
        EXPECT_TRUE(tGetFile(TGETFILE_OPEN, &ofn)) << c.what;
        EXPECT_EQ(std::wstring(file), c.path) << c.what;
        settle();  // the last key's release
    }
}

TEST_F(FileDialogTest, TapsOpenFoldersAtOnceAndChooseAFileOnTheSecondTap) {
    bool looked = false;
    headless_when_painted([&] {
        // A gray bar with the folder's path, then the white list.
        EXPECT_EQ(pixel(230, 30), rgb(224, 224, 224));
        // Row 100 lies in list row 2 (86 to 105), and x 230 is far enough right to miss the short
        // name a.bin.
        EXPECT_EQ(pixel(230, 100), rgb(255, 255, 255));
        EXPECT_TRUE(logged("opens \\Games"));
        if (const char* peek = std::getenv("VEXO_PEEK")) host_dump_screen(peek);
        // Without this flag a callback that never ran would skip its checks unnoticed.
        looked = true;
        tap_row(1);  // sub
        tap_row(1);  // deep.smd: selected
        tap_row(1);  // chosen
    });
    OPENFILENAMEW ofn = descriptor(L"\\Games\\");
    EXPECT_TRUE(tGetFile(TGETFILE_OPEN, &ofn));
    EXPECT_TRUE(looked);
    EXPECT_EQ(std::wstring(file), L"\\Games\\sub\\deep.smd");
    // Offsets count characters from zero: in \Games\sub\deep.smd the name starts at 11, the dot is
    // at 15 and the extension starts at 16.
    EXPECT_EQ(ofn.nFileOffset, 11);
    EXPECT_EQ(ofn.nFileExtension, 16);
    tap_up();     // to \Games
    tap_row(2);   // a.bin
    tap_ok();
    ofn = descriptor(L"\\Games\\sub");
    EXPECT_TRUE(tGetFile(TGETFILE_OPEN, &ofn));
    EXPECT_EQ(std::wstring(file), L"\\Games\\a.bin");
}

TEST_F(FileDialogTest, CancelLeavesAnEmptyNameAndAMissingFolderOpensTheRoot) {
    // The unary plus turns each captureless lambda into a plain function pointer, giving the
    // braced list a single element type.
    for (auto cancel : {+[] { headless_press(VK_ESCAPE); }, +[] { tap_cancel(); }}) {
        cancel();
        // Filling the buffer first shows that cancelling clears it, since SetUp has already left
        // it empty.
        wcscpy(file, L"junk");
        OPENFILENAMEW ofn = descriptor(L"\\Games");
        EXPECT_FALSE(tGetFile(TGETFILE_OPEN, &ofn));
        EXPECT_EQ(file[0], 0);
    }
    // Root rows: Games\, top.bin.
    for (const wchar_t* initial : {L"\\No Such Folder", L"", static_cast<const wchar_t*>(nullptr)}) {
        headless_press(VK_DOWN);
        headless_press(VK_RETURN);
        OPENFILENAMEW ofn = descriptor(initial);
        EXPECT_TRUE(tGetFile(TGETFILE_OPEN, &ofn));
        EXPECT_EQ(std::wstring(file), L"\\top.bin");
    }
}

TEST_F(FileDialogTest, SaveModeOffersTheDefaultNameAndAddsTheDefaultExtension) {
    const wchar_t* states = L"MD State Files\0*.mds\0";
    write_file(root() + "/Games/old.mds", "x");
    struct Case {
        const char* what;
        std::function<void()> input;
        const wchar_t* path;
    } cases[] = {
        {"default name", [] { headless_press(VK_RETURN); }, L"\\Games\\State.mds"},
        {"typed name",
         [] {
             // State.mds has nine characters, so nine backspaces empty the name box. The typed
             // name has no extension and gains .mds from lpstrDefExt, while State.mds does not
             // gain a second one.
             for (int i = 0; i < 9; ++i) headless_press(VK_BACK);
             headless_type(L"SLOT1");
             headless_press(VK_RETURN);
         },
         L"\\Games\\slot1.mds"},
        {"an existing file", [] { tap_row(2); tap_ok(); }, L"\\Games\\old.mds"},
    };
    for (const auto& c : cases) {
        // The previous pass left a full path in this buffer, so the offered name is restored
        // before each call.
        wcscpy(file, L"State.mds");
        c.input();
        OPENFILENAMEW ofn = descriptor(L"\\Games", states);
        ofn.lpstrDefExt = L"mds";
        EXPECT_TRUE(tGetFile(TGETFILE_SAVE, &ofn)) << c.what;
        EXPECT_EQ(std::wstring(file), c.path) << c.what;
    }
}

TEST_F(FileDialogTest, FirstAnswerReturnsAtOnceAndInitialisationShowsNothing) {
    uint16_t before = pixel(120, 150);
    OPENFILENAMEW ofn = descriptor(L"\\Games");
    EXPECT_TRUE(tGetFile(TGETFILE_INIT, &ofn));
    EXPECT_EQ(file[0], 0);
    EXPECT_FALSE(logged("tGetFile"));
    // The preset answer is returned as it stands; SetUp creates no such file.
    filedialog_set_first_answer(L"\\Storage Card\\game.bin");
    EXPECT_TRUE(tGetFile(TGETFILE_OPEN, &ofn));
    EXPECT_EQ(std::wstring(file), L"\\Storage Card\\game.bin");
    // `logged` searches the whole log, so this check has to come before the call that really opens
    // the chooser.
    EXPECT_FALSE(logged("opens"));
    EXPECT_EQ(pixel(120, 150), before);
    // Only once: the next call shows the chooser.
    headless_press(VK_ESCAPE);
    EXPECT_FALSE(tGetFile(TGETFILE_OPEN, &ofn));
    EXPECT_TRUE(logged("opens"));
}

TEST_F(FileDialogTest, AResultThatDoesNotFitTheBufferIsNoResult) {
    filedialog_set_first_answer(L"\\Storage Card\\game.bin");
    OPENFILENAMEW ofn = descriptor(L"");
    // The path has 22 characters and needs 23 with its terminator. It must be refused whole, not
    // cut to fit.
    ofn.nMaxFile = 10;
    EXPECT_FALSE(tGetFile(TGETFILE_OPEN, &ofn));
    EXPECT_EQ(file[0], 0);
}

TEST_F(FileDialogTest, TheChooserIsTheEntryOfTheBuiltInLibrary) {
    HMODULE lib = LoadLibraryW(L"tgetfile.dll");
    ASSERT_NE(lib, nullptr);
    // GetProcAddressW gives an untyped entry, so this signature must match tGetFile's exactly.
    auto entry = reinterpret_cast<BOOL (*)(int, OPENFILENAMEW*)>(GetProcAddressW(lib, L"tGetFile"));
    ASSERT_NE(entry, nullptr);
    filedialog_set_first_answer(L"\\top.bin");
    OPENFILENAMEW ofn = descriptor(L"");
    EXPECT_TRUE(entry(TGETFILE_OPEN, &ofn));
    EXPECT_EQ(std::wstring(file), L"\\top.bin");
    FreeLibrary(lib);
}

// Plain TEST, because matching works on strings alone and needs no device.
TEST(FileDialogFilter, PatternsMatchWithoutRegardToCase) {
    // The whole name must match one pattern: demo.bin.txt fails *.bin. Spaces around a pattern are
    // ignored, ? stands for exactly one character, *.* accepts a name without a dot, and an empty
    // list matches nothing.
    struct Case {
        const wchar_t* name;
        const wchar_t* patterns;
        bool match;
    } cases[] = {
        {L"demo.bin", L"*.bin;*.gen", true},  {L"DEMO.GEN", L"*.bin;*.gen", true},
        {L"demo.bin.txt", L"*.bin", false},   {L"demo", L"*.*", true},
        {L"a.smd", L" *.zip ; *.smd ", true}, {L"x.md", L"?.md", true},
        {L"xy.md", L"?.md", false},           {L"save.mds", L"*.bin", false},
        {L"abc", L"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(filedialog_matches(c.name, c.patterns), c.match) << c.name;
}

}  // namespace
