#include "platform/calllog.h"

#include <mutex>

#include "platform/device.h"

namespace {

std::mutex log_mutex;
std::vector<std::string> log_lines;
// A runaway loop in a headless test must not eat the machine's memory.
constexpr size_t max_lines = 100000;

}  // namespace

bool call_log_kept() { return device_backend() == Backend::Headless; }

void call_log(std::string line) {
    if (!call_log_kept()) return;
    std::lock_guard lock(log_mutex);
    if (log_lines.size() < max_lines) log_lines.push_back(std::move(line));
}

std::vector<std::string> call_log_lines() {
    std::lock_guard lock(log_mutex);
    return log_lines;
}

void call_log_clear() {
    std::lock_guard lock(log_mutex);
    log_lines.clear();
}
