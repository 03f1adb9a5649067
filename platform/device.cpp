#include "platform/device.h"

#include <atomic>
#include <csignal>
#include <filesystem>
#include <vector>

#include "platform/backend.h"
#include "platform/calllog.h"
#include "platform/input.h"
#include "platform/service_reset.h"

namespace {

DeviceModel current_model;
const BackendOps no_backend{};
const BackendOps* current_backend = &no_backend;
std::vector<uint16_t> screen(size_t(240) * 320);
std::atomic<uint32_t> screen_generation{0};

}  // namespace

DeviceModel device_model_for(DeviceKind kind) {
    DeviceModel m;
    m.kind = kind;
    switch (kind) {
    case DeviceKind::PocketPc240:
        break;
    case DeviceKind::PocketPc480:
        m.width = 480, m.height = 640;
        m.os_major = 5, m.os_minor = 1;
        m.oem_text = L"Vexo Handheld VGA";
        m.logpixels_y = 192;
        break;
    case DeviceKind::Smartphone176:
        m.width = 176, m.height = 220;
        m.platform_text = L"Smartphone";
        m.os_minor = 21;
        m.oem_text = L"Vexo Phone";
        break;
    }
    m.gx_x_pitch = 2;
    m.gx_y_pitch = 2 * m.width;
    m.gx_origin = 0;
    return m;
}

// For a 240 x 320 model the pitches become -640 and 2 bytes and the origin 239 * 320 = 76480, so
// (0, 0) lies at index 76480 and (239, 0) at index 0.
DeviceModel rotated_buffer_model(DeviceModel m) {
    // Columns of the portrait picture are the rows of the memory, the left one last.
    m.gx_x_pitch = -2 * m.height;
    m.gx_y_pitch = 2;
    m.gx_origin = (m.width - 1) * m.height;
    return m;
}

void device_start(const DeviceModel& model, const BackendOps& backend) {
    // A write past the host's file-size limit then fails, and is reported, instead of ending
    // the program with the old file's replacement half done.
    std::signal(SIGXFSZ, SIG_IGN);
    // The services below still hold the old device's threads and handles: close them first.
    wave_reset();
    current_model = model;
    current_backend = &backend;
    screen.assign(size_t(model.width) * size_t(model.height), 0);
    screen_generation.fetch_add(1);
    if (!model.root.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(model.root, ec);
    }
    call_log_clear();
    input_reset();
    time_reset();
    gx_reset();
    power_reset();
    library_reset();
    files_reset();
}

const DeviceModel& device() { return current_model; }
Backend device_backend() { return current_backend->kind; }
const BackendOps& backend() { return *current_backend; }
uint16_t* device_screen() { return screen.data(); }

uint16_t* device_pixel(int32_t x, int32_t y) {
    const DeviceModel& m = current_model;
    if (x < 0 || y < 0 || x >= m.width || y >= m.height) return nullptr;
    // The origin counts pixels while the pitches count bytes, hence the doubling here and the
    // halving below.
    const int64_t byte = int64_t(m.gx_origin) * 2 + int64_t(x) * m.gx_x_pitch + int64_t(y) * m.gx_y_pitch;
    return screen.data() + byte / 2;
}

// The release here pairs with the acquire below: a thread that reads the new number also sees the
// pixels written before it.
void device_screen_touch() { screen_generation.fetch_add(1, std::memory_order_release); }
uint32_t device_screen_generation() { return screen_generation.load(std::memory_order_acquire); }
