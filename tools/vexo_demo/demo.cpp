// A small application that uses the handheld's services the way the frontend does: a main
// window with a menu bar (File and Options pop-ups), a settings dialog with radio buttons, check
// boxes, a number box and a list, settings kept in the registry, a Game API frame-buffer
// animation that a tap pauses, a tone through the wave output, the file chooser and message
// boxes. It is the application of `vexo` until the frontend takes its place.
#include <atomic>
#include <cmath>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

#include "platform/aygshell.h"
#include "platform/dialog.h"
#include "platform/filedialog.h"
#include "platform/gdi.h"
#include "platform/gx.h"
#include "platform/host.h"
#include "platform/input.h"
#include "platform/library.h"
#include "platform/menubar.h"
#include "platform/registry.h"
#include "platform/system.h"
#include "platform/resources.h"
#include "platform/time.h"
#include "platform/waveout.h"
#include "platform/window.h"

namespace {

// Runs a single window whose whole state sits in the global demo, with run_state deciding who
// draws. While it is 1 the loop in app_main draws frames straight into the frame buffer; in the
// other states paint draws through GDI. Menu commands, taps and loss of focus reach main_proc,
// which starts or pauses the animation, and pausing copies the screen so that paint can show it.
// The tone's callback just sets a flag, and the loop closes the wave output later. Settings are
// read once the window exists and written back after the loop ends.
enum : UINT {
    kFile = 102, kOptions = 40015, kStart = 40050, kTone = 40052, kOpen = 40053, kExit = 40035,
    kSettings = 40036, kAbout = 40054, kOk = 40027, kCancel = 40028,
    // kSlow and kFast must stay neighbours with nothing between them: CheckRadioButton gets them
    // as the first and last of a range and clears the others in it.
    kTitle = 1028, kSlow = 1025, kFast = 1026, kGrid = 1031, kToneOn = 1032, kHz = 1038, kColour = 1027,
};
constexpr UINT kDialog = 200, kPausedText = 1;
const wchar_t* const kColours[] = {L"Blue", L"Green", L"Red", L"Gray"};
// In the same order as kColours, since Settings::colour indexes both. The pixels are RGB565:
// 0x001F is full blue, 0x07E0 full green and 0xF800 full red. A new colour needs an entry in both
// tables and a higher limit in settings_load.
const uint16_t kColourPixels[] = {0x001F, 0x07E0, 0xF800, 0x8410};

// Every member is a DWORD, on and off values too, so that kFields can reach them through one
// pointer-to-member type and store them all as REG_DWORD. The values here hold until the registry
// supplies others.
struct Settings {
    DWORD fast = 1, grid = 1, tone = 1, hz = 440, colour = 0;
};

struct Demo {
    HINSTANCE instance = nullptr;
    HWND main = nullptr, bar = nullptr;
    int run_state = 0;  // 0 idle, 1 running, 2 paused
    Settings settings;
    // Filled by start_animation. The paused picture takes its size from here, which works because
    // run_state 2 is reached from 1.
    GXDisplayProperties props{};
    uint32_t frame = 0;
    int spot_x = 100, spot_y = 150;
    HDC paused_dc = nullptr;
    HBITMAP paused_bitmap = nullptr;
    HWAVEOUT wave = nullptr;
    // The wave output goes on reading the header and the samples after waveOutWrite has returned,
    // so both live here and not in play_tone.
    WAVEHDR header{};
    std::vector<int16_t> samples;
    // Atomic because the wave output's callback may run on another thread than the message loop.
    std::atomic<bool> tone_done{false};
};
Demo demo;

// Has to run before the menu bar, the dialog or the string is looked up by number. The order of
// the pop-ups matters, because the menu bar's buttons refer to them by index: 0 for File, 1 for
// Options.
void register_resources() {
    MenuDesc menu;
    menu.popups = {
        {{L"Start Animation", kStart}, {L"Play Tone", kTone}, {L"Open File...", kOpen}, {L"", 0, MF_SEPARATOR},
         {L"Exit", kExit}},
        {{L"Settings...", kSettings}, {L"About...", kAbout}},
    };
    resources_add_menu(101, menu);
    resources_add_menubar(101, MenuBarDesc{101, {{kFile, L"File", 0}, {kOptions, L"Options", 1}}});
    resources_add_menubar(106, MenuBarDesc{0, {{kOk, L"OK"}, {kCancel, L"Cancel"}}});
    DLGTEMPLATE t;
    t.caption = L"Demo Settings";
    t.cx = 160;
    t.cy = 180;
    // WS_GROUP on Slow opens the radio group that Fast belongs to; the automatic style then clears
    // one button when the other is chosen.
    t.items = {
        {L"STATIC", L"Animation", kTitle, SS_LEFT, 4, 2, 150, 10},
        {L"BUTTON", L"Slow", kSlow, BS_AUTORADIOBUTTON | WS_GROUP, 8, 16, 60, 10},
        {L"BUTTON", L"Fast", kFast, BS_AUTORADIOBUTTON, 80, 16, 60, 10},
        {L"BUTTON", L"Show grid", kGrid, BS_AUTOCHECKBOX, 8, 30, 140, 10},
        {L"BUTTON", L"Tone enabled", kToneOn, BS_AUTOCHECKBOX, 8, 44, 140, 10},
        {L"STATIC", L"Tone (Hz):", 1041, SS_LEFT, 8, 60, 60, 10},
        {L"EDIT", L"", kHz, ES_NUMBER, 80, 58, 50, 12},
        {L"STATIC", L"Colour:", 1042, SS_LEFT, 8, 76, 60, 10},
        {L"COMBOBOX", L"", kColour, CBS_DROPDOWNLIST, 80, 74, 60, 60},
    };
    resources_add_dialog(kDialog, t);
    resources_add_string(kPausedText, L"Game paused.");
}

// Creates the key on first use. The caller owns the result and must close it; null means that the
// registry refused, and both callers then leave without doing anything.
HKEY open_settings() {
    HKEY key = nullptr;
    DWORD disposition = 0;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Apps\\VexoDemo", 0, nullptr, 0, 0, nullptr, &key,
                        &disposition) != ERROR_SUCCESS)
        return nullptr;
    return key;
}

// Ties a registry name to a member of Settings, so loading and saving walk the same list. A new
// setting needs a DWORD member and a row in kFields.
struct Field {
    const wchar_t* name;
    DWORD Settings::*value;
};
const Field kFields[] = {{L"Fast", &Settings::fast}, {L"Grid", &Settings::grid}, {L"Tone", &Settings::tone},
                         {L"ToneHz", &Settings::hz}, {L"Colour", &Settings::colour}};

// A value that is missing or cannot be read keeps its default, because a member is assigned on
// success alone. The size is set afresh for each value, since the query writes to it.
void settings_load() {
    HKEY key = open_settings();
    if (!key) return;
    for (const auto& f : kFields) {
        DWORD v = 0, type = 0, size = sizeof v;
        if (RegQueryValueExW(key, f.name, nullptr, &type, reinterpret_cast<BYTE*>(&v), &size) == ERROR_SUCCESS)
            demo.settings.*f.value = v;
    }
    // colour indexes the four entries of kColourPixels in animation_step without another check, so
    // a stored 7 becomes 0 here.
    if (demo.settings.colour >= 4) demo.settings.colour = 0;
    RegCloseKey(key);
}

// Called once, when app_main ends; until then changes from the dialog live in demo.settings.
void settings_save() {
    HKEY key = open_settings();
    if (!key) return;
    for (const auto& f : kFields)
        RegSetValueExW(key, f.name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&(demo.settings.*f.value)), 4);
    RegCloseKey(key);
}

// Copies demo.settings into the controls when the dialog opens and back on OK, so Cancel has
// nothing to undo. FALSE leaves a message to the dialog's default handling.
INT_PTR settings_proc(HWND dlg, UINT msg, WPARAM wparam, LPARAM lparam) {
    switch (msg) {
        case WM_INITDIALOG: {
            SHINITDLGINFO info{SHIDIM_FLAGS, dlg, SHIDIF_DONEBUTTON | SHIDIF_SIZEDLGFULLSCREEN};
            SHInitDialog(&info);
            SHMENUBARINFO mb{};
            mb.hwndParent = dlg;
            mb.nToolBarId = 106;
            mb.hInstRes = demo.instance;
            SHCreateMenuBar(&mb);
            const Settings& s = demo.settings;
            CheckRadioButton(dlg, kSlow, kFast, s.fast ? kFast : kSlow);
            CheckDlgButton(dlg, kGrid, s.grid ? BST_CHECKED : BST_UNCHECKED);
            CheckDlgButton(dlg, kToneOn, s.tone ? BST_CHECKED : BST_UNCHECKED);
            SetDlgItemInt(dlg, kHz, s.hz, FALSE);
            // The frequency box can be edited only while the tone is on; the kToneOn command below
            // keeps this true after each click.
            EnableWindow(GetDlgItem(dlg, kHz), s.tone);
            // Added in table order to a list without the sorting style, so a position in the list
            // is also the index into the colour tables.
            for (const wchar_t* c : kColours) SendDlgItemMessageW(dlg, kColour, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(c));
            SendDlgItemMessageW(dlg, kColour, CB_SETCURSEL, s.colour, 0);
            return TRUE;
        }
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC hdc = BeginPaint(dlg, &ps);
            SelectObject(hdc, GetStockObject(LTGRAY_BRUSH));
            SelectObject(hdc, GetStockObject(NULL_PEN));
            Rectangle(hdc, 5, 20, 235, 21);
            EndPaint(dlg, &ps);
            return TRUE;
        }
        case WM_CTLCOLORSTATIC:
            // This message brings the device context in wparam and the control in lparam. The
            // title alone gets special treatment; the other labels fall through to FALSE and the
            // default colours.
            if (GetDlgCtrlID(reinterpret_cast<HWND>(lparam)) == kTitle) {
                // Made on the first request and then kept, because the message arrives each time
                // the label is drawn and would otherwise create a new font every time.
                static HFONT bold = [] {
                    LOGFONTW lf{};
                    lf.lfHeight = 13;
                    lf.lfWeight = FW_BOLD;
                    lf.lfCharSet = DEFAULT_CHARSET;
                    lf.lfPitchAndFamily = FF_SWISS;
                    std::wcscpy(lf.lfFaceName, L"Tahoma");
                    return CreateFontIndirectW(&lf);
                }();
                auto hdc = reinterpret_cast<HDC>(wparam);
                SelectObject(hdc, bold);
                SetTextColor(hdc, RGB(0, 0, 0));
                // The dialog fills the label's background with the brush returned here.
                return reinterpret_cast<INT_PTR>(GetSysColorBrush(COLOR_STATIC));
            }
            return FALSE;
        case WM_COMMAND:
            switch (LOWORD(wparam)) {
                case kToneOn: EnableWindow(GetDlgItem(dlg, kHz), IsDlgButtonChecked(dlg, kToneOn) == BST_CHECKED); break;
                // The standard OK command and the menu bar's own OK button share this path.
                case IDOK:
                case kOk: {
                    Settings& s = demo.settings;
                    s.fast = IsDlgButtonChecked(dlg, kFast) == BST_CHECKED;
                    s.grid = IsDlgButtonChecked(dlg, kGrid) == BST_CHECKED;
                    s.tone = IsDlgButtonChecked(dlg, kToneOn) == BST_CHECKED;
                    BOOL ok = FALSE;
                    UINT hz = GetDlgItemInt(dlg, kHz, &ok, FALSE);
                    // Text that is no number, or a value such as 20 or 9000, keeps the previous
                    // frequency; the dialog closes without a message either way.
                    if (ok && hz >= 50 && hz <= 5000) s.hz = hz;
                    LRESULT c = SendDlgItemMessageW(dlg, kColour, CB_GETCURSEL, 0, 0);
                    // With nothing selected the list answers -1, and the old colour stays.
                    if (c >= 0) s.colour = DWORD(c);
                    EndDialog(dlg, 1);
                    break;
                }
                case kCancel: EndDialog(dlg, 0); break;
                default: break;
            }
            return TRUE;
        default: return FALSE;
    }
}

// Sets a flag and leaves the closing to the message loop, because wave functions must not be
// called from inside a wave callback.
void wave_done(HWAVEOUT, UINT msg, DWORD_PTR, DWORD_PTR, DWORD_PTR) {
    if (msg == WOM_DONE) demo.tone_done = true;
}

// Does nothing when no tone is open. The order is required: the reset makes the device give the
// buffer back, a buffer can be unprepared only once it is back, and the device closes only with
// none left in its queue.
void close_tone() {
    if (!demo.wave) return;
    waveOutReset(demo.wave);
    waveOutUnprepareHeader(demo.wave, &demo.header, sizeof demo.header);
    waveOutClose(demo.wave);
    demo.wave = nullptr;
}

void play_tone() {
    if (!demo.settings.tone) return;
    // The old tone has to go first, because the code below overwrites the samples and the header
    // it may still be playing.
    close_tone();
    constexpr DWORD rate = 22050;
    // 16-bit mono: 2 bytes per sample, so 22050 samples make 44100 bytes a second.
    WAVEFORMATEX fmt{WAVE_FORMAT_PCM, 1, rate, rate * 2, 2, 16, 0};
    if (waveOutOpen(&demo.wave, WAVE_MAPPER, &fmt, reinterpret_cast<DWORD_PTR>(&wave_done), 0, CALLBACK_FUNCTION) !=
        MMSYSERR_NOERROR) {
        // Leaves no handle behind, so close_tone has nothing to close after a failed open.
        demo.wave = nullptr;
        return;
    }
    // Half a second, which is 11025 samples.
    demo.samples.resize(rate / 2);
    for (size_t i = 0; i < demo.samples.size(); ++i) {
        // Full volume until 2000 samples are left, then a straight fall: with 1000 left the factor
        // is 0.5. The tone so ends near zero instead of breaking off with a click.
        double fade = std::min(1.0, double(demo.samples.size() - i) / 2000.0);
        demo.samples[i] = int16_t(8000 * fade * std::sin(2 * M_PI * demo.settings.hz * double(i) / rate));
    }
    demo.header = WAVEHDR{};
    demo.header.lpData = reinterpret_cast<char*>(demo.samples.data());
    demo.header.dwBufferLength = DWORD(demo.samples.size() * 2);
    // Cleared after close_tone, whose reset can itself report the old buffer as done, and before
    // the new buffer is queued. A leftover flag would make the loop close the new tone at once.
    demo.tone_done = false;
    waveOutPrepareHeader(demo.wave, &demo.header, sizeof demo.header);
    waveOutWrite(demo.wave, &demo.header, sizeof demo.header);
}

// Finds the chooser in its library at run time and quietly does nothing if the library or the
// function is absent. The chosen path is just shown in a message box.
void open_file() {
    HMODULE lib = LoadLibraryW(L"tgetfile.dll");
    if (!lib) return;
    auto entry = reinterpret_cast<BOOL (*)(int, OPENFILENAMEW*)>(GetProcAddressW(lib, L"tGetFile"));
    if (entry) {
        wchar_t file[260] = {0};
        OPENFILENAMEW ofn{};
        ofn.lStructSize = 76;
        ofn.hwndOwner = demo.main;
        ofn.hInstance = demo.instance;
        // The list of description and pattern pairs ends with two zeros: the one written here and
        // the literal's own terminator.
        ofn.lpstrFilter = L"Rom Files\0*.bin;*.gen;*.smd;*.zip\0";
        ofn.lpstrFile = file;
        ofn.nMaxFile = 260;
        ofn.lpstrTitle = L"Open ROM";
        entry(TGETFILE_OPEN, &ofn);
        UpdateWindow(demo.main);
        // The buffer starts empty, so an empty name afterwards means that nothing was chosen.
        if (file[0]) MessageBoxW(demo.main, file, L"Chosen file", MB_OK);
    }
    FreeLibrary(lib);
}

void enter_full_screen() {
    SHFullScreen(demo.main, SHFS_HIDETASKBAR | SHFS_HIDESIPBUTTON | SHFS_HIDESTARTICON);
    ShowWindow(demo.bar, SW_HIDE);
    MoveWindow(demo.main, 0, 0, int(GetDeviceCaps(nullptr, HORZRES)), int(GetDeviceCaps(nullptr, VERTRES)), FALSE);
}

// Serves the first start and resuming alike: frame and the spot's position are not reset, so the
// picture goes on where it stopped. If the display cannot be opened, run_state keeps its value and
// the window stays idle or paused.
void start_animation() {
    if (!GXOpenDisplay(demo.main, GX_FULLSCREEN)) return;
    demo.props = GXGetDisplayProperties();
    GXOpenInput();
    // Set before the window is resized, so a repaint caused by that draws no text over the
    // animation.
    demo.run_state = 1;
    enter_full_screen();
}

// The picture for the paused screen: a copy of the screen in a DIB, as the frontend keeps one.
void capture_paused_picture() {
    // Frees the picture of the previous pause. The device context goes first, because a bitmap
    // cannot be deleted while it is selected into one.
    if (demo.paused_dc) {
        DeleteDC(demo.paused_dc);
        DeleteObject(demo.paused_bitmap);
    }
    HDC screen = GetDC(demo.main);
    demo.paused_dc = CreateCompatibleDC(screen);
    BITMAPINFO bi{};
    // Keeps the upper half of the screen: a 240x320 display gives a picture of 240x160. paint
    // copies the same size back.
    bi.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), LONG(demo.props.cxWidth), LONG(demo.props.cyHeight) / 2,
                                    1, 16, BI_BITFIELDS, 0, 0, 0, 0, 0};
    DWORD masks[3] = {0xF800, 0x07E0, 0x001F};
    std::memcpy(bi.bmiColors, masks, sizeof masks);
    void* bits = nullptr;
    demo.paused_bitmap = CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    SelectObject(demo.paused_dc, demo.paused_bitmap);
    BitBlt(demo.paused_dc, 0, 0, int(demo.props.cxWidth), int(demo.props.cyHeight) / 2, screen, 0, 0, SRCCOPY);
    ReleaseDC(demo.main, screen);
}

// run_state changes first, so a loss of focus during the calls below does not pause a second time.
// The screen is copied before the menu bar returns and the window moves, while the last frame is
// still on it.
void pause_animation() {
    demo.run_state = 2;
    GXCloseDisplay();
    GXCloseInput();
    capture_paused_picture();
    ShowWindow(demo.bar, SW_SHOW);
    int top = taskbar_height();
    // The window starts below the taskbar and is shorter by the same amount: a taskbar of 26 lines
    // on a 320-line screen leaves 294.
    MoveWindow(demo.main, 0, top, int(GetDeviceCaps(nullptr, HORZRES)), int(GetDeviceCaps(nullptr, VERTRES)) - top, TRUE);
    SHFullScreen(demo.main, SHFS_SHOWTASKBAR | SHFS_SHOWSIPBUTTON | SHFS_SHOWSTARTICON);
}

// One frame of the animation straight into the frame buffer, through its pitches.
void animation_step() {
    auto* fb = static_cast<uint8_t*>(GXBeginDraw());
    // Without a frame buffer the step is skipped whole, and the frame counter does not advance.
    if (!fb) return;
    // Pixels are addressed through both pitches, which are byte steps and may be negative or
    // swapped in size on a turned display. No row layout may be assumed, and the offset is
    // computed signed and in 64 bits.
    const GXDisplayProperties& p = demo.props;
    const Settings& s = demo.settings;
    demo.frame += s.fast ? 3 : 1;
    // The arrows and the application buttons move and colour the spot.
    if (GetAsyncKeyState(VK_LEFT)) demo.spot_x -= 2;
    if (GetAsyncKeyState(VK_RIGHT)) demo.spot_x += 2;
    if (GetAsyncKeyState(VK_UP)) demo.spot_y -= 2;
    if (GetAsyncKeyState(VK_DOWN)) demo.spot_y += 2;
    uint16_t spot = GetAsyncKeyState(VK_APP1) ? 0xFFE0 : 0xFFFF;
    for (DWORD y = 0; y < p.cyHeight; ++y)
        for (DWORD x = 0; x < p.cxWidth; ++x) {
            // Diagonal stripes 16 pixels wide that repeat every 64 and move as frame grows. For x
            // = 10, y = 20 and frame = 5 the sum is 35, which gives band 2.
            unsigned band = ((x + y + demo.frame) / 16) & 3;
            // Band 0 takes the chosen colour. The others are dark grays: 0x1082 holds 2, 4 and 2
            // in its red, green and blue fields, and three times that, 0x3186, still carries
            // nothing from one field into the next.
            uint16_t c = band == 0 ? kColourPixels[s.colour] : uint16_t(band * 0x1082);
            // Later tests override earlier ones, so the grid covers the stripes and the spot
            // covers the grid.
            if (s.grid && (x % 40 == 0 || y % 40 == 0)) c = 0xFFFF;
            // Computed as signed numbers because x and y are unsigned and the spot may lie to
            // either side. The spot is compared with pixels and never used as an address, so it
            // can leave the screen and simply vanish.
            int dx = int(x) - demo.spot_x, dy = int(y) - demo.spot_y;
            if (dx * dx + dy * dy < 100) c = spot;
            *reinterpret_cast<uint16_t*>(fb + int64_t(x) * p.cbxPitch + int64_t(y) * p.cbyPitch) = c;
        }
    GXEndDraw();
}

// Ten points in pixels: 96 dots per inch give 96 * 10 / 72 = 13. The 220-line screen gets narrower
// letters. The caller must delete the font.
HFONT paint_font() {
    LOGFONTW lf{};
    lf.lfHeight = GetDeviceCaps(nullptr, LOGPIXELSY) * 10 / 72;
    lf.lfWidth = GetDeviceCaps(nullptr, VERTRES) == 220 ? 4 : 5;
    lf.lfWeight = FW_NORMAL;
    lf.lfCharSet = DEFAULT_CHARSET;
    lf.lfPitchAndFamily = FF_SWISS;
    std::wcscpy(lf.lfFaceName, L"MS Sans Serif");
    return CreateFontIndirectW(&lf);
}

// BeginPaint and EndPaint run even while the animation does, because they mark the window as
// painted; without them WM_PAINT would keep coming back.
void paint(HWND hwnd) {
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hwnd, &ps);
    if (demo.run_state != 1) {
        HFONT font = paint_font();
        SelectObject(hdc, font);
        SetTextColor(hdc, RGB(255, 255, 255));
        SetBkColor(hdc, RGB(0, 0, 0));
        RECT r{0, 0, GetDeviceCaps(hdc, HORZRES), GetDeviceCaps(hdc, VERTRES) - 2 * taskbar_height()};
        if (demo.run_state == 2 && demo.paused_dc) {
            BitBlt(hdc, 0, 6, int(demo.props.cxWidth), int(demo.props.cyHeight) / 2, demo.paused_dc, 0, 0, SRCCOPY);
            wchar_t text[32];
            LoadStringW(demo.instance, kPausedText, text, 32);
            RECT t{0, r.bottom - 40, r.right, r.bottom};
            DrawTextW(hdc, text, -1, &t, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
        } else {
            // The hint is drawn without a background, so the window's gray shows through; the line
            // at the bottom gets the black one set above.
            SetBkMode(hdc, TRANSPARENT);
            RECT hint{8, 40, r.right - 8, r.bottom - 30};
            DrawTextW(hdc, L"File > Start Animation runs the Game API picture; a tap pauses it.\n\n"
                           L"Options > Settings... opens the dialog.",
                      -1, &hint, DT_WORDBREAK | DT_CENTER);
            SetBkMode(hdc, OPAQUE);
            DrawTextW(hdc, L"Vexo platform demonstration", -1, &r, DT_SINGLELINE | DT_BOTTOM | DT_RIGHT);
        }
        // The font has to be out of the device context before it can be deleted, and it must be
        // deleted because every paint makes a new one.
        SelectObject(hdc, GetStockObject(SYSTEM_FONT));
        DeleteObject(font);
    }
    EndPaint(hwnd, &ps);
}

LRESULT main_proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
    switch (msg) {
        case WM_PAINT: paint(hwnd); return 0;
        // Ends the message loop instead of destroying the window, so that app_main can close the
        // tone, save the settings and destroy the window in its own order.
        case WM_CLOSE: PostQuitMessage(0); return 0;
        case WM_KILLFOCUS:
            // The animation writes to the screen directly and would otherwise draw over whatever
            // has come to the front.
            if (demo.run_state == 1) pause_animation();
            return 0;
        // A tap pauses or resumes; before the first start it does nothing.
        case WM_LBUTTONDOWN:
            if (demo.run_state == 1) pause_animation();
            else if (demo.run_state == 2) start_animation();
            return 0;
        case WM_COMMAND:
            switch (LOWORD(wparam)) {
                case kStart: start_animation(); break;
                case kTone: play_tone(); break;
                case kOpen: open_file(); break;
                case kExit:
                case IDOK: SendMessageW(hwnd, WM_CLOSE, 0, 0); break;
                case kSettings: {
                    HRSRC res = FindResourceW(demo.instance, MAKEINTRESOURCEW(kDialog), RT_DIALOG);
                    auto* tmpl = static_cast<LPCDLGTEMPLATEW>(LockResource(LoadResource(demo.instance, res)));
                    // Returns when the dialog has closed. New settings need no further step, since
                    // animation_step and play_tone read demo.settings each time.
                    DialogBoxIndirectParamW(demo.instance, tmpl, hwnd, settings_proc, 0);
                    break;
                }
                case kAbout:
                    MessageBoxW(hwnd, L"A demonstration of the handheld platform: windows, menu bar, dialog, "
                                      L"registry, Game API and wave output.",
                                L"About", MB_OK);
                    break;
                default: break;
            }
            return 0;
        case WM_DESTROY:
            // Covers leaving while the animation still runs. A paused animation has already closed
            // the display and the input.
            if (demo.run_state == 1) {
                GXCloseInput();
                GXCloseDisplay();
            }
            return 0;
        default: return DefWindowProcW(hwnd, msg, wparam, lparam);
    }
}

}  // namespace

int app_main(HINSTANCE instance) {
    // A running demonstration is brought forward instead of starting twice.
    if (HWND other = FindWindowW(L"Vexo", nullptr)) {
        SetForegroundWindow(other);
        return 0;
    }
    // Set before anything else uses it, as the dialog, the file chooser and the paused text all
    // read it from demo.
    demo.instance = instance;
    register_resources();
    WNDCLASSW wc{};
    wc.lpfnWndProc = main_proc;
    wc.hInstance = instance;
    wc.hbrBackground = CreateSolidBrush(RGB(64, 64, 64));
    wc.lpszClassName = L"Vexo";
    RegisterClassW(&wc);
    demo.main = CreateWindowExW(0, L"Vexo", L"Vexo", WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                                CW_USEDEFAULT, nullptr, nullptr, instance, nullptr);
    SetWindowTextW(demo.main, L"Vexo demo");
    SHMENUBARINFO mb{};
    mb.cbSize = sizeof mb;
    mb.hwndParent = demo.main;
    mb.nToolBarId = 101;
    mb.hInstRes = instance;
    SHCreateMenuBar(&mb);
    // Kept so that the bar can be hidden for full screen and shown again on pausing.
    demo.bar = mb.hwndMB;
    ShowWindow(demo.main, SW_SHOW);
    settings_load();
    // Posted and not sent, so the chooser opens from the running message loop instead of before
    // it.
    if (filedialog_has_first_answer()) PostMessageW(demo.main, WM_COMMAND, kOpen, 0);

    MSG msg;
    for (;;) {
        // Peeks because waiting for a message would stop the animation. Messages go first: a frame
        // is drawn only when the queue is empty, so a tap is handled before the next frame.
        if (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) break;
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        } else if (demo.run_state == 1) {
            animation_step();
            // Limits the animation to about 60 frames a second.
            Sleep(16);
        } else {
            // Reads and clears the flag in one step, so one finished tone is closed once. A tone
            // that ends during the animation waits here until it is paused.
            if (demo.tone_done.exchange(false)) close_tone();
            // Keeps the idle loop from taking the whole processor.
            Sleep(1);
        }
    }
    close_tone();
    settings_save();
    DestroyWindow(demo.main);
    return 0;
}
