// Dialogs from templates on the headless device, driven by taps and keys: radio groups, check
// boxes, a number edit box, a drop-down list, the menu bar's OK, the title bar's ok, colours
// from WM_CTLCOLORSTATIC, the focus rules and subclassed controls that want every key.
#include <vector>

#include "platform/dialog.h"
#include "platform/host.h"
#include "platform/menubar.h"
#include "window_fixture.h"

namespace {

// What the dialog procedure read back when it ended.
struct Outcome {
    int layout = 0;
    bool smooth = false, fps = false, edit_enabled = false;
    UINT fps_value = 0;
    BOOL fps_number = FALSE;
    int rate = -1;
    std::vector<UINT> commands;
    HWND dialog = nullptr;
};
Outcome out;
HBRUSH title_brush = nullptr;
HFONT title_font = nullptr;

void read_back(HWND dlg) {
    for (int id : {1025, 1026, 1029, 1030})
        if (IsDlgButtonChecked(dlg, id) == BST_CHECKED) out.layout = id;
    out.smooth = IsDlgButtonChecked(dlg, 1031) == BST_CHECKED;
    out.fps = IsDlgButtonChecked(dlg, 1037) == BST_CHECKED;
    out.edit_enabled = IsWindowEnabled(GetDlgItem(dlg, 1038));
    out.fps_value = GetDlgItemInt(dlg, 1038, &out.fps_number, FALSE);
    out.rate = int(SendDlgItemMessageW(dlg, 1027, CB_GETCURSEL, 0, 0));
}

INT_PTR display_proc(HWND dlg, UINT msg, WPARAM wparam, LPARAM) {
    switch (msg) {
        case WM_INITDIALOG: {
            out.dialog = dlg;
            SHINITDLGINFO info{SHIDIM_FLAGS, dlg, SHIDIF_DONEBUTTON | SHIDIF_SIZEDLGFULLSCREEN};
            SHInitDialog(&info);
            SHMENUBARINFO mb{};
            mb.hwndParent = dlg;
            mb.nToolBarId = 106;
            SHCreateMenuBar(&mb);
            CheckRadioButton(dlg, 1025, 1030, 1026);
            CheckDlgButton(dlg, 1031, BST_CHECKED);
            SetDlgItemInt(dlg, 1038, 60, FALSE);
            EnableWindow(GetDlgItem(dlg, 1038), FALSE);
            for (const wchar_t* r : {L"8000", L"11025", L"22050", L"32000", L"44100"})
                SendDlgItemMessageW(dlg, 1027, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(r));
            SendDlgItemMessageW(dlg, 1027, CB_SETCURSEL, 2, 0);
            return TRUE;
        }
        case WM_COMMAND: {
            UINT id = LOWORD(wparam);
            out.commands.push_back(id);
            if (id == 1037) EnableWindow(GetDlgItem(dlg, 1038), IsDlgButtonChecked(dlg, 1037) == BST_CHECKED);
            if (id == 40027 || id == IDOK) {
                read_back(dlg);
                EndDialog(dlg, 1);
            }
            if (id == 40028) EndDialog(dlg, 2);
            return TRUE;
        }
        default: return FALSE;
    }
}

INT_PTR colour_proc(HWND dlg, UINT msg, WPARAM wparam, LPARAM lparam) {
    if (msg == WM_CTLCOLORSTATIC && GetDlgCtrlID(reinterpret_cast<HWND>(lparam)) == 1028) {
        auto hdc = reinterpret_cast<HDC>(wparam);
        SelectObject(hdc, title_font);
        SetTextColor(hdc, RGB(0, 0, 0));
        return reinterpret_cast<INT_PTR>(title_brush);
    }
    return display_proc(dlg, msg, wparam, lparam);
}

DialogItemDesc item(const wchar_t* cls, const wchar_t* text, int id, DWORD style, int x, int y, int cx, int cy) {
    return DialogItemDesc{cls, text, id, style, x, y, cx, cy};
}

class DialogTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        out = Outcome{};
        resources_add_menubar(106, MenuBarDesc{0, {{40027, L"OK"}, {40028, L"Cancel"}}});
        DLGTEMPLATE t;
        t.caption = L"Display Settings";
        t.cx = 160;
        t.cy = 180;
        // Dialog units are 1.5 pixels; the client area starts at screen row 26.
        t.items = {
            item(L"STATIC", L"Display Settings", 1028, SS_LEFT, 4, 2, 150, 10),
            item(L"BUTTON", L"Portrait", 1025, BS_AUTORADIOBUTTON | WS_GROUP, 8, 16, 70, 10),
            item(L"BUTTON", L"Portrait Large", 1026, BS_AUTORADIOBUTTON, 80, 16, 75, 10),
            item(L"BUTTON", L"Landscape Left", 1029, BS_AUTORADIOBUTTON, 8, 28, 70, 10),
            item(L"BUTTON", L"Landscape Right", 1030, BS_AUTORADIOBUTTON, 80, 28, 75, 10),
            item(L"BUTTON", L"Smooth Stretch", 1031, BS_AUTOCHECKBOX, 8, 42, 140, 10),
            item(L"BUTTON", L"FPS Limit", 1037, BS_AUTOCHECKBOX, 8, 56, 60, 10),
            item(L"EDIT", L"", 1038, ES_NUMBER, 80, 55, 40, 12),
            item(L"STATIC", L"Sample rate:", 1041, SS_LEFT, 8, 72, 60, 10),
            item(L"COMBOBOX", L"", 1027, CBS_DROPDOWNLIST, 80, 70, 60, 60),
        };
        resources_add_dialog(108, t);
        main = make_main(DefWindowProcW);
        settle();
    }
    INT_PTR run(DLGPROC proc = display_proc) {
        HRSRC res = FindResourceW(nullptr, MAKEINTRESOURCEW(108), RT_DIALOG);
        EXPECT_NE(res, nullptr);
        auto* tmpl = static_cast<LPCDLGTEMPLATEW>(LockResource(LoadResource(nullptr, res)));
        return DialogBoxIndirectParamW(nullptr, tmpl, main, proc, 0);
    }
    // Screen point of a spot in dialog units.
    static int sx(int dlu) { return dlu * 3 / 2; }
    static int sy(int dlu) { return 26 + dlu * 3 / 2; }

    HWND main = nullptr;
};

TEST_F(DialogTest, TapsSetTheControlsAndTheMenuBarOkReadsThemBack) {
    headless_tap(sx(12), sy(33));   // Landscape Left: the group's other buttons clear
    headless_tap(sx(12), sy(47));   // Smooth Stretch off
    headless_tap(sx(12), sy(61));   // FPS Limit on: the procedure enables the edit box
    headless_tap(sx(90), sy(61));   // the edit box takes the focus
    headless_press(VK_BACK);
    headless_press(VK_BACK);
    headless_type(L"5X0");          // letters are refused by a number box
    headless_tap(sx(100), sy(76));  // the list opens below its box
    headless_press(VK_DOWN);
    headless_press(VK_RETURN);
    headless_tap(20, 307);          // the OK of menu bar 106
    EXPECT_EQ(run(), 1);
    EXPECT_EQ(out.layout, 1029);
    EXPECT_FALSE(out.smooth);
    EXPECT_TRUE(out.fps);
    EXPECT_TRUE(out.edit_enabled);
    EXPECT_TRUE(out.fps_number);
    EXPECT_EQ(out.fps_value, 50u);
    EXPECT_EQ(out.rate, 3);
    // Clicks, then four changes of the edit box (the letter was refused) and the list's change.
    EXPECT_EQ(out.commands, (std::vector<UINT>{1029, 1031, 1037, 1038, 1038, 1038, 1038, 1027, 40027}));
    EXPECT_TRUE(IsWindowEnabled(main)) << "the owner is enabled again";
    EXPECT_FALSE(IsWindow(out.dialog));
}

TEST_F(DialogTest, KeysMoveTheFocusPressButtonsAndOpenTheList) {
    // Focus starts on the first tab stop (Portrait); the edit box is disabled and skipped.
    headless_press(VK_DOWN);    // Portrait Large
    headless_press(VK_DOWN);    // Landscape Left
    headless_press(VK_DOWN);    // Landscape Right
    headless_press(VK_SPACE);   // checks it
    headless_press(VK_TAB);     // Smooth Stretch
    headless_press(VK_SPACE);   // off
    headless_press(VK_TAB);     // FPS Limit
    headless_press(VK_TAB);     // the list (the edit box is disabled)
    headless_press(VK_RETURN);  // opens it on the current entry
    headless_press(VK_UP);
    headless_press(VK_RETURN);
    headless_press(VK_TSOFT1);  // OK on the menu bar
    EXPECT_EQ(run(), 1);
    EXPECT_EQ(out.layout, 1030);
    EXPECT_FALSE(out.smooth);
    EXPECT_FALSE(out.fps);
    EXPECT_EQ(out.rate, 1);
}

TEST_F(DialogTest, TheDropDownListHangsFromItsClosedBox) {
    // The template's rectangle includes the room for the open list (60 units); the list itself
    // must start right under the 20-pixel box, not below that whole rectangle.
    int box_bottom = sy(70) + 20;
    bool looked = false;
    headless_tap(sx(100), sy(76));
    headless_when_painted([&] {
        EXPECT_EQ(pixel(sx(80), box_bottom + 6), rgb(64, 64, 64)) << "the list's frame under the box";
        // Entry 2 of five (the current one) is highlighted within the template's rectangle.
        int top = ink_rows(RECT{sx(133), box_bottom + 2, sx(133) + 1, sy(70 + 60)}, rgb(255, 255, 255)).first;
        EXPECT_GT(top, box_bottom + 20);
        EXPECT_LT(top, sy(70 + 60));
        looked = true;
        headless_press(VK_RETURN);
        headless_press(VK_TSOFT2);
    });
    run();
    EXPECT_TRUE(looked);
}

TEST_F(DialogTest, CancelAndTitleBarOkAndEscapeEachEndTheDialog) {
    headless_press(VK_TSOFT2);
    EXPECT_EQ(run(), 2);
    out = Outcome{};
    headless_when_painted([] { headless_tap(220, 13); });  // the title bar's ok
    EXPECT_EQ(run(), 1);
    EXPECT_EQ(out.commands, (std::vector<UINT>{IDOK}));
    out = Outcome{};
    headless_press(VK_ESCAPE);
    headless_press(VK_TSOFT2);
    EXPECT_EQ(run(), 2);
    EXPECT_EQ(out.commands.front(), UINT(IDCANCEL));
}

TEST_F(DialogTest, DialogFillsTheScreenBetweenTheBarsAndPaintsItsControls) {
    bool looked = false;
    headless_when_painted([&] {
        RECT r;
        GetWindowRect(out.dialog, &r);
        EXPECT_EQ(r.top, 26);
        EXPECT_EQ(r.bottom, 294);
        EXPECT_EQ(r.right, 240);
        // White dialog, a ticked box and a disabled (gray) edit box.
        EXPECT_EQ(pixel(200, 200), rgb(255, 255, 255));
        EXPECT_NE(ink_rows(RECT{sx(8), sy(42), sx(16), sy(52)}, rgb(255, 255, 255)).first, -1);
        EXPECT_EQ(pixel(sx(80) + 52, sy(55) + 3), rgb(224, 224, 224));
        EXPECT_TRUE(logged("DialogBoxIndirectParamW(Display Settings)"));
        if (getenv("VEXO_PEEK")) host_dump_screen(getenv("VEXO_PEEK"));
        looked = true;
        headless_press(VK_TSOFT2);
    });
    run();
    EXPECT_TRUE(looked);
}

TEST_F(DialogTest, CtlColorStaticBrushAndFontAreUsedForThatStatic) {
    title_brush = CreateSolidBrush(RGB(255, 255, 0));
    LOGFONTW lf{};
    lf.lfHeight = 13;
    lf.lfWeight = FW_BOLD;
    std::wcscpy(lf.lfFaceName, L"Tahoma");
    title_font = CreateFontIndirectW(&lf);
    auto title_width = [&](DLGPROC proc, uint16_t back) {
        int width = 0;
        headless_when_painted([&, back] {
            auto [left, right] = ink_columns(RECT{sx(4), sy(2), sx(154), sy(12)}, back);
            width = right - left;
            headless_press(VK_TSOFT2);
        });
        run(proc);
        return width;
    };
    int plain = title_width(display_proc, rgb(255, 255, 255));
    headless_when_painted([&] {
        EXPECT_EQ(pixel(sx(150), sy(3)), rgb(255, 255, 0)) << "the title's own brush";
        EXPECT_EQ(pixel(sx(60), sy(73)), rgb(255, 255, 255)) << "other statics keep the default";
        headless_press(VK_TSOFT2);
    });
    run(colour_proc);
    int bold = title_width(colour_proc, rgb(255, 255, 0));
    EXPECT_GT(bold, plain + 10) << "the 13-pixel bold font selected in WM_CTLCOLORSTATIC";
    DeleteObject(title_brush);
    DeleteObject(title_font);
}

// A control subclassed to want every key, as a key-capture button is.
WNDPROC button_base = nullptr;
std::vector<UINT> captured;
LRESULT wanting_proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
    if (msg == WM_GETDLGCODE) return DLGC_WANTALLKEYS;
    if (msg == WM_KEYDOWN) {
        captured.push_back(UINT(wparam));
        return 1;
    }
    return CallWindowProcW(button_base, hwnd, msg, wparam, lparam);
}

INT_PTR subclass_proc(HWND dlg, UINT msg, WPARAM wparam, LPARAM lparam) {
    if (msg == WM_INITDIALOG) {
        display_proc(dlg, msg, wparam, lparam);
        button_base = reinterpret_cast<WNDPROC>(
            SetWindowLongW(GetDlgItem(dlg, 1031), GWL_WNDPROC, reinterpret_cast<LONG_PTR>(wanting_proc)));
        return TRUE;
    }
    return display_proc(dlg, msg, wparam, lparam);
}

TEST_F(DialogTest, ASubclassedControlThatWantsAllKeysGetsArrowsAndTabs) {
    captured.clear();
    headless_tap(sx(12), sy(47));  // taps still reach the original procedure: unticks, focuses
    headless_press(VK_DOWN);
    headless_press(VK_TAB);
    headless_press(0xC1);
    headless_tap(20, 307);
    EXPECT_EQ(run(subclass_proc), 1);
    EXPECT_FALSE(out.smooth);
    EXPECT_EQ(captured, (std::vector<UINT>{VK_DOWN, VK_TAB, 0xC1u}));
}

TEST_F(DialogTest, ControlHelpersRoundTrip) {
    headless_call([] {
        HWND dlg = out.dialog;
        EXPECT_EQ(GetDlgCtrlID(GetDlgItem(dlg, 1038)), 1038);
        EXPECT_EQ(GetDlgItem(dlg, 4242), nullptr);
        SetDlgItemTextW(dlg, 1038, L" 123 ");
        BOOL ok = FALSE;
        EXPECT_EQ(GetDlgItemInt(dlg, 1038, &ok, FALSE), 123u);
        EXPECT_TRUE(ok);
        for (const wchar_t* bad : {L"", L"12a", L"-5", L"99999999999"}) {
            SetDlgItemTextW(dlg, 1038, bad);
            EXPECT_EQ(GetDlgItemInt(dlg, 1038, &ok, FALSE), 0u);
            EXPECT_FALSE(ok);
        }
        SetDlgItemTextW(dlg, 1038, L"-5");
        EXPECT_EQ(int(GetDlgItemInt(dlg, 1038, &ok, TRUE)), -5);
        wchar_t buf[8];
        EXPECT_EQ(SendDlgItemMessageW(dlg, 1027, CB_GETLBTEXT, 4, reinterpret_cast<LPARAM>(buf)), 5);
        EXPECT_EQ(std::wstring(buf), L"44100");
        EXPECT_EQ(SendDlgItemMessageW(dlg, 1027, CB_SETCURSEL, 9, 0), CB_ERR);
        EXPECT_EQ(SendDlgItemMessageW(dlg, 1027, CB_GETCURSEL, 0, 0), CB_ERR);
        ShowWindow(GetDlgItem(dlg, 1031), SW_HIDE);
        EXPECT_FALSE(IsWindowVisible(GetDlgItem(dlg, 1031)));
        headless_press(VK_TSOFT2);
    });
    run();
}

TEST_F(DialogTest, ATemplateThatWasNotRegisteredIsRefused) {
    DLGTEMPLATE stray;
    EXPECT_EQ(DialogBoxIndirectParamW(nullptr, &stray, main, display_proc, 0), -1);
    EXPECT_EQ(DialogBoxIndirectParamW(nullptr, nullptr, main, display_proc, 0), -1);
}

}  // namespace
