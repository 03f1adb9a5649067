// A whole scene built the way a program builds one (DMA from 68000 memory, data-port writes,
// register writes), kept as a picture and a hash once checked by eye.
#include "tests/video/video_fixture.h"
#include "video/line_render.h"

namespace vdptest {
namespace {

using LineScene = VdpTest;

void dma_words(unsigned code, unsigned dest, const std::vector<uint16_t>& words) {
    for (size_t i = 0; i < words.size(); ++i) fake_bus.ram[i] = words[i];
    reg(1, 0x54);
    reg(15, 2);
    reg(19, unsigned(words.size()) & 0xFF);
    reg(20, unsigned(words.size()) >> 8);
    reg(21, 0x00);
    reg(22, 0x80);
    reg(23, 0x7F);  // source 0xFF0000
    command(code | DMA, dest);
}

// Pattern rows from an 8 x 8 picture of hexadecimal digits.
std::vector<uint16_t> pattern_words(const char* rows[8]) {
    std::vector<uint16_t> out;
    for (int r = 0; r < 8; ++r) {
        uint32_t v = 0;
        for (int j = 0; j < 8; ++j) {
            const char c = rows[r][j];
            v = v << 4 | unsigned(c >= 'A' ? c - 'A' + 10 : c == '.' ? 0 : c - '0');
        }
        out.push_back(uint16_t(v >> 16));
        out.push_back(uint16_t(v));
    }
    return out;
}

void build_scene() {
    standard_layout();
    reg(12, 0x89);  // 40 cells, shadow/highlight
    core_options = OPT_SHADOW;
    reg(7, 0x04);
    reg(11, 0x03);  // per-line horizontal scroll
    reg(18, 0x02);  // window on the top 16 lines

    std::vector<uint16_t> cram;
    for (unsigned p = 0; p < 4; ++p)
        for (unsigned i = 0; i < 16; ++i)
            cram.push_back(i == 0 ? 0 : rgb((i * 3 + p) & 7, (i + 2 * p) & 7, (7 - i + p) & 7));
    cram[16 + 15] = 0x003F;  // palette 1 colour 15 highlights
    cram[16 + 14] = 0x003E;  // palette 1 colour 14 shadows
    dma_words(CRAM_W, 0, cram);

    const char* checker[8] = {"11112222", "11112222", "11112222", "11112222",
                              "22221111", "22221111", "22221111", "22221111"};
    const char* stripes[8] = {"3344....", ".3344...", "..3344..", "...3344.",
                              "....3344", "4....334", "44....33", "344....3"};
    const char* ball[8] = {"..5555..", ".566665.", "56677665", "56788765",
                           "56788765", "56677665", ".566665.", "..5555.."};
    const char* arrow[8] = {"9.......", "99......", "999.....", "9999....",
                            "99999...", "999999..", "9999999.", "99999999"};
    const char* glow[8] = {"FFFFFFFF", "FEEEEEEF", "FE....EF", "FE....EF",
                           "FE....EF", "FE....EF", "FEEEEEEF", "FFFFFFFF"};
    std::vector<uint16_t> patterns;
    for (const char** p : {checker, stripes, ball, arrow, glow}) {
        const std::vector<uint16_t> w = pattern_words(p);
        patterns.insert(patterns.end(), w.begin(), w.end());
    }
    dma_words(VRAM_W, 0x0020, patterns);  // patterns 1-5

    // Plane B: checkerboard. Plane A: diagonal stripes in palette 2, a high band of balls on
    // rows 12-15 and holes on the right. Window: arrows.
    fill_plane(plane_b_at, 64, 32, 1);
    reg(15, 2);
    command(VRAM_W, plane_a_at);
    for (unsigned row = 0; row < 32; ++row)
        for (unsigned col = 0; col < 64; ++col) {
            uint16_t e = 0x4000 | 2;
            if (row >= 12 && row < 16) e = 0x8000 | 0x2000 | 3;
            if (col >= 30 && col < 36) e = 0;
            data(e);
        }
    fill_plane(window_at, 64, 32, 0x6000 | 4);
    for (unsigned col = 0; col < 40; col += 2) plane_entry(window_at, 64, col, 1, 0x6800 | 4);

    // A wave on plane B, a slow slide on plane A.
    command(VRAM_W, hscroll_at);
    for (unsigned line = 0; line < 224; ++line) {
        const int tri = int(line % 32) < 16 ? int(line % 32) : 32 - int(line % 32);
        data(uint16_t(line / 4));
        data(uint16_t(tri));
    }

    // Sprites: 2 x 2 balls in each flip, a high one in the ball band, and the glow frames.
    std::vector<uint16_t> table;
    const struct {
        int x, y;
        unsigned size;
        uint16_t attr;
    } sprites[] = {
        {40, 40, 0x0500, 0x0003},          {80, 40, 0x0500, 0x0803},
        {120, 40, 0x0500, 0x1003},         {160, 40, 0x0500, 0x1803},
        {200, 104, 0x0F00, 0x8000 | 0x4003}, {60, 150, 0x0000, 0x2005},
        {70, 150, 0x0000, 0x2005},         {250, 96, 0x0000, 0xA005},
    };
    const unsigned n = sizeof sprites / sizeof sprites[0];
    for (unsigned i = 0; i < n; ++i) {
        table.push_back(uint16_t(128 + sprites[i].y));
        table.push_back(uint16_t(sprites[i].size | (i + 1 < n ? i + 1 : 0)));
        table.push_back(sprites[i].attr);
        table.push_back(uint16_t(128 + sprites[i].x));
    }
    dma_words(VRAM_W, sprites_at, table);
    reg(1, 0x44);
}

TEST_F(LineScene, ShowcaseMatchesItsCheckedPicture) {
    build_scene();
    const Frame f = render_frame();
    save_picture(f, "showcase");
    // What the picture shows, checked by eye: low-priority arrows (the window) over the top 16
    // lines, halved by shadow; below them striped plane A, halved, with a six-cell gap that
    // slides right down the picture and shows the waving checkerboard of plane B; a band of
    // high-priority balls on lines 96-127 at full brightness; four 2 x 2 sprites (ball, arrow,
    // frame) in the four flips; the first column of a 4 x 4 high sprite in the band, halved as
    // opaque sprite pixels are; two low frames, drawn only as the shadow and highlight they
    // cast, whose 0x3F rim leaves the low tiles beneath at normal brightness and whose 0x3E
    // inside halves them; and a high frame in the band whose rim highlights the balls.
    EXPECT_EQ(f.at(0, 0), shadowed(colour(48 + 9))) << "window arrow";
    EXPECT_EQ(f.at(100, 100), colour(16 + 8)) << "ball band: plane x 75, ball row 4 pixel 3";
    EXPECT_EQ(frame_hash(f), 0x07117eaeb5fb2a9bull) << std::hex << frame_hash(f);

    // The planes beneath the three frames, without shadow/highlight and without the frames.
    for (unsigned i = 5; i < 8; ++i) vram_word(sprites_at + 8 * i, 0);
    reg(12, 0x81);
    const Frame planes = render_frame();
    EXPECT_EQ(f.at(60, 150), planes.at(60, 150)) << "0x3F rim over low tiles: normal";
    EXPECT_EQ(f.at(61, 151), shadowed(planes.at(61, 151))) << "0x3E inside: halved";
    EXPECT_EQ(f.at(250, 96), highlighted(planes.at(250, 96))) << "0x3F rim over high tiles";
}

TEST_F(LineScene, PatternRowPrimitives) {
    machine.vram[0x100] = 0x1020;
    machine.vram[0x101] = 0x0304;
    for (unsigned i = 0; i < 16; ++i) machine.highpal[16 + i] = uint16_t(0x1000 + i);
    pixel_pairs_refresh();
    const struct {
        const char* what;
        bool hflip;
        std::array<uint16_t, 8> expected;  // 0: pixel left as it was (0xAAAA)
    } cases[] = {
        {"pixel order follows the nibbles", false, {0x1001, 0, 0x1002, 0, 0, 0x1003, 0, 0x1004}},
        {"horizontal flip mirrors them", true, {0x1004, 0, 0x1003, 0, 0, 0x1002, 0, 0x1001}},
    };
    for (auto c : cases) {
        std::fill_n(line_buffer, line_buffer_size, uint16_t(0xAAAA));
        const uint32_t bits = pattern_row_bits(0x100);
        put_row(-3, oriented(bits, c.hflip), pixel_pairs[c.hflip][1]);
        EXPECT_NE(bits, 0u) << c.what;
        for (int j = 0; j < 8; ++j)
            EXPECT_EQ(line_buffer[line_buffer_left - 3 + j], c.expected[j] ? c.expected[j] : 0xAAAA) << c.what << " " << j;
        EXPECT_EQ(line_buffer[line_buffer_left - 4], 0xAAAA) << c.what;
        EXPECT_EQ(line_buffer[line_buffer_left + 5], 0xAAAA) << c.what;
    }
    const uint32_t blank = pattern_row_bits(0x200);
    put_row(0, oriented(blank, false), pixel_pairs[0][0]);
    EXPECT_EQ(blank, 0u) << "an all-zero row reports itself";
    EXPECT_EQ(line_buffer[line_buffer_left], 0xAAAA);
}

}  // namespace
}  // namespace vdptest
