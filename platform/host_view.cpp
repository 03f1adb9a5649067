// The desktop view's options and title, kept here whichever backend shows them, and the screen
// dump, which needs no window.
#include <algorithm>
#include <cstdio>
#include <vector>

#include "platform/backend.h"
#include "platform/device.h"
#include "platform/host.h"
#include "platform/window_system.h"

namespace {

struct HostView {
    HostViewOptions options;
    std::string title = "Vexo";
};

HostView& view() {
    static HostView v;
    return v;
}

}  // namespace

// Hands out the stored options for writing; changes made through it skip the range limits and
// backend notices of host_view_configure.
HostViewOptions& host_view_state() { return view().options; }

void host_view_configure(const HostViewOptions& options) {
    HostView& v = view();
    v.options = options;
    // Out-of-range values are pulled in, not rejected: scale 0 becomes 1 and 40 becomes 16.
    v.options.scale = std::clamp(options.scale, 1, 16);
    // The remainder of a negative number is negative in C++, hence the added 4: -1 becomes 3, and
    // 5 becomes 1.
    v.options.rotation = ((options.rotation % 4) + 4) % 4;
    // Told only after the options are stored, so the backend can read the new values; a backend
    // without this entry is skipped.
    if (backend().view_configured) backend().view_configured();
}

void host_view_set_smooth(bool smooth) {
    view().options.smooth = smooth;
    if (backend().view_refit) backend().view_refit();
}

const HostViewOptions& host_view_options() { return view().options; }

void host_view_set_title(const std::string& title) {
    view().title = title;
    if (backend().view_retitled) backend().view_retitled();
}
const std::string& host_view_title() { return view().title; }

void host_view_close() {
    if (backend().view_close) backend().view_close();
}
// A backend that has no such entry counts as not failed.
bool host_view_failed() { return backend().view_failed && backend().view_failed(); }

bool host_dump_screen(const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const int W = device().width, H = device().height;
    std::fprintf(f, "P6\n%d %d\n255\n", W, H);
    std::vector<uint8_t> row(size_t(W) * 3);
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
            COLORREF c = color_of_565(*device_pixel(x, y));
            // A COLORREF holds red in its low byte and PPM wants red first, so 0x00332211 is
            // written as 11 22 33.
            row[size_t(x) * 3] = uint8_t(c);
            row[size_t(x) * 3 + 1] = uint8_t(c >> 8);
            row[size_t(x) * 3 + 2] = uint8_t(c >> 16);
        }
        std::fwrite(row.data(), 1, row.size(), f);
    }
    bool ok = std::fclose(f) == 0;
    std::fprintf(stderr, "vexo: device screen written to %s\n", path.c_str());
    return ok;
}
