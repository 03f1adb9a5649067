// The window's fitting of the device screen and the pointer's way back onto it.
#include <gtest/gtest.h>

#include "platform/view_fit.h"

TEST(ViewFit, ScreenFitsTheWindowWithItsAspect) {
    struct Case {
        int ww, wh, vw, vh;
        bool smooth;
        ViewFit fit;
    } cases[] = {
        {480, 640, 240, 320, false, {0, 0, 480, 640}},      // the window as first opened
        {700, 700, 240, 320, false, {110, 30, 480, 640}},   // whole steps: 2x, centred
        {700, 700, 240, 320, true, {87, 0, 525, 700}},      // smooth: as tall as the window
        {1000, 500, 320, 240, false, {180, 10, 640, 480}},  // a turned view
        {1000, 500, 320, 240, true, {167, 0, 666, 500}},
        {100, 100, 240, 320, false, {-70, -110, 240, 320}},  // too small: 1x, clipped
        {100, 100, 240, 320, true, {12, 0, 75, 100}},        // smooth shrinks it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.ww << "x" << c.wh << " smooth " << c.smooth);
        const ViewFit f = view_fit(c.ww, c.wh, c.vw, c.vh, c.smooth);
        EXPECT_EQ(f.x, c.fit.x);
        EXPECT_EQ(f.y, c.fit.y);
        EXPECT_EQ(f.w, c.fit.w);
        EXPECT_EQ(f.h, c.fit.h);
    }
}

TEST(ViewFit, PointerLandsOnThePixelUnderIt) {
    const ViewFit whole = view_fit(700, 700, 240, 320, false);  // 2x at (110, 30)
    const ViewFit smooth = view_fit(700, 700, 240, 320, true);  // 525 x 700 at (87, 0)
    struct Case {
        const ViewFit* fit;
        int px, py;
        bool inside;
        int vx, vy;
    } cases[] = {
        {&whole, 110, 30, true, 0, 0},
        {&whole, 111, 31, true, 0, 0},
        {&whole, 112, 30, true, 1, 0},
        {&whole, 589, 669, true, 239, 319},
        {&whole, 590, 669, false, 239, 319},  // right of the picture: the nearest edge
        {&whole, 109, 29, false, 0, 0},
        {&whole, 10, 400, false, 0, 185},
        {&smooth, 87, 0, true, 0, 0},
        {&smooth, 87 + 524, 699, true, 239, 319},
        {&smooth, 87 + 262, 350, true, 119, 160},  // the middle: 262 * 240 / 525 = 119.7
        {&smooth, 86, 350, false, 0, 160},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.px << "," << c.py);
        int vx = -1, vy = -1;
        EXPECT_EQ(view_point(*c.fit, 240, 320, c.px, c.py, &vx, &vy), c.inside);
        EXPECT_EQ(vx, c.vx);
        EXPECT_EQ(vy, c.vy);
    }
}
