// Whole frames: the demo cartridge through display set-up, render_frame and the blitter of each
// layout on each device, written as pictures of the device screen (VEXO_PICTURES names a
// folder to keep them in), plus the keypad bitmap and the paused picture.
#include <cstdlib>
#include <string>
#include <vector>

#include "frontend/app_state.h"
#include "frontend/display.h"
#include "frontend/input.h"
#include "frontend/settings.h"
#include "platform/device.h"
#include "platform/gdi.h"
#include "tests/frontend/frontend_fixture.h"
#include "tests/platform/platform_fixture.h"
#include "tools/common/png_write.h"

namespace {

class Render : public PlatformTest {
protected:
    void TearDown() override {
        frame_buffer = nullptr;
        rom_image = nullptr;
        ipaq_h3800 = false;
        PlatformTest::TearDown();
    }
    std::vector<uint16_t> screen() const {
        const DeviceModel& m = device();
        std::vector<uint16_t> out(size_t(m.width) * m.height);
        for (int y = 0; y < m.height; ++y)
            for (int x = 0; x < m.width; ++x) out[size_t(y) * m.width + x] = *device_pixel(x, y);
        return out;
    }
    void keep(const std::string& name) const {
        const char* dir = std::getenv("VEXO_PICTURES");
        if (!dir) return;
        const std::vector<uint16_t> s = screen();
        png_write_rgb565((std::string(dir) + "/" + name + ".png").c_str(), s.data(), device().width,
                         device().height, device().width);
    }
    // Starts the device and runs the demo for a while in a layout: 0 portrait, 1 portrait large,
    // 2 landscape left, 3 landscape right.
    void run(const DeviceModel& model, int layout, bool fast = false, const char* cartridge = "demo.bin",
             bool smooth = true) {
        start(model);
        platform_kind = model.kind == DeviceKind::Smartphone176 ? 5 : 2;
        display_geometry = {};
        frame_buffer = nullptr;
        ASSERT_EQ(display_init(nullptr), 0);
        settings_defaults();
        settings.EnableSound = 0;
        settings.SmoothStretch = smooth;
        settings.PortraitLarge = layout == 1;
        settings.Landscape = layout >= 2;
        settings.LandscapeLeft = layout == 2;
        settings.EnableScreenKeypad = platform_kind == 2;
        CoreConfig config;
        if (fast) config.options = (config.options | OPT_FAST) & ~OPT_SHADOW;
        ASSERT_TRUE(demo.load(false, config, cartridge));
        rom_image = demo.image;
        picture_top = 0;
        select_line_blitter();
        build_active_keys();
        if (platform_kind == 2 && settings.EnableScreenKeypad) {
            keypad_setup();
            draw_keypad_image();
        }
        for (int f = 0; f < 90; ++f) ASSERT_EQ(render_frame(run_frame), 0);
    }
    DemoCartridge demo;
};

uint32_t hash(const std::vector<uint16_t>& pixels) {
    uint32_t h = 2166136261u;
    for (uint16_t p : pixels) h = (h ^ p) * 16777619u;
    return h;
}

const char* layout_names[] = {"portrait", "portrait_large", "landscape_left", "landscape_right"};

TEST_F(Render, TheDemoGivesAPictureOnEveryDeviceAndLayout) {
    struct Device {
        const char* name;
        DeviceModel model;
        uint32_t hashes[4];
    };
    const Device devices[] = {
        {"pocketpc240", device_model_for(DeviceKind::PocketPc240), {0xB1E18AD7, 0x9807579D, 0xD6640336, 0x8849B4A1}},
        {"pocketpc480", device_model_for(DeviceKind::PocketPc480), {0x2127B183, 0x25A2272D, 0x7EEF2C91, 0x1DDE3105}},
        {"smartphone176", device_model_for(DeviceKind::Smartphone176), {0x212FECED, 0x803A12BC, 0xF5B1AB6D, 0xFC160F05}},
        // The physically landscape buffer shows the same pictures.
        {"rotated240", rotated_buffer_model(device_model_for(DeviceKind::PocketPc240)), {0xB1E18AD7, 0x9807579D, 0xD6640336, 0x8849B4A1}},
    };
    for (const Device& d : devices)
        for (int layout = 0; layout < 4; ++layout) {
            run(d.model, layout);
            const std::vector<uint16_t> s = screen();
            keep(std::string(d.name) + "_" + layout_names[layout]);
            // A picture: many colours, and the screen is not one fill.
            std::vector<bool> seen(65536);
            int colours = 0;
            for (uint16_t p : s)
                if (!seen[p]) seen[p] = true, ++colours;
            EXPECT_GT(colours, 20) << d.name << " " << layout_names[layout];
            // Regression only: these pictures were looked at when the hashes were taken (the
            // landscape-left ones again when the keypad got its START).
            EXPECT_EQ(hash(s), d.hashes[layout]) << d.name << " " << layout_names[layout];
        }
}

// A 50 Hz game's tall picture has 240 lines, and its first and last ones matter (score bars).
// The test cartridge shows lines 0-7 red and 232-239 white: every layout of every device, plain
// and smooth, accurate and fast, shows both bands, and writes nothing outside the screen.
TEST_F(Render, ATallPictureShowsItsFirstAndLastLinesInEveryLayout) {
    auto red = [](uint16_t p) { return (p >> 11) >= 24 && ((p >> 5) & 63) < 16 && (p & 31) < 8; };
    auto white = [](uint16_t p) { return (p >> 11) >= 24 && ((p >> 5) & 63) >= 48 && (p & 31) >= 24; };
    const DeviceModel models[] = {device_model_for(DeviceKind::PocketPc240), device_model_for(DeviceKind::PocketPc480),
                                  device_model_for(DeviceKind::Smartphone176)};
    for (const DeviceModel& model : models)
        for (int layout = 0; layout < 4; ++layout)
            for (int variant = 0; variant < 3; ++variant) {
                const bool fast = variant == 2, smooth = variant != 1;
                SCOPED_TRACE(std::to_string(model.width) + " " + layout_names[layout] + (smooth ? " smooth" : " plain") +
                             (fast ? " fast" : ""));
                run(model, layout, fast, "tall240.bin", smooth);
                ASSERT_EQ(core_picture_lines(), 240);
                if (variant == 0) keep("tall240_" + std::to_string(model.width) + "_" + layout_names[layout]);
                int reds = 0, whites = 0;
                for (uint16_t p : screen()) reds += red(p), whites += white(p);
                EXPECT_GT(reds, model.width) << "the first lines";
                EXPECT_GT(whites, model.width) << "the last lines";
            }
}

// Of a 240-line picture the blitters get 224 lines numbered 0-223 in order, the first of them
// source line 0 and the last source line 239, with one in every 15 left out between.
TEST_F(Render, ATallPictureKeepsItsLinesInOrder) {
    start(device_model_for(DeviceKind::PocketPc240));
    ASSERT_TRUE(demo.load(false, CoreConfig{}, "tall240.bin"));
    for (int f = 0; f < 3; ++f) core_frame(CoreFrame{});
    ASSERT_EQ(core_picture_lines(), 240);
    static uint16_t source[240];
    static std::vector<std::pair<int, int>> got;  // (line number given, source line)
    got.clear();
    line_blitter = [](int32_t n, const uint16_t* s) -> int32_t {
        got.emplace_back(n, int(s - source));
        return 0;
    };
    for (int n = 0; n < 240; ++n) picture_line(n, &source[n]);
    line_blitter = blit_none;
    ASSERT_EQ(got.size(), 224u);
    for (int i = 0; i < 224; ++i) EXPECT_EQ(got[size_t(i)].first, i);
    EXPECT_EQ(got.front().second, 0);
    EXPECT_EQ(got.back().second, 239);
    for (size_t i = 1; i < got.size(); ++i) EXPECT_LE(got[i].second - got[i - 1].second, 2) << "no gap but single lines";
}

}  // namespace
