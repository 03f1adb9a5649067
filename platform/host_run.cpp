#include "platform/host.h"

#include <cstdint>

namespace {
HostRun current_run;
HostKeyHook key_hook = nullptr;
uint32_t keys_taken = 0;  // host keys whose press the hook took: their release goes there too
}  // namespace

void host_set_key_hook(HostKeyHook hook) {
    key_hook = hook;
    keys_taken = 0;
}

bool host_key_taken(HostKey key, bool down) {
    const uint32_t bit = 1u << int(key);
    if (down) {
        if (!key_hook || !key_hook(key, true)) return false;
        keys_taken |= bit;
        return true;
    }
    // A release follows its press, whatever the hook would say now: a key the device saw go
    // down must come up there, and one the hook took must come up at the hook.
    if (!(keys_taken & bit)) return false;
    keys_taken &= ~bit;
    if (key_hook) key_hook(key, false);
    return true;
}

void host_run_configure(const HostRun& run) { current_run = run; }
const HostRun& host_run() { return current_run; }
