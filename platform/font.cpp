// Text: every face is drawn in DejaVu Sans through SDL2_ttf at the pixel height the LOGFONT asks
// for, stretched or narrowed to its average character width when it gives one.
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cwchar>
#include <map>
#include <memory>
#include <string>

#include "platform/calllog.h"
#include "platform/device.h"
#include "platform/gdi_internal.h"
#include "platform/text.h"
#include "platform/window_system.h"

namespace {

// Regular, bold, and their condensed cuts for fonts asked narrower than DejaVu Sans.
const char* const kFontPaths[4] = {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                                   "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
                                   "/usr/share/fonts/truetype/dejavu/DejaVuSansCondensed.ttf",
                                   "/usr/share/fonts/truetype/dejavu/DejaVuSansCondensed-Bold.ttf"};
// With an average of 10 pixels the limit is 9.2, so a requested width of 9 takes the condensed cut
// and 10 keeps the regular one.
constexpr double kCondensedBelow = 0.92;  // of the regular cut's average width
constexpr int kMaxPoints = 400;

// Works as a map key through the defaulted comparison, which orders by face and then by size.
struct FontKey {
    int face;  // index into kFontPaths
    int points;
    auto operator<=>(const FontKey&) const = default;
};

// Caches shared by all text calls. The SDL fonts in open are owned here, while ui_fonts holds only
// handles whose objects live in the GDI object table and can be deleted there.
struct Fonts {
    bool tried_init = false;
    bool ready = false;
    std::map<FontKey, TTF_Font*> open;
    std::map<std::pair<bool, int>, int> points_for_cell;  // positive heights: cell to points
    std::map<FontKey, double> average_width;
    std::map<std::pair<int, bool>, HFONT> ui_fonts;
    // Fonts must be closed while the library is still running, so TTF_Quit comes last, and only
    // after an initialisation that worked.
    ~Fonts() {
        for (auto& [k, f] : open) TTF_CloseFont(f);
        if (ready) TTF_Quit();
    }
};

Fonts& fonts() {
    static Fonts f;
    return f;
}

TTF_Font* open_font(int face, int points) {
    auto& f = fonts();
    // Initialisation is attempted once. A failure is logged and remembered, and later calls return
    // null without trying again.
    if (!f.tried_init) {
        f.tried_init = true;
        f.ready = TTF_Init() == 0;
        if (!f.ready) call_log(std::string("TTF_Init failed: ") + TTF_GetError());
    }
    if (!f.ready) return nullptr;
    // Clamped before the key is built, so sizes of 500 and 400 share one cache entry.
    points = std::clamp(points, 1, kMaxPoints);
    FontKey key{face, points};
    if (auto it = f.open.find(key); it != f.open.end()) return it->second;
    TTF_Font* font = TTF_OpenFont(kFontPaths[face], points);
    if (!font) call_log(std::string("cannot open font: ") + TTF_GetError());
    else TTF_SetFontHinting(font, TTF_HINTING_LIGHT);
    // A failed open is stored as null too, so a missing font file is logged once for each face and
    // size and not opened again.
    f.open[key] = font;
    return font;
}

// A LOGFONT made concrete: the SDL font and the horizontal stretch.
struct Face {
    TTF_Font* font = nullptr;
    double x_scale = 1.0;
    int height = 0;
    int ascent = 0;
};

// Settles the point size first, then the cut, then the stretch, because each step needs the one
// before. Callers must test font: when it is null the metrics stay 0.
Face resolve(const LOGFONTW& lf) {
    Face face;
    bool bold = lf.lfWeight >= 600;
    int points;
    if (lf.lfHeight < 0) {
        // Widened before negating, so the most negative height compares without overflow and is
        // cut to 400. A height of -12 gives size 12.
        points = int(-int64_t(lf.lfHeight) > kMaxPoints ? kMaxPoints : -lf.lfHeight);
    } else {
        // A height of 0 asks for the default cell of 14 pixels at 96 dpi, scaled to the device.
        int cell = lf.lfHeight == 0 ? ui_px(14) : std::min<int>(lf.lfHeight, kMaxPoints);
        auto key = std::make_pair(bold, cell);
        auto& cache = fonts().points_for_cell;
        if (auto it = cache.find(key); it != cache.end()) {
            points = it->second;
        } else {
            // The largest size whose cell (ascent plus descent) fits the requested height.
            points = cell;
            // Steps down from the cell height until the face fits, and stops at 1 or when the font
            // cannot be opened. Each size tried stays open in the cache, and the answer is kept
            // per weight and cell, so the search runs once.
            while (points > 1) {
                TTF_Font* f = open_font(bold ? 1 : 0, points);
                if (!f || TTF_FontHeight(f) <= cell) break;
                --points;
            }
            cache[key] = points;
        }
    }
    // Mean width of the 52 letters at the chosen size: a string 364 pixels wide gives 7.0. The
    // floor of 1.0 also covers a font that did not open, so the division for the stretch never
    // meets zero.
    auto average = [&](int cut) {
        FontKey key{cut, points};
        auto& avg = fonts().average_width;
        if (!avg.count(key)) {
            int w = 0, h = 0;
            TTF_Font* f = open_font(cut, points);
            if (f) TTF_SizeUTF8(f, "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ", &w, &h);
            avg[key] = std::max(1.0, w / 52.0);
        }
        return avg[key];
    };
    int cut = bold ? 1 : 0;
    // Adding 2 moves from regular or bold to the condensed cut of the same weight. The comparison
    // uses the uncondensed average.
    if (lf.lfWidth > 0 && lf.lfWidth < kCondensedBelow * average(cut)) cut += 2;
    face.font = open_font(cut, points);
    if (!face.font) return face;
    face.height = TTF_FontHeight(face.font);
    face.ascent = TTF_FontAscent(face.font);
    // Measured against the cut finally chosen. If the regular average is 7 and the condensed one
    // 6.3, a width of 6 is below 6.44, takes the condensed cut and is scaled by 6 / 6.3, about
    // 0.95.
    if (lf.lfWidth > 0) face.x_scale = std::clamp(lf.lfWidth / average(cut), 0.25, 4.0);
    return face;
}

// Measures at the natural width and then applies the stretch, rounding the whole line once instead
// of each letter. An unusable font, empty text or a failed measurement counts as 0.
int text_width(const Face& face, const std::wstring& s) {
    if (!face.font || s.empty()) return 0;
    int w = 0, h = 0;
    if (TTF_SizeUTF8(face.font, utf8_from_wide(s).c_str(), &w, &h) != 0) return 0;
    return int(std::lround(w * face.x_scale));
}

// Mixes in the 5-6-5 ranges, with red in the low byte of the COLORREF. Adding 127 rounds to
// nearest: 31 over 0 at alpha 128 gives (3968 + 127) / 255 = 16. Alpha 0 returns the old pixel and
// 255 the new colour exactly.
uint16_t blend(uint16_t dst, COLORREF color, unsigned alpha) {
    unsigned dr = (dst >> 11) & 0x1F, dg = (dst >> 5) & 0x3F, db = dst & 0x1F;
    unsigned sr = (color & 0xFF) >> 3, sg = ((color >> 8) & 0xFF) >> 2, sb = ((color >> 16) & 0xFF) >> 3;
    auto mix = [&](unsigned s, unsigned d) { return (s * alpha + d * (255 - alpha) + 127) / 255; };
    return uint16_t((mix(sr, dr) << 11) | (mix(sg, dg) << 5) | mix(sb, db));
}

// Draws one line with its top-left at (x, y) in logical coordinates, within `clip`.
void draw_line(const DrawTarget& t, const Face& face, const std::wstring& s, int x, int y,
               COLORREF color, const RECT& clip) {
    if (!face.font || s.empty()) return;
    SDL_Color white{255, 255, 255, 255};
    // Rendered in white because only the alpha channel is used; the text colour comes in through
    // blend.
    SDL_Surface* surf = TTF_RenderUTF8_Blended(face.font, utf8_from_wide(s).c_str(), white);
    if (!surf) return;
    // The conversion fixes the layout, so alpha_at can take alpha from the top byte of each 32-bit
    // pixel.
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(surf, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(surf);
    if (!argb) return;
    SDL_LockSurface(argb);
    int out_w = int(std::lround(argb->w * face.x_scale));
    auto alpha_at = [&](int sx, int sy) {
        // The pitch is in bytes and may include padding, so it is divided by 4 to step in pixels.
        auto* row = static_cast<const uint32_t*>(argb->pixels) + sy * (argb->pitch / 4);
        return row[sx] >> 24;
    };
    for (int oy = 0; oy < argb->h; ++oy) {
        int py = y + oy;
        if (py < clip.top || py >= clip.bottom) continue;
        for (int ox = 0; ox < out_w; ++ox) {
            int px = x + ox;
            if (px < clip.left || px >= clip.right) continue;
            // The source columns that this output column covers, averaged.
            double a0 = ox / face.x_scale, a1 = (ox + 1) / face.x_scale;
            // At scale 0.5, output column 3 covers source columns 6 and 7. At scale 2 it covers
            // 1.5 to 2.0, which is column 1; the maximum guarantees at least one column when
            // stretching.
            int s0 = int(a0), s1 = std::max(s0 + 1, int(std::ceil(a1)));
            unsigned sum = 0, n = 0;
            // Only columns inside the surface are counted, so the average at the right edge is not
            // thinned, and a column wholly outside gives alpha 0.
            for (int sx = s0; sx < s1 && sx < argb->w; ++sx, ++n) sum += alpha_at(sx, oy);
            unsigned alpha = n ? sum / n : 0;
            if (!alpha) continue;
            uint16_t dst;
            if (!t.get(px, py, &dst)) continue;
            t.put(px, py, blend(dst, color, alpha));
        }
    }
    SDL_UnlockSurface(argb);
    SDL_FreeSurface(argb);
}

// Removes the mnemonic marks: "&File" becomes "File", "A&&B" becomes "A&B", and a lone & at the
// end is dropped.
std::wstring strip_prefixes(const std::wstring& s) {
    std::wstring out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == L'&' && i + 1 < s.size()) {
            ++i;
            out += s[i];
        } else if (s[i] != L'&') {
            out += s[i];
        }
    }
    return out;
}

// Returns at least one line, even for empty text, so the height computed from the count is never 0
// lines. A newline at the end adds an empty last line.
std::vector<std::wstring> break_lines(const Face& face, const std::wstring& s, UINT format, int width) {
    std::vector<std::wstring> lines;
    // Takes precedence over word breaking. "a\r\nb" becomes "a b": the newline turns into a space
    // and the carriage return disappears.
    if (format & DT_SINGLELINE) {
        std::wstring one = s;
        std::replace(one.begin(), one.end(), L'\n', L' ');
        one.erase(std::remove(one.begin(), one.end(), L'\r'), one.end());
        lines.push_back(one);
        return lines;
    }
    size_t start = 0;
    while (start <= s.size()) {
        size_t nl = s.find(L'\n', start);
        std::wstring para = s.substr(start, nl == std::wstring::npos ? std::wstring::npos : nl - start);
        para.erase(std::remove(para.begin(), para.end(), L'\r'), para.end());
        if (!(format & DT_WORDBREAK) || text_width(face, para) <= width) {
            lines.push_back(para);
        } else {
            std::wstring line;
            size_t i = 0;
            while (i < para.size()) {
                size_t sp = para.find(L' ', i);
                std::wstring word = para.substr(i, sp == std::wstring::npos ? std::wstring::npos : sp - i);
                std::wstring trial = line.empty() ? word : line + L' ' + word;
                // Greedy filling: if "one two" fits but "one two three" does not, the first is
                // pushed and "three" starts the next line. The test for an empty line lets a word
                // wider than the rectangle stand alone, unbroken.
                if (!line.empty() && text_width(face, trial) > width) {
                    lines.push_back(line);
                    line = word;
                } else {
                    line = trial;
                }
                if (sp == std::wstring::npos) break;
                i = sp + 1;
            }
            lines.push_back(line);
        }
        if (nl == std::wstring::npos) break;
        start = nl + 1;
    }
    return lines;
}

}  // namespace

// Falls back to the system font when the context is unknown, has no font, or its font was deleted.
// The reference points into the stored object, so it must not be kept past that object's deletion.
const LOGFONTW& dc_font(HDC hdc) {
    DeviceContext* dc = dc_get(hdc);
    GdiObject* o = dc ? gdi_get(dc->font) : nullptr;
    if (!o || o->type != GdiType::Font) o = gdi_get(GetStockObject(SYSTEM_FONT));
    return o->font;
}

HFONT CreateFontIndirectW(const LOGFONTW* lf) {
    if (!lf) return nullptr;
    auto o = std::make_unique<GdiObject>();
    o->type = GdiType::Font;
    o->font = *lf;
    // Terminates the name even when the caller filled all 32 characters.
    o->font.lfFaceName[LF_FACESIZE - 1] = 0;
    return gdi_add_object(std::move(o));
}

HFONT gdi_ui_font(int pixels, bool bold) {
    auto key = std::make_pair(pixels, bold);
    auto& cache = fonts().ui_fonts;
    // The handle is looked up again because the object may have been deleted or the tables reset
    // since; in that case a new font replaces the cached entry.
    if (auto it = cache.find(key); it != cache.end() && gdi_get(it->second)) return it->second;
    LOGFONTW lf{};
    lf.lfHeight = -pixels;
    lf.lfWeight = bold ? FW_BOLD : FW_NORMAL;
    std::wcscpy(lf.lfFaceName, L"Tahoma");
    HFONT f = CreateFontIndirectW(&lf);
    cache[key] = f;
    return f;
}

// Prefixes are stripped before breaking and measuring, so the measured widths match what is drawn.
// Returns the height of all lines, or 0 when the arguments or the font are unusable.
int DrawTextW(HDC hdc, LPCWSTR text, int count, RECT* rect, UINT format) {
    DeviceContext* dc = dc_get(hdc);
    if (!dc || !text || !rect) return 0;
    // A negative count reads up to the terminator; otherwise reading stops at the terminator or at
    // count, whichever comes first.
    std::wstring s = count < 0 ? std::wstring(text) : std::wstring(text, wcsnlen(text, size_t(count)));
    if (!(format & DT_NOPREFIX)) s = strip_prefixes(s);
    Face face = resolve(dc_font(hdc));
    if (!face.font) return 0;
    int width = rect->right - rect->left;
    auto lines = break_lines(face, s, format, width);
    int line_h = face.height;
    int total = line_h * int(lines.size());
    // Measuring only: left and top stay, right and bottom are moved to fit the text, and nothing
    // is drawn.
    if (format & DT_CALCRECT) {
        int widest = 0;
        for (auto& l : lines) widest = std::max(widest, text_width(face, l));
        rect->right = rect->left + widest;
        rect->bottom = rect->top + total;
        return total;
    }
    int y = rect->top;
    // Two lines of 14 in a rectangle 40 high start 6 below its top. Text taller than the rectangle
    // starts above it and is cut by clip.
    if (format & DT_VCENTER) y = rect->top + (rect->bottom - rect->top - total) / 2;
    else if (format & DT_BOTTOM) y = rect->bottom - total;
    DrawTarget t;
    if (!dc_target(hdc, &t)) return total;
    RECT clip = (format & DT_NOCLIP) ? RECT{-100000, -100000, 100000, 100000} : *rect;
    for (auto& l : lines) {
        int w = text_width(face, l);
        int x = rect->left;
        if (format & DT_CENTER) x = rect->left + (width - w) / 2;
        else if (format & DT_RIGHT) x = rect->right - w;
        // The background must be filled before the glyphs, since draw_line blends their edges with
        // the pixels already there.
        if (dc->bk_mode == OPAQUE) {
            RECT bg{std::max(x, clip.left), std::max(y, clip.top), std::min(x + w, clip.right),
                    std::min(y + line_h, clip.bottom)};
            gdi_fill(hdc, bg, dc->bk_color);
        }
        draw_line(t, face, l, x, y, dc->text_color, clip);
        y += line_h;
    }
    return total;
}

// Measures the text as a single line, without stripping prefixes or breaking. Unlike DrawTextW it
// refuses a negative count, and empty text still reports the font height.
BOOL GetTextExtentPoint32W(HDC hdc, LPCWSTR text, int count, SIZE* size) {
    if (!dc_get(hdc) || !text || !size || count < 0) return FALSE;
    Face face = resolve(dc_font(hdc));
    if (!face.font) return FALSE;
    std::wstring s(text, wcsnlen(text, size_t(count)));
    *size = SIZE{text_width(face, s), face.height};
    return TRUE;
}

BOOL GetTextMetricsW(HDC hdc, TEXTMETRICW* tm) {
    if (!dc_get(hdc) || !tm) return FALSE;
    const LOGFONTW& lf = dc_font(hdc);
    Face face = resolve(lf);
    if (!face.font) return FALSE;
    // Taken from the stretched width and truncated: 390 pixels over 52 letters gives 7.
    int avg = text_width(face, L"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ") / 52;
    *tm = TEXTMETRICW{face.height, face.ascent, face.height - face.ascent, 0, 0, avg,
                      text_width(face, L"W"), lf.lfWeight};
    return TRUE;
}
