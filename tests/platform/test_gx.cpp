/*
 * Checks the GX display, key and input calls and the raw frame buffer against the device model
 * they run on. A test picks or alters a model, starts a device with it, and compares what the
 * calls report with the model and with the screen read through device_pixel. Pixels are addressed
 * as start + x * x pitch + y * y pitch, which lets one drawing loop serve upright and rotated
 * buffers. Drawing needs an open display and goes between GXBeginDraw and GXEndDraw; starting a
 * device resets this state and the call log.
 */
#include "platform/calllog.h"
#include "platform/gx.h"
#include "tests/platform/platform_fixture.h"

namespace {

class GameApi : public PlatformTest {};

// The upright models step 2 bytes per x and a full row per y, 240 * 2 = 480. The rotated one
// stores 320 pixels of 2 bytes per line, so a step in x goes back 640 bytes and a step in y
// forward 2.
TEST_F(GameApi, PropertiesAndFrameBufferFollowEachDeviceModel) {
    const struct {
        const char* what;
        DeviceModel model;
        DWORD width, height;
        LONG x_pitch, y_pitch;
        DWORD format;
    } cases[] = {
        {"ppc240", device_model_for(DeviceKind::PocketPc240), 240, 320, 2, 480, kfDirect | kfDirect565},
        {"ppc480", device_model_for(DeviceKind::PocketPc480), 480, 640, 2, 960, kfDirect | kfDirect565},
        {"sp176", device_model_for(DeviceKind::Smartphone176), 176, 220, 2, 352, kfDirect | kfDirect565},
        {"ppc240 rotated", rotated_buffer_model(device_model_for(DeviceKind::PocketPc240)), 240, 320, -640, 2,
         kfDirect | kfDirect565 | kfLandscape},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        start(c.model);
        ASSERT_EQ(GXOpenDisplay(nullptr, GX_FULLSCREEN), 1);
        const GXDisplayProperties p = GXGetDisplayProperties();
        EXPECT_EQ(p.cxWidth, c.width);
        EXPECT_EQ(p.cyHeight, c.height);
        EXPECT_EQ(p.cbxPitch, c.x_pitch);
        EXPECT_EQ(p.cbyPitch, c.y_pitch);
        EXPECT_EQ(p.cBPP, 16);
        EXPECT_EQ(p.ffFormat, c.format);
        // A viewport over the full height is accepted; one that starts at row 1 is refused.
        EXPECT_EQ(GXSetViewport(0, p.cyHeight, 0, 0), 1);
        EXPECT_EQ(GXSetViewport(1, p.cyHeight, 0, 0), 0);
        // Writing every pixel through the pitches lands each one where the screen has it.
        auto* fb = static_cast<uint8_t*>(GXBeginDraw());
        // This points at pixel (0, 0), which need not be the lowest address: in the rotated
        // 240x320 buffer it lies 239 * 640 = 152960 bytes in.
        ASSERT_NE(fb, nullptr);
        const uint32_t before = device_screen_generation();
        // The casts to ptrdiff_t keep the offsets signed, which the negative pitch needs. The
        // largest value written, 479 * 7 + 639 * 13 = 11660, fits in 16 bits.
        for (DWORD y = 0; y < p.cyHeight; ++y)
            for (DWORD x = 0; x < p.cxWidth; ++x)
                *reinterpret_cast<uint16_t*>(fb + ptrdiff_t(x) * p.cbxPitch + ptrdiff_t(y) * p.cbyPitch) =
                    uint16_t(x * 7 + y * 13);
        EXPECT_EQ(GXEndDraw(), 1);
        EXPECT_NE(device_screen_generation(), before);
        // Samples the screen in steps, and ASSERT stops at the first mismatch so that a wrong
        // pitch does not print thousands of failures.
        for (DWORD y = 0; y < p.cyHeight; y += 7)
            for (DWORD x = 0; x < p.cxWidth; x += 5) ASSERT_EQ(*device_pixel(int(x), int(y)), uint16_t(x * 7 + y * 13));
        EXPECT_EQ(device_pixel(int(p.cxWidth), 0), nullptr);
        GXCloseDisplay();
    }
}

TEST_F(GameApi, CallsAnswerByStateAndAreLogged) {
    EXPECT_EQ(GXBeginDraw(), nullptr);  // display closed
    EXPECT_EQ(GXSetViewport(0, 320, 0, 0), 0);
    ASSERT_EQ(GXOpenDisplay(nullptr, GX_FULLSCREEN), 1);
    EXPECT_EQ(GXOpenDisplay(nullptr, GX_FULLSCREEN), 0);
    void* p = GXBeginDraw();
    // On this upright model pixel (0, 0) is also the start of the screen memory.
    EXPECT_EQ(p, device_screen());
    // A second begin without an end returns the same pointer, but a second end is refused.
    EXPECT_EQ(GXBeginDraw(), p);
    EXPECT_EQ(GXEndDraw(), 1);
    EXPECT_EQ(GXEndDraw(), 0);
    EXPECT_EQ(GXIsDisplayDRAMBuffer(), FALSE);
    EXPECT_EQ(GXOpenInput(), 1);
    EXPECT_TRUE(gx_input_open());
    EXPECT_EQ(GXCloseInput(), 1);
    EXPECT_EQ(GXCloseDisplay(), 1);
    // Refused calls are logged as well, in call order, and a returned pointer is written as 0 or 1
    // so that the text does not depend on addresses.
    EXPECT_EQ(call_log_lines(),
              (std::vector<std::string>{"GXBeginDraw() = 0", "GXSetViewport(0, 320, 0, 0) = 0", "GXOpenDisplay(1) = 1",
                                        "GXOpenDisplay(1) = 0", "GXBeginDraw() = 1", "GXBeginDraw() = 1",
                                        "GXEndDraw() = 1", "GXEndDraw() = 0", "GXIsDisplayDRAMBuffer() = 0",
                                        "GXOpenInput() = 1", "GXCloseInput() = 1", "GXCloseDisplay() = 1"}));

    DeviceModel refusing = device_model_for(DeviceKind::PocketPc240);
    refusing.gx_display_refused = refusing.gx_input_refused = refusing.gx_dram_buffer = true;
    start(refusing);
    // Starting a device empties the log.
    EXPECT_TRUE(call_log_lines().empty());
    EXPECT_EQ(GXOpenDisplay(nullptr, GX_FULLSCREEN), 0);
    EXPECT_EQ(GXOpenInput(), 0);
    EXPECT_EQ(GXIsDisplayDRAMBuffer(), TRUE);
}

TEST_F(GameApi, DefaultKeysAreTheDevicesKeys) {
    DeviceModel m = device_model_for(DeviceKind::Smartphone176);
    // The order is up, down, left, right, A, B, C, start, as the comparison below shows.
    m.gx_keys = {1, 2, 3, 4, 5, 6, 7, 8};
    start(m);
    const GXKeyList k = GXGetDefaultKeys(GX_NORMALKEYS);
    EXPECT_EQ((std::vector<int>{k.vkUp, k.vkDown, k.vkLeft, k.vkRight, k.vkA, k.vkB, k.vkC, k.vkStart}),
              (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
    start(device_model_for(DeviceKind::PocketPc240));
    const GXKeyList d = GXGetDefaultKeys(GX_NORMALKEYS);
    EXPECT_EQ((std::vector<int>{d.vkUp, d.vkDown, d.vkLeft, d.vkRight, d.vkA, d.vkB, d.vkC, d.vkStart}),
              (std::vector<int>{0x26, 0x28, 0x25, 0x27, 0xC1, 0xC2, 0xC3, 0xC4}));
}

TEST_F(GameApi, RawFrameBufferAnswersOnlyWhenTheDeviceHasOne) {
    RawFrameBufferInfo info{};
    // 0 means the device has no raw frame buffer; -1 below means that it has one but the arguments
    // are unusable.
    EXPECT_EQ(raw_frame_buffer_info(&info, sizeof info), 0);
    DeviceModel m = rotated_buffer_model(device_model_for(DeviceKind::PocketPc480));
    m.raw_frame_buffer = true;
    start(m);
    EXPECT_EQ(raw_frame_buffer_info(&info, sizeof info - 1), -1);
    EXPECT_EQ(raw_frame_buffer_info(nullptr, sizeof info), -1);
    ASSERT_EQ(raw_frame_buffer_info(&info, sizeof info), 1);
    EXPECT_EQ(info.wFormat, FORMAT_565);
    EXPECT_EQ(info.wBPP, 16);
    EXPECT_EQ(info.cxPixels, 480);
    EXPECT_EQ(info.cyPixels, 640);
    // One line of the turned buffer is 640 pixels of 2 bytes, and x runs backwards through the
    // lines.
    EXPECT_EQ(info.cxStride, -1280);
    EXPECT_EQ(info.cyStride, 2);
    // Pixel (x, y) through the strides is the screen's pixel (x, y).
    auto* base = static_cast<uint8_t*>(info.pFramePointer);
    *reinterpret_cast<uint16_t*>(base + 3 * info.cxStride + 5 * info.cyStride) = 0xBEEF;
    // Pixel (3, 5) was written at 3 * -1280 + 5 * 2 = -3830 bytes from the frame pointer.
    EXPECT_EQ(*device_pixel(3, 5), 0xBEEF);
    // The last x sits at the lowest address, because x counts down through memory.
    EXPECT_EQ(device_pixel(479, 0), device_screen());
}

}  // namespace
