// The device's keys as the application polls them.
#pragma once

#include "platform/wintypes.h"

// Virtual-key codes of the device's keys (keymap.cpp produces them from host input).
constexpr UINT VK_BACK = 0x08;
constexpr UINT VK_TAB = 0x09;
constexpr UINT VK_RETURN = 0x0D;  // also the action (centre) key of the direction pad
constexpr UINT VK_ESCAPE = 0x1B;
constexpr UINT VK_SPACE = 0x20;
constexpr UINT VK_LEFT = 0x25;
constexpr UINT VK_UP = 0x26;
constexpr UINT VK_RIGHT = 0x27;
constexpr UINT VK_DOWN = 0x28;
constexpr UINT VK_LWIN = 0x5B;  // the Pocket PC's Start-menu key
constexpr UINT VK_F1 = 0x70;    // Smartphone soft keys 1 and 2
constexpr UINT VK_F2 = 0x71;
constexpr UINT VK_F8 = 0x77;  // Smartphone '*'
constexpr UINT VK_F9 = 0x78;  // Smartphone '#'
constexpr UINT VK_APP1 = 0xC1;  // the hardware application buttons
constexpr UINT VK_APP2 = 0xC2;
constexpr UINT VK_APP3 = 0xC3;
constexpr UINT VK_APP4 = 0xC4;
// Letters and digits are their upper-case ASCII codes ('A' = 0x41, '0' = 0x30).

// input.cpp: bit 15 (0x8000) is set while the key is held; bit 0 is set when the key went down
// since the previous GetAsyncKeyState of the same key, so a press released between two polls
// still counts once. Codes outside 1..255 answer 0.
SHORT GetAsyncKeyState(int vKey);

// input.cpp: the window system registers here to turn device_key_event transitions into
// WM_KEYDOWN / WM_KEYUP for the focus window; null removes it.
using KeyListener = void (*)(UINT vk, bool down);
void set_key_listener(KeyListener listener);
