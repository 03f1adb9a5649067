/*
 * Runs the Keys, Display and Sound dialogs and provides the helpers that dialogs elsewhere share.
 * run_settings_dialog picks a procedure by id and runs it modally. Each procedure offers a message
 * to common_message first, fills its controls from the settings on WM_INITDIALOG, ends that step
 * with finish_init, and writes the controls back on OK. Keys works differently: a captured key
 * goes into the settings at once, and Cancel restores a backup. Its buttons are subclassed with
 * key_button_proc, which shares the capture state with the dialog's own procedure.
 */
#include "frontend/dialogs.h"

#include <cstdio>
#include <cstring>

#include "frontend/app_state.h"
#include "frontend/desktop.h"
#include "frontend/display.h"
#include "frontend/settings.h"
#include "platform/gdi.h"
#include "platform/gx.h"
#include "platform/library.h"
#include "platform/menubar.h"
#include "platform/window.h"

// Turns a stored key code into the text shown beside its button; 0 stands for no key.
std::wstring key_name(uint32_t code) {
    if (code == 0) return L"...";
    // For digits and capital letters the virtual-key code is the character itself.
    if ((code >= '0' && code <= '9') || (code >= 'A' && code <= 'Z')) return std::wstring(1, wchar_t(code));
    static const struct {
        uint32_t code;
        const wchar_t* name;
    } names[] = {{0x08, L"Backspace"}, {0x09, L"Tab"},   {0x0D, L"Return"}, {0x1B, L"Escape"},  {0x20, L"Space"},
                 {0x25, L"Left"},      {0x26, L"Up"},    {0x27, L"Right"},  {0x28, L"Down"},    {0x5B, L"Start menu"},
                 {0x77, L"*"},         {0x78, L"#"},     {0xC1, L"App 1"},  {0xC2, L"App 2"},   {0xC3, L"App 3"},
                 {0xC4, L"App 4"},     {0xC5, L"App 5"}, {0xC6, L"App 6"}};
    for (const auto& n : names)
        if (n.code == code) return n.name;
    wchar_t text[16];
    // 0x70 gives F1 and 0x76 gives F7. The next two codes are found in the table above as * and #,
    // so they do not get this far. The remaining codes are shown in hexadecimal, as 0xba.
    if (code >= 0x70 && code <= 0x76) std::swprintf(text, 16, L"F%u", code - 0x6F);
    else std::swprintf(text, 16, L"0x%2x", code);
    return text;
}

// ---- what every dialog does ------------------------------------------------------------------

void finish_init(HWND dialog) {
    // Each dialog procedure calls this at the end of WM_INITDIALOG, once its controls are filled.
    SHINITDLGINFO init{SHIDIM_FLAGS, dialog, SHIDIF_DONEBUTTON | SHIDIF_SIZEDLGFULLSCREEN};
    SHInitDialog(&init);
    SHMENUBARINFO bar{};
    bar.cbSize = sizeof bar;
    bar.hwndParent = dialog;
    bar.nToolBarId = IDM_DIALOG_BAR;
    bar.hInstRes = GetModuleHandleW(nullptr);
    SHCreateMenuBar(&bar);
}

namespace {

void paint_separator(HWND dialog) {
    // BeginPaint and EndPaint must both run even for this one line: they validate the window, and
    // without them WM_PAINT would keep coming.
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(dialog, &ps);
    HPEN pen = CreatePen(PS_NULL, 2, 0x323232);
    HGDIOBJ old_brush = SelectObject(dc, GetStockObject(LTGRAY_BRUSH));
    HGDIOBJ old_pen = SelectObject(dc, pen);
    Rectangle(dc, 5, 20, 235, 21);
    // The pen has to leave the DC before it is deleted below.
    SelectObject(dc, old_pen);
    SelectObject(dc, old_brush);
    DeleteObject(pen);
    EndPaint(dialog, &ps);
}

// The bold title font, made once and kept for every dialog of the run.
HFONT title_font() {
    static HFONT font = [] {
        LOGFONTW lf{};
        lf.lfHeight = 13;
        lf.lfWeight = FW_BOLD;
        lf.lfCharSet = DEFAULT_CHARSET;
        lf.lfPitchAndFamily = FF_SWISS;
        std::wcscpy(lf.lfFaceName, L"Tahoma");
        return CreateFontIndirectW(&lf);
    }();
    return font;
}

// 40027, and the title-bar OK on Pocket PC (elsewhere that button means nothing).
bool is_ok(WPARAM wparam) {
    UINT command = LOWORD(wparam);
    return command == IDM_DIALOG_OK || (command == UINT(IDOK) && is_pocket_pc());
}

bool checked(HWND dialog, int id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED; }
void check(HWND dialog, int id, bool on) { CheckDlgButton(dialog, id, on ? BST_CHECKED : BST_UNCHECKED); }
void show(HWND dialog, int id, bool on) { ShowWindow(GetDlgItem(dialog, id), on ? SW_SHOW : SW_HIDE); }
void enable(HWND dialog, int id, bool on) { EnableWindow(GetDlgItem(dialog, id), on ? TRUE : FALSE); }

}  // namespace

// The answers every dialog gives alike; false when the message is the dialog's own.
bool common_message(HWND dialog, UINT msg, WPARAM wparam, LPARAM lparam, INT_PTR* result) {
    // *result is written only on the paths that return true, so callers may pass it uninitialised
    // and must not read it after false.
    switch (msg) {
    case WM_PAINT:
        paint_separator(dialog);
        *result = TRUE;
        return true;
    case WM_CTLCOLORSTATIC:
        // Other static texts are answered with FALSE and keep their default look; only the title
        // goes on to the bold font.
        if (GetDlgCtrlID(reinterpret_cast<HWND>(lparam)) != DIALOG_TITLE) {
            *result = FALSE;
            return true;
        }
        SelectObject(reinterpret_cast<HDC>(wparam), title_font());
        SetTextColor(reinterpret_cast<HDC>(wparam), 0x000000);
        *result = reinterpret_cast<INT_PTR>(GetSysColorBrush(COLOR_STATIC));
        return true;
    }
    return false;
}

// ---- Keys ------------------------------------------------------------------------------------

namespace {

// The keys as they were when the dialog opened, for Cancel. They are copied by this array's size,
// so settings.keys must hold at least KEY_SLOTS entries.
uint32_t key_backup[KEY_SLOTS];
// True from a successful GXOpenInput until a key is taken or the dialog ends; each of those ends
// pairs it with GXCloseInput.
bool capturing = false;
// The control id of the button waiting for a key, meaningful only while capturing.
int capture_id = 0;
// The procedure the buttons had before subclassing. One variable serves them all, because they are
// expected to share a window class.
WNDPROC button_class_proc = nullptr;

// The X, Y and Z rows are shown only for the six-button choice. Hiding them does not change the
// keys assigned to them.
void show_six_button_keys(HWND dialog, bool on) {
    for (int key : {KEY_X, KEY_Y, KEY_Z}) {
        show(dialog, KEYS_BUTTON + key, on);
        show(dialog, KEYS_NAME + key, on);
    }
}

void end_keys_dialog(HWND dialog, INT_PTR result) {
    // OK and Cancel both end here, so the pad choice is stored either way. It is read before
    // EndDialog, while the controls still exist.
    settings.Enable6Button = checked(dialog, KEYS_SIX_BUTTON) ? 1 : 0;
    // A capture still waiting holds the keys from the shell.
    if (capturing) GXCloseInput();
    capturing = false;
    EndDialog(dialog, result);
}

}  // namespace

LRESULT key_button_proc(HWND button, UINT msg, WPARAM wparam, LPARAM lparam) {
    // Until a capture starts, the action key presses a key button and Tab leaves it, so the
    // keys alone can assign keys (a Smartphone has no pen); every other key is swallowed.
    if (msg == WM_GETDLGCODE && (capturing || wparam != VK_TAB)) {
        // Pocket PC claims the keys even before a capture, so that arrows reach this procedure
        // instead of moving the focus. Elsewhere that happens only during a capture, and other
        // queries fall through to the button's own procedure.
        if (is_pocket_pc()) return DLGC_WANTARROWS | DLGC_WANTALLKEYS;
        if (capturing) return DLGC_WANTALLKEYS;
    } else if (msg == WM_KEYDOWN && !capturing) {
        // Return alone falls through to the button's own procedure; returning 0 swallows the other
        // keys.
        if (wparam != VK_RETURN) return 0;
    } else if (msg == WM_KEYDOWN) {
        // The Start-menu key belongs to the shell on Pocket PC.
        if (is_pocket_pc() && LOWORD(wparam) == 0x5B) return 0;
        // The button's offset from KEYS_BUTTON is also the index of the key in the settings. The
        // new code applies at once, which is why Cancel needs the backup.
        settings.keys[capture_id - KEYS_BUTTON] = uint32_t(wparam);
        // The label with the key's name has an id 12 above its button, so KEYS_NAME must stay
        // KEYS_BUTTON + 12, and the two id ranges must keep the same order.
        SetDlgItemTextW(GetParent(button), capture_id + 12, key_name(uint32_t(wparam)).c_str());
        capturing = false;
        // Gives the keys back to the shell as soon as one has been taken.
        GXCloseInput();
        return 1;
    }
    return CallWindowProcW(button_class_proc, button, msg, wparam, lparam);
}

INT_PTR keys_dialog_proc(HWND dialog, UINT msg, WPARAM wparam, LPARAM lparam) {
    INT_PTR result;
    if (common_message(dialog, msg, wparam, lparam, &result)) return result;
    if (msg == WM_INITDIALOG) {
        check(dialog, KEYS_SIX_BUTTON, settings.Enable6Button);
        check(dialog, KEYS_THREE_BUTTON, !settings.Enable6Button);
        show_six_button_keys(dialog, settings.Enable6Button);
        for (int i = 0; i < key_dialog_keys; ++i)
            SetDlgItemTextW(dialog, KEYS_NAME + i, key_name(settings.keys[i]).c_str());
        capturing = false;
        for (int i = 0; i < key_dialog_keys; ++i) {
            // SetWindowLongW returns the procedure it replaced. The test below keeps
            // key_button_proc itself from being stored, which would make it call itself without
            // end.
            LONG_PTR own = SetWindowLongW(GetDlgItem(dialog, KEYS_BUTTON + i), GWL_WNDPROC,
                                          reinterpret_cast<LONG_PTR>(&key_button_proc));
            if (own && reinterpret_cast<WNDPROC>(own) != &key_button_proc)
                button_class_proc = reinterpret_cast<WNDPROC>(own);
        }
        // Taken before the dialog can accept input, so the backup holds the keys from before any
        // capture.
        std::memcpy(key_backup, settings.keys, sizeof key_backup);
        finish_init(dialog);
        return TRUE;
    }
    if (msg != WM_COMMAND) return FALSE;
    int command = LOWORD(wparam);
    if (command == KEYS_THREE_BUTTON || command == KEYS_SIX_BUTTON) {
        // Only shows or hides rows; the setting itself is written when the dialog ends.
        show_six_button_keys(dialog, command == KEYS_SIX_BUTTON);
    } else if (command >= KEYS_BUTTON && command < KEYS_BUTTON + key_dialog_keys) {
        // A press during a capture is ignored, so the first button keeps waiting. If GXOpenInput
        // fails, no capture starts and the label stays as it was.
        if (!capturing && GXOpenInput()) {
            capturing = true;
            capture_id = command;
            SetDlgItemTextW(dialog, capture_id + 12, L"...");
        }
    } else if (is_ok(wparam)) {
        end_keys_dialog(dialog, IDOK);
    } else if (command == int(IDM_DIALOG_CANCEL)) {
        // Cancel takes back the captured keys but keeps the three/six-button choice.
        std::memcpy(settings.keys, key_backup, sizeof key_backup);
        end_keys_dialog(dialog, IDCANCEL);
    }
    return TRUE;
}

// ---- Display ---------------------------------------------------------------------------------

INT_PTR display_dialog_proc(HWND dialog, UINT msg, WPARAM wparam, LPARAM lparam) {
    INT_PTR result;
    if (common_message(dialog, msg, wparam, lparam, &result)) return result;
    if (msg == WM_INITDIALOG) {
        // LandscapeLeft counts only in landscape and PortraitLarge only in portrait, so the three
        // flags come down to one of four buttons.
        int layout = settings.Landscape ? (settings.LandscapeLeft ? DISPLAY_LANDSCAPE_LEFT : DISPLAY_LANDSCAPE_RIGHT)
                                        : (settings.PortraitLarge ? DISPLAY_PORTRAIT_LARGE : DISPLAY_PORTRAIT);
        check(dialog, layout, true);
        check(dialog, DISPLAY_FPS_LIMIT, settings.FPSLimit != 0);
        // The number can be edited only while the limit is on; a stored FPSLimit of 0 means no
        // limit.
        enable(dialog, DISPLAY_FPS_EDIT, settings.FPSLimit != 0);
        SetDlgItemInt(dialog, DISPLAY_FPS_EDIT, settings.FPSLimit, FALSE);
        check(dialog, DISPLAY_SMOOTH, settings.SmoothStretch);
        // Only the 176-wide layouts have a smooth variant.
        enable(dialog, DISPLAY_SMOOTH, display_geometry.cxWidth == 176);
        check(dialog, DISPLAY_BACKLIGHT, settings.KeepBacklightOn);
        check(dialog, DISPLAY_FAST_RENDER, settings.FastRender);
        check(dialog, DISPLAY_SHADOW, settings.EnableShadow);
        // Only Pocket PC offers the on-screen keypad; elsewhere the box is hidden.
        if (is_pocket_pc()) check(dialog, DISPLAY_KEYPAD, settings.EnableScreenKeypad);
        else show(dialog, DISPLAY_KEYPAD, false);
        finish_init(dialog);
        return TRUE;
    }
    if (msg != WM_COMMAND) return FALSE;
    int command = LOWORD(wparam);
    if (command == DISPLAY_FPS_LIMIT) {
        bool on = checked(dialog, DISPLAY_FPS_LIMIT);
        enable(dialog, DISPLAY_FPS_EDIT, on);
        BOOL number = FALSE;
        // Switching the limit on with 0 or unreadable text in the field fills in 60, since 0 would
        // mean no limit.
        if (on && GetDlgItemInt(dialog, DISPLAY_FPS_EDIT, &number, FALSE) == 0)
            SetDlgItemInt(dialog, DISPLAY_FPS_EDIT, 60, FALSE);
    } else if (command == DISPLAY_FAST_RENDER) {
        // The fast renderer draws no shadow or highlight: the two exclude each other.
        check(dialog, DISPLAY_SHADOW, false);
    } else if (command == DISPLAY_SHADOW) {
        // The same exclusion from the other side. Pressing either box clears the other, so both
        // can be off but not both on.
        check(dialog, DISPLAY_FAST_RENDER, false);
    } else if (is_ok(wparam)) {
        settings.SmoothStretch = checked(dialog, DISPLAY_SMOOTH);
        settings.KeepBacklightOn = checked(dialog, DISPLAY_BACKLIGHT);
        settings.FastRender = checked(dialog, DISPLAY_FAST_RENDER);
        settings.EnableScreenKeypad = is_pocket_pc() && checked(dialog, DISPLAY_KEYPAD);  // hidden elsewhere
        settings.EnableShadow = checked(dialog, DISPLAY_SHADOW);
        // The landscape branches leave PortraitLarge alone, as it has no say while Landscape is
        // set.
        if (checked(dialog, DISPLAY_PORTRAIT)) {
            settings.Landscape = 0, settings.LandscapeLeft = 0, settings.PortraitLarge = 0;
        } else if (checked(dialog, DISPLAY_PORTRAIT_LARGE)) {
            settings.Landscape = 0, settings.LandscapeLeft = 0, settings.PortraitLarge = 1;
        } else if (checked(dialog, DISPLAY_LANDSCAPE_LEFT)) {
            settings.Landscape = 1, settings.LandscapeLeft = 1;
        } else if (checked(dialog, DISPLAY_LANDSCAPE_RIGHT)) {
            settings.Landscape = 1, settings.LandscapeLeft = 0;
        }
        BOOL number = FALSE;
        settings.FPSLimit = checked(dialog, DISPLAY_FPS_LIMIT) ? GetDlgItemInt(dialog, DISPLAY_FPS_EDIT, &number, FALSE) : 0;
        // number stays FALSE when the box is off or the text is not a number, and either way the
        // limit ends up as 0.
        if (!number) settings.FPSLimit = 0;
        // Runs after the fields are written because it is handed the settings as a whole, before
        // anything outside the dialog continues with them.
        settings_make_safe(settings);
        EndDialog(dialog, IDOK);
    } else if (command == int(IDM_DIALOG_CANCEL)) {
        EndDialog(dialog, IDCANCEL);
    }
    return TRUE;
}

// ---- Sound -----------------------------------------------------------------------------------

namespace {

// The position in this array is also the row in the list, which OK uses to get back from the
// selection to a rate.
constexpr uint32_t offered_rates[] = {8000, 11025, 22050, 32000, 44100};
// The console the game runs on, from the next reset.
constexpr const wchar_t* offered_regions[] = {L"Auto", L"USA", L"Europe", L"Japan"};
// Must keep the same order as offered_regions: the row picked by its name there is looked up by
// index here.
constexpr CoreRegion region_order[] = {CORE_REGION_AUTO, CORE_REGION_USA, CORE_REGION_EUROPE, CORE_REGION_JAPAN};
int region_choice(CoreRegion r) {
    for (int i = 0; i < int(std::size(region_order)); ++i)
        if (region_order[i] == r) return i;
    // A region that is not listed is shown as the first row, Auto.
    return 0;
}

// Rate and stereo mean nothing without sound. The Z80 and region controls are left alone, since
// they matter to the game even when it is silent.
void enable_sound_controls(HWND dialog, bool on) {
    enable(dialog, SOUND_RATE, on);
    enable(dialog, SOUND_STEREO, on);
}

}  // namespace

INT_PTR sound_dialog_proc(HWND dialog, UINT msg, WPARAM wparam, LPARAM lparam) {
    INT_PTR result;
    if (common_message(dialog, msg, wparam, lparam, &result)) return result;
    if (msg == WM_INITDIALOG) {
        // Stays -1 when the stored rate is not offered, which leaves the list without a selection.
        int selected = -1;
        for (int i = 0; i < int(std::size(offered_rates)); ++i) {
            SendDlgItemMessageW(dialog, SOUND_RATE, CB_ADDSTRING, 0,
                                reinterpret_cast<LPARAM>(std::to_wstring(offered_rates[i]).c_str()));
            if (offered_rates[i] == settings.SoundSampleRate) selected = i;
        }
        SendDlgItemMessageW(dialog, SOUND_RATE, CB_SETCURSEL, WPARAM(selected), 0);
        for (const wchar_t* name : offered_regions)
            SendDlgItemMessageW(dialog, SOUND_REGION, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
        // Shows the region in force, which may come from the command line rather than from the
        // stored setting.
        SendDlgItemMessageW(dialog, SOUND_REGION, CB_SETCURSEL, WPARAM(region_choice(desktop_region())), 0);
        check(dialog, SOUND_STEREO, settings.SoundStereo);
        check(dialog, SOUND_ENABLE, settings.EnableSound);
        check(dialog, SOUND_Z80, settings.EnableZ80);
        enable_sound_controls(dialog, settings.EnableSound);
        finish_init(dialog);
        return TRUE;
    }
    if (msg != WM_COMMAND) return FALSE;
    int command = LOWORD(wparam);
    if (command == SOUND_ENABLE) {
        enable_sound_controls(dialog, checked(dialog, SOUND_ENABLE));
    } else if (is_ok(wparam)) {
        settings.EnableSound = checked(dialog, SOUND_ENABLE);
        settings.EnableZ80 = checked(dialog, SOUND_Z80);
        LRESULT selected = SendDlgItemMessageW(dialog, SOUND_RATE, CB_GETCURSEL, 0, 0);
        // Without a selection the index is -1, so a stored rate that the list does not offer
        // survives OK.
        if (selected >= 0 && selected < LRESULT(std::size(offered_rates)))
            settings.SoundSampleRate = offered_rates[selected];
        settings.SoundStereo = checked(dialog, SOUND_STEREO);
        selected = SendDlgItemMessageW(dialog, SOUND_REGION, CB_GETCURSEL, 0, 0);
        // desktop_set_region ignores an unchanged region, so pressing OK does not turn a
        // command-line choice into a stored one.
        if (selected >= 0 && selected < LRESULT(std::size(region_order))) desktop_set_region(region_order[selected]);
        EndDialog(dialog, IDOK);
    } else if (command == int(IDM_DIALOG_CANCEL)) {
        EndDialog(dialog, IDCANCEL);
    }
    return TRUE;
}

// ---- opening them ----------------------------------------------------------------------------

INT_PTR run_settings_dialog(unsigned id, HWND owner) {
    // Any id other than IDD_KEYS and IDD_DISPLAY gets the sound procedure, so a new dialog needs
    // its own case here.
    DLGPROC proc = id == IDD_KEYS ? keys_dialog_proc : id == IDD_DISPLAY ? display_dialog_proc : sound_dialog_proc;
    HINSTANCE instance = GetModuleHandleW(nullptr);
    HRSRC found = FindResourceW(instance, MAKEINTRESOURCEW(id), RT_DIALOG);
    // A missing template answers -1, which differs from both IDOK and IDCANCEL.
    if (!found) return -1;
    auto* dialog = static_cast<LPCDLGTEMPLATEW>(LockResource(LoadResource(instance, found)));
    if (!dialog) return -1;
    // Modal: returns once the procedure calls EndDialog, with the IDOK or IDCANCEL given there.
    return DialogBoxIndirectParamW(instance, dialog, owner, proc, 0);
}
