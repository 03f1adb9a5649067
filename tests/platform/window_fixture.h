// A fresh headless device with a fresh window system, and helpers to look at its screen.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "platform/calllog.h"
#include "platform/gdi.h"
#include "platform/headless/headless_window.h"
#include "platform/window.h"
#include "platform_fixture.h"

class WindowTest : public PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        headless_reset();
    }
    void TearDown() override {
        headless_reset();
        PlatformTest::TearDown();
    }
    void start(DeviceModel model) {
        PlatformTest::start(model);
        headless_reset();
    }
    // The application's main window: class "Vexo" on a dark gray brush, in the default place.
    static HWND make_main(WNDPROC proc = DefWindowProcW) {
        WNDCLASSW wc{};
        wc.lpfnWndProc = proc;
        wc.hbrBackground = CreateSolidBrush(RGB(64, 64, 64));
        wc.lpszClassName = L"Vexo";
        RegisterClassW(&wc);
        return CreateWindowExW(0, L"Vexo", L"Vexo", WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                               CW_USEDEFAULT, nullptr, nullptr, nullptr, nullptr);
    }
    static uint16_t pixel(int x, int y) { return *device_pixel(x, y); }
    static uint16_t rgb(unsigned r, unsigned g, unsigned b) {
        return uint16_t(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
    }
    // Pumps until the queue is empty and every window has painted.
    static void settle() {
        MSG m;
        for (int i = 0; i < 10000 && PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE); ++i) {
            if (m.message == WM_QUIT) {
                PostQuitMessage(int(m.wParam));
                return;
            }
            TranslateMessage(&m);
            DispatchMessageW(&m);
        }
    }
    // The box (right and bottom exclusive) of pixels differing from `back` within a rectangle;
    // every side is -1 when there are none.
    static RECT ink_box(const RECT& r, uint16_t back) {
        RECT box{-1, -1, -1, -1};
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                if (pixel(x, y) != back) {
                    if (box.top < 0) box.top = y;
                    box.bottom = y + 1;
                    if (box.left < 0 || x < box.left) box.left = x;
                    box.right = std::max<LONG>(box.right, x + 1);
                }
        return box;
    }
    static std::pair<int, int> ink_rows(const RECT& r, uint16_t back) {
        RECT b = ink_box(r, back);
        return {b.top, b.bottom};
    }
    static std::pair<int, int> ink_columns(const RECT& r, uint16_t back) {
        RECT b = ink_box(r, back);
        return {b.left, b.right};
    }
    static bool logged(const std::string& part) {
        for (auto& l : call_log_lines())
            if (l.find(part) != std::string::npos) return true;
        return false;
    }
};
