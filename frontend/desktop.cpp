/*
 * Adds fast-forward, rewind, quick states, on-screen notes and a recent-games chooser around the
 * emulator's ordinary pacing. Host keys reach host_key, which sets mode flags or saves and loads
 * at once; desktop_step reads those flags on its next call and either rewinds or paces forward.
 * Frames run by the pacing come back through frame_done, which feeds the rewind ring and mutes
 * sound, while the extra frames of fast-forward are recorded in desktop_step itself. The modes,
 * the ring, the undo state and the note are file-level variables shared by all of these.
 * desktop_start must come first, as it installs the hooks and registers the chooser's dialog;
 * desktop_game_started then resets what belongs to one game.
 */
#include "frontend/desktop.h"

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <filesystem>

#include "frontend/app_state.h"
#include "frontend/dialogs.h"
#include "frontend/display.h"
#include "frontend/files.h"
#include "frontend/input.h"
#include "frontend/rewind.h"
#include "frontend/settings.h"
#include "frontend/shell.h"
#include "frontend/wave.h"
#include "platform/aygshell.h"
#include "platform/dialog.h"
#include "platform/filedialog.h"
#include "platform/files.h"
#include "platform/gdi.h"
#include "platform/host.h"
#include "platform/library.h"
#include "platform/menubar.h"
#include "platform/resources.h"
#include "platform/text.h"
#include "platform/time.h"

namespace {

// A note stands at full strength for the first span and fades over the second, so it is gone 1500
// ms after show_note.
constexpr DWORD note_full_ms = 1000, note_fade_ms = 500;
constexpr unsigned IDD_RECENT = 110;
constexpr int RECENT_LIST = 1100;

// Sized by configure_ring and given the pads of each forward frame while RewindSeconds is not
// zero; rewind_step takes frames back out.
RewindRing ring;
bool fast_held = false, fast_on = false;  // Tab held, or switched on in toggle mode
bool rewind_held = false;
uint32_t rewind_base_ms = 0;
int64_t rewind_steps = 0;  // steps taken since rewind_base_ms
uint64_t frames_rewound = 0;
bool silent = false;  // the last frame queued was muted (fast-forward): the next loud one fades in
// The core's state from just before the last successful quick load. Empty means there is nothing
// to undo.
std::vector<uint8_t> undo_state;
// Takes the sound of quiet frames, which nobody plays; kept between calls so that its memory is
// reused.
std::vector<int16_t> scratch_sound;

std::wstring note;
DWORD note_at = 0;
bool note_shown = false;
// The note's text as white ink on black, made once per note.
std::vector<uint8_t> note_ink;
// The size of note_ink, whose rows run top-down without padding. draw_note may show less, but must
// still index rows by note_w.
int note_w = 0, note_h = 0;

void make_note_ink() {
    // Eight pixels plus seven a character, so "Fast-forward" (12 characters) asks for 92. The cap
    // uses the picture's shorter side, so the note's width does not depend on the layout.
    note_w = std::min<int>(int(std::min(display_geometry.cxWidth, display_geometry.cyHeight)) - 4, 8 + 7 * int(note.size()));
    note_h = 16;
    // Cleared before any GDI work: if the DC or the bitmap cannot be made, the note is a box
    // without text rather than stale ink.
    note_ink.assign(size_t(std::max(note_w, 0)) * size_t(note_h), 0);
    if (note_w <= 0) return;
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    void* bits = nullptr;
    HBITMAP bitmap = create_dib565(screen, note_w, note_h, &bits);
    if (dc && bitmap && bits) {
        HGDIOBJ old_bitmap = SelectObject(dc, bitmap);
        HGDIOBJ old_font = SelectObject(dc, GetStockObject(SYSTEM_FONT));
        RECT r{0, 0, note_w, note_h};
        FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        SetTextColor(dc, 0xFFFFFF);
        SetBkColor(dc, 0x000000);
        DrawTextW(dc, note.c_str(), -1, &r, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
        // Bottom-up rows of 5-6-5 pixels, each row a whole number of 32-bit words.
        const int stride = (note_w + 1) & ~1;
        const auto* p = static_cast<const uint16_t*>(bits);
        // The bitmap's last row is the note's first, hence note_h - 1 - y. White on black makes
        // the three colours equal, so the 6-bit green field alone gives the finest ink level, 0 to
        // 63.
        for (int y = 0; y < note_h; ++y)
            for (int x = 0; x < note_w; ++x)
                note_ink[size_t(y) * size_t(note_w) + size_t(x)] = uint8_t((p[size_t(note_h - 1 - y) * size_t(stride) + size_t(x)] >> 5) & 0x3F);
        // The old objects go back first, since GDI does not delete a bitmap that is still selected
        // into a DC.
        SelectObject(dc, old_font);
        SelectObject(dc, old_bitmap);
    }
    if (bitmap) DeleteObject(bitmap);
    if (dc) DeleteDC(dc);
    ReleaseDC(nullptr, screen);
}

// Replaces a note still showing and restarts its clock. The ink is made here once, so draw_note
// only has to blend it.
void show_note(const std::wstring& text) {
    note = text;
    note_at = GetTickCount();
    note_shown = true;
    make_note_ink();
}

// Over the picture just drawn: a darkened box with the note's ink, fading out after a second.
void draw_note() {
    if (!note_shown) return;
    // Unsigned subtraction keeps the age right when the tick counter wraps past zero.
    const DWORD age = GetTickCount() - note_at;
    if (age >= note_full_ms + note_fade_ms) {
        note_shown = false;
        return;
    }
    // 256 is full strength. At an age of 1250 ms this gives 256 * 250 / 500 = 128, half way
    // through the fade.
    const uint32_t alpha = age <= note_full_ms ? 256 : 256 * (note_full_ms + note_fade_ms - age) / note_fade_ms;
    FrameBufferHold hold = frame_buffer_hold();
    if (!hold.pointer) return;
    // Near the picture's top-left corner, upright as the picture stands: the landscape layouts
    // turn it a quarter, with the device's blank margin across its lines.
    const int W = int(display_geometry.cxWidth), H = int(display_geometry.cyHeight);
    // Byte steps to the next pixel along x and y. They are signed because the landscape layouts
    // below walk backwards along one of them.
    const ptrdiff_t px = display_geometry.cbxPitch, py = display_geometry.cbyPitch;
    // Half of what the width leaves beside a 224 or 448 pixel picture: 8 for a width of 240, 0 for
    // 176.
    const int margin = std::max(0, (W - (W >= 448 ? 448 : W >= 224 ? 224 : W)) / 2);
    int x0 = 2, y0 = 2 + picture_top, room_w = W - x0, room_h = H - y0;
    ptrdiff_t across = px, down = py;  // byte steps along the note's rows and columns
    // The note's rows run up the screen and its lines advance to the right. With H = 320 it starts
    // on row 317 and has room for 318 pixels, the last of them on row 0.
    if (settings.Landscape && settings.LandscapeLeft) {
        x0 = margin + 2, y0 = H - 3, room_w = H - 2, room_h = W - x0;
        across = -py, down = px;
    } else if (settings.Landscape) {
        // The opposite quarter turn: rows run down the screen and lines advance to the left, so
        // the room for lines ends at column 0.
        x0 = W - 3 - margin, y0 = 2, room_w = H - 2, room_h = x0 + 1;
        across = py, down = -px;
    }
    // Clips the note to the room left in the picture, so that the loops below do not write outside
    // the frame buffer.
    const int w = std::min(note_w, room_w), h = std::min(note_h, room_h);
    uint8_t* const origin = hold.pointer + ptrdiff_t(x0) * px + ptrdiff_t(y0) * py;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* at = origin + ptrdiff_t(x) * across + ptrdiff_t(y) * down;
            uint16_t p;
            // Copied through memcpy because the buffer is addressed as bytes; reading it through a
            // uint16_t pointer would assume alignment.
            std::memcpy(&p, at, 2);
            const uint32_t ink = note_ink[size_t(y) * size_t(note_w) + size_t(x)] * alpha / 63;  // 0..256
            // At full alpha a pixel without ink has keep = 128 and drops to half brightness, while
            // full ink has keep = 0 and turns white. keep + ink stays within 256, so no channel
            // can overflow into its neighbour in the packed pixel.
            const uint32_t keep = (256 - alpha / 2) * (256 - ink) / 256;  // the picture shows through
            auto mix = [&](uint32_t v, uint32_t full) { return (v * keep + full * ink) / 256; };
            const uint32_t r = mix((p >> 11) & 0x1F, 0x1F), g = mix((p >> 5) & 0x3F, 0x3F), b = mix(p & 0x1F, 0x1F);
            p = uint16_t((r << 11) | (g << 5) | b);
            std::memcpy(at, &p, 2);
        }
    frame_buffer_release(hold);
}

bool sound_running() {
    return settings.EnableSound && wave_slot_holds(core_sound_rate(), core_options_now() & OPT_STEREO);
}

// A frame outside the ordinary pacing: its sound goes nowhere, but the chips run as they would.
void run_quiet_frame(uint32_t pads, bool render) {
    // Only the first pad is set; the other fields keep CoreFrame's defaults. Without render there
    // is no line callback, so the frame leaves no picture.
    CoreFrame frame;
    frame.pads[0] = pads;
    frame.render = render;
    frame.line = render ? frame_line_callback : nullptr;
    if (sound_running()) {
        // Two samples for each sample frame, enough for stereo whichever mode the core is in.
        scratch_sound.resize(size_t(core_max_sample_frames(core_sound_rate())) * 2);
        frame.sound = scratch_sound.data();
    }
    core_frame(frame);
}

// render_frame is given a function without arguments, so replay hands the pads to replay_one
// through this variable.
uint32_t replay_pads = 0;
void replay_one() { run_quiet_frame(replay_pads, true); }
void replay(uint32_t pads) {
    replay_pads = pads;
    render_frame(replay_one);
}

void configure_ring() {
    // Capacity in frames and a cap in bytes: 20 seconds at 60 frames a second is 1200 frames, and
    // the shift by 20 turns megabytes into bytes. Both are taken from the settings and pace_fps as
    // they stand at the call.
    ring.configure(size_t(desktop.RewindSeconds) * size_t(pace_fps), size_t(desktop.RewindMegabytes) << 20);
}

// Every frame the ordinary pacing runs: into the ring, and its sound muted while fast-forwarding
// (faded at both ends, so that neither the cut nor the return clicks).
void frame_done(uint32_t pads, int16_t* sound, int32_t sample_frames) {
    if (desktop.RewindSeconds) ring.record(pads);
    const bool mute = desktop_fast_forward();
    if (sound && sample_frames > 0 && (mute || silent)) {
        const int channels = core_options_now() & OPT_STEREO ? 2 : 1;
        // With four sample frames the gains are 3, 2, 1, 0 when muting starts and 0, 1, 2, 3 when
        // it ends, each divided by 4. Frames in between have gain 0.
        for (int32_t i = 0; i < sample_frames; ++i) {
            // Out over this frame when muting starts, in over it when it ends, else silence.
            const int32_t gain = mute && !silent ? sample_frames - 1 - i : !mute ? i : 0;
            for (int c = 0; c < channels; ++c) {
                int16_t& s = sound[size_t(i) * size_t(channels) + size_t(c)];
                s = int16_t(int32_t(s) * gain / sample_frames);
            }
        }
    }
    // Updated even for a frame without sound, so the next call knows whether it stands at an edge
    // between muted and loud.
    silent = mute;
}

// Answers like pacing_step: 0 when a picture was drawn, 1 when there was nothing to show.
int rewind_step() {
    // Back one frame per frame due, at the pacing rate.
    const uint64_t elapsed = uint32_t(GetTickCount() - rewind_base_ms);
    // The shift divides by 1024 instead of 1000, so at 60 frames a second the first step falls due
    // after 18 ms (1080 >> 10 = 1) and a full second yields 58 steps.
    const int64_t due = int64_t((elapsed * uint64_t(pace_fps)) >> 10);
    // Nothing due, or the ring has run empty: a short sleep keeps the caller's loop from spinning.
    if (due <= rewind_steps || !ring.frames()) {
        Sleep(4);
        return 1;
    }
    // Ten steps at most, the rest of a backlog dropped (as the forward pacing does).
    const int64_t k = std::min<int64_t>(due - rewind_steps, 10);
    // Set to due and not advanced by k, which is what drops the backlog: with 25 due and 5 taken,
    // ten steps are made and the other ten forgotten.
    rewind_steps = due;
    bool moved = false;
    for (int64_t i = 0; i < k; ++i) {
        // Only the final step gets the replay callback and is drawn. A ring down to one frame
        // makes that step the last, so the picture still ends on the oldest frame reached.
        const bool last = i == k - 1 || ring.frames() == 1;
        if (!ring.step_back(last ? replay : nullptr)) break;
        moved = true;
        ++frames_rewound;
        // Silence keeps the sound device fed (no underruns); forward again, the sound fades in.
        if (settings.EnableSound) wave_queue(0);
        if (last) break;
    }
    if (!moved) return 1;
    // After the replay, which has just painted over any note drawn earlier.
    draw_note();
    return 0;
}

void start_rewind(bool down) {
    // A repeated press must not pass, or it would reset the base time and the step count in the
    // middle of a rewind.
    if (down == rewind_held) return;
    rewind_held = down;
    if (down) {
        rewind_base_ms = GetTickCount();
        rewind_steps = 0;
        // Makes frame_done fade in the first frame run forward again.
        silent = true;
    } else {
        // Forward again from now, without a backlog of frames.
        pacing_restart();
    }
}

// Writes the flag of the mode in force. The note appears only on the change from off to on, so a
// repeated press does not restart it.
void set_fast_forward(bool on) {
    const bool was = desktop_fast_forward();
    (desktop.FastForwardToggle ? fast_on : fast_held) = on;
    if (on && !was) show_note(L"Fast-forward");
}

// The format must take exactly one int, and the result must fit 64 characters with its terminator.
std::wstring number_note(const wchar_t* format, int n) {
    wchar_t text[64];
    std::swprintf(text, 64, format, n);
    return text;
}

int slot() { return int(desktop.QuickStateSlot); }

void quick_save() {
    const std::wstring path = quick_state_path(rom_path, slot());
    show_note(number_note(save_state_file(path) == 0 ? L"State %d saved" : L"State %d not saved", slot()));
}

void quick_load() {
    const std::wstring path = quick_state_path(rom_path, slot());
    // Checked before loading, so that an empty slot and an unusable file get different notes.
    if (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) {
        show_note(number_note(L"No state in slot %d", slot()));
        return;
    }
    // The snapshot has to be taken before the load overwrites the core. It reaches undo_state only
    // after the load succeeds, so a failed load leaves the earlier undo intact.
    std::vector<uint8_t> before(core_state_size());
    const bool kept = core_state_save_memory(before.data(), before.size()) == 0;
    if (load_state_file(path) != 0) {
        show_note(number_note(L"State %d cannot be loaded", slot()));
        return;
    }
    // Without a snapshot the old undo state is dropped too; otherwise F9 would go back past this
    // load to an earlier one.
    if (kept) undo_state.swap(before);
    else undo_state.clear();
    show_note(number_note(L"State %d loaded", slot()));
}

void undo_load() {
    if (undo_state.empty() || core_state_load_memory(undo_state.data(), undo_state.size()) != 0) {
        show_note(L"No load to undo");
        return;
    }
    // One undo for each load: a second F9 finds nothing. If restoring fails, the state is kept.
    undo_state.clear();
    show_note(L"Load undone");
}

bool host_key(HostKey key, bool down) {
    // Presses only while a game runs in the main window; releases of presses taken come back.
    if (down && (run_state != RUN_RUNNING || !main_window || GetActiveWindow() != main_window)) return false;
    switch (key) {
    case HostKey::Tab:
        // Toggle mode acts on presses alone; otherwise the flag follows the key down and up.
        if (desktop.FastForwardToggle) {
            if (down) set_fast_forward(!fast_on);
        } else {
            set_fast_forward(down);
        }
        break;
    case HostKey::Backspace:
        // Releases pass even with rewind switched off, so that a rewind already under way can end.
        if (desktop.RewindSeconds || !down) start_rewind(down);
        break;
    case HostKey::F5:
        if (down) quick_save();
        break;
    case HostKey::F6:
    case HostKey::F7:
        if (down) {
            // Slots run 1 to 9 and wrap. Adding 8 modulo 9 is one step back: F6 on slot 1 gives (0
            // + 8) % 9 + 1 = 9, and F7 on slot 9 gives (8 + 1) % 9 + 1 = 1.
            desktop.QuickStateSlot = uint32_t((slot() - 1 + (key == HostKey::F7 ? 1 : 8)) % 9 + 1);
            show_note(number_note(L"Slot %d", slot()));
        }
        break;
    case HostKey::F8:
        if (down) quick_load();
        break;
    case HostKey::F9:
        if (down) undo_load();
        break;
    }
    return true;
}

// ---- the recent games' chooser ---------------------------------------------------------------

std::vector<std::string> offered;
// Index into offered, set when OK closes the dialog; -1 stands for no choice.
int chosen = -1;

INT_PTR recent_dialog_proc(HWND dialog, UINT msg, WPARAM wparam, LPARAM lparam) {
    INT_PTR result;
    if (common_message(dialog, msg, wparam, lparam, &result)) return result;
    if (msg == WM_INITDIALOG) {
        // Added in the order of offered to a list without CBS_SORT, so the selected index can be
        // used on offered directly.
        for (const std::string& path : offered)
            SendDlgItemMessageW(dialog, RECENT_LIST, CB_ADDSTRING, 0,
                                reinterpret_cast<LPARAM>(wide_from_utf8(std::filesystem::path(path).filename().string()).c_str()));
        SendDlgItemMessageW(dialog, RECENT_LIST, CB_SETCURSEL, 0, 0);
        finish_init(dialog);
        return TRUE;
    }
    if (msg != WM_COMMAND) return FALSE;
    const UINT command = LOWORD(wparam);
    if (command == IDM_DIALOG_OK || (command == UINT(IDOK) && is_pocket_pc())) {
        // Read before EndDialog, while the list still exists.
        chosen = int(SendDlgItemMessageW(dialog, RECENT_LIST, CB_GETCURSEL, 0, 0));
        EndDialog(dialog, IDOK);
    } else if (command == IDM_DIALOG_CANCEL) {
        EndDialog(dialog, IDCANCEL);
    }
    return TRUE;
}

DLGTEMPLATE recent_dialog() {
    DLGTEMPLATE d;
    d.caption = L"Recent Games";
    d.cx = 160;
    d.cy = 180;
    d.font_face = L"MS Shell Dlg";
    d.font_points = 8;
    // The DIALOG_TITLE id makes common_message draw this text in the bold title font. The combo
    // box's height includes its dropped-down list.
    d.items = {DialogItemDesc{L"STATIC", L"Recent Games", DIALOG_TITLE, SS_LEFT, 5, 3, 150, 11},
               DialogItemDesc{L"STATIC", L"Play again:", 0xFFFF, SS_LEFT, 8, 27, 50, 11},
               DialogItemDesc{L"COMBOBOX", L"", RECENT_LIST, CBS_DROPDOWNLIST, 8, 40, 144, 120}};
    return d;
}

}  // namespace

// Looks only at the flag of the current mode, so a leftover in the other one has no effect.
bool desktop_fast_forward() { return desktop.FastForwardToggle ? fast_on : fast_held; }
bool desktop_rewinding() { return rewind_held; }
const std::wstring& desktop_note() { return note; }
// Tests the age as well, because note_shown falls only when draw_note next runs.
bool desktop_note_visible() { return note_shown && GetTickCount() - note_at < note_full_ms + note_fade_ms; }
size_t desktop_rewind_frames() { return ring.frames(); }
uint64_t desktop_frames_rewound() { return frames_rewound; }
size_t desktop_rewind_bytes() { return ring.bytes(); }

std::wstring quick_state_path(const std::wstring& rom, int n) {
    const size_t name = rom.find_last_of(L"\\/");
    // A dot counts only after the last separator: "\My.Games\game" has no extension and slot 3
    // becomes "\My.Games\game.3.mds". Cartridges that differ only in extension share their slots.
    const size_t dot = rom.rfind(L'.');
    const std::wstring stem = dot != std::wstring::npos && (name == std::wstring::npos || dot > name) ? rom.substr(0, dot) : rom;
    return stem + L"." + std::to_wstring(n) + L".mds";
}

void desktop_start() {
    fast_held = fast_on = rewind_held = silent = false;
    frames_rewound = 0;
    undo_state.clear();
    note.clear();
    note_shown = false;
    // Reads the desktop settings, as does the scaling call below, so they must be loaded before
    // desktop_start.
    configure_ring();
    host_set_key_hook(host_key);
    frame_done_hook = frame_done;
    host_view_set_smooth(desktop.SmoothWindowScale);
    // desktop_offer_recent looks the template up as a resource under this id, and would find
    // nothing before this call.
    resources_add_dialog(IDD_RECENT, recent_dialog());
}

void desktop_finish() {
    // Hooks come off before the ring is emptied, so no key or frame can reach it afterwards.
    host_set_key_hook(nullptr);
    frame_done_hook = nullptr;
    ring.configure(0, 0);
}

void desktop_game_started() {
    fast_held = fast_on = rewind_held = silent = false;
    undo_state.clear();
    configure_ring();
    std::string host;
    // Stored as an absolute host path, since the entry must still hold in a later run with another
    // working directory. A path that cannot be converted is not remembered.
    if (device_path_to_host(rom_path, &host)) desktop_remember_game(std::filesystem::absolute(host).string());
}

int desktop_step() {
    if (rewind_held && desktop.RewindSeconds) return rewind_step();
    const uint64_t before = frames_emulated;
    const int result = pacing_step();
    // At speed 8 the paced frame is followed by seven quiet ones. They bypass frame_done, so each
    // reads the pads afresh, counts itself and goes into the ring here; otherwise a rewind would
    // lack their input.
    if (result == 0 && desktop_fast_forward()) {
        // Each frame shown stands for FastForwardSpeed frames; the others are run unseen.
        for (uint32_t i = 1; i < desktop.FastForwardSpeed; ++i) {
            const uint32_t pads = read_pads();
            run_quiet_frame(pads, false);
            ++frames_emulated;
            if (desktop.RewindSeconds) ring.record(pads);
        }
    }
    // Only over a new frame: blending the note again onto an unchanged picture would darken its
    // box a little more each time.
    if (result == 0 && frames_emulated != before) draw_note();
    return result;
}

bool desktop_offer_recent() {
    offered.clear();
    std::error_code ec;
    // Files that have gone are left out of the offer but stay in the stored list. The error_code
    // form reports failures without throwing.
    for (const std::string& path : desktop.recent)
        if (std::filesystem::is_regular_file(path, ec)) offered.push_back(path);
    if (offered.empty() || !main_window) return false;
    chosen = -1;
    HINSTANCE instance = GetModuleHandleW(nullptr);
    HRSRC found = FindResourceW(instance, MAKEINTRESOURCEW(IDD_RECENT), RT_DIALOG);
    auto* dialog = found ? static_cast<LPCDLGTEMPLATEW>(LockResource(LoadResource(instance, found))) : nullptr;
    if (!dialog || DialogBoxIndirectParamW(instance, dialog, main_window, recent_dialog_proc, 0) != IDOK) return false;
    // Also catches the -1 that the list returns when nothing is selected.
    if (chosen < 0 || chosen >= int(offered.size())) return false;
    // The game's folder becomes the storage card, as for a cartridge on the command line.
    const std::filesystem::path path(offered[size_t(chosen)]);
    std::wstring name;
    if (!wide_from_utf8(path.filename().string(), &name) || !device_mount(L"\\Storage Card", path.parent_path().string()))
        return false;
    // The answer must be in place before the load command runs. The command is only posted, so
    // true means that loading was requested, not that the game has started.
    filedialog_set_first_answer(L"\\Storage Card\\" + name);
    PostMessageW(main_window, WM_COMMAND, IDM_LOAD_ROM, 0);
    return true;
}
