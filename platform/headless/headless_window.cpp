// Scripted host input for the headless backend.
#include "platform/headless/headless_window.h"

#include <deque>

#include "platform/backend.h"
#include "platform/device.h"
#include "platform/headless/headless_audio.h"
#include "platform/input.h"
#include "platform/resources.h"
#include "platform/window_system.h"

namespace {

std::deque<std::function<void()>>& script() {
    static std::deque<std::function<void()>> s;
    return s;
}

void when_painted(std::function<void()> step) {
    // Going back to the front of the queue keeps later events from overtaking the step while
    // windows still have painting to do.
    if (window_next_paint()) {
        // Let the loop paint first, then look again.
        script().push_front([step = std::move(step)]() mutable { when_painted(std::move(step)); });
        return;
    }
    step();
}

// Each pump delivers the next scripted event.
void pump(int, bool* starved) {
    auto& s = script();
    if (s.empty()) {
        *starved = true;
        return;
    }
    // The step leaves the queue before it runs, because it may open a modal loop that pumps again,
    // push itself back to the front or clear the script. Left in place, it would be delivered
    // twice or destroyed while running.
    auto step = std::move(s.front());
    s.pop_front();
    step();
}

const BackendOps ops{
    .kind = Backend::Headless,
    .pump = pump,
    .audio_open = headless_audio_open,
    .audio_close = headless_audio_close,
};

}  // namespace

// Queues two events, so the pen goes down in one pump and up in a later one.
void headless_tap(int x, int y) {
    headless_tap_down(x, y);
    headless_tap_up(x, y);
}
void headless_tap_down(int x, int y) { script().push_back([=] { input_tap(x, y, true); }); }
void headless_tap_up(int x, int y) { script().push_back([=] { input_tap(x, y, false); }); }
void headless_key(UINT vk, bool down) { script().push_back([=] { device_key_event(vk, down); }); }
void headless_press(UINT vk) {
    headless_key(vk, true);
    headless_key(vk, false);
}
void headless_host_key(HostKey key, bool down) {
    // The hook is asked on delivery, not when queued, so the one installed at that moment decides.
    // Keys it declines, other than Tab and Backspace, are dropped.
    script().push_back([=] {
        if (host_key_taken(key, down)) return;
        if (key == HostKey::Tab || key == HostKey::Backspace) device_key_event(key == HostKey::Tab ? VK_TAB : VK_BACK, down);
    });
}
void headless_type(const wchar_t* keys) {
    for (; keys && *keys; ++keys) headless_press(UINT(*keys));
}
void headless_text(const wchar_t* text) {
    // Each character is copied into its event, so the caller's text need not outlive this call;
    // null queues nothing.
    for (; text && *text; ++text) script().push_back([ch = *text] { input_char(ch); });
}
void headless_host_close() { script().push_back([] { input_host_close(); }); }
void headless_host_focus(bool gained) { script().push_back([=] { input_host_focus(gained); }); }
void headless_call(std::function<void()> step) { script().push_back(std::move(step)); }
void headless_when_painted(std::function<void()> step) {
    // The paint check starts only once the script reaches this event, so events queued earlier
    // come first.
    script().push_back([step = std::move(step)]() mutable { when_painted(std::move(step)); });
}
// A step still waiting for painting goes back into the queue, so it counts here.
size_t headless_pending() { return script().size(); }

void headless_reset() {
    script().clear();
    window_system_reset();
    resources_clear();
}

const BackendOps& headless_backend() { return ops; }
