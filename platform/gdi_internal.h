// Inside GDI: the object and device-context records that gdi.cpp and text.cpp share.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "platform/gdi.h"
#include "platform/window.h"

enum class GdiType { Brush, Pen, Font, Bitmap };

struct GdiObject {
    GdiType type = GdiType::Brush;
    bool stock = false;
    bool null_object = false;  // NULL_BRUSH, NULL_PEN
    COLORREF color = 0;
    int pen_width = 1;
    LOGFONTW font{};
    // Bitmaps: RGB 5-6-5 rows of `stride` pixels; bottom-up DIBs keep their top row last.
    int width = 0, height = 0, stride = 0;
    bool bottom_up = false;
    std::vector<uint16_t> pixels;
};

struct DeviceContext {
    HWND window = nullptr;  // a window's client area
    bool screen = false;    // the whole screen
    HBITMAP bitmap = nullptr;  // memory contexts draw into their bitmap
    HBRUSH brush = nullptr;
    HPEN pen = nullptr;
    HFONT font = nullptr;
    COLORREF text_color = RGB(0, 0, 0);
    COLORREF bk_color = RGB(255, 255, 255);
    int bk_mode = OPAQUE;
};

// Where a context's pixels go: a surface, the logical origin and the clip in surface pixels,
// and for window contexts the screen's ownership map that keeps windows above untouched.
struct DrawTarget {
    uint16_t* base = nullptr;     // surface pixel (0, 0)
    ptrdiff_t step_x = 1, step_y = 0;  // pixels between neighbours across and down
    int width = 0, height = 0;
    int origin_x = 0, origin_y = 0;
    RECT clip{};
    const uint32_t* owner = nullptr;
    uint32_t owner_key = 0;

    uint16_t* at(int sx, int sy) const { return base + sx * step_x + sy * step_y; }
    // Logical (client) coordinates.
    void put(int x, int y, uint16_t c) const {
        int sx = x + origin_x, sy = y + origin_y;
        if (sx < clip.left || sy < clip.top || sx >= clip.right || sy >= clip.bottom) return;
        if (owner && owner[sy * width + sx] != owner_key) return;
        *at(sx, sy) = c;
    }
    bool get(int x, int y, uint16_t* c) const {
        int sx = x + origin_x, sy = y + origin_y;
        if (sx < 0 || sy < 0 || sx >= width || sy >= height) return false;
        *c = *at(sx, sy);
        return true;
    }
};

DeviceContext* dc_get(HDC hdc);
HGDIOBJ gdi_add_object(std::unique_ptr<GdiObject> object);
GdiObject* gdi_get(HGDIOBJ object);
bool dc_target(HDC hdc, DrawTarget* target);
// The font a context draws with (its selected one, else the system font).
const LOGFONTW& dc_font(HDC hdc);
