// The emulated handheld: one device per process, chosen by the host program before the
// application starts. Every service reads its facts from here; everything drawn on the device
// (window system, GDI, the Game API frame buffer) lands in `screen`.
#pragma once

#include <cstdint>
#include <string>

#include "platform/wintypes.h"

enum class DeviceKind { PocketPc240, PocketPc480, Smartphone176 };
enum class Backend { Headless, Sdl2 };

struct DeviceModel {
    DeviceKind kind = DeviceKind::PocketPc240;
    int32_t width = 240;   // screen pixels as the device is held (portrait)
    int32_t height = 320;
    // The Game API frame buffer: byte steps between neighbouring pixels and rows, and where
    // pixel (0, 0) lies in `screen` (in pixels). A rotated-buffer device has a negative pitch.
    int32_t gx_x_pitch = 2;
    int32_t gx_y_pitch = 480;
    int32_t gx_origin = 0;
    bool raw_frame_buffer = false;   // the display driver answers GETRAWFRAMEBUFFER
    std::wstring platform_text = L"PocketPC";  // SPI_GETPLATFORMTYPE; empty: access denied
    DWORD os_major = 4, os_minor = 20;
    std::wstring oem_text = L"Vexo Handheld";  // SPI_GETOEMINFO
    int32_t logpixels_y = 96;
    std::wstring tgetfile_dir = L"\\Windows";  // where tgetfile.dll is installed; empty: absent
    std::string root;  // host folder that holds the device file system
};

// The device's fixed facts for a kind (everything but root and the test switches).
DeviceModel device_model_for(DeviceKind kind);

// Set by the host program before the application starts; tests on the headless backend call it
// again to start from a fresh device.
void device_start(const DeviceModel& model, Backend backend);
const DeviceModel& device();
Backend device_backend();

// The screen: width x height RGB 5-6-5 pixels, row-major in the device's natural orientation.
uint16_t* device_screen();

// Host input reaches the device as virtual-key transitions (the backends translate host keys,
// mouse and game controllers into these).
void device_key_event(UINT vk, bool down);
