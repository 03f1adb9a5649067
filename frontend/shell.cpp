#include "frontend/shell.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

#include "core/vexo_core.h"
#include "frontend/app_state.h"
#include "frontend/desktop.h"
#include "frontend/dialogs.h"
#include "frontend/display.h"
#include "frontend/files.h"
#include "frontend/input.h"
#include "frontend/settings.h"
#include "frontend/wave.h"
#include "platform/device.h"
#include "platform/files.h"
#include "platform/aygshell.h"
#include "platform/gdi.h"
#include "platform/gx.h"
#include "platform/host.h"
#include "platform/library.h"
#include "platform/menubar.h"
#include "platform/resources.h"
#include "platform/system.h"
#include "platform/text.h"
#include "platform/time.h"

HANDLE backlight_request = nullptr;

namespace {

// A pause closed the Game API display; the next start or resume opens it again.
bool display_closed = false;
// Text rectangles of the idle and paused screens, completed at their first paint.
RECT idle_rect{0, 146, 0, 0}, paused_rect{0, 146, 0, 0};
bool idle_rect_set = false, paused_rect_set = false;
HFONT screen_font = nullptr;  // made at the first paint, kept until the window goes
ShellRunOptions run_options;
uint64_t frame_limit = 0;  // frames counted at which the run ends; 0: never
// Host frames (1/60 s each) spent with no game running: a run of --frames ends even when the
// cartridge never started.
uint64_t host_frames = 0;
// Something the user must know of went wrong that the exit status reports too: the cartridge
// given at start-up did not load, or cartridge RAM could not be saved.
int exit_status = 0;
bool first_start_pending = false;

constexpr DWORD SHFS_SHOW_ALL = SHFS_SHOWTASKBAR | SHFS_SHOWSIPBUTTON | SHFS_SHOWSTARTICON;
constexpr DWORD SHFS_HIDE_ALL = SHFS_HIDETASKBAR | SHFS_HIDESIPBUTTON | SHFS_HIDESTARTICON;
static_assert(SHFS_SHOW_ALL == 0x15 && SHFS_HIDE_ALL == 0x2A);

// One chip bit is enough to count as sound; start and resume set or clear both bits together.
bool sound_on(uint32_t options) { return options & (OPT_YM2612 | OPT_SN76496); }

uint32_t with(uint32_t options, uint32_t bits, bool on) { return on ? options | bits : options & ~bits; }

// The option bits that only the settings decide, set at every start and resume.
uint32_t apply_emulation_settings(uint32_t options) {
    // The chip and stereo bits are left alone here, because a change to them must go together with
    // opening or closing the wave ring.
    options = with(options, OPT_Z80, settings.EnableZ80);
    options = with(options, OPT_FAST, settings.FastRender);
    options = with(options, OPT_SIX_BUTTON, settings.Enable6Button);
    return with(options, OPT_SHADOW, settings.EnableShadow);
}

// Must agree with the OPT_STEREO bit given to the core: the ring counts 4 bytes per sample frame
// in stereo and 2 in mono.
int wave_channels() { return settings.SoundStereo ? 2 : 1; }

void hold_backlight() {
    if (!settings.KeepBacklightOn) return;
    // One hold at a time: a start right after a start must not leak the first.
    if (backlight_request) ReleasePowerRequirement(backlight_request);
    backlight_request = SetPowerRequirement(L"BKL1:", D0, POWER_NAME, nullptr, 0);
}

// Both a pause and a stop come here, often one after the other; the cleared handle turns the
// second call into a no-op.
void release_backlight() {
    if (!backlight_request) return;
    ReleasePowerRequirement(backlight_request);
    backlight_request = nullptr;
}

void open_display_again() {
    if (raw_frame_buffer) return;
    GXOpenDisplay(main_window, GX_FULLSCREEN);
    // Without draw_per_frame the buffer stays held between frames, so this GXBeginDraw is matched
    // by the GXEndDraw in pause_emulation or WM_DESTROY.
    if (!draw_per_frame) frame_buffer = static_cast<uint8_t*>(GXBeginDraw());
    display_closed = false;
}

// The game's name for the window title: the header's overseas title (or the domestic one) with
// its runs of blanks made one, else the file name without its extension.
std::wstring game_name(const wchar_t* path) {
    const CoreInfo info = core_info();
    for (const char* title : {info.title_overseas, info.title_domestic}) {
        std::wstring name;
        for (const char* p = title; *p; ++p) {
            const unsigned char c = static_cast<unsigned char>(*p);
            if (c < 0x20 || c > 0x7E) continue;
            if (c == ' ' && (name.empty() || name.back() == L' ')) continue;
            name += wchar_t(c);
        }
        while (!name.empty() && name.back() == L' ') name.pop_back();
        if (!name.empty()) return name;
    }
    std::wstring name = path;
    if (size_t slash = name.rfind(L'\\'); slash != std::wstring::npos) name.erase(0, slash + 1);
    if (size_t dot = name.rfind(L'.'); dot != std::wstring::npos && dot > 0) name.resize(dot);
    return name;
}

std::wstring program_title() {
    wchar_t title[32];
    std::swprintf(title, 32, L"Vexo v%x.%.3x", core_version >> 12, core_version & 0xFFF);
    return title;
}

void show_host_title(const std::wstring& game) {
    host_view_set_title(utf8_from_wide(game.empty() ? program_title() : program_title() + L" - " + game));
}

// The desktop view stands the picture upright: turned with a landscape layout while the game
// runs, upright again for the shell's menus and dialogs while paused or idle.
void turn_view(bool running) {
    HostViewOptions o = host_view_options();
    const int wanted = !running || !settings.Landscape ? 0 : settings.LandscapeLeft ? 1 : 3;
    if (o.rotation == wanted) return;
    o.rotation = wanted;
    host_view_configure(o);
}

// Far above any cartridge or archive of one: a larger file is not a cartridge.
constexpr size_t cartridge_file_limit = 64u << 20;

}  // namespace

// ---- platform and start-up -------------------------------------------------------------------

int32_t detect_platform() {
    OSVERSIONINFOW version{};
    version.dwOSVersionInfoSize = sizeof version;
    if (!GetVersionExW(&version)) return 0;
    int32_t major = int32_t(version.dwMajorVersion);
    // The range keeps the two families apart: Pocket PC 3 to 5 gives 1 to 3 and Smartphone 3 to 5
    // gives 4 to 6. A Pocket PC with major version 6 would otherwise give 4, the number of a
    // Smartphone 3.
    if (major < 3 || major > 5) return 0;
    wchar_t text[30] = {};  // 60 bytes on the device
    if (SystemParametersInfoW(SPI_GETPLATFORMTYPE, sizeof text, text, 0)) {
        if (wide_iequal(text, L"PocketPC")) return major - 2;
        if (wide_iequal(text, L"Smartphone")) return major + 1;
        return 0;
    }
    // A refused query is taken as a Smartphone, so major version 5 gives 6; any other failure
    // leaves the platform unknown, 0.
    return GetLastError() == ERROR_ACCESS_DENIED ? major + 1 : 0;
}

int shell_start(HINSTANCE instance) {
    display_closed = false;
    idle_rect_set = paused_rect_set = false;
    platform_kind = detect_platform();
    if (HWND first = FindWindowW(L"Vexo", nullptr)) {
        SetForegroundWindow(first);
        return 1;
    }
    DeleteFileW(L"zout.txt");
    wchar_t oem[130] = {};  // 260 bytes on the device
    if (SystemParametersInfoW(SPI_GETOEMINFO, sizeof oem, oem, 0))
        ipaq_h3800 = wide_iequal(oem, L"compaq ipaq h3800");

    register_resources();
    WNDCLASSW wc{};
    wc.lpfnWndProc = main_window_proc;
    wc.hInstance = instance;
    wc.hbrBackground = CreateSolidBrush(0x404040);
    wc.lpszClassName = L"Vexo";
    RegisterClassW(&wc);
    main_window = CreateWindowExW(0, L"Vexo", L"Vexo", WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT,
                                  CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, instance, nullptr);
    SetWindowTextW(main_window, program_title().c_str());
    show_host_title(L"");
    SHMENUBARINFO bar{};
    bar.cbSize = sizeof bar;
    bar.hwndParent = main_window;
    bar.nToolBarId = IDM_MAIN_BAR;
    bar.hInstRes = instance;
    SHCreateMenuBar(&bar);
    menu_bar = bar.hwndMB;
    ShowWindow(main_window, SW_SHOW);
    display_init(main_window);
    if (is_pocket_pc()) keypad_setup();

    settings_defaults();
    settings_load();
    desktop_start();
    return 0;
}

bool shell_step() {
    MSG msg;
    if (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) return false;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
        return true;
    }
    if (run_state == RUN_RUNNING && rom_image) {
        // The blitters write straight into the held frame buffer; the host's view of the
        // screen shows those writes once told that the screen changed.
        if (desktop_step() == 0) device_screen_touch();
        Sleep(1);
    } else if (frame_limit) {
        Sleep(16);
        ++host_frames;
    } else if (run_state == RUN_RUNNING) {
        Sleep(1);
    }
    if (frame_limit && frames_emulated + host_frames >= frame_limit && main_window) {
        frame_limit = 0;
        // A 50 Hz game makes more sound per frame than the 60 Hz pacing plays: what is still
        // queued belongs to the frames run.
        wave_drain();
        if (run_options.at_limit) run_options.at_limit();
        PostMessageW(main_window, WM_CLOSE, 0, 0);
    }
    return true;
}

void shell_finish() {
    desktop_finish();
    // The settings first: a cartridge RAM that cannot be saved must not take them with it.
    settings_save();
    stop_game();
    if (main_window) DestroyWindow(main_window);
}

int app_main(HINSTANCE instance) {
    const HostRun& host = host_run();
    shell_configure(ShellRunOptions{host.cartridge_given, host.frames, host.at_limit});
    if (shell_start(instance) != 0) return 0;
    if (run_options.open_at_start) {
        first_start_pending = true;
        PostMessageW(main_window, WM_COMMAND, IDM_LOAD_ROM, 0);
    } else {
        desktop_offer_recent();
    }
    frame_timing_reset();
    while (shell_step()) {
    }
    shell_finish();
    if (host.stats)
        std::fprintf(stderr, "vexo: %s; %u sound underruns\n", frame_timing_text().c_str(), wave_underruns());
    return exit_status;
}

void shell_configure(const ShellRunOptions& options) {
    run_options = options;
    host_frames = 0;
    exit_status = 0;
    first_start_pending = false;
    frame_limit = options.frames ? frames_emulated + options.frames : 0;
}
int shell_exit_status() { return exit_status; }
uint64_t shell_frames_run() { return frames_emulated; }

// ---- games -----------------------------------------------------------------------------------

int start_game(const wchar_t* path) {
    const bool first = first_start_pending;
    first_start_pending = false;
    // The new image is read and checked while the running game stays as it is: a file that
    // cannot be a cartridge leaves it running where it was, its cartridge RAM untouched.
    std::vector<uint8_t> bytes;
    const char* why = "";
    uint8_t* image = nullptr;
    uint32_t size = 0;
    bool loaded = read_device_file(path, cartridge_file_limit, &bytes, &why);
    if (loaded && core_load_memory(bytes.data(), bytes.size(), &image, &size) != 0) {
        why = core_load_why();
        loaded = false;
    }
    std::free(image);
    if (!loaded) {
        if (first) exit_status = 1;
        report_failure(L"Load Rom Failed! " + std::wstring(path) + L": " + wide_reason(why));
        return 1;
    }
    stop_game();
    std::wcsncpy(rom_path, path, rom_path_chars - 1);
    rom_path[rom_path_chars - 1] = 0;

    picture_top = 0;
    if (!is_pocket_pc()) {
        POINT origin{0, 0};
        ClientToScreen(main_window, &origin);
        picture_top = origin.y;
    }
    uint32_t options = with(0, OPT_YM2612 | OPT_SN76496, settings.EnableSound);
    options = with(options, OPT_STEREO, settings.SoundStereo);
    options = apply_emulation_settings(options);
    core_init(CoreConfig{options, int32_t(settings.SoundSampleRate), desktop_region()});
    // The same bytes as checked above: this cannot fail but for memory.
    if (core_load_memory(bytes.data(), bytes.size(), &rom_image, &rom_size) != 0) {
        std::free(rom_image);
        rom_image = nullptr;
        rom_size = 0;
        report_failure(L"Load Rom Failed! " + std::wstring(path) + L": " + wide_reason(core_load_why()));
        return 1;
    }
    core_insert(rom_image, rom_size);
    // The wave ring's slots are one frame at the pacing rate, which follows the machine's
    // standard, known once the cartridge is in.
    pace_fps = settings_pace_fps(core_info().pal);
    if (settings.EnableSound) wave_open(settings.SoundSampleRate, wave_channels());
    read_cart_ram_file();
    desktop_game_started();
    // Homebrew often leaves the header's "SEGA" out: such a file runs, with a word of warning.
    if (core_header_names_sega()) {
        show_host_title(game_name(path));
    } else {
        show_host_title(game_name(path) + L" (no SEGA header)");
        std::fprintf(stderr, "vexo: %s has no \"SEGA\" at 0x100: it may not be a Mega Drive cartridge\n",
                     utf8_from_wide(path).c_str());
    }

    pacing_restart();
    run_state = RUN_RUNNING;
    enter_full_screen(main_window);
    if (display_closed) open_display_again();
    GXOpenInput();
    select_line_blitter();
    build_active_keys();
    hold_backlight();
    turn_view(true);
    return 0;
}

int start_game() { return start_game(rom_path); }

void stop_game() {
    core_eject();
    std::free(rom_image);
    rom_image = nullptr;
    rom_size = 0;
    const char* why = "";
    if (rom_path[0] && write_cart_ram_file(&why) != 0) {
        exit_status = 1;
        report_failure(L"Cannot save the game's memory to " + cart_ram_file_name(rom_path) + L": " + wide_reason(why));
    }
    core_exit();
    // Closed whatever EnableSound says now: it may have changed since the ring was opened.
    wave_close();
    release_backlight();
    run_state = RUN_IDLE;
    show_host_title(L"");
    turn_view(false);
}

void enter_full_screen(HWND window) {
    RECT r;
    GetWindowRect(window, &r);
    if (SHFullScreen(window, SHFS_HIDE_ALL)) SHSipPreference(window, SIP_FORCEDOWN);
    ShowWindow(menu_bar, SW_HIDE);
    // No repaint is asked for here, unlike the move in pause_emulation, whose WM_PAINT brings up
    // the paused screen.
    MoveWindow(window, r.left, 0, r.right, int(display_geometry.cyHeight), FALSE);
}

void pause_emulation(HWND window) {
    run_state = RUN_PAUSED;
    if (!raw_frame_buffer && !draw_per_frame) GXEndDraw();  // frame_buffer keeps its value
    GXCloseDisplay();
    GXCloseInput();
    display_closed = true;
    capture_paused_picture(window);
    ShowWindow(menu_bar, SW_SHOW);
    RECT r;
    GetWindowRect(window, &r);
    // Below the title bar; the small screen's window also stops above the menu bar.
    const int top = GetSystemMetrics(SM_CYCAPTION);
    const int bottom = GetSystemMetrics(SM_CYSCREEN) -
                       (display_geometry.cxWidth == 176 ? GetSystemMetrics(SM_CYMENU) : 0);
    MoveWindow(window, r.left, top, r.right, bottom - top, TRUE);
    SHFullScreen(window, SHFS_SHOW_ALL);
    release_backlight();
    turn_view(false);
}

void resume_emulation(HWND window) {
    const int32_t previous_fps = pace_fps;
    run_state = RUN_RUNNING;
    enter_full_screen(window);
    if (!raw_frame_buffer) open_display_again();
    GXOpenInput();
    select_line_blitter();
    build_active_keys();
    pace_fps = settings_pace_fps(core_info().pal);
    core_set_region(desktop_region());  // from the next reset

    uint32_t options = core_options_now();
    int32_t rate = core_sound_rate();
    const int32_t wanted_rate = int32_t(settings.SoundSampleRate);
    const bool stereo = settings.SoundStereo;
    if (settings.EnableSound && !sound_on(options)) {
        options = with(options, OPT_STEREO, stereo) | OPT_YM2612 | OPT_SN76496;
        rate = wanted_rate;
        core_configure(options, rate);
        wave_open(settings.SoundSampleRate, wave_channels());
    } else if (!settings.EnableSound && sound_on(options)) {
        options &= ~(OPT_YM2612 | OPT_SN76496);
        core_configure(options, rate);
        wave_close();
    } else if (settings.EnableSound && sound_on(options)) {
        // The ring's slots hold one frame at this rate, channel count and pacing rate.
        if (wanted_rate != rate || pace_fps != previous_fps || stereo != bool(options & OPT_STEREO)) {
            options = with(options, OPT_STEREO, stereo);
            rate = wanted_rate;
            core_configure(options, rate);
            wave_close();
            wave_open(settings.SoundSampleRate, wave_channels());
        }
    }
    core_configure(apply_emulation_settings(options), rate);
    core_set_sound_filter(CoreSoundFilter(settings.SoundFilter));
    hold_backlight();
    turn_view(true);
}

void enable_game_menu_items() {
    auto file_menu = reinterpret_cast<HMENU>(SendMessageW(menu_bar, SHCMBM_GETSUBMENU, 0, IDM_FILE));
    EnableMenuItem(file_menu, IDM_RESUME, MF_BYCOMMAND | MF_ENABLED);
    EnableMenuItem(file_menu, IDM_RESET, MF_BYCOMMAND | MF_ENABLED);
}

// ---- the window ------------------------------------------------------------------------------

namespace {

// The font is made once and shared by the idle and paused screens; WM_DESTROY deletes it and
// clears the handle, so a later window makes its own.
HFONT paint_font(HDC dc) {
    if (!screen_font) {
        LOGFONTW lf{};
        // Ten points in pixels, by integer division: 13 at 96 dots per inch, 26 at 192.
        lf.lfHeight = GetDeviceCaps(dc, LOGPIXELSY) * 10 / 72;
        lf.lfWidth = GetDeviceCaps(dc, VERTRES) == 220 ? 4 : 5 * paused_scale();
        lf.lfWeight = FW_NORMAL;
        lf.lfCharSet = DEFAULT_CHARSET;
        lf.lfPitchAndFamily = FF_SWISS;
        std::wcscpy(lf.lfFaceName, L"MS Sans Serif");
        screen_font = CreateFontIndirectW(&lf);
    }
    return screen_font;
}

// Measures the rectangle once, from the device context of the first paint. A 240 by 320 screen at
// scale 1 gives rows 146 to 266; 480 by 640 at scale 2 gives 292 to 532.
void complete_rect(HDC dc, RECT& r, bool& done, int32_t scale = 1) {
    if (done) return;
    r.top = 146 * scale;
    r.right = GetDeviceCaps(dc, HORZRES);
    r.bottom = GetDeviceCaps(dc, VERTRES) - 54 * scale;
    done = true;
}

void draw_screen_text(HDC dc, LPCWSTR text, RECT& r, UINT format) {
    HGDIOBJ old = SelectObject(dc, paint_font(dc));
    SetTextColor(dc, 0xFFFFFF);
    SetBkColor(dc, 0x000000);
    DrawTextW(dc, text, -1, &r, format);
    // The previous font goes back before the context is released, so that screen_font is not
    // selected anywhere when it is deleted.
    SelectObject(dc, old);
}

void paint(HWND window) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    if (run_state == RUN_IDLE) {
        // Centred, so that both lines fit the narrowest screen; the rectangle follows the
        // 480-wide screen's doubled bars, and the way to a game stands in the middle above.
        const int32_t k = paused_scale();
        complete_rect(dc, idle_rect, idle_rect_set, k);
        draw_screen_text(dc, L"Vexo: a Mega Drive for your pocket", idle_rect, DT_SINGLELINE | DT_BOTTOM | DT_CENTER);
        RECT hint{0, 0, idle_rect.right, idle_rect.bottom - 40 * k};
        draw_screen_text(dc, L"No game: File > Load Rom...", hint, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
    } else if (run_state == RUN_PAUSED) {
        const int32_t k = paused_scale();
        complete_rect(dc, paused_rect, paused_rect_set, k);
        if (paused_dc) BitBlt(dc, 0, 6 * k, 240 * k, 246 * k, paused_dc, 8 * k, 0, SRCCOPY);
        wchar_t text[64] = {};
        LoadStringW(GetModuleHandleW(nullptr), IDS_GAME_PAUSED, text, 64);
        draw_screen_text(dc, text, paused_rect, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
    }
    EndPaint(window, &ps);
    if (run_state == RUN_RUNNING && is_pocket_pc() && settings.EnableScreenKeypad) draw_keypad_image();
}

// Load Rom: Resume and Reset are enabled once a cartridge has been chosen. The running game
// stops only once the new one has loaded; after a failure it goes on.
void open_cartridge() {
    const CartridgeChoice choice = choose_cartridge();
    if (!choice.chosen()) return;
    enable_game_menu_items();
    if (start_game(choice.path.c_str()) != 0 && rom_image) resume_emulation(main_window);
}

void command(HWND window, UINT id) {
    switch (id) {
    case IDM_LOAD_ROM:
        open_cartridge();
        break;
    case IDM_RESUME:
        resume_emulation(window);
        break;
    case IDM_RESET:
        core_reset();
        resume_emulation(window);
        break;
    case IDM_LOAD_STATE:
        state_file_command(true);
        resume_emulation(window);
        break;
    case IDM_SAVE_STATE:
        state_file_command(false);
        resume_emulation(window);
        break;
    case IDM_GRAB_IMAGE:
        grab_screen();
        break;
    case IDM_EXIT:
    case UINT(IDOK):
        SendMessageW(main_window, WM_CLOSE, 0, 0);
        break;
    case IDM_DISPLAY:
        run_settings_dialog(IDD_DISPLAY, window);
        break;
    case IDM_SOUND:
        run_settings_dialog(IDD_SOUND, window);
        break;
    case IDM_KEYS:
        run_settings_dialog(IDD_KEYS, window);
        break;
    default:
        break;
    }
}

}  // namespace

LRESULT main_window_proc(HWND window, UINT msg, WPARAM wparam, LPARAM lparam) {
    switch (msg) {
    case WM_DESTROY:
        if (!raw_frame_buffer && !draw_per_frame) GXEndDraw();
        GXCloseInput();
        GXCloseDisplay();
        if (screen_font) DeleteObject(screen_font);
        screen_font = nullptr;
        main_window = nullptr;
        return 0;
    case WM_KILLFOCUS:
        if (run_state == RUN_RUNNING) pause_emulation(window);
        return 0;
    case WM_PAINT:
        paint(window);
        return 0;
    case WM_CLOSE:
        PostQuitMessage(0);
        return 0;
    case WM_KEYDOWN:
        // On a Smartphone the MENU key pauses, and pressed again resumes.
        if (wparam == settings.active_keys[KEY_MENU] && !is_pocket_pc()) {
            if (run_state == RUN_RUNNING) pause_emulation(window);
            else if (run_state == RUN_PAUSED) resume_emulation(window);
        }
        return 0;
    case WM_COMMAND:
        command(window, LOWORD(wparam));
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
        // A tap that the keypad does not take toggles between running and paused.
        if (screen_tap(msg == WM_LBUTTONDOWN, lparam)) {
            if (run_state == RUN_RUNNING) pause_emulation(window);
            else if (run_state == RUN_PAUSED) resume_emulation(window);
        }
        return 0;
    default:
        return DefWindowProcW(window, msg, wparam, lparam);
    }
}
