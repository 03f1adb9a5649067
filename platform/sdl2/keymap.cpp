/*
 * Translates SDL key codes and controller buttons into virtual-key codes by searching constant
 * tables from the top, with 0 for no match. The tables are also handed out as spans, which stay
 * valid for the whole run because the arrays have static storage; stick axes are offered only that
 * way. Turning is a separate step that takes a virtual-key code, so it applies to the result of
 * either lookup. Nothing here changes at run time.
 */
#include "platform/sdl2/keymap.h"

#include <SDL.h>

#include "platform/input.h"

namespace {

// An entry here wins over the letter fallback in vk_for_host_key: Z gives VK_APP1, not 'Z'. Host
// keys may share a device key, as Return and Keypad Enter do, but a repeated host key would only
// reach its first entry.
constexpr HostKeyBinding key_bindings[] = {
    {SDLK_UP, VK_UP, "Up arrow", "pad up"},
    {SDLK_DOWN, VK_DOWN, "Down arrow", "pad down"},
    {SDLK_LEFT, VK_LEFT, "Left arrow", "pad left"},
    {SDLK_RIGHT, VK_RIGHT, "Right arrow", "pad right"},
    {SDLK_RETURN, VK_RETURN, "Return", "pad action"},
    {SDLK_KP_ENTER, VK_RETURN, "Keypad Enter", "pad action"},
    {SDLK_ESCAPE, VK_ESCAPE, "Escape", "Escape / Back"},
    {SDLK_z, VK_APP1, "Z", "application button 1"},
    {SDLK_x, VK_APP2, "X", "application button 2"},
    {SDLK_c, VK_APP3, "C", "application button 3"},
    {SDLK_v, VK_APP4, "V", "application button 4"},
    {SDLK_SPACE, VK_APP4, "Space", "application button 4"},
    {SDLK_BACKSPACE, VK_BACK, "Backspace", "Backspace"},
    {SDLK_TAB, VK_TAB, "Tab", "Tab"},
    {SDLK_LGUI, VK_LWIN, "Left Super", "Start menu"},
    {SDLK_F1, VK_F1, "F1", "soft key 1"},
    {SDLK_F2, VK_F2, "F2", "soft key 2"},
    {SDLK_KP_MULTIPLY, VK_F8, "Keypad *", "phone *"},
    {SDLK_KP_DIVIDE, VK_F9, "Keypad /", "phone #"},
};

// The Mega Drive's A, B and C sit left to right: on a pad they are the left, bottom and right
// face buttons.
constexpr ControllerButtonBinding button_bindings[] = {
    {SDL_CONTROLLER_BUTTON_DPAD_UP, VK_UP, "D-pad up", "pad up"},
    {SDL_CONTROLLER_BUTTON_DPAD_DOWN, VK_DOWN, "D-pad down", "pad down"},
    {SDL_CONTROLLER_BUTTON_DPAD_LEFT, VK_LEFT, "D-pad left", "pad left"},
    {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, VK_RIGHT, "D-pad right", "pad right"},
    {SDL_CONTROLLER_BUTTON_X, VK_APP1, "X (left face)", "application button 1"},
    {SDL_CONTROLLER_BUTTON_A, VK_APP2, "A (bottom face)", "application button 2"},
    {SDL_CONTROLLER_BUTTON_B, VK_APP3, "B (right face)", "application button 3"},
    {SDL_CONTROLLER_BUTTON_START, VK_APP4, "Start", "application button 4"},
    {SDL_CONTROLLER_BUTTON_Y, VK_RETURN, "Y (top face)", "pad action"},
    {SDL_CONTROLLER_BUTTON_BACK, VK_ESCAPE, "Back", "Escape / Back"},
};

// SDL's vertical axis grows downward, so up is the negative end.
constexpr ControllerAxisBinding axis_bindings[] = {
    {SDL_CONTROLLER_AXIS_LEFTX, VK_LEFT, VK_RIGHT, "Left stick, across"},
    {SDL_CONTROLLER_AXIS_LEFTY, VK_UP, VK_DOWN, "Left stick, up and down"},
};

}  // namespace

std::span<const HostKeyBinding> host_key_bindings() { return key_bindings; }
std::span<const ControllerButtonBinding> controller_button_bindings() { return button_bindings; }
std::span<const ControllerAxisBinding> controller_axis_bindings() { return axis_bindings; }

UINT vk_for_host_key(int32_t sdl_keycode) {
    for (const auto& b : key_bindings)
        if (b.sdl_keycode == sdl_keycode) return b.vk;
    // Every other letter and digit is itself, as the device's keyboard codes them.
    if (sdl_keycode >= SDLK_a && sdl_keycode <= SDLK_z) return UINT('A' + (sdl_keycode - SDLK_a));
    // Keypad digits have SDL keycodes outside this range and end as 0.
    if (sdl_keycode >= SDLK_0 && sdl_keycode <= SDLK_9) return UINT('0' + (sdl_keycode - SDLK_0));
    return 0;
}

UINT vk_for_controller_button(int32_t sdl_button) {
    for (const auto& b : button_bindings)
        if (b.sdl_button == sdl_button) return b.vk;
    return 0;
}

UINT vk_turned(UINT vk, int quarters) {
    // The order matters: a step back in this list is a quarter turn anticlockwise. With quarters =
    // 1, VK_UP at index 0 goes to -1, which wraps to 3, VK_LEFT. Adding 4 after the remainder is
    // needed because % keeps the minus sign; it also lets negative turns work.
    constexpr UINT clockwise[] = {VK_UP, VK_RIGHT, VK_DOWN, VK_LEFT};
    for (int i = 0; i < 4; ++i)
        if (clockwise[i] == vk) return clockwise[((i - quarters) % 4 + 4) % 4];
    return vk;
}
