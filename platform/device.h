// The emulated handheld: one device per process, chosen by the host program before the
// application starts. Every service reads its facts from here; everything drawn on the device
// (window system, GDI, the Game API frame buffer) lands in `screen`.
#pragma once

#include <array>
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
    // The hardware keys GXGetDefaultKeys reports, in its order: up, down, left, right, A, B, C,
    // start.
    std::array<uint16_t, 8> gx_keys = {0x26, 0x28, 0x25, 0x27, 0xC1, 0xC2, 0xC3, 0xC4};
    std::wstring personal_dir = L"\\My Documents";  // SHGetSpecialFolderPath(CSIDL_PERSONAL)
    // Switches for the failure paths: the services refuse as a real device may.
    bool gx_dram_buffer = false;      // GXIsDisplayDRAMBuffer: acquire around every frame
    bool gx_display_refused = false;  // GXOpenDisplay fails
    bool gx_input_refused = false;    // GXOpenInput fails
    bool wave_refused = false;        // waveOutOpen answers MMSYSERR_ALLOCATED
};

// The device's fixed facts for a kind (everything but root and the test switches).
DeviceModel device_model_for(DeviceKind kind);
// The same device with a frame buffer that is physically landscape: portrait pixel (x, y) lies
// at origin - 2*height*x + 2*y bytes, so cbxPitch is negative and cbyPitch is 2.
DeviceModel rotated_buffer_model(DeviceModel model);

// Set by the host program before the application starts; tests on the headless backend call it
// again to start from a fresh device (screen cleared, time, keys, Game API, wave output, power,
// libraries, mounts and the call log reset; the registry file is kept). Creates `root` when it
// does not exist yet. SIGXFSZ is ignored from then on, so that a write past the file-size limit
// fails as any other write does.
struct BackendOps;  // backend.h; sdl2_backend() or headless_backend()
void device_start(const DeviceModel& model, const BackendOps& backend);
const DeviceModel& device();
Backend device_backend();  // the kind of the backend given to device_start

// The screen: width x height RGB 5-6-5 pixels. Its memory is laid out by the Game API pitches
// above: row-major in the device's natural orientation on ordinary devices, column-major on the
// rotated-buffer device. Everything that draws or presents reaches pixel (x, y) through
// device_pixel, so both layouts show the same picture.
uint16_t* device_screen();
uint16_t* device_pixel(int32_t x, int32_t y);  // null outside the screen
// Drawing marks the screen changed (GXEndDraw, the window system's painting); the window
// backend presents it when the generation moves on.
void device_screen_touch();
uint32_t device_screen_generation();

// Host input reaches the device as virtual-key transitions (the backends translate host keys,
// mouse and game controllers into these). Feeds GetAsyncKeyState and then the key listener
// (input.h), through which the window system turns it into WM_KEYDOWN / WM_KEYUP.
void device_key_event(UINT vk, bool down);
