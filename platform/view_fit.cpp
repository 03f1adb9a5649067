/*
 * Places a picture in a window with integer arithmetic and maps window points back to picture
 * pixels; view_point works from the rectangle that view_fit returned and the same view size.
 */
#include "platform/view_fit.h"

#include <algorithm>
#include <cstdint>

ViewFit view_fit(int window_w, int window_h, int view_w, int view_h, bool smooth) {
    ViewFit f;
    // An empty picture leaves the rectangle all zero, and view_point answers false for it before
    // dividing by its size.
    if (view_w <= 0 || view_h <= 0) return f;
    window_w = std::max(window_w, 1);
    window_h = std::max(window_h, 1);
    if (smooth) {
        // The larger picture whose other side still fits; 64-bit products keep it exact.
        if (int64_t(window_w) * view_h <= int64_t(window_h) * view_w) {
            f.w = window_w;
            f.h = std::max(1, int(int64_t(window_w) * view_h / view_w));
        } else {
            f.h = window_h;
            f.w = std::max(1, int(int64_t(window_h) * view_w / view_h));
        }
    } else {
        // A 700x500 window and a 320x240 picture give min(2, 2) = 2, so 640x480 at (30, 10).
        const int s = std::max(1, std::min(window_w / view_w, window_h / view_h));
        f.w = view_w * s;
        f.h = view_h * s;
    }
    // Goes negative when 1x overflows the window, which crops both sides about equally.
    f.x = (window_w - f.w) / 2;
    f.y = (window_h - f.h) / 2;
    return f;
}

bool view_point(const ViewFit& fit, int view_w, int view_h, int px, int py, int* vx, int* vy) {
    if (fit.w <= 0 || fit.h <= 0) return false;
    const int64_t dx = int64_t(px) - fit.x, dy = int64_t(py) - fit.y;
    const bool inside = dx >= 0 && dy >= 0 && dx < fit.w && dy < fit.h;
    // Floor division, so that points left of or above the picture stay outside it.
    auto cell = [](int64_t d, int size, int n) {
        int64_t v = d * n;
        v = v >= 0 ? v / size : -((-v + size - 1) / size);
        return int(std::clamp<int64_t>(v, 0, n - 1));
    };
    *vx = cell(dx, fit.w, view_w);
    *vy = cell(dy, fit.h, view_h);
    return inside;
}
