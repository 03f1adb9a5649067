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
    void run(const DeviceModel& model, int layout, bool fast = false) {
        start(model);
        platform_kind = model.kind == DeviceKind::Smartphone176 ? 5 : 2;
        display_geometry = {};
        frame_buffer = nullptr;
        ASSERT_EQ(display_init(nullptr), 0);
        settings_defaults();
        settings.EnableSound = 0;
        settings.SmoothStretch = 1;
        settings.PortraitLarge = layout == 1;
        settings.Landscape = layout >= 2;
        settings.LandscapeLeft = layout == 2;
        settings.EnableScreenKeypad = platform_kind == 2;
        CoreConfig config;
        if (fast) config.options = (config.options | OPT_FAST) & ~OPT_SHADOW;
        ASSERT_TRUE(demo.load(false, config));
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
        {"pocketpc240", device_model_for(DeviceKind::PocketPc240), {0xB1E18AD7, 0x9807579D, 0xE59FAACD, 0x8849B4A1}},
        {"pocketpc480", device_model_for(DeviceKind::PocketPc480), {0x2127B183, 0x25A2272D, 0x6A16AF65, 0x1DDE3105}},
        {"smartphone176", device_model_for(DeviceKind::Smartphone176), {0x212FECED, 0x803A12BC, 0xF5B1AB6D, 0xFC160F05}},
        // The physically landscape buffer shows the same pictures.
        {"rotated240", rotated_buffer_model(device_model_for(DeviceKind::PocketPc240)), {0xB1E18AD7, 0x9807579D, 0xE59FAACD, 0x8849B4A1}},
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
            // Regression only: these pictures were looked at when the hashes were taken.
            EXPECT_EQ(hash(s), d.hashes[layout]) << d.name << " " << layout_names[layout];
        }
}

// A 50 Hz game's tall picture has 240 lines; the layouts show lines 8-231 of it. The test
// cartridge has colour 1 on lines 208-223 and colour 2 on lines 224-239, so those bands must
// reach rows 200-215 and 216-223 of the picture, and nothing may land below it.
TEST_F(Render, ATallPictureShowsItsMiddle224Lines) {
    for (bool fast : {false, true}) {
        SCOPED_TRACE(fast ? "fast" : "accurate");
        start(device_model_for(DeviceKind::PocketPc240));
        platform_kind = 2;
        settings_defaults();
        settings.EnableSound = 0;
        settings.EnableScreenKeypad = 0;
        settings.PortraitLarge = 1;
        settings.Landscape = 0;
        CoreConfig config;
        if (fast) config.options = (config.options | OPT_FAST) & ~OPT_SHADOW;
        ASSERT_TRUE(demo.load(false, config, "lines240.bin"));
        GuardedScreen screen(240, 320);
        select_line_blitter();
        picture_top = 320 - 224;  // the lowest the picture can stand
        for (int f = 0; f < 10; ++f) ASSERT_EQ(render_frame(run_frame), 0);
        ASSERT_EQ(core_picture_lines(), 240);
        EXPECT_TRUE(screen.guards_intact());
        auto row = [&](int n) { return screen.at(120, picture_top + n); };
        EXPECT_EQ(row(200), row(215));
        EXPECT_EQ(row(216), row(223));
        EXPECT_NE(row(215), row(216));
        EXPECT_NE(row(199), row(200));
        frame_buffer = nullptr;
    }
}

}  // namespace
