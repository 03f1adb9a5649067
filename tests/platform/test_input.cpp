#include <SDL.h>

#include <map>

#include "platform/input.h"
#include "platform/sdl2/keymap.h"
#include "tests/platform/platform_fixture.h"

namespace {

class Input : public PlatformTest {};

TEST_F(Input, AsyncKeyStateTellsHeldFromPressedSinceTheLastQuery) {
    EXPECT_EQ(GetAsyncKeyState(VK_APP1), 0);
    device_key_event(VK_APP1, true);
    EXPECT_EQ(uint16_t(GetAsyncKeyState(VK_APP1)), 0x8001);  // held, and pressed since last asked
    EXPECT_EQ(uint16_t(GetAsyncKeyState(VK_APP1)), 0x8000);  // still held, nothing new
    device_key_event(VK_APP1, false);
    EXPECT_EQ(GetAsyncKeyState(VK_APP1), 0);
    // A tap between two polls still counts once.
    device_key_event(VK_UP, true);
    device_key_event(VK_UP, false);
    EXPECT_EQ(GetAsyncKeyState(VK_UP), 1);
    EXPECT_EQ(GetAsyncKeyState(VK_UP), 0);
    // Other keys keep their own bits.
    device_key_event(VK_DOWN, true);
    EXPECT_EQ(GetAsyncKeyState(VK_LEFT), 0);
    EXPECT_EQ(uint16_t(GetAsyncKeyState(VK_DOWN)), 0x8001);
    // Key 0 (an unset key) and codes beyond a byte never read as held.
    device_key_event(0, true);
    device_key_event(0x1C1, true);
    EXPECT_EQ(GetAsyncKeyState(0), 0);
    EXPECT_EQ(GetAsyncKeyState(0x1C1), 0);
    EXPECT_EQ(GetAsyncKeyState(-1), 0);
    // A fresh device has every key released.
    start(device_model_for(DeviceKind::PocketPc240));
    EXPECT_EQ(GetAsyncKeyState(VK_DOWN), 0);
}

std::vector<std::pair<UINT, bool>> heard;
void listen(UINT vk, bool down) { heard.emplace_back(vk, down); }

TEST_F(Input, KeyEventsReachTheListener) {
    heard.clear();
    set_key_listener(listen);
    device_key_event(VK_RETURN, true);
    device_key_event(VK_RETURN, false);
    set_key_listener(nullptr);
    device_key_event(VK_RETURN, true);
    EXPECT_EQ(heard, (std::vector<std::pair<UINT, bool>>{{VK_RETURN, true}, {VK_RETURN, false}}));
}

TEST_F(Input, KeyMapGivesTheDevicesKeys) {
    const struct {
        int32_t key;
        UINT vk;
    } keys[] = {
        {SDLK_UP, VK_UP},       {SDLK_DOWN, VK_DOWN}, {SDLK_LEFT, VK_LEFT}, {SDLK_RIGHT, VK_RIGHT},
        {SDLK_z, VK_APP1},      {SDLK_x, VK_APP2},    {SDLK_c, VK_APP3},    {SDLK_v, VK_APP4},
        {SDLK_RETURN, VK_RETURN}, {SDLK_ESCAPE, VK_ESCAPE}, {SDLK_a, 'A'},  {SDLK_7, '7'},
        {SDLK_F12, 0},          {SDLK_F10, 0},
    };
    for (const auto& k : keys) EXPECT_EQ(vk_for_host_key(k.key), k.vk) << k.key;
    EXPECT_EQ(vk_for_controller_button(SDL_CONTROLLER_BUTTON_DPAD_UP), VK_UP);
    EXPECT_EQ(vk_for_controller_button(SDL_CONTROLLER_BUTTON_START), VK_APP4);
    EXPECT_EQ(vk_for_controller_button(SDL_CONTROLLER_BUTTON_GUIDE), 0u);
    // Each host key and button means one thing.
    std::map<int32_t, int> seen;
    for (const auto& b : host_key_bindings()) EXPECT_EQ(seen[b.sdl_keycode]++, 0) << b.host_name;
    seen.clear();
    for (const auto& b : controller_button_bindings()) EXPECT_EQ(seen[b.sdl_button]++, 0) << b.host_name;
}

TEST_F(Input, ArrowsFollowTheTurnedView) {
    // Turned a quarter clockwise, the device's top edge is on the screen's right: the arrow that
    // points right on the screen is the device's Up.
    const struct {
        int quarters;
        UINT up, right, down, left;  // the device keys of the host's Up, Right, Down, Left
    } turns[] = {
        {0, VK_UP, VK_RIGHT, VK_DOWN, VK_LEFT},
        {1, VK_LEFT, VK_UP, VK_RIGHT, VK_DOWN},
        {2, VK_DOWN, VK_LEFT, VK_UP, VK_RIGHT},
        {3, VK_RIGHT, VK_DOWN, VK_LEFT, VK_UP},
        {-1, VK_RIGHT, VK_DOWN, VK_LEFT, VK_UP},
    };
    for (const auto& t : turns) {
        EXPECT_EQ(vk_turned(VK_UP, t.quarters), t.up) << t.quarters;
        EXPECT_EQ(vk_turned(VK_RIGHT, t.quarters), t.right) << t.quarters;
        EXPECT_EQ(vk_turned(VK_DOWN, t.quarters), t.down) << t.quarters;
        EXPECT_EQ(vk_turned(VK_LEFT, t.quarters), t.left) << t.quarters;
        EXPECT_EQ(vk_turned(VK_APP1, t.quarters), UINT(VK_APP1)) << "other keys stay";
    }
}

}  // namespace
