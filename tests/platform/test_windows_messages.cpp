// Windows and messages on the headless device: the queue's order and filters, painting and
// clipping, taps and keys reaching the right window, focus, the host window's close, and
// subclassing.
#include <vector>

#include "platform/menubar.h"
#include "window_fixture.h"

namespace {

struct Seen {
    HWND hwnd;
    UINT msg;
    WPARAM wparam;
    LPARAM lparam;
};
// Holds sent and dispatched messages alike, in order of arrival. Clear it after creating and
// settling windows to keep creation and first paints out of the counts.
std::vector<Seen> seen;
COLORREF paint_color = RGB(255, 0, 0);

// Records first and handles afterwards, so the messages it answers itself, WM_PAINT and WM_CLOSE,
// are in the record as well as those passed to DefWindowProcW.
LRESULT recording_proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
    seen.push_back({hwnd, msg, wparam, lparam});
    if (msg == WM_PAINT) {
        PAINTSTRUCT ps;
        // BeginPaint marks the window valid and has the background erased before the square is
        // drawn. Without it the window would stay invalid and WM_PAINT would keep coming.
        HDC hdc = BeginPaint(hwnd, &ps);
        HBRUSH b = CreateSolidBrush(paint_color);
        RECT r{2, 2, 12, 12};
        FillRect(hdc, &r, b);
        DeleteObject(b);
        EndPaint(hwnd, &ps);
        return 0;
    }
    if (msg == WM_CLOSE) {
        // Not passed on to DefWindowProcW, which would destroy the window. The code 7 comes back
        // as the wParam of WM_QUIT, which shows that this handler ran.
        PostQuitMessage(7);
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wparam, lparam);
}

// Both ends of the range are included, so giving the same message twice selects just that one.
std::vector<UINT> messages_for(HWND hwnd, UINT first, UINT last) {
    std::vector<UINT> out;
    for (auto& s : seen)
        if (s.hwnd == hwnd && s.msg >= first && s.msg <= last) out.push_back(s.msg);
    return out;
}

class MessagesTest : public WindowTest {
protected:
    // The base goes first because it resets the window system. The two globals outlive a test, so
    // they have to be set again for each one.
    void SetUp() override {
        WindowTest::SetUp();
        seen.clear();
        paint_color = RGB(255, 0, 0);
        WNDCLASSW wc{};
        wc.lpfnWndProc = recording_proc;
        wc.hbrBackground = CreateSolidBrush(RGB(64, 64, 64));
        wc.lpszClassName = L"Vexo";
        ASSERT_NE(RegisterClassW(&wc), 0);
    }
    HWND make(int x, int y, int w, int h, DWORD style = WS_VISIBLE, HWND parent = nullptr) {
        return CreateWindowExW(0, L"Vexo", L"Vexo", style, x, y, w, h, parent, nullptr, nullptr, nullptr);
    }
};

TEST_F(MessagesTest, QueueKeepsOrderFiltersAndEndsWithQuitAfterPostedMessages) {
    HWND a = make(0, 0, 100, 100), b = make(100, 0, 100, 100);
    settle();
    PostMessageW(a, WM_USER + 1, 1, 0);
    PostMessageW(b, WM_USER + 2, 2, 0);
    PostMessageW(a, WM_USER + 3, 3, 0);
    // Quit is requested while three messages still wait, and WM_QUIT has to hold back until the
    // last of them is taken.
    PostQuitMessage(5);
    MSG m;
    // A window filter takes the first message for that window and leaves the rest in order.
    ASSERT_TRUE(PeekMessageW(&m, b, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(m.message, WM_USER + 2u);
    ASSERT_TRUE(PeekMessageW(&m, b, 0, 0, PM_REMOVE));
    // The message range picks WM_USER + 3 past the older WM_USER + 1, which stays queued for the
    // unfiltered GetMessageW below.
    ASSERT_TRUE(PeekMessageW(&m, nullptr, WM_USER + 3, WM_USER + 3, PM_REMOVE));
    EXPECT_EQ(m.wParam, 3u);
    ASSERT_TRUE(GetMessageW(&m, nullptr, 0, 0));
    EXPECT_EQ(m.message, WM_USER + 1u);
    EXPECT_FALSE(GetMessageW(&m, nullptr, 0, 0));
    EXPECT_EQ(m.message, WM_QUIT);
    EXPECT_EQ(m.wParam, 5u);
    EXPECT_FALSE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) << "the quit request is taken once";
}

TEST_F(MessagesTest, CreationSendsCreateAndDestructionDropsPostedMessages) {
    HWND a = make(0, 0, 50, 50);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.front().msg, WM_CREATE);
    PostMessageW(a, WM_USER, 0, 0);
    EXPECT_TRUE(DestroyWindow(a));
    EXPECT_EQ(messages_for(a, WM_DESTROY, WM_DESTROY).size(), 1u);
    EXPECT_FALSE(IsWindow(a));
    MSG m;
    EXPECT_FALSE(PeekMessageW(&m, nullptr, WM_USER, WM_USER, PM_REMOVE));
    EXPECT_FALSE(PostMessageW(a, WM_USER, 0, 0));
    EXPECT_EQ(SendMessageW(a, WM_USER, 0, 0), 0);
}

TEST_F(MessagesTest, DefaultWindowSitsBetweenTitleBarAndMenuBar) {
    HWND a = make(CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT);
    RECT r;
    ASSERT_TRUE(GetWindowRect(a, &r));
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 26);
    EXPECT_EQ(r.right, 240);
    EXPECT_EQ(r.bottom, 320 - 26);
    // 26 + 294 = 320, so the window now reaches the bottom of the screen. The client origin at y
    // 26 and client height of 294 show that no frame is taken off.
    MoveWindow(a, 0, 26, 240, 294, TRUE);
    POINT p{0, 0};
    ClientToScreen(a, &p);
    EXPECT_EQ(p.y, 26);
    GetClientRect(a, &r);
    EXPECT_EQ(r.bottom, 294);
}

TEST_F(MessagesTest, PaintErasesWithClassBrushAndWindowsAboveStayUntouched) {
    // The lower window covers x 0 to 99 and y 40 to 139, the upper one x 50 to 149 and y 90 to
    // 189. They share x 50 to 99, y 90 to 139.
    HWND low = make(0, 40, 100, 100);
    HWND high = make(50, 90, 100, 100);
    settle();
    // Background from the class brush, the proc's own square on top.
    EXPECT_EQ(pixel(30, 80), rgb(64, 64, 64));
    EXPECT_EQ(pixel(5, 45), rgb(255, 0, 0));
    EXPECT_EQ(pixel(55, 95), rgb(255, 0, 0)) << "the upper window's square";
    // Repainting the lower window in another colour leaves the overlap to the upper one.
    paint_color = RGB(0, 0, 255);
    // This draws outside WM_PAINT, so the clipping against the upper window has to come from the
    // DC itself.
    HDC hdc = GetDC(low);
    HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
    RECT all{0, 0, 100, 100};
    FillRect(hdc, &all, blue);
    ReleaseDC(low, hdc);
    EXPECT_EQ(pixel(49, 139), rgb(0, 0, 255));
    EXPECT_EQ(pixel(60, 120), rgb(64, 64, 64)) << "covered by the upper window";
    // Hiding the upper window makes the lower one paint there again.
    seen.clear();
    ShowWindow(high, SW_HIDE);
    settle();
    // The count is what proves the repaint: both windows have the same gray background, so the
    // pixel below would look alike either way.
    EXPECT_EQ(messages_for(low, WM_PAINT, WM_PAINT).size(), 1u);
    EXPECT_EQ(pixel(60, 120), rgb(64, 64, 64));
    EXPECT_TRUE(messages_for(high, WM_PAINT, WM_PAINT).empty());
    DeleteObject(blue);
}

TEST_F(MessagesTest, UpdateWindowPaintsAtOnceOnlyWhenInvalid) {
    HWND a = make(0, 0, 50, 50);
    settle();
    seen.clear();
    UpdateWindow(a);
    EXPECT_TRUE(messages_for(a, WM_PAINT, WM_PAINT).empty());
    InvalidateRect(a, nullptr, TRUE);
    UpdateWindow(a);
    EXPECT_EQ(messages_for(a, WM_PAINT, WM_PAINT).size(), 1u);
}

TEST_F(MessagesTest, TapsReachTheWindowUnderThePenInItsOwnPixels) {
    // The window starts at y 26, so the tap at screen (10, 30) becomes client (10, 30 - 26) = (10,
    // 4).
    HWND a = make(0, 26, 240, 268);
    // Placed in the parent's client area, so its screen origin is (100, 126) and the tap at (110,
    // 130) is again (10, 4).
    HWND child = make(100, 100, 40, 40, WS_VISIBLE | WS_CHILD, a);
    settle();
    seen.clear();
    headless_tap(10, 30);
    headless_tap_down(110, 130);  // inside the child: (10, 4) of the child
    headless_tap_up(5, 300);      // released elsewhere: still the child's, which holds the pen
    settle();
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[0].hwnd, a);
    EXPECT_EQ(seen[0].msg, WM_LBUTTONDOWN);
    EXPECT_EQ(seen[0].lparam, MAKELPARAM(10, 4));
    EXPECT_EQ(seen[1].msg, WM_LBUTTONUP);
    EXPECT_EQ(seen[2].hwnd, child);
    EXPECT_EQ(seen[2].lparam, MAKELPARAM(10, 4));
    EXPECT_EQ(seen[3].hwnd, child);
    EXPECT_EQ(seen[3].msg, WM_LBUTTONUP);
    // A disabled window takes no taps.
    EnableWindow(a, FALSE);
    seen.clear();
    headless_tap(10, 30);
    settle();
    EXPECT_TRUE(messages_for(a, WM_LBUTTONDOWN, WM_LBUTTONUP).empty());
}

TEST_F(MessagesTest, KeysGoToTheFocusWindowAndCharactersFollowTranslation) {
    HWND a = make(0, 26, 240, 268);
    HWND child = make(10, 10, 40, 40, WS_VISIBLE | WS_CHILD, a);
    EXPECT_EQ(GetFocus(), a) << "a new main window takes the focus";
    SetFocus(child);
    settle();
    seen.clear();
    headless_press('5');
    settle();
    // WM_KEYUP lies between WM_KEYDOWN and WM_CHAR in number, so this range takes in all three.
    // The WM_CHAR exists only because settle() calls TranslateMessage on the key down.
    auto got = messages_for(child, WM_KEYDOWN, WM_CHAR);
    EXPECT_EQ(got, (std::vector<UINT>{WM_KEYDOWN, WM_CHAR, WM_KEYUP}));
    EXPECT_TRUE(messages_for(a, WM_KEYDOWN, WM_CHAR).empty());
    EXPECT_EQ(GetAsyncKeyState('5') & 1, 1) << "the device saw the key too";
}

TEST_F(MessagesTest, FocusChangesAndHostFocusLossReachTheMainWindow) {
    HWND a = make(0, 26, 240, 268);
    HWND child = make(10, 10, 40, 40, WS_VISIBLE | WS_CHILD, a);
    seen.clear();
    EXPECT_EQ(SetFocus(child), a);
    EXPECT_EQ(messages_for(a, WM_KILLFOCUS, WM_KILLFOCUS).size(), 1u);
    EXPECT_EQ(messages_for(child, WM_SETFOCUS, WM_SETFOCUS).size(), 1u);
    // The focus goes back to the main window first, so that the host's loss of focus is its
    // WM_KILLFOCUS and not the child's.
    SetFocus(a);
    seen.clear();
    headless_host_focus(false);
    settle();
    EXPECT_EQ(messages_for(a, WM_KILLFOCUS, WM_KILLFOCUS).size(), 1u);
    EXPECT_EQ(GetFocus(), nullptr);
    headless_host_focus(true);
    settle();
    EXPECT_EQ(GetFocus(), a);
}

TEST_F(MessagesTest, ClosingTheHostWindowClosesTheMainWindow) {
    HWND a = make(0, 26, 240, 268);
    SHMENUBARINFO mb{};  // built-in windows never count as the main window
    mb.hwndParent = a;
    mb.dwFlags = SHCMBF_EMPTYBAR;
    SHCreateMenuBar(&mb);
    headless_host_close();
    MSG m;
    while (GetMessageW(&m, nullptr, 0, 0)) DispatchMessageW(&m);
    EXPECT_EQ(m.wParam, 7u) << "the window's WM_CLOSE ran and quit";
    EXPECT_EQ(messages_for(a, WM_CLOSE, WM_CLOSE).size(), 1u);
}

TEST_F(MessagesTest, AHeadlessWaitWithNothingLeftEndsInQuit) {
    make(0, 0, 10, 10);
    settle();
    MSG m;
    // The queue is empty and no input is scheduled, where a real wait would block. The headless
    // one returns FALSE, as for WM_QUIT, so a message loop ends.
    EXPECT_FALSE(GetMessageW(&m, nullptr, 0, 0));
    EXPECT_TRUE(logged("no input left"));
}

LRESULT subclass_proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);
// subclass_proc forwards to this, so it has to be set before the first message that the subclass
// does not answer itself.
WNDPROC original = nullptr;
int swallowed = 0;

LRESULT subclass_proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
    if (msg == WM_USER + 9) {
        ++swallowed;
        return 42;
    }
    return CallWindowProcW(original, hwnd, msg, wparam, lparam);
}

TEST_F(MessagesTest, SubclassingReturnsTheOldProcedureAndWindowSlotsHoldPointers) {
    HWND a = make(0, 0, 10, 10);
    original = reinterpret_cast<WNDPROC>(SetWindowLongW(a, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(subclass_proc)));
    EXPECT_EQ(original, recording_proc);
    EXPECT_EQ(SendMessageW(a, WM_USER + 9, 0, 0), 42);
    seen.clear();
    SendMessageW(a, WM_USER + 10, 0, 0);
    EXPECT_EQ(messages_for(a, WM_USER + 10, WM_USER + 10).size(), 1u) << "passed on to the old procedure";
    int data = 0;
    // The slot has to hold a whole pointer: on a 64-bit host, half of one would not lead back to
    // data.
    SetWindowLongW(a, GWL_USERDATA, reinterpret_cast<LONG_PTR>(&data));
    EXPECT_EQ(reinterpret_cast<int*>(GetWindowLongW(a, GWL_USERDATA)), &data);
}

TEST_F(MessagesTest, WindowTextRoundTripsAndTruncatesToTheBuffer) {
    HWND a = make(0, 0, 10, 10);
    SetWindowTextW(a, L"Vexo v0.047");
    // Room for four characters and the terminator, so the text is cut to "Vexo" and 4 is returned.
    // GetWindowTextLengthW still reports all 11 characters.
    wchar_t buf[5];
    EXPECT_EQ(GetWindowTextW(a, buf, 5), 4);
    EXPECT_EQ(std::wstring(buf), L"Vexo");
    EXPECT_EQ(GetWindowTextLengthW(a), 11);
}

TEST_F(MessagesTest, MessageBoxWaitsForOkAndShowsItsText) {
    HWND a = make(0, 26, 240, 268);
    settle();
    int result = 0;
    uint16_t before = pixel(120, 160);
    // Set before MessageBoxW, which returns only once it is dismissed: the checks and the input
    // have to run from within its wait.
    headless_when_painted([&] {
        // The box is drawn over the window: a white panel with dark text in the middle.
        EXPECT_EQ(pixel(120, 150), rgb(255, 255, 255));
        EXPECT_NE(ink_rows(RECT{20, 120, 220, 200}, rgb(255, 255, 255)).first, -1);
        headless_tap(20, 40);  // outside the box: nothing happens
        // Comes after the tap, so the box is still open when the tap arrives; this key then closes
        // it with IDOK.
        headless_press(VK_RETURN);
    });
    result = MessageBoxW(nullptr, L"Load Rom Failed!", nullptr, MB_OK);
    EXPECT_EQ(result, IDOK);
    EXPECT_TRUE(logged("MessageBoxW(Load Rom Failed!)"));
    EXPECT_TRUE(messages_for(a, WM_LBUTTONDOWN, WM_LBUTTONUP).empty());
    settle();
    EXPECT_EQ(pixel(120, 160), before) << "the window painted again where the box was";
}

}  // namespace
