// The Game API: full-screen access to the device screen's memory and the hardware keys, plus
// the display driver's raw frame-buffer answer that ExtEscape gives.
#pragma once

#include "platform/wintypes.h"

constexpr DWORD GX_FULLSCREEN = 0x01;
constexpr int GX_NORMALKEYS = 0x02;
constexpr int GX_LANDSCAPEKEYS = 0x03;

// ffFormat flags.
constexpr DWORD kfLandscape = 0x8;  // the buffer is physically landscape (rotated)
constexpr DWORD kfPalette = 0x10;
constexpr DWORD kfDirect = 0x20;
constexpr DWORD kfDirect555 = 0x40;
constexpr DWORD kfDirect565 = 0x80;
constexpr DWORD kfDirect888 = 0x100;
constexpr DWORD kfDirect444 = 0x200;
constexpr DWORD kfDirectInverted = 0x400;

struct GXDisplayProperties {
    DWORD cxWidth;
    DWORD cyHeight;
    LONG cbxPitch;  // bytes between horizontally neighbouring pixels; may be negative
    LONG cbyPitch;  // bytes between rows; may be negative
    LONG cBPP;
    DWORD ffFormat;
};

struct GXKeyList {
    SHORT vkUp;
    POINT ptUp;
    SHORT vkDown;
    POINT ptDown;
    SHORT vkLeft;
    POINT ptLeft;
    SHORT vkRight;
    POINT ptRight;
    SHORT vkA;
    POINT ptA;
    SHORT vkB;
    POINT ptB;
    SHORT vkC;
    POINT ptC;
    SHORT vkStart;
    POINT ptStart;
};

// gx.cpp. Results are 1 for success and 0 for failure; every call is logged (calllog.h).
int GXOpenDisplay(HWND hWnd, DWORD dwFlags);  // fails when the device refuses or it is open
int GXCloseDisplay();                         // ends a draw still in progress
// Address of pixel (0, 0) in device_screen(), laid out by GXGetDisplayProperties; null while
// the display is closed. A second call before GXEndDraw answers the same address.
void* GXBeginDraw();
int GXEndDraw();  // marks the screen changed; 0 when no draw was in progress
int GXOpenInput();   // fails when the device refuses
int GXCloseInput();
GXDisplayProperties GXGetDisplayProperties();
GXKeyList GXGetDefaultKeys(int iOptions);  // the device's keys; screen points are zero
BOOL GXIsDisplayDRAMBuffer();
// Succeeds while the display is open and the rows top..top+height lie on the screen.
int GXSetViewport(DWORD dwTop, DWORD dwHeight, DWORD dwReserved1, DWORD dwReserved2);
bool gx_input_open();

// gx.cpp: the display driver's GETRAWFRAMEBUFFER escape, for ExtEscape. On a 64-bit host the
// structure is 32 bytes (the pointer is 8), not the device's 24.
constexpr int GETRAWFRAMEBUFFER = 0x00020001;
constexpr WORD FORMAT_565 = 1;
struct RawFrameBufferInfo {
    WORD wFormat;
    WORD wBPP;
    void* pFramePointer;
    int cxStride;
    int cyStride;
    int cxPixels;
    int cyPixels;
};
// ExtEscape's answer: 1 with *out filled when the device model has a raw frame buffer, 0 when
// it has none (the escape is not supported), -1 when out is null or size is below
// sizeof(RawFrameBufferInfo).
int raw_frame_buffer_info(void* out, int size);
