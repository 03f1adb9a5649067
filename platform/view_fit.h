// Where the device screen lies in a window of any size: scaled to fit with its aspect kept,
// centred, in whole steps (1x, 2x, ...) or, smooth, at any scale. Pure arithmetic, shared by the
// SDL2 window's drawing and its mapping of the pointer back onto the screen.
#pragma once

struct ViewFit {
    int x = 0, y = 0;  // the picture's top-left corner in the window
    int w = 0, h = 0;  // its size in window pixels
};

// `view_w` x `view_h` is the screen as shown (turned, before scaling). A window smaller than the
// screen still shows it whole, scaled down when smooth and at 1x (clipped) otherwise.
ViewFit view_fit(int window_w, int window_h, int view_w, int view_h, bool smooth);
// The screen pixel (view coordinates, before any turn) under window point (px, py); false when
// the point lies outside the picture (*vx, *vy are then the nearest pixel on its edge).
bool view_point(const ViewFit& fit, int view_w, int view_h, int px, int py, int* vx, int* vy);
