#include "frontend/display.h"

#include <cstring>

#include "frontend/app_state.h"
#include "frontend/blit_common.h"
#include "frontend/settings.h"
#include "platform/device.h"
#include "platform/gdi.h"

GXDisplayProperties display_geometry = {};
GXKeyList default_keys = {};
uint8_t* frame_buffer = nullptr;
bool draw_per_frame = false;
bool raw_frame_buffer = false;
int32_t picture_top = 0;
CoreLineFn line_blitter = blit_none;
CoreLineFn frame_line_callback = nullptr;
uint16_t prev_line[320] = {};

int32_t blit_none(int32_t, const uint16_t*) { return 0; }
void blit_flush() { blit::held_columns.flush(); }

const BlitterEntry all_blitters[16] = {
    {"240_portrait", blit_240_portrait, 240, 320},
    {"240_portrait_large", blit_240_portrait_large, 240, 320},
    {"240_landscape_left", blit_240_landscape_left, 240, 320},
    {"240_landscape_right", blit_240_landscape_right, 240, 320},
    {"480_portrait", blit_480_portrait, 480, 640},
    {"480_portrait_large", blit_480_portrait_large, 480, 640},
    {"480_landscape_left", blit_480_landscape_left, 480, 640},
    {"480_landscape_right", blit_480_landscape_right, 480, 640},
    {"176_portrait", blit_176_portrait, 176, 220},
    {"176_portrait_smooth", blit_176_portrait_smooth, 176, 220},
    {"176_portrait_large", blit_176_portrait_large, 176, 220},
    {"176_portrait_large_smooth", blit_176_portrait_large_smooth, 176, 220},
    {"176_landscape_left", blit_176_landscape_left, 176, 220},
    {"176_landscape_left_smooth", blit_176_landscape_left_smooth, 176, 220},
    {"176_landscape_right", blit_176_landscape_right, 176, 220},
    {"176_landscape_right_smooth", blit_176_landscape_right_smooth, 176, 220},
};

HBITMAP create_dib565(HDC dc, int width, int height, void** bits) {
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 16;
    info.bmiHeader.biCompression = BI_BITFIELDS;
    const DWORD masks[3] = {0xF800, 0x07E0, 0x001F};
    std::memcpy(info.bmiColors, masks, sizeof masks);
    *bits = nullptr;
    return CreateDIBSection(dc, &info, DIB_RGB_COLORS, bits, nullptr, 0);
}

uint8_t* ipaq_h3800_frame_pointer(uint32_t physical) {
    // The H3800 keeps its 240 x 320 screen physically landscape: portrait pixel (x, y) at the
    // fixed address - 640x + 2y. A device of ours with that layout holds its screen memory where
    // the H3800 has it, so that the fixed address is its pixel (0, 0).
    const DeviceModel& m = device();
    if (m.width != 240 || m.height != 320 || m.gx_x_pitch != -640 || m.gx_y_pitch != 2) return nullptr;
    const uint32_t screen_bytes = uint32_t(m.width * m.height) * 2;
    const uint32_t base = ipaq_h3800_frame_address - 2 * uint32_t(m.gx_origin);
    if (physical < base || physical - base >= screen_bytes) return nullptr;
    return reinterpret_cast<uint8_t*>(device_screen()) + (physical - base);
}

int display_init(HWND window) {
    HDC screen = GetDC(nullptr);
    RawFrameBufferInfo raw = {};
    if (ExtEscape(screen, GETRAWFRAMEBUFFER, 0, nullptr, sizeof raw, reinterpret_cast<char*>(&raw)) > 0) {
        display_geometry.cxWidth = DWORD(raw.cxPixels);
        display_geometry.cyHeight = DWORD(raw.cyPixels);
        display_geometry.cbxPitch = raw.cxStride;
        display_geometry.cbyPitch = raw.cyStride;
        display_geometry.cBPP = raw.wBPP;
        display_geometry.ffFormat = raw.wFormat;
        frame_buffer = static_cast<uint8_t*>(raw.pFramePointer);
        draw_per_frame = false;
        raw_frame_buffer = true;
    } else {
        raw_frame_buffer = false;
        // Without a display the geometry and keys stay zero; render_frame then finds no
        // frame buffer.
        if (!GXOpenDisplay(window, GX_FULLSCREEN)) {
            ReleaseDC(nullptr, screen);
            return 0;
        }
        display_geometry = GXGetDisplayProperties();
        draw_per_frame = GXIsDisplayDRAMBuffer() == 1;
        if (!GXSetViewport(0, display_geometry.cyHeight, 0, 0)) {
            ReleaseDC(nullptr, screen);
            return 0;
        }
        if (!draw_per_frame) frame_buffer = static_cast<uint8_t*>(GXBeginDraw());
    }
    ReleaseDC(nullptr, screen);
    default_keys = GXGetDefaultKeys(GX_NORMALKEYS);
    if (ipaq_h3800) {
        if (uint8_t* fixed = ipaq_h3800_frame_pointer(ipaq_h3800_frame_address)) {
            display_geometry.cbxPitch = -640;
            display_geometry.cbyPitch = 2;
            draw_per_frame = false;
            frame_buffer = fixed;
        }
    }
    return 0;
}

namespace {

struct Layout {
    CoreLineFn blitter;
    uint32_t width, height;  // the screen the family is made for
    int32_t rows;            // portrait rows below picture_top; 0 for landscape
};

Layout choose_layout() {
    const Settings& s = settings;
    const uint32_t w = display_geometry.cxWidth;
    if (w == 176) {
        if (s.Landscape) {
            if (s.LandscapeLeft) return {s.SmoothStretch ? blit_176_landscape_left_smooth : blit_176_landscape_left, 176, 220, 0};
            return {s.SmoothStretch ? blit_176_landscape_right_smooth : blit_176_landscape_right, 176, 220, 0};
        }
        if (s.PortraitLarge) return {s.SmoothStretch ? blit_176_portrait_large_smooth : blit_176_portrait_large, 176, 220, 169};
        return s.SmoothStretch ? Layout{blit_176_portrait_smooth, 176, 220, 112} : Layout{blit_176_portrait, 176, 220, 134};
    }
    if (w == 240) {
        if (s.Landscape) return {s.LandscapeLeft ? blit_240_landscape_left : blit_240_landscape_right, 240, 320, 0};
        return s.PortraitLarge ? Layout{blit_240_portrait_large, 240, 320, 224} : Layout{blit_240_portrait, 240, 320, 168};
    }
    if (s.Landscape) return {s.LandscapeLeft ? blit_480_landscape_left : blit_480_landscape_right, 480, 640, 0};
    return s.PortraitLarge ? Layout{blit_480_portrait_large, 480, 640, 448} : Layout{blit_480_portrait, 480, 640, 336};
}

}  // namespace

void select_line_blitter() {
    const Layout layout = choose_layout();
    // The blitters write a fixed pattern of rows and columns: a screen smaller than their
    // family's gets no picture rather than writes outside it, and a picture_top that would push
    // the portrait picture past the bottom is brought up so that it ends on the last row.
    if (display_geometry.cxWidth < layout.width || display_geometry.cyHeight < layout.height) {
        line_blitter = blit_none;
        return;
    }
    line_blitter = layout.blitter;
    if (picture_top < 0) picture_top = 0;
    if (layout.rows && picture_top + layout.rows > int32_t(display_geometry.cyHeight))
        picture_top = int32_t(display_geometry.cyHeight) - layout.rows;
}

// The layouts are built for 224 lines. Of a 240-line picture (a PAL game's tall mode) one line
// in every 15 is left out, the middle one of its group, so that the first and last lines (score
// bars, "LEVEL/TIME" rows) are shown and every blitter still gets lines 0-223 in order; a
// 224-line picture goes through untouched.
int32_t picture_line(int32_t n, const uint16_t* s) {
    if (core_picture_lines() > 224) {
        const int32_t group = n / 15, place = n % 15;
        if (place == 7) return 0;
        n = group * 14 + (place < 7 ? place : place - 1);
        if (n >= 224) return 0;
    }
    return line_blitter(n, s);
}

int render_frame(void (*run_one)()) {
    uint8_t* fixed = ipaq_h3800 ? ipaq_h3800_frame_pointer(ipaq_h3800_frame_address) : nullptr;
    const bool per_frame = !fixed && !raw_frame_buffer && draw_per_frame;
    if (fixed)
        frame_buffer = fixed;
    else if (per_frame)
        frame_buffer = static_cast<uint8_t*>(GXBeginDraw());
    if (!frame_buffer) return 1;
    frame_line_callback = picture_line;
    run_one();
    frame_line_callback = nullptr;
    blit_flush();
    if (per_frame) {
        GXEndDraw();
        frame_buffer = nullptr;
    }
    return 0;
}

// Outside a frame a display acquired per frame holds no pointer, so the keypad bitmap and the
// paused picture open and begin a draw of their own for the moment they need one (GXOpenDisplay
// answers 0 when the display is already open, and is then not closed again).
FrameBufferHold frame_buffer_hold() {
    FrameBufferHold hold;
    if (frame_buffer || raw_frame_buffer || !draw_per_frame) {
        hold.pointer = frame_buffer;
        return hold;
    }
    hold.opened = GXOpenDisplay(main_window, GX_FULLSCREEN) != 0;
    hold.pointer = static_cast<uint8_t*>(GXBeginDraw());
    hold.began = hold.pointer != nullptr;
    return hold;
}

void frame_buffer_release(FrameBufferHold& hold) {
    if (hold.began) GXEndDraw();
    if (hold.opened) GXCloseDisplay();
    hold = {};
}

int32_t paused_scale() { return display_geometry.cxWidth >= 480 ? 2 : 1; }

namespace {

// A landscape layout holds the picture turned: its lines are frame-buffer columns. The paused
// screen shows it upright, the lines' columns read back as rows and scaled to the bitmap.
void capture_landscape(const uint8_t* fb, uint16_t* dib, uint32_t width, uint32_t height) {
    const GXDisplayProperties& g = display_geometry;
    const bool small = g.cxWidth == 176, left = settings.LandscapeLeft;
    const int32_t k = paused_scale();
    // The columns lines 0-223 cover and the rows a line's pixels run along.
    const int32_t first_column = small ? 4 : 8 * k, columns = small ? 168 : 224 * k;
    const int32_t keypad_rows = !small && left && settings.EnableScreenKeypad ? 40 * k : 0;
    const int32_t rows = (small ? 219 : 320 * k) - keypad_rows;
    for (uint32_t y = 0; y < height; ++y) {
        const int32_t c = first_column + int32_t(y * uint32_t(columns) / height);
        const int32_t column = left ? c : int32_t(g.cxWidth) - 1 - c;
        uint16_t* out = dib + (height - 1 - y) * width;
        for (uint32_t x = 0; x < width; ++x) {
            const int32_t along = int32_t(x * uint32_t(rows) / width);
            const int32_t row = left ? (small ? 219 : 320 * k) - 1 - along : along;
            if (column < 0 || column >= int32_t(g.cxWidth) || row < 0 || row >= int32_t(g.cyHeight)) continue;
            std::memcpy(out + x, fb + ptrdiff_t(column) * g.cbxPitch + ptrdiff_t(row) * g.cbyPitch, 2);
        }
    }
}

}  // namespace

void capture_paused_picture(HWND window) {
    HDC window_dc = GetDC(window);
    if (paused_dc) DeleteDC(paused_dc);
    if (paused_bitmap) DeleteObject(paused_bitmap);
    paused_bitmap = nullptr;
    paused_dc = CreateCompatibleDC(window_dc);
    const uint32_t scale = uint32_t(paused_scale());
    const uint32_t width = display_geometry.cxWidth == 176 ? 176 : 240 * scale;
    const uint32_t height = display_geometry.cxWidth == 176 ? 112 : 224 * scale;
    void* bits = nullptr;
    // Bottom-up: the first run goes to the top row, the last in memory.
    paused_bitmap = create_dib565(window_dc, int(width), int(height), &bits);
    if (paused_bitmap && paused_dc) {
        SelectObject(paused_dc, paused_bitmap);
        FrameBufferHold hold = frame_buffer_hold();
        if (hold.pointer && settings.Landscape) {
            capture_landscape(hold.pointer, static_cast<uint16_t*>(bits), width, height);
        } else if (hold.pointer) {
            // Successive runs of the bitmap's width from picture_top's row on, each pixel read
            // through the pitches, so a rotated buffer reads right and nothing past the screen
            // is read; what lies past it stays black.
            const uint32_t cx = display_geometry.cxWidth, cy = display_geometry.cyHeight;
            uint16_t* dib = static_cast<uint16_t*>(bits);
            const uint32_t first = uint32_t(picture_top > 0 ? picture_top : 0) * cx;
            for (uint32_t j = 0; j < height; ++j) {
                uint16_t* out = dib + (height - 1 - j) * width;
                for (uint32_t i = 0; i < width; ++i) {
                    const uint32_t at = first + j * width + i;
                    const uint32_t x = at % cx, y = at / cx;
                    if (y >= cy) break;
                    std::memcpy(out + i,
                                hold.pointer + ptrdiff_t(x) * display_geometry.cbxPitch +
                                    ptrdiff_t(y) * display_geometry.cbyPitch,
                                2);
                }
            }
        }
        frame_buffer_release(hold);
    }
    ReleaseDC(window, window_dc);
}
