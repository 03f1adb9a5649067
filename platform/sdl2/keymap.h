// Host keys and game-controller inputs to the device's virtual-key codes (input.h), as data the
// SDL2 backend looks up. The host values are SDL2's: keycodes (SDL_Keycode, SDLK_*) and
// game-controller buttons and axes (SDL_GameControllerButton, SDL_GameControllerAxis). Letters
// and digits not bound otherwise reach the device as their own codes ('A', '0'); other keys not
// listed reach it as nothing; F10, F11 and F12 are left free for the window (view
// turning and the like).
#pragma once

#include <cstdint>
#include <span>

#include "platform/wintypes.h"

// keymap.cpp
struct HostKeyBinding {
    int32_t sdl_keycode;
    UINT vk;
    const char* host_name;    // as the README names the host key
    const char* device_name;  // the device key it stands for
};
struct ControllerButtonBinding {
    int32_t sdl_button;
    UINT vk;
    const char* host_name;
    const char* device_name;
};
// A stick pushed past `threshold` either way holds the key of that direction.
struct ControllerAxisBinding {
    int32_t sdl_axis;
    UINT vk_negative;  // left or up
    UINT vk_positive;  // right or down
    const char* host_name;
};
constexpr int32_t controller_axis_threshold = 16000;  // of SDL's -32768..32767

std::span<const HostKeyBinding> host_key_bindings();  // the bindings besides letters and digits
std::span<const ControllerButtonBinding> controller_button_bindings();
std::span<const ControllerAxisBinding> controller_axis_bindings();
// 0 when the host key or button means nothing to the device.
UINT vk_for_host_key(int32_t sdl_keycode);
UINT vk_for_controller_button(int32_t sdl_button);
// The direction pad turns with the device: in a view turned `quarters` clockwise, the host arrow
// that points some way on the screen is the device's direction key that points that way there.
// Every other key is itself.
UINT vk_turned(UINT vk, int quarters);
