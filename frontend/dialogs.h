// The Keys, Display and Sound dialogs: each only stores into the settings record; the shell
// applies it when a game starts or resumes.
#pragma once

#include <string>

#include "platform/dialog.h"

// Dialog templates, their menu bar and its two commands.
constexpr unsigned IDD_KEYS = 107, IDD_DISPLAY = 108, IDD_SOUND = 109;
constexpr unsigned IDM_DIALOG_BAR = 106;
constexpr UINT IDM_DIALOG_OK = 40027, IDM_DIALOG_CANCEL = 40028;

// Control ids. Key button KEYS_BUTTON + i stands for configured key i; the static beside it
// shows the key's name.
enum DialogControl : int {
    KEYS_BUTTON = 1000,  // 1000-1011: Up, Down, Left, Right, B, C, A, Start, Z, Y, X, MENU
    KEYS_NAME = 1012,    // 1012-1023
    SOUND_ENABLE = 1024,
    DISPLAY_PORTRAIT = 1025,
    DISPLAY_PORTRAIT_LARGE = 1026,
    SOUND_RATE = 1027,
    DIALOG_TITLE = 1028,
    DISPLAY_LANDSCAPE_LEFT = 1029,
    DISPLAY_LANDSCAPE_RIGHT = 1030,
    DISPLAY_SMOOTH = 1031,
    DISPLAY_BACKLIGHT = 1032,
    DISPLAY_FAST_RENDER = 1033,
    SOUND_Z80 = 1033,
    KEYS_THREE_BUTTON = 1034,
    KEYS_SIX_BUTTON = 1036,
    DISPLAY_FPS_LIMIT = 1037,
    DISPLAY_FPS_EDIT = 1038,
    DISPLAY_KEYPAD = 1039,
    SOUND_STEREO = 1039,
    DISPLAY_SHADOW = 1040,
    SOUND_REGION = 1041,
};
constexpr int key_dialog_keys = 12;

// dialogs.cpp
// Full screen with the "ok" button, and the OK / Cancel menu bar: the end of every WM_INITDIALOG.
void finish_init(HWND dialog);
// The answers every dialog gives alike (the separator, the bold title); false when the message
// is the dialog's own.
bool common_message(HWND dialog, UINT msg, WPARAM wparam, LPARAM lparam, INT_PTR* result);
// "..." for no key; a letter or digit as itself, the keys a device has by name ("Up", "Space",
// "Escape", "App 1" for the first hardware button, "F1"); any other code as "0x%2x" ("0x 5").
std::wstring key_name(uint32_t code);
INT_PTR keys_dialog_proc(HWND dialog, UINT msg, WPARAM wparam, LPARAM lparam);
INT_PTR display_dialog_proc(HWND dialog, UINT msg, WPARAM wparam, LPARAM lparam);
INT_PTR sound_dialog_proc(HWND dialog, UINT msg, WPARAM wparam, LPARAM lparam);
// The key buttons' procedure while the Keys dialog is open: takes the next key as the button's.
LRESULT key_button_proc(HWND button, UINT msg, WPARAM wparam, LPARAM lparam);
// Runs dialog `id` (107, 108 or 109) modally over `owner`. The dialog's result, or -1 when
// its template is missing.
INT_PTR run_settings_dialog(unsigned id, HWND owner);
