// Device contexts, objects, bitmaps and the plain drawing calls, all on RGB 5-6-5 pixels.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>

#include "platform/device.h"
#include "platform/gdi_internal.h"
#include "platform/window_system.h"

namespace {

// Keeps the tables of drawing objects and device contexts and draws through them. Handles are
// plain numbers looked up on each use, so a deleted one is simply not found. A context holds
// handles to its selected objects without owning them, and lives from GetDC or CreateCompatibleDC
// until it is released. Pixel drawing first asks dc_target to describe the screen or a bitmap as a
// base pixel with steps, origin and clip, so fills, lines, discs and copies use the same code for
// both. Colours stay COLORREF in objects and contexts and are reduced to 5-6-5 when drawn.
constexpr int kMaxBitmapSide = 4096;

// The counters only go up, so a stale handle never comes to mean a newer object. Objects start far
// above 64, the range brush_color reads as system colours.
struct Gdi {
    std::map<uintptr_t, std::unique_ptr<GdiObject>> objects;
    std::map<uintptr_t, std::unique_ptr<DeviceContext>> contexts;
    std::map<int, HGDIOBJ> stock;
    std::map<int, HBRUSH> sys_brushes;
    uintptr_t next_object = 0x200000;
    uintptr_t next_dc = 0x300000;
};

Gdi& gdi() {
    static Gdi g;
    return g;
}

HDC add_dc(std::unique_ptr<DeviceContext> dc) {
    auto h = gdi().next_dc++;
    gdi().contexts[h] = std::move(dc);
    return reinterpret_cast<HDC>(h);
}

// A brush handle may also be a system colour index plus one.
bool brush_color(HBRUSH brush, COLORREF* color) {
    auto v = reinterpret_cast<uintptr_t>(brush);
    // A handle of 6 means index 5, COLOR_WINDOW. Zero is left out, as it means no brush.
    if (v > 0 && v <= 64) {
        *color = GetSysColor(int(v - 1));
        return true;
    }
    GdiObject* o = gdi_get(brush);
    // A null brush counts as having no colour, which makes Rectangle leave the interior alone and
    // FillRect return 0.
    if (!o || o->type != GdiType::Brush || o->null_object) return false;
    *color = o->color;
    return true;
}

std::unique_ptr<GdiObject> make_bitmap(int width, int height, bool bottom_up) {
    auto o = std::make_unique<GdiObject>();
    o->type = GdiType::Bitmap;
    o->width = width;
    o->height = height;
    // The stride counts pixels, not bytes. A width of 3 gives (6 + 3) / 4 * 2 = 4 pixels, or 8
    // bytes; a width of 4 also gives 4.
    o->stride = (width * 2 + 3) / 4 * 2;  // rows end on 32-bit boundaries
    o->bottom_up = bottom_up;
    o->pixels.assign(size_t(o->stride) * size_t(height), 0);
    return o;
}

}  // namespace

// Takes ownership. The object stays at the same address until its handle is deleted or the tables
// are reset, so pointers from gdi_get survive the adding of other objects.
HGDIOBJ gdi_add_object(std::unique_ptr<GdiObject> o) {
    auto h = gdi().next_object++;
    gdi().objects[h] = std::move(o);
    return reinterpret_cast<HGDIOBJ>(h);
}

// Drops the low bits of each channel: RGB(255, 128, 0) becomes 31, 32, 0, packed as 0xFC00.
uint16_t rgb565(COLORREF c) {
    unsigned r = c & 0xFF, g = (c >> 8) & 0xFF, b = (c >> 16) & 0xFF;
    return uint16_t(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
}

DeviceContext* dc_get(HDC hdc) {
    auto it = gdi().contexts.find(reinterpret_cast<uintptr_t>(hdc));
    return it == gdi().contexts.end() ? nullptr : it->second.get();
}

GdiObject* gdi_get(HGDIOBJ object) {
    auto it = gdi().objects.find(reinterpret_cast<uintptr_t>(object));
    return it == gdi().objects.end() ? nullptr : it->second.get();
}

// Fills the target afresh for each drawing call, so a moved window or a newly selected bitmap is
// picked up at once. Returns false for an unknown context, a destroyed window, a missing screen or
// a deleted bitmap, and callers then draw nothing.
bool dc_target(HDC hdc, DrawTarget* t) {
    DeviceContext* dc = dc_get(hdc);
    if (!dc) return false;
    *t = DrawTarget{};
    if (dc->window || dc->screen) {
        if (dc->window && !window_get(dc->window)) return false;
        if (!device_screen()) return false;
        // The screen is reached as the Game API lays it out (a rotated buffer runs down columns).
        t->base = device_pixel(0, 0);
        // The pitches are in bytes and the steps in 16-bit pixels, hence the halving.
        t->step_x = device().gx_x_pitch / 2;
        t->step_y = device().gx_y_pitch / 2;
        t->width = device().width;
        t->height = device().height;
        if (dc->window) {
            Window* w = window_get(dc->window);
            t->origin_x = w->rect.left;
            t->origin_y = w->rect.top;
            // A window that is not shown gets an empty clip, so drawing on it succeeds without
            // visible effect.
            t->clip = window_shown(dc->window) ? window_visible_rect(dc->window) : RECT{0, 0, 0, 0};
            t->owner = window_owner_map().data();
            t->owner_key = window_key(dc->window);
        } else {
            t->clip = RECT{0, 0, t->width, t->height};
        }
        device_screen_touch();
        return true;
    }
    GdiObject* bm = gdi_get(dc->bitmap);
    if (!bm || bm->type != GdiType::Bitmap) return false;
    // Bottom-up bitmaps keep their top row last in memory.
    t->base = bm->pixels.data() + (bm->bottom_up ? ptrdiff_t(bm->height - 1) * bm->stride : 0);
    // With 3 rows of stride 4, a bottom-up bitmap has its base at pixel 8, and the negative step
    // leads to rows at 4 and 0.
    t->step_y = bm->bottom_up ? -ptrdiff_t(bm->stride) : ptrdiff_t(bm->stride);
    t->width = bm->width;
    t->height = bm->height;
    t->clip = RECT{0, 0, bm->width, bm->height};
    return true;
}

// Each call makes a new context, so colours and selections from an earlier one do not carry over.
// The caller must release it.
HDC GetDC(HWND hwnd) {
    auto dc = std::make_unique<DeviceContext>();
    if (hwnd) {
        Window* w = window_get(hwnd);
        if (!w) return nullptr;
        dc->window = hwnd;
        dc->font = w->font;
    } else {
        dc->screen = true;
    }
    return add_dc(std::move(dc));
}

// Removes the context but leaves the objects selected into it alive. A second release of the same
// handle returns 0.
int ReleaseDC(HWND, HDC hdc) { return gdi().contexts.erase(reinterpret_cast<uintptr_t>(hdc)) ? 1 : 0; }

HDC CreateCompatibleDC(HDC) {
    auto dc = std::make_unique<DeviceContext>();
    // A new memory context holds a one-pixel bitmap until the application selects its own.
    dc->bitmap = gdi_add_object(make_bitmap(1, 1, false));
    return add_dc(std::move(dc));
}

BOOL DeleteDC(HDC hdc) { return ReleaseDC(nullptr, hdc) ? TRUE : FALSE; }

HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps) {
    Window* w = window_get(hwnd);
    if (!w || !ps) return nullptr;
    HDC hdc = GetDC(hwnd);
    *ps = PAINTSTRUCT{};
    ps->hdc = hdc;
    GetClientRect(hwnd, &ps->rcPaint);
    bool erase = w->needs_erase;
    // Cleared before the erase message is sent, so a repaint requested by its handler is not lost.
    // The window pointer is not used after the message.
    w->needs_paint = w->needs_erase = false;
    // fErase is TRUE when the handler returned 0, telling the painter that the background is still
    // to be erased.
    if (erase) ps->fErase = SendMessageW(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(hdc), 0) ? FALSE : TRUE;
    return hdc;
}

BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* ps) {
    if (!ps) return FALSE;
    ReleaseDC(hwnd, ps->hdc);
    return TRUE;
}

int GetDeviceCaps(HDC, int index) {
    switch (index) {
        case HORZRES: return device().width;
        case VERTRES: return device().height;
        case BITSPIXEL: return 16;
        case LOGPIXELSX:
        // One density serves both axes.
        case LOGPIXELSY: return device().logpixels_y;
        default: return 0;
    }
}

int ExtEscape(HDC, int escape, int, const char*, int out_size, char* out) {
    if (escape != GETRAWFRAMEBUFFER) return 0;
    return raw_frame_buffer_info(out, out_size);
}

// Each stock object is made on first request and then shared. The stock flag keeps DeleteObject
// from removing it. The brush cases leave the type at its default, as CreateSolidBrush does.
HGDIOBJ GetStockObject(int object) {
    auto& g = gdi();
    if (auto it = g.stock.find(object); it != g.stock.end()) return it->second;
    auto o = std::make_unique<GdiObject>();
    o->stock = true;
    switch (object) {
        case WHITE_BRUSH: o->color = RGB(255, 255, 255); break;
        case LTGRAY_BRUSH: o->color = RGB(192, 192, 192); break;
        case GRAY_BRUSH: o->color = RGB(128, 128, 128); break;
        case DKGRAY_BRUSH: o->color = RGB(64, 64, 64); break;
        case BLACK_BRUSH: o->color = RGB(0, 0, 0); break;
        case NULL_BRUSH: o->null_object = true; break;
        case WHITE_PEN: o->type = GdiType::Pen; o->color = RGB(255, 255, 255); break;
        case BLACK_PEN: o->type = GdiType::Pen; o->color = RGB(0, 0, 0); break;
        case NULL_PEN: o->type = GdiType::Pen; o->null_object = true; break;
        case SYSTEM_FONT:
            o->type = GdiType::Font;
            o->font.lfHeight = -ui_px(12);
            o->font.lfWeight = FW_NORMAL;
            std::wcscpy(o->font.lfFaceName, L"Tahoma");
            break;
        // An unknown index drops the unfinished object before it gets a handle, and nothing is
        // cached.
        default: return nullptr;
    }
    HGDIOBJ h = gdi_add_object(std::move(o));
    g.stock[object] = h;
    return h;
}

// Returns the previous selection so the caller can restore it. An unknown context or object gives
// null and changes nothing.
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object) {
    DeviceContext* dc = dc_get(hdc);
    GdiObject* o = gdi_get(object);
    if (!dc || !o) return nullptr;
    HGDIOBJ old = nullptr;
    switch (o->type) {
        case GdiType::Brush: old = dc->brush; dc->brush = object; break;
        case GdiType::Pen: old = dc->pen; dc->pen = object; break;
        case GdiType::Font: old = dc->font; dc->font = object; break;
        case GdiType::Bitmap:
            // Window and screen contexts draw on the screen, so a bitmap can be selected only into
            // a memory context.
            if (dc->window || dc->screen) return nullptr;
            old = dc->bitmap;
            dc->bitmap = object;
            break;
    }
    if (!old) {
        // The context's defaults, so that selecting the old object back works.
        switch (o->type) {
            case GdiType::Brush: old = GetStockObject(WHITE_BRUSH); break;
            case GdiType::Pen: old = GetStockObject(BLACK_PEN); break;
            case GdiType::Font: old = GetStockObject(SYSTEM_FONT); break;
            // No default is needed: a memory context starts with its one-pixel bitmap already
            // selected.
            case GdiType::Bitmap: break;
        }
    }
    return old;
}

// Stock objects report success but stay. Contexts are not told of a deletion; their handle just
// stops resolving, after which dc_font falls back to the system font and Rectangle draws no
// border.
BOOL DeleteObject(HGDIOBJ object) {
    GdiObject* o = gdi_get(object);
    if (!o) return FALSE;
    if (o->stock) return TRUE;
    gdi().objects.erase(reinterpret_cast<uintptr_t>(object));
    return TRUE;
}

HBRUSH CreateSolidBrush(COLORREF color) {
    auto o = std::make_unique<GdiObject>();
    o->color = color & 0xFFFFFF;
    return gdi_add_object(std::move(o));
}

HPEN CreatePen(int style, int width, COLORREF color) {
    auto o = std::make_unique<GdiObject>();
    o->type = GdiType::Pen;
    o->null_object = style == PS_NULL;
    // A width of 0 or less becomes one pixel. Styles other than PS_NULL draw solid.
    o->pen_width = std::clamp(width, 1, 64);
    o->color = color & 0xFFFFFF;
    return gdi_add_object(std::move(o));
}

// Only the low byte counts, and an index without its own case gets the text colour.
COLORREF GetSysColor(int index) {
    switch (index & 0xFF) {
        case COLOR_WINDOW:
        case COLOR_STATIC: return ui::kPanel;
        case COLOR_BTNFACE: return ui::kFace;
        case COLOR_GRAYTEXT: return ui::kGrayText;
        default: return ui::kText;
    }
}

HBRUSH GetSysColorBrush(int index) {
    auto& g = gdi();
    // Reduced before the lookup, so indexes that differ only in their higher bits share one brush.
    index &= 0xFF;
    if (auto it = g.sys_brushes.find(index); it != g.sys_brushes.end()) return it->second;
    auto o = std::make_unique<GdiObject>();
    o->stock = true;
    o->color = GetSysColor(index);
    HBRUSH b = gdi_add_object(std::move(o));
    g.sys_brushes[index] = b;
    return b;
}

HBITMAP CreateCompatibleBitmap(HDC, int width, int height) {
    if (width <= 0 || height <= 0 || width > kMaxBitmapSide || height > kMaxBitmapSide) return nullptr;
    return gdi_add_object(make_bitmap(width, height, false));
}

// The pixel memory belongs to the bitmap object, so the pointer given in bits is good only until
// the bitmap is deleted. On failure bits is left null.
HBITMAP CreateDIBSection(HDC, const BITMAPINFO* info, UINT, void** bits, HANDLE, DWORD) {
    if (bits) *bits = nullptr;
    if (!info) return nullptr;
    const auto& h = info->bmiHeader;
    // Rebuilds the mask from the entry's bytes, blue lowest: 0xF800 is stored as blue 0x00 and
    // green 0xF8.
    auto mask = [&](int i) {
        const auto& q = info->bmiColors[i];
        return DWORD(q.rgbBlue) | DWORD(q.rgbGreen) << 8 | DWORD(q.rgbRed) << 16 | DWORD(q.rgbReserved) << 24;
    };
    // Only the screen's own format is offered: 16 bits, red 0xF800, green 0x07E0, blue 0x001F.
    if (h.biBitCount != 16 || h.biCompression != BI_BITFIELDS || mask(0) != 0xF800 ||
        mask(1) != 0x07E0 || mask(2) != 0x001F)
        return nullptr;
    // The sign gives only the row order: -240 means 240 rows, top-down.
    int height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    if (h.biWidth <= 0 || height <= 0 || h.biWidth > kMaxBitmapSide || height > kMaxBitmapSide) return nullptr;
    auto o = make_bitmap(h.biWidth, height, h.biHeight > 0);
    // Taken before the object is moved into the table. The move passes on ownership only, so the
    // address stays right.
    void* p = o->pixels.data();
    HBITMAP bm = gdi_add_object(std::move(o));
    if (bits) *bits = p;
    return bm;
}

// A null out asks for the size needed, and a buffer that is too small gets 0 and no data. Brushes
// and pens answer 0.
int GetObjectW(HGDIOBJ object, int size, void* out) {
    GdiObject* o = gdi_get(object);
    if (!o) return 0;
    if (o->type == GdiType::Bitmap) {
        if (!out) return int(sizeof(BITMAP));
        if (size < int(sizeof(BITMAP))) return 0;
        // The stride is doubled into bytes, and the pointer leads to the live pixels, not a copy.
        BITMAP b{0, o->width, o->height, o->stride * 2, 1, 16, o->pixels.data()};
        std::memcpy(out, &b, sizeof b);
        return int(sizeof b);
    }
    if (o->type == GdiType::Font) {
        if (!out) return int(sizeof(LOGFONTW));
        if (size < int(sizeof(LOGFONTW))) return 0;
        std::memcpy(out, &o->font, sizeof(LOGFONTW));
        return int(sizeof(LOGFONTW));
    }
    return 0;
}

void gdi_fill(HDC hdc, const RECT& r, COLORREF color) {
    DrawTarget t;
    if (!dc_target(hdc, &t)) return;
    uint16_t c = rgb565(color);
    // Clip in logical coordinates first, so huge rectangles cost nothing.
    int l = std::max<int>(r.left, t.clip.left - t.origin_x), rr = std::min<int>(r.right, t.clip.right - t.origin_x);
    // With the origin at 50 and a clip from 60 to 90, a fill from 0 to 100 runs over rows 10 to
    // 39. If nothing overlaps, the loops do not run.
    int tp = std::max<int>(r.top, t.clip.top - t.origin_y), b = std::min<int>(r.bottom, t.clip.bottom - t.origin_y);
    for (int y = tp; y < b; ++y)
        for (int x = l; x < rr; ++x) t.put(x, y, c);
}

// Draws four strips inside the rectangle, whose right and bottom edges are exclusive: from 0 to 10
// with width 2, the right strip covers 8 and 9. The min and max keep a width larger than the
// rectangle from spilling outside.
void gdi_frame(HDC hdc, const RECT& r, COLORREF color, int width) {
    gdi_fill(hdc, RECT{r.left, r.top, r.right, std::min(r.bottom, r.top + width)}, color);
    gdi_fill(hdc, RECT{r.left, std::max(r.top, r.bottom - width), r.right, r.bottom}, color);
    gdi_fill(hdc, RECT{r.left, r.top, std::min(r.right, r.left + width), r.bottom}, color);
    gdi_fill(hdc, RECT{std::max(r.left, r.right - width), r.top, r.right, r.bottom}, color);
}

void gdi_line(HDC hdc, int x0, int y0, int x1, int y1, COLORREF color) {
    DrawTarget t;
    if (!dc_target(hdc, &t)) return;
    uint16_t c = rgb565(color);
    // Bresenham's method for all directions, with dy kept negative so one error term serves both
    // axes. From (0,0) to (3,1) it starts at err 2 and visits (0,0), (1,0), (2,1) and (3,1).
    int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0), sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    int err = dx + dy;
    for (;;) {
        t.put(x0, y0, c);
        // Tested after drawing, so both ends are included and a line of zero length still sets one
        // pixel.
        if (x0 == x1 && y0 == y1) break;
        int e2 = 2 * err;
        if (e2 >= dy) { err += dy; x0 += sx; }
        if (e2 <= dx) { err += dx; y0 += sy; }
    }
}

void gdi_disc(HDC hdc, int cx, int cy, int radius, COLORREF color) {
    DrawTarget t;
    if (!dc_target(hdc, &t)) return;
    uint16_t c = rgb565(color);
    // Pixel centres within the radius; (cx, cy) is the corner shared by the four middle pixels
    // when measured in half pixels, so even diameters stay symmetric.
    for (int y = -radius; y < radius; ++y)
        for (int x = -radius; x < radius; ++x) {
            // For radius 2 the limit is 16: the corner at (3,3) gives 18 and is left out, (3,1)
            // gives 10 and is drawn, which leaves a 4 by 4 block without its corners.
            int px = 2 * x + 1, py = 2 * y + 1;
            if (px * px + py * py <= 4 * radius * radius) t.put(cx + x, cy + y, c);
        }
}

// The handle counters keep running, so handles held from before the reset match nothing
// afterwards. The check in gdi_ui_font depends on this.
void gdi_reset() {
    auto& g = gdi();
    g.objects.clear();
    g.contexts.clear();
    g.stock.clear();
    g.sys_brushes.clear();
}

// Multiplies before dividing and truncates: 12 at 131 dpi gives 1572 / 96 = 16.
int ui_px(int pixels_at_96) { return pixels_at_96 * std::max(1, device().logpixels_y) / 96; }

int FillRect(HDC hdc, const RECT* rect, HBRUSH brush) {
    COLORREF c;
    if (!rect || !brush_color(brush, &c)) return 0;
    gdi_fill(hdc, *rect, c);
    return 1;
}

BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom) {
    DeviceContext* dc = dc_get(hdc);
    if (!dc) return FALSE;
    GdiObject* pen = gdi_get(dc->pen ? dc->pen : GetStockObject(BLACK_PEN));
    RECT r{left, top, right, bottom};
    COLORREF fill;
    // The interior goes first, so the border drawn next lies on top of it.
    if (brush_color(dc->brush ? dc->brush : GetStockObject(WHITE_BRUSH), &fill)) gdi_fill(hdc, r, fill);
    if (pen && !pen->null_object) gdi_frame(hdc, r, pen->color, pen->pen_width);
    return TRUE;
}

// Only a plain copy is supported. Both contexts must resolve before any pixel is touched.
BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC src, int sx, int sy, DWORD rop) {
    if (rop != SRCCOPY || width <= 0 || height <= 0) return FALSE;
    DrawTarget d, s;
    if (!dc_target(dest, &d) || !dc_target(src, &s)) return FALSE;
    // Read first: source and destination may be the same surface.
    std::vector<uint16_t> block(size_t(width) * size_t(height));
    // Marks which source pixels could be read. Where one could not, the destination keeps its own
    // pixel.
    std::vector<uint8_t> have(block.size());
    for (int j = 0; j < height; ++j)
        for (int i = 0; i < width; ++i)
            have[size_t(j) * width + i] = s.get(sx + i, sy + j, &block[size_t(j) * width + i]);
    for (int j = 0; j < height; ++j)
        for (int i = 0; i < width; ++i)
            if (have[size_t(j) * width + i]) d.put(x + i, y + j, block[size_t(j) * width + i]);
    return TRUE;
}

// Sets one of a context's colours, answering the one it had.
static COLORREF swap_color(HDC hdc, COLORREF DeviceContext::*field, COLORREF color) {
    DeviceContext* dc = dc_get(hdc);
    // Stored colours are cut to 24 bits, so this failure value cannot be mistaken for a colour set
    // here.
    if (!dc) return COLORREF(0xFFFFFFFF);
    COLORREF old = dc->*field;
    dc->*field = color & 0xFFFFFF;
    return old;
}

COLORREF SetTextColor(HDC hdc, COLORREF color) { return swap_color(hdc, &DeviceContext::text_color, color); }
COLORREF SetBkColor(HDC hdc, COLORREF color) { return swap_color(hdc, &DeviceContext::bk_color, color); }

int SetBkMode(HDC hdc, int mode) {
    DeviceContext* dc = dc_get(hdc);
    // The valid modes are 1 and 2, so 0 clearly means failure and the old mode stays.
    if (!dc || (mode != TRANSPARENT && mode != OPAQUE)) return 0;
    int old = dc->bk_mode;
    dc->bk_mode = mode;
    return old;
}

// Left and top are inside, right and bottom outside, so a point on the edge shared by two
// adjoining rectangles belongs to one of them.
BOOL PtInRect(const RECT* r, POINT p) {
    return r && p.x >= r->left && p.x < r->right && p.y >= r->top && p.y < r->bottom;
}

BOOL OffsetRect(RECT* r, int dx, int dy) {
    if (!r) return FALSE;
    r->left += dx; r->right += dx; r->top += dy; r->bottom += dy;
    return TRUE;
}

// Moves each side, so the width changes by twice dx: 10 to 20 with dx 3 becomes 7 to 23. Negative
// values shrink it, and shrinking past the middle leaves left beyond right, which gdi_fill treats
// as empty.
BOOL InflateRect(RECT* r, int dx, int dy) {
    if (!r) return FALSE;
    r->left -= dx; r->right += dx; r->top -= dy; r->bottom += dy;
    return TRUE;
}
