/*
 * Gives an application full-screen access to the device screen: three flags record whether the
 * display is open, the input is open and a draw is in progress, and one mutex guards them. A
 * caller opens the display, begins a draw to get a pointer into the live screen memory, writes its
 * pixels there, and ends the draw, which marks the screen as changed. Geometry, key codes and
 * refusals come from the device model, and the calls that only read it take no lock.
 */
#include "platform/gx.h"

#include <cstring>
#include <mutex>
#include <string>

#include "platform/calllog.h"
#include "platform/device.h"
#include "platform/service_reset.h"

namespace {

std::mutex gx_mutex;
bool display_open = false;
bool input_open = false;
bool drawing = false;

// GXBeginDraw and GXEndDraw run every frame: the windowed backend keeps no log, so it builds no line.
int logged(const std::string& call, int result) {
    if (call_log_kept()) call_log(call + " = " + std::to_string(result));
    return result;
}

void* frame_origin() {
    // The origin counts 16-bit pixels, hence the factor 2 to reach bytes; with a negative pitch,
    // pixel (0, 0) is not at the start of the buffer.
    return reinterpret_cast<uint8_t*>(device_screen()) + ptrdiff_t(device().gx_origin) * 2;
}

}  // namespace

int GXOpenDisplay(HWND, DWORD dwFlags) {
    std::lock_guard lock(gx_mutex);
    const std::string call = "GXOpenDisplay(" + std::to_string(dwFlags) + ")";
    if (display_open || device().gx_display_refused) return logged(call, 0);
    display_open = true;
    return logged(call, 1);
}

int GXCloseDisplay() {
    std::lock_guard lock(gx_mutex);
    const bool was_open = display_open;
    // Closing in mid-draw must mark the screen here, because a later GXEndDraw finds the flag
    // cleared and marks nothing.
    if (drawing) device_screen_touch();
    display_open = drawing = false;
    return logged("GXCloseDisplay()", was_open);
}

void* GXBeginDraw() {
    std::lock_guard lock(gx_mutex);
    if (!display_open) {
        logged("GXBeginDraw()", 0);
        return nullptr;
    }
    drawing = true;
    logged("GXBeginDraw()", 1);
    return frame_origin();
}

int GXEndDraw() {
    std::lock_guard lock(gx_mutex);
    const bool was_drawing = drawing;
    drawing = false;
    if (was_drawing) device_screen_touch();
    return logged("GXEndDraw()", was_drawing);
}

int GXOpenInput() {
    std::lock_guard lock(gx_mutex);
    if (device().gx_input_refused) return logged("GXOpenInput()", 0);
    input_open = true;
    return logged("GXOpenInput()", 1);
}

int GXCloseInput() {
    std::lock_guard lock(gx_mutex);
    const bool was_open = input_open;
    input_open = false;
    return logged("GXCloseInput()", was_open);
}

GXDisplayProperties GXGetDisplayProperties() {
    const DeviceModel& m = device();
    GXDisplayProperties p{};
    p.cxWidth = DWORD(m.width);
    p.cyHeight = DWORD(m.height);
    p.cbxPitch = m.gx_x_pitch;
    p.cbyPitch = m.gx_y_pitch;
    p.cBPP = 16;
    // A y pitch of 2 bytes makes vertical neighbours adjacent in memory, so the flags become 0x20
    // | 0x80 | 0x8 = 0xA8; other pitches give 0xA0.
    p.ffFormat = kfDirect | kfDirect565 | (m.gx_y_pitch == 2 ? kfLandscape : 0);
    logged("GXGetDisplayProperties()", 1);
    return p;
}

GXKeyList GXGetDefaultKeys(int iOptions) {
    const auto& k = device().gx_keys;
    GXKeyList list{};
    // The order must match gx_keys, which may hold at most these eight codes, or the loop below
    // runs past the array.
    SHORT* codes[] = {&list.vkUp, &list.vkDown, &list.vkLeft, &list.vkRight,
                      &list.vkA,  &list.vkB,    &list.vkC,    &list.vkStart};
    for (size_t i = 0; i < k.size(); ++i) *codes[i] = SHORT(k[i]);
    // Turned a quarter anticlockwise to be held sideways, the pad's right key points up.
    if (iOptions == GX_LANDSCAPEKEYS) {
        // Read from k, not from the list, whose fields are being overwritten; A, B, C and Start
        // keep their codes.
        list.vkUp = SHORT(k[3]);
        list.vkDown = SHORT(k[2]);
        list.vkLeft = SHORT(k[0]);
        list.vkRight = SHORT(k[1]);
    }
    logged("GXGetDefaultKeys(" + std::to_string(iOptions) + ")", 1);
    return list;
}

BOOL GXIsDisplayDRAMBuffer() { return logged("GXIsDisplayDRAMBuffer()", device().gx_dram_buffer); }

int GXSetViewport(DWORD dwTop, DWORD dwHeight, DWORD dwReserved1, DWORD dwReserved2) {
    std::lock_guard lock(gx_mutex);
    const std::string call = "GXSetViewport(" + std::to_string(dwTop) + ", " + std::to_string(dwHeight) +
                             ", " + std::to_string(dwReserved1) + ", " + std::to_string(dwReserved2) + ")";
    // Added in 64 bits: in 32, a top of 0xFFFFFFFF with height 1 would wrap to 0 and pass. The
    // range is checked but not stored.
    const bool fits = uint64_t(dwTop) + dwHeight <= uint64_t(device().height);
    return logged(call, display_open && fits);
}

bool gx_input_open() {
    std::lock_guard lock(gx_mutex);
    return input_open;
}

void gx_reset() {
    std::lock_guard lock(gx_mutex);
    display_open = input_open = drawing = false;
}

int raw_frame_buffer_info(void* out, int size) {
    if (!device().raw_frame_buffer) return 0;
    if (!out || size < int(sizeof(RawFrameBufferInfo))) return -1;
    const DeviceModel& m = device();
    RawFrameBufferInfo info{};
    info.wFormat = FORMAT_565;
    info.wBPP = 16;
    // The same address as GXBeginDraw gives, but it needs no open display and starts no draw.
    info.pFramePointer = frame_origin();
    info.cxStride = m.gx_x_pitch;
    info.cyStride = m.gx_y_pitch;
    info.cxPixels = m.width;
    info.cyPixels = m.height;
    std::memcpy(out, &info, sizeof info);
    return 1;
}
