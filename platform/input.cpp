#include "platform/input.h"

#include <array>
#include <atomic>

#include "platform/device.h"
#include "platform/service_reset.h"

namespace {

constexpr uint8_t held_bit = 1;
constexpr uint8_t pressed_bit = 2;  // went down since the last query
// The backends feed keys on the event thread while the application polls; one atomic byte per
// key keeps the two bits consistent without a lock.
std::array<std::atomic<uint8_t>, 256> key_state{};
std::atomic<KeyListener> key_listener{nullptr};

}  // namespace

void device_key_event(UINT vk, bool down) {
    if (vk == 0 || vk > 255) return;
    if (down)
        key_state[vk].fetch_or(held_bit | pressed_bit);
    else
        key_state[vk].fetch_and(uint8_t(~held_bit));
    if (KeyListener listener = key_listener.load()) listener(vk, down);
}

SHORT GetAsyncKeyState(int vKey) {
    if (vKey <= 0 || vKey > 255) return 0;
    const uint8_t s = key_state[size_t(vKey)].fetch_and(uint8_t(~pressed_bit));
    return SHORT(((s & held_bit) ? 0x8000 : 0) | ((s & pressed_bit) ? 1 : 0));
}

void set_key_listener(KeyListener listener) { key_listener.store(listener); }

void input_reset() {
    for (auto& k : key_state) k.store(0);
}
