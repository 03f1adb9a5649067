// GDI on the headless device: bitmaps and DIB sections with their row order, BitBlt between
// contexts, brushes and pens, device facts, the raw frame-buffer escape, images from resources,
// and text drawn at the requested size and place.
#include <cstring>

#include "platform/resources.h"
#include "window_fixture.h"

namespace {

// Draws through GDI calls and reads the outcome back from the screen or from a DIB's own memory,
// as exact 565 values for shapes and as ranges of inked rows and columns for text. dib_info()
// supplies the header for the DIB tests; its positive heights mean bottom-up rows, so picture row
// y lies at memory row height - 1 - y. font() supplies the fonts for the text tests. Where a test
// restarts the device with another model, it fetches its screen context after the restart.
BITMAPINFO dib_info(int width, int height) {
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = width;
    bi.bmiHeader.biHeight = height;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 16;
    bi.bmiHeader.biCompression = BI_BITFIELDS;
    // Red takes the top five bits, green the middle six and blue the low five. With BI_BITFIELDS
    // these masks stand where a colour table would be.
    DWORD masks[3] = {0xF800, 0x07E0, 0x001F};
    std::memcpy(bi.bmiColors, masks, sizeof masks);
    return bi;
}

using GdiTest = WindowTest;

TEST_F(GdiTest, BottomUpDibKeepsItsTopRowLastAndBlitsUpright) {
    BITMAPINFO bi = dib_info(240, 224);
    void* bits = nullptr;
    HDC screen = GetDC(nullptr);
    HDC mem = CreateCompatibleDC(screen);
    HBITMAP dib = CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(dib, nullptr);
    ASSERT_NE(bits, nullptr);
    SelectObject(mem, dib);
    auto* px = static_cast<uint16_t*>(bits);
    // Memory row 223 is the picture's top row.
    px[223 * 240 + 5] = 0xF800;
    // Memory row 0 is picture row 223; drawn from screen row 6 on, it ends up on row 229.
    px[0 * 240 + 7] = 0x001F;
    ASSERT_TRUE(BitBlt(screen, 0, 6, 240, 224, mem, 0, 0, SRCCOPY));
    EXPECT_EQ(pixel(5, 6), 0xF800);
    EXPECT_EQ(pixel(7, 6 + 223), 0x001F);
    // And the other way: a screen copy lands with the screen's top row last in memory.
    *device_pixel(3, 100) = 0x07E0;
    // The source starts at screen row 100, so the pixel set there is in row 0 of the copy and
    // belongs in memory row 223.
    BitBlt(mem, 0, 0, 240, 224, screen, 0, 100, SRCCOPY);
    EXPECT_EQ(px[223 * 240 + 3], 0x07E0);
    // The context goes first, so the bitmap is no longer selected anywhere when it is deleted.
    DeleteDC(mem);
    DeleteObject(dib);
    ReleaseDC(nullptr, screen);
}

// The first case is accepted, and each later one changes a single property of it, so a refusal can
// be traced to that property.
TEST_F(GdiTest, DibSectionsAreOnlyTheScreensFormat) {
    struct Case {
        const char* what;
        int bits;
        DWORD compression;
        DWORD red;
        int width;
        bool ok;
    } cases[] = {
        {"565 bit fields", 16, BI_BITFIELDS, 0xF800, 240, true},
        {"555 masks", 16, BI_BITFIELDS, 0x7C00, 240, false},
        {"plain 16 bit", 16, BI_RGB, 0xF800, 240, false},
        {"24 bit", 24, BI_BITFIELDS, 0xF800, 240, false},
        {"no width", 16, BI_BITFIELDS, 0xF800, 0, false},
        {"absurd width", 16, BI_BITFIELDS, 0xF800, 1 << 20, false},
    };
    for (const auto& c : cases) {
        // A negative height asks for top-down rows, so the accepted case also shows that this
        // order is allowed.
        BITMAPINFO bi = dib_info(c.width, -10);
        bi.bmiHeader.biBitCount = WORD(c.bits);
        bi.bmiHeader.biCompression = c.compression;
        // Replaces the red mask alone; green and blue keep their 565 values.
        std::memcpy(&bi.bmiColors[0], &c.red, 4);
        // A non-null start value makes the check meaningful: a refused call has to set the pointer
        // to null itself. The value is compared but never dereferenced.
        void* bits = reinterpret_cast<void*>(1);
        HBITMAP b = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
        EXPECT_EQ(b != nullptr, c.ok) << c.what;
        EXPECT_EQ(bits != nullptr, c.ok) << c.what;
        DeleteObject(b);
    }
}

TEST_F(GdiTest, RectangleWithNullPenIsAFilledLineAndStockObjectsSurviveDeletion) {
    HDC hdc = GetDC(nullptr);
    HGDIOBJ gray = GetStockObject(LTGRAY_BRUSH);
    // A PS_NULL pen draws nothing, so its width and colour have no effect.
    HPEN pen = CreatePen(PS_NULL, 2, 0x323232);
    SelectObject(hdc, gray);
    SelectObject(hdc, pen);
    // Right and bottom are exclusive: columns 5 to 234 of row 20 are filled, while column 235 and
    // row 21 stay untouched.
    Rectangle(hdc, 5, 20, 235, 21);
    EXPECT_EQ(pixel(5, 20), rgb(192, 192, 192));
    EXPECT_EQ(pixel(234, 20), rgb(192, 192, 192));
    EXPECT_EQ(pixel(235, 20), 0);
    EXPECT_EQ(pixel(5, 21), 0);
    // Deleting a stock object reports success but must leave it usable, so the same handle is
    // expected afterwards.
    EXPECT_TRUE(DeleteObject(gray));
    EXPECT_EQ(GetStockObject(LTGRAY_BRUSH), gray);
    // A pen draws the outline inside the rectangle, the brush the rest.
    SelectObject(hdc, GetStockObject(BLACK_PEN));
    SelectObject(hdc, GetStockObject(WHITE_BRUSH));
    // The outline runs through the corners (10,40) and (19,49), the last pixels inside the
    // exclusive edges.
    Rectangle(hdc, 10, 40, 20, 50);
    EXPECT_EQ(pixel(10, 40), 0);
    EXPECT_EQ(pixel(19, 49), 0);
    EXPECT_EQ(pixel(15, 45), 0xFFFF);
    DeleteObject(pen);
    ReleaseDC(nullptr, hdc);
}

TEST_F(GdiTest, DeviceCapsAndRawFrameBufferFollowTheDeviceModel) {
    HDC hdc = GetDC(nullptr);
    EXPECT_EQ(GetDeviceCaps(hdc, HORZRES), 240);
    EXPECT_EQ(GetDeviceCaps(hdc, VERTRES), 320);
    EXPECT_EQ(GetDeviceCaps(hdc, LOGPIXELSY), 96);
    RawFrameBufferInfo info{};
    EXPECT_EQ(ExtEscape(hdc, GETRAWFRAMEBUFFER, 0, nullptr, sizeof info, reinterpret_cast<char*>(&info)), 0)
        << "off by default";
    // The old context is given back before start() sets up a different device.
    ReleaseDC(nullptr, hdc);
    DeviceModel m = device_model_for(DeviceKind::Smartphone176);
    m.raw_frame_buffer = true;
    start(m);
    hdc = GetDC(nullptr);
    EXPECT_EQ(GetDeviceCaps(hdc, HORZRES), 176);
    EXPECT_EQ(GetDeviceCaps(hdc, VERTRES), 220);
    ASSERT_EQ(ExtEscape(hdc, GETRAWFRAMEBUFFER, 0, nullptr, sizeof info, reinterpret_cast<char*>(&info)), 1);
    EXPECT_EQ(info.pFramePointer, device_pixel(0, 0));
    EXPECT_EQ(info.cxPixels, 176);
    // The stride is in bytes: 176 pixels of 2 bytes make 352.
    EXPECT_EQ(info.cyStride, 352);
    ReleaseDC(nullptr, hdc);
}

TEST_F(GdiTest, DrawingReachesRotatedBuffersThroughTheirPitches) {
    start(rotated_buffer_model(device_model_for(DeviceKind::PocketPc240)));
    HDC hdc = GetDC(nullptr);
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    // A rectangle of one pixel. If the buffer's pitches were mixed up, the red would land
    // elsewhere and the pixel at (10,20) would stay black.
    RECT r{10, 20, 11, 21};
    FillRect(hdc, &r, red);
    EXPECT_EQ(pixel(10, 20), 0xF800);
    EXPECT_EQ(pixel(11, 20), 0);
    DeleteObject(red);
    ReleaseDC(nullptr, hdc);
}

TEST_F(GdiTest, ImageResourcesLoadAsBitmapsThatBlitIntoDibs) {
    // Image rows run from the top down, the reverse of the DIB below, so the two marked corners
    // show whether the blit turns them over.
    std::vector<uint16_t> img(240 * 96, 0x1234);
    img[0] = 0xF800;           // top-left
    img[95 * 240 + 239] = 0x001F;  // bottom-right
    resources_add_image(112, 240, 96, img);
    // An id that was never added gives null, not an empty bitmap.
    EXPECT_EQ(SHLoadImageResource(nullptr, 113), nullptr);
    HBITMAP bm = SHLoadImageResource(nullptr, 112);
    ASSERT_NE(bm, nullptr);
    HDC src = CreateCompatibleDC(nullptr), dst = CreateCompatibleDC(nullptr);
    SelectObject(src, bm);
    BITMAPINFO bi = dib_info(240, 96);
    void* bits = nullptr;
    HBITMAP dib = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    SelectObject(dst, dib);
    BitBlt(dst, 0, 0, 240, 96, src, 0, 0, SRCCOPY);
    auto* px = static_cast<uint16_t*>(bits);
    EXPECT_EQ(px[95 * 240 + 0], 0xF800) << "the image's top row is the DIB's last in memory";
    // Image row 95 becomes memory row 0, so the bottom-right pixel is found at index 239.
    EXPECT_EQ(px[239], 0x001F);
    EXPECT_EQ(px[50 * 240 + 100], 0x1234);
    BITMAP info{};
    // GetObjectW returns the number of bytes it filled in, hence the comparison with the
    // structure's size.
    ASSERT_EQ(GetObjectW(bm, sizeof info, &info), int(sizeof info));
    EXPECT_EQ(info.bmWidth, 240);
    EXPECT_EQ(info.bmHeight, 96);
    DeleteDC(src);
    DeleteDC(dst);
    DeleteObject(bm);
    DeleteObject(dib);
}

// A negative height asks for a character height, a positive one for the whole cell, and width 0
// keeps the face's natural width. The face name is copied unchecked, so it must fit lfFaceName
// with its null.
HFONT font(LONG height, LONG width, LONG weight, const wchar_t* face) {
    LOGFONTW lf{};
    lf.lfHeight = height;
    lf.lfWidth = width;
    lf.lfWeight = weight;
    lf.lfCharSet = DEFAULT_CHARSET;
    lf.lfPitchAndFamily = FF_SWISS;
    std::wcscpy(lf.lfFaceName, face);
    return CreateFontIndirectW(&lf);
}

TEST_F(GdiTest, TextIsDrawnAtTheRequestedPixelHeight) {
    HDC hdc = GetDC(nullptr);
    SetTextColor(hdc, RGB(255, 255, 255));
    // Without a filled background, only the glyphs themselves count as ink.
    SetBkMode(hdc, TRANSPARENT);
    struct Case {
        LONG height;
        // For height -20 the factor gives 14.6 rows, which lies within 13 to 16; the margins allow
        // for rounding and smoothing at the edges.
        int cap_min, cap_max;  // DejaVu's capitals are 0.73 of the character height
    } cases[] = {{-10, 6, 9}, {-20, 13, 16}, {-40, 27, 31}};
    for (const auto& c : cases) {
        // The whole screen is cleared for each size, since ink left from the previous letter would
        // falsify the measured rows.
        HBRUSH black = CreateSolidBrush(0);
        RECT all{0, 0, 240, 320};
        FillRect(hdc, &all, black);
        DeleteObject(black);
        HFONT f = font(c.height, 0, FW_NORMAL, L"MS Sans Serif");
        SelectObject(hdc, f);
        RECT r{10, 10, 230, 100};
        DrawTextW(hdc, L"H", -1, &r, DT_SINGLELINE | DT_LEFT);
        auto [top, bottom] = ink_rows(RECT{0, 0, 240, 120}, 0);
        EXPECT_GE(bottom - top, c.cap_min) << c.height;
        EXPECT_LE(bottom - top, c.cap_max) << c.height;
        DeleteObject(f);
    }
    // A positive height is the whole cell: the line takes no more rows than asked.
    HFONT cell = font(13, 0, FW_NORMAL, L"Tahoma");
    SelectObject(hdc, cell);
    TEXTMETRICW tm{};
    ASSERT_TRUE(GetTextMetricsW(hdc, &tm));
    EXPECT_LE(tm.tmHeight, 13);
    EXPECT_GE(tm.tmHeight, 11);
    RECT calc{0, 0, 200, 0};
    // DT_CALCRECT measures without drawing; for a single line the returned height must equal the
    // font's line height.
    EXPECT_EQ(DrawTextW(hdc, L"Game paused.", -1, &calc, DT_SINGLELINE | DT_CALCRECT), tm.tmHeight);
    DeleteObject(cell);
    ReleaseDC(nullptr, hdc);
}

TEST_F(GdiTest, WidthAndWeightChangeTheDrawnText) {
    HDC hdc = GetDC(nullptr);
    // Measures the same 18 characters with a fresh font each time, so only width and weight can
    // change the result.
    auto extent = [&](LONG width, LONG weight) {
        HFONT f = font(13, width, weight, L"MS Sans Serif");
        SelectObject(hdc, f);
        SIZE s{};
        GetTextExtentPoint32W(hdc, L"Vexo demonstration", 18, &s);
        DeleteObject(f);
        return s.cx;
    };
    LONG natural = extent(0, FW_NORMAL);
    EXPECT_LT(extent(4, FW_NORMAL), extent(5, FW_NORMAL));
    EXPECT_LT(extent(5, FW_NORMAL), natural) << "DejaVu is wider than 5 pixels a character";
    // 18 characters of 5 pixels make 90; the tolerance of 18 allows one pixel per character.
    EXPECT_NEAR(extent(5, FW_NORMAL), 18 * 5, 18);
    EXPECT_GT(extent(0, FW_BOLD), natural);
    ReleaseDC(nullptr, hdc);
}

TEST_F(GdiTest, DrawTextPlacesBySingleLineFlagsAndOpaqueModeFillsBehind) {
    HDC hdc = GetDC(nullptr);
    HFONT f = font(13, 5, FW_NORMAL, L"MS Sans Serif");
    SelectObject(hdc, f);
    SetTextColor(hdc, RGB(255, 255, 255));
    SetBkColor(hdc, RGB(0, 0, 0));
    SetBkMode(hdc, TRANSPARENT);
    HBRUSH gray = CreateSolidBrush(RGB(64, 64, 64));
    const uint16_t back = rgb(64, 64, 64);
    struct Case {
        UINT flags;
        bool right, bottom, centre;
    } cases[] = {
        {DT_SINGLELINE | DT_BOTTOM | DT_RIGHT, true, true, false},
        {DT_SINGLELINE | DT_VCENTER | DT_CENTER, false, false, true},
        {DT_SINGLELINE | DT_TOP | DT_LEFT, false, false, false},
    };
    // The centre of this box is (120, 206), the point the centred case is compared with.
    RECT box{0, 146, 240, 266};
    for (const auto& c : cases) {
        RECT all{0, 0, 240, 320};
        FillRect(hdc, &all, gray);
        // DrawTextW takes a pointer to a changeable rectangle, so each case works on a copy.
        RECT r = box;
        DrawTextW(hdc, L"Game paused.", -1, &r, c.flags);
        auto [top, bottom] = ink_rows(box, back);
        auto [left, right] = ink_columns(box, back);
        // -1 means that no ink was found; the limits below would make no sense then.
        ASSERT_NE(top, -1);
        if (c.right) {
            EXPECT_GE(right, 236);
        }
        if (c.bottom) {
            EXPECT_GE(bottom, 262);
        }
        if (c.centre) {
            EXPECT_NEAR((left + right) / 2, 120, 3);
            EXPECT_NEAR((top + bottom) / 2, 206, 4);
        }
        if (!c.right && !c.centre) {
            EXPECT_LE(left, 2);
        }
        if (!c.bottom && !c.centre) {
            EXPECT_LE(top, 150);
        }
        EXPECT_GE(top, box.top);
    }
    // Opaque mode: the text's line box takes the background colour.
    RECT all{0, 0, 240, 320};
    FillRect(hdc, &all, gray);
    SetBkMode(hdc, OPAQUE);
    RECT r = box;
    DrawTextW(hdc, L"Game paused.", -1, &r, DT_SINGLELINE | DT_TOP | DT_LEFT);
    // The line box starts at row 146 and is about 13 rows high, so row 147 is black while row 170,
    // still inside the rectangle, keeps the gray.
    EXPECT_EQ(pixel(1, 147), 0);
    EXPECT_EQ(pixel(1, 170), back);
    DeleteObject(gray);
    DeleteObject(f);
    ReleaseDC(nullptr, hdc);
}

TEST_F(GdiTest, DrawTextDropsPrefixMarksAndWrapsWords) {
    HDC hdc = GetDC(nullptr);
    HFONT f = font(-11, 0, FW_NORMAL, L"MS Shell Dlg");
    SelectObject(hdc, f);
    SIZE one{}, amp{};
    // This call measures the characters as they are and gives "&" no special meaning, which makes
    // it the reference for DrawTextW.
    GetTextExtentPoint32W(hdc, L"Shadow & Highlight", 18, &one);
    RECT calc{0, 0, 400, 0};
    DrawTextW(hdc, L"Shadow && Highlight", -1, &calc, DT_SINGLELINE | DT_CALCRECT);
    EXPECT_EQ(calc.right, one.cx) << "&& shows as one ampersand";
    GetTextExtentPoint32W(hdc, L"Shadow && Highlight", 19, &amp);
    EXPECT_GT(amp.cx, one.cx);
    // Too narrow for the four words on one line, so the measured height must cover at least two
    // lines without the width growing past 60.
    RECT narrow{0, 0, 60, 0};
    int h = DrawTextW(hdc, L"one two three four", -1, &narrow, DT_WORDBREAK | DT_CALCRECT);
    TEXTMETRICW tm{};
    GetTextMetricsW(hdc, &tm);
    EXPECT_GE(h, 2 * tm.tmHeight);
    EXPECT_LE(narrow.right, 60);
    DeleteObject(f);
    ReleaseDC(nullptr, hdc);
}

}  // namespace
