#include "tests/video/video_fixture.h"

namespace vdptest {
namespace {

enum Shade { NORMAL, SHADOW, HIGHLIGHT };

class LineShadow : public VdpTest {
protected:
    void SetUp() override {
        VdpTest::SetUp();
        scene_palette();
        solid_patterns();
        standard_layout();
        reg(12, 0x89);  // 40 cells, shadow/highlight
        core_options = OPT_SHADOW;
        // Sprite palette 1: entry 14 holds the shadow value, 15 the highlight value.
        set_colour(16 + 14, 0x003E);
        set_colour(16 + 15, 0x003F);
        set_colour(32, 0x003E);  // palette 2's transparent entry
    }
    static uint16_t shade(uint16_t p, Shade s) {
        return s == SHADOW ? shadowed(p) : s == HIGHLIGHT ? highlighted(p) : p;
    }
};

TEST_F(LineShadow, FinalPassFollowsTheLayersMarks) {
    struct Case {
        const char* what;
        int b, a;            // plane priority: 1 low, 2 high (plane B colour 1, plane A colour 2)
        unsigned a_scroll;   // plane A horizontal scroll
        int s;               // sprite: 0 none, 1 low, 2 high
        uint16_t attr;       // sprite pattern and palette
        unsigned seen;       // colour entry of the top pixel
        Shade result;
    };
    const Case cases[] = {
        {"all planes low: halved", 1, 1, 0, 0, 0, 2, SHADOW},
        {"plane A high over plane B low: normal", 1, 2, 0, 0, 0, 2, NORMAL},
        {"plane B high tile clears what plane A low marked", 2, 1, 0, 0, 0, 1, NORMAL},
        {"opaque low sprite over low planes: halved", 1, 1, 0, 1, 3, 3, SHADOW},
        {"high tile over a low sprite clears its mark", 1, 2, 0, 1, 3, 2, NORMAL},
        {"a high tile off the 8-pixel grid leaves the mark", 1, 2, 3, 1, 3, 2, SHADOW},
        {"opaque high sprite over high planes: halved", 2, 2, 0, 2, 3, 3, SHADOW},
        // Operator pixels are not drawn: they shade what lies beneath them.
        {"0x3F high sprite over a high tile: the tile highlighted", 2, 2, 0, 2, 0x2000 | 15, 2, HIGHLIGHT},
        {"0x3F high sprite over low tiles: the tile normal", 1, 1, 0, 2, 0x2000 | 15, 2, NORMAL},
        {"0x3E high sprite over high tiles: the tile halved", 2, 2, 0, 2, 0x2000 | 14, 2, SHADOW},
        {"0x3F low sprite over low tiles: the tile normal", 1, 1, 0, 1, 0x2000 | 15, 2, NORMAL},
        {"transparent pixels test palette entry 0", 2, 2, 0, 2, 0x4000, 2, SHADOW},
        {"transparent pixels of an ordinary palette mark nothing", 2, 2, 0, 2, 0x0000, 2, NORMAL},
    };
    for (const Case& c : cases) {
        fill_plane(plane_b_at, 64, 32, uint16_t(1 | (c.b == 2) << 15));
        fill_plane(plane_a_at, 64, 32, uint16_t(2 | (c.a == 2) << 15));
        vram_word(hscroll_at, uint16_t(c.a_scroll));
        sprite(0, c.s ? 128 + 50 : 0, 128 + 100, 1, 1, 0, uint16_t(c.attr | (c.s == 2) << 15));
        const Frame f = render_frame();
        // The sprite's eight pixels cover the right half of one tile and the left of the next.
        for (int x = 100; x < 108; ++x) EXPECT_EQ(f.at(x, 50), shade(colour(c.seen), c.result)) << c.what << " at " << x;
    }
}

TEST_F(LineShadow, ModeNeedsBothTheOptionAndRegister12) {
    fill_plane(plane_b_at, 64, 32, 1);
    fill_plane(plane_a_at, 64, 32, 2);
    const struct {
        const char* what;
        uint32_t options;
        unsigned r12;
        Shade result;
    } cases[] = {
        {"both set", OPT_SHADOW, 0x89, SHADOW},
        {"option off", OPT_FAST | OPT_Z80, 0x89, NORMAL},
        {"register bit off", OPT_SHADOW, 0x81, NORMAL},
    };
    for (auto c : cases) {
        core_options = c.options;
        reg(12, c.r12);
        const Frame f = render_frame();
        EXPECT_EQ(f.at(0, 0), shade(colour(2), c.result)) << c.what;
        EXPECT_EQ(f.at(319, 223), shade(colour(2), c.result)) << c.what;
    }
}

TEST_F(LineShadow, WindowHighColumnsClearAndMarksEndWithTheLine) {
    fill_plane(plane_b_at, 64, 32, 1);
    fill_plane(plane_a_at, 64, 32, 2);
    fill_plane(window_at, 64, 32, 0x8000 | 5);
    reg(17, 0x0A);  // window over cells 0-19
    sprite(0, 128 + 50, 128 + 100, 1, 1, 1, 3);                 // low, under the window
    sprite(1, 128 + 30, 128 + 200, 1, 1, 0, 0xA000 | 15);        // high 0x3F over low planes, lines 30-37
    const Frame f = render_frame();
    save_picture(f, "shadow_window");
    EXPECT_EQ(f.at(100, 50), colour(5)) << "high window columns clear the state";
    EXPECT_EQ(f.at(200, 50), shadowed(colour(2)));
    EXPECT_EQ(f.at(200, 37), colour(2)) << "shadow plus highlight: plane A at normal brightness";
    // Left to the renderer: the sprite's highlight mark does not reach the line below it.
    EXPECT_EQ(f.at(200, 38), shadowed(colour(2)));
}

// What leaves for a modern screen: each channel value at the console's own output level in
// all three brightnesses, from pixels the renderer made.
TEST_F(LineShadow, ShadesReachTheConsolesOutputLevels) {
    // Published measurements of the console's RGB output.
    static const uint8_t normal[8] = {0, 52, 87, 116, 144, 172, 206, 255};
    static const uint8_t shadow[8] = {0, 29, 52, 70, 87, 101, 116, 130};
    static const uint8_t highlight[8] = {130, 144, 158, 172, 187, 206, 228, 255};
    const struct {
        Shade shade;
        int b, a, sprite;  // plane priorities and sprite as in FinalPassFollowsTheLayersMarks
        const uint8_t* levels;
    } shades[] = {{NORMAL, 1, 2, 0, normal}, {SHADOW, 1, 1, 0, shadow}, {HIGHLIGHT, 2, 2, 2, highlight}};
    for (unsigned v = 0; v < 8; ++v) {
        set_colour(2, rgb(v, 7 - v, v));
        for (const auto& s : shades) {
            fill_plane(plane_b_at, 64, 32, uint16_t(1 | (s.b == 2) << 15));
            fill_plane(plane_a_at, 64, 32, uint16_t(2 | (s.a == 2) << 15));
            sprite(0, s.sprite ? 128 + 50 : 0, 128 + 100, 1, 1, 0, 0xA000 | 15);
            const Frame f = render_frame();
            const uint16_t p = f.at(100, 50);
            ASSERT_EQ(p, shade(colour(2), s.shade)) << "value " << v << ", shade " << s.shade;
            uint32_t xrgb = 0;
            rgb565_to_console_xrgb(&p, &xrgb, 1);
            const uint32_t expected = uint32_t(s.levels[v]) << 16 | uint32_t(s.levels[7 - v]) << 8 | s.levels[v];
            EXPECT_EQ(xrgb, expected) << std::hex << "value " << v << ", shade " << s.shade << ", pixel " << p;
        }
    }
}

// Long runs go thirty-two pixels at a time where the processor allows, a single pixel never: both
// give every 16-bit value the same colour.
TEST(ConsoleLevels, RunsConvertAsSinglePixels) {
    std::vector<uint16_t> all(0x10000 + 5);
    for (size_t i = 0; i < all.size(); ++i) all[i] = uint16_t(i * 0x9E37u);
    std::vector<uint32_t> run(all.size());
    rgb565_to_console_xrgb(all.data(), run.data(), int(all.size()));
    for (size_t i = 0; i < all.size(); ++i) {
        uint32_t alone = 0;
        rgb565_to_console_xrgb(&all[i], &alone, 1);
        ASSERT_EQ(run[i], alone) << std::hex << "value " << all[i];
    }
}

}  // namespace
}  // namespace vdptest
