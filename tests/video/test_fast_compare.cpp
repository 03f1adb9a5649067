// The fast renderer against the line renderer on random scenes that keep to what both draw
// alike: scroll values that change only per tile row, one vertical scroll value per plane, a
// window that is vertical or right-hand with one priority, sprites within the per-line limit
// and no masking sprites, no shadow/highlight and no interlace.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "core/machine.h"
#include "tools/common/png_write.h"
#include "video/vdp_tables.h"
#include "video/video.h"

namespace {

constexpr unsigned scene_window_names = 0x5000;   // reg 3 = 0x28
constexpr unsigned scene_sprite_table = 0x7800;   // reg 5 = 0x78
constexpr unsigned scene_hscroll_table = 0x7E00;  // reg 13 = 0x3F
constexpr int scene_sprites = 16;                 // within the 32-cell per-line limit

uint16_t line_frame[240][320];

int32_t collect_line(int32_t line, const uint16_t* pixels) {
    std::memcpy(line_frame[line], pixels, sizeof line_frame[line]);
    return 0;
}

enum class Window { none, top, bottom, right };

struct Case {
    const char* what;
    bool wide;
    int scroll_mode;  // register 11 bits 1-0
    Window window;
    bool display = true;
    int lines = 224;  // 240: the 240-line mode
};

int pick(std::mt19937& rng, int lo, int hi) { return lo + int(rng() % unsigned(hi - lo + 1)); }

// The window registers of the case.
void place_window(const Case& c, std::mt19937& rng) {
    uint8_t* reg = machine.video.reg;
    switch (c.window) {
    case Window::none: break;
    case Window::top: reg[18] = uint8_t(pick(rng, 1, 31)); break;
    case Window::bottom: reg[18] = uint8_t(0x80 | pick(rng, 0, 31)); break;
    // h = 0 would leave the line renderer one scrolled plane A tile at the left edge.
    case Window::right: reg[17] = uint8_t(0x80 | pick(rng, 1, 31)); break;
    }
    // Plane A's rows meet a vertical window on a tile boundary only when it is not scrolled
    // by part of a tile; cell scroll reads the line table at tile-row starts only likewise.
    if (c.window == Window::top || c.window == Window::bottom || c.scroll_mode == 2)
        machine.vsram[0] &= ~7;
    if (c.scroll_mode == 2) machine.vsram[1] &= ~7;
}

// Each plane's scroll value is constant over the lines of each of its fast tile rows.
void write_row_scroll(const Case& c, unsigned table, std::mt19937& rng) {
    uint16_t row_scroll[2][31];
    for (auto& plane : row_scroll)
        for (uint16_t& v : plane) v = uint16_t(rng() & 0x3FF);
    for (int line = 0; line < c.lines; ++line)
        for (int p = 0; p < 2; ++p) {
            const int fine = machine.vsram[p] & 7;
            machine.vram[(table + 2 * unsigned(line) + unsigned(p)) & 0x7FFF] =
                c.scroll_mode == 0 ? row_scroll[p][0] : row_scroll[p][(line + fine) >> 3];
        }
}

void build_scene(const Case& c, uint32_t seed) {
    std::mt19937 rng(seed);
    auto pick = [&](int lo, int hi) { return ::pick(rng, lo, hi); };

    // Tiles with an edge colour on the top and left, a checker of a second colour with
    // transparent holes, and every seventh pattern wholly transparent: flips, scroll offsets and
    // priorities all show.
    for (unsigned p = 0; p < 0x800; ++p) {
        const unsigned edge = 1 + rng() % 15, fill = 1 + rng() % 15;
        for (unsigned y = 0; y < 8; ++y) {
            uint32_t row = 0;
            for (unsigned x = 0; x < 8; ++x) {
                const unsigned v = (x == 0 || y == 0) ? edge : ((x ^ y) & 4) ? fill : 0;
                row = row << 4 | v;
            }
            if (p % 7 == 0) row = 0;
            machine.vram[p * 16 + 2 * y] = uint16_t(row >> 16);
            machine.vram[p * 16 + 2 * y + 1] = uint16_t(row);
        }
    }
    for (int i = 0; i < 64; ++i) {
        machine.cram[i] = uint16_t(rng() & 0x0EEE);
        machine.highpal[i] = cram_to_rgb565(machine.cram[i]);
    }
    for (uint16_t& v : machine.vsram) v = uint16_t(rng());

    uint8_t* reg = machine.video.reg;
    std::memset(reg, 0, 32);
    reg[1] = c.display ? 0x40 : 0x00;
    reg[2] = uint8_t(rng() & 0x38);
    reg[3] = 0x28;
    reg[4] = uint8_t(rng() & 0x07);
    reg[5] = 0x78;
    reg[7] = uint8_t(rng() & 0x3F);
    reg[11] = uint8_t(c.scroll_mode);
    reg[12] = c.wide ? 0x81 : 0x00;
    reg[13] = 0x3F;
    reg[16] = uint8_t(rng() & 0x33);

    const bool window_high = seed & 1;
    place_window(c, rng);

    const unsigned row_length = c.wide ? 64 : 32;
    for (unsigned r = 0; r < unsigned(c.lines / 8); ++r)
        for (unsigned col = 0; col < row_length; ++col)
            machine.vram[scene_window_names + r * row_length + col] =
                uint16_t((rng() & 0x7FFF) | (window_high ? 0x8000 : 0));

    write_row_scroll(c, scene_hscroll_table, rng);

    const int right_limit = c.wide ? 328 : 264;
    for (int n = 0; n < scene_sprites; ++n) {
        uint16_t* s = machine.vram + scene_sprite_table + 4 * n;
        s[0] = uint16_t(pick(128 - 40, 128 + c.lines + 8));
        s[1] = uint16_t((rng() & 0x0F00) | (n + 1 < scene_sprites ? n + 1 : 0));
        s[2] = uint16_t(rng());
        s[3] = uint16_t(pick(97, right_limit + 119));
    }
}

void save_pair(const std::string& name, const uint16_t* fast_lines, int lines) {
    const char* dir = std::getenv("VEXO_PNG_DIR");
    if (!dir || !*dir) return;
    png_write_rgb565((std::string(dir) + "/" + name + "_fast.png").c_str(), fast_lines, 320, lines,
                     fast_frame_width);
    png_write_rgb565((std::string(dir) + "/" + name + "_line.png").c_str(), &line_frame[0][0], 320,
                     lines, 320);
}

// Renders the scene both ways and counts the pixels that differ.
int differences_from_line_renderer(const Case& c, const std::string& name) {
    beam.picture_lines = c.lines;
    fast_render_frame();
    line_skip = 0;
    line_callback = collect_line;
    for (int y = 0; y < c.lines; ++y) render_line(y);
    line_callback = nullptr;
    // The lines the frontend takes from fast_frame: 32 pixels earlier in 32-cell mode.
    const uint16_t* fast_lines = fast_frame + 8 * fast_frame_width + 8 - (c.wide ? 0 : 32);
    int differences = 0, first_x = 0, first_y = 0;
    for (int y = 0; y < c.lines; ++y)
        for (int x = 0; x < 320; ++x)
            if (fast_lines[y * fast_frame_width + x] != line_frame[y][x] && !differences++)
                first_x = x, first_y = y;
    if (differences) ADD_FAILURE() << differences << " differ, first at x " << first_x << ", line " << first_y;
    if (differences || !name.empty()) save_pair(name.empty() ? "differs" : name, fast_lines, c.lines);
    return differences;
}

struct ShadowOff {
    uint32_t saved = core_options;
    ShadowOff() { core_options &= ~uint32_t(OPT_SHADOW); }
    ~ShadowOff() {
        core_options = saved;
        beam.picture_lines = 224;
    }
};

TEST(FastCompare, AgreesWithTheLineRendererPixelForPixel) {
    const Case cases[] = {
        {"40 cells, whole-plane scroll", true, 0, Window::none},
        {"40 cells, cell scroll", true, 2, Window::none},
        {"40 cells, line scroll changing per tile row", true, 3, Window::none},
        {"32 cells, line scroll changing per tile row", false, 3, Window::none},
        {"40 cells, window at the top", true, 0, Window::top},
        {"40 cells, window at the bottom", true, 3, Window::bottom},
        {"40 cells, right-hand window", true, 3, Window::right},
        {"32 cells, right-hand window", false, 0, Window::right},
        {"32 cells, window at the bottom", false, 2, Window::bottom},
        {"display disabled, 32 cells", false, 0, Window::none, false},
        {"240 lines, 40 cells, line scroll changing per tile row", true, 3, Window::none, true, 240},
        {"240 lines, 32 cells, cell scroll", false, 2, Window::none, true, 240},
        {"240 lines, window at the top", true, 0, Window::top, true, 240},
        {"240 lines, window at the bottom", false, 3, Window::bottom, true, 240},
        {"240 lines, display disabled", false, 0, Window::none, false, 240},
    };
    const ShadowOff shadow_off;
    for (const Case& c : cases) {
        for (uint32_t seed = 1; seed <= 24; ++seed) {
            SCOPED_TRACE(std::string(c.what) + ", seed " + std::to_string(seed));
            build_scene(c, seed);
            // The first scene of each case is kept for looking at, and every one that differs.
            differences_from_line_renderer(
                c, seed == 1 ? "compare_" + std::to_string(&c - cases) + "_" + std::to_string(seed) : "");
        }
    }
}

// Patterns that share their VRAM with the scene's name, sprite or scroll tables.
bool holds_a_table(unsigned pattern) {
    const uint8_t* reg = machine.video.reg;
    const unsigned tables[][2] = {
        {unsigned(reg[2] & 0x38) << 9, 4096}, {unsigned(reg[4] & 7) << 12, 4096},
        {scene_window_names, 64 * 32}, {scene_sprite_table, 4 * scene_sprites}, {scene_hscroll_table, 2 * 240}};
    const unsigned first = 16 * pattern, end = first + 16;
    for (const auto& t : tables)
        if (first < t[0] + t[1] && t[0] < end) return true;
    return false;
}

// Tiles drawn in one frame are drawn anew in the next when their pattern bytes or colours have
// changed in between, whichever half of the pattern and whatever else stayed the same.
TEST(FastCompare, ChangesBetweenFramesShowInTheNextFrame) {
    struct Change {
        const char* what;
        void (*apply)();
    };
    const Change changes[] = {
        {"row 1 of every other pattern and row 6 of every fourth, in VRAM directly",
         [] {
             for (unsigned p = 0; p < 0x800; p += 2) {
                 if (holds_a_table(p)) continue;
                 const unsigned word = p * 16 + (p % 4 ? 2 * 6 : 2 * 1);
                 machine.vram[word] = uint16_t(machine.vram[word] ^ 0x0F0F) | 0x1000;
             }
         }},
        {"the colours of palette 2",
         [] {
             for (int i = 33; i < 48; ++i) {
                 machine.cram[i] = uint16_t((machine.cram[i] ^ 0x0246) & 0x0EEE);
                 machine.highpal[i] = cram_to_rgb565(machine.cram[i]);
             }
         }},
    };
    const Case c = {"40 cells, line scroll changing per tile row", true, 3, Window::right};
    const ShadowOff shadow_off;
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        build_scene(c, 5);
        differences_from_line_renderer(c, "");
        change.apply();
        differences_from_line_renderer(c, "");
    }
}

}  // namespace

// Whole random VDP states: any table addresses, plane sizes, name-table entries and colours,
// sprites of every size, palette and flip along shuffled link chains, in both widths and both
// heights, with the register-12 shadow/highlight bit either way (the fast renderer has none, and
// the line renderer draws without it here). Kept to what the fast renderer draws alike: scroll
// per tile row, one vertical value per plane, vertical or right-hand windows of one priority,
// sprites within the per-line limit and no masking sprites. States follow one another without a
// reset, and every other one is the last one with a few colours and pattern rows changed, so
// that the decoded-tile cache meets both new and stale tiles.
class RandomState {
public:
    explicit RandomState(uint32_t seed) : rng(seed) {}

    Case build() {
        Case c{"random state", bool(rng() & 1), pick_scroll_mode(), Window(rng() % 4)};
        c.display = rng() % 16 != 0;
        c.lines = rng() % 4 == 0 ? 240 : 224;
        fill_vram();
        // Half the states draw everything from a few patterns, so that the same pattern meets
        // the cache under many palettes and flips in one frame.
        pool = rng() & 1 ? unsigned(pick(1, 24)) : 0;
        pool_first = unsigned(pick(0, 0x7FF));
        if (pool)
            for (unsigned w = 0; w < 0x8000; ++w)
                if (((w >> 4) - pool_first) % 0x800 >= pool + 16 && rng() & 1) machine.vram[w] = entry_word();
        for (int i = 0; i < 64; ++i) set_colour_entry(i, uint16_t(rng() & 0x0EEE));
        for (uint16_t& v : machine.vsram) v = uint16_t(rng() & 0x07FF);

        uint8_t* reg = machine.video.reg;
        std::memset(reg, 0, 32);
        reg[1] = c.display ? 0x40 : 0x00;
        reg[2] = uint8_t(rng() & 0x38);
        reg[4] = uint8_t(rng() & 0x07);
        reg[7] = uint8_t(rng() & 0x3F);
        reg[11] = uint8_t(c.scroll_mode);
        reg[12] = uint8_t((c.wide ? 0x81 : 0x00) | (rng() & 1 ? 0x08 : 0));
        // The tables this state writes apart from one another; the name tables of the planes
        // may lie over anything.
        do {
            reg[3] = uint8_t(rng() & 0x3E);
            reg[5] = uint8_t(rng() & 0x7F);
            reg[13] = uint8_t(rng() & 0x3F);
        } while (tables_overlap());
        reg[16] = uint8_t(rng() & 0x33);
        place_window(c, rng);

        window_of_one_priority(c);
        sprite_chain(c);
        write_row_scroll(c, scroll_range().first, rng);
        return c;
    }

    // A few colours and pattern rows of the last state changed; the tables stay as they are.
    void touch() {
        for (int n = pick(1, 4); n > 0; --n) set_colour_entry(pick(0, 63), uint16_t(rng() & 0x0EEE));
        for (int n = pick(1, 40); n > 0; --n) {
            const unsigned word = unsigned(pick(0, 0x7FFF));
            if (!in_a_table(word)) machine.vram[word] = pattern_word();
        }
    }

private:
    std::mt19937 rng;
    int pick(int lo, int hi) { return ::pick(rng, lo, hi); }
    int pick_scroll_mode() {
        static const int modes[] = {0, 2, 3};
        return modes[rng() % 3];
    }

    static void set_colour_entry(int i, uint16_t value) {
        machine.cram[i] = value;
        machine.highpal[i] = cram_to_rgb565(value);
    }

    // Pixels transparent about a third of the time, so tiles overlap visibly.
    uint16_t pattern_word() {
        uint16_t w = 0;
        for (int k = 0; k < 4; ++k) w = uint16_t(w << 4 | (rng() % 3 == 0 ? 0 : 1 + rng() % 15));
        return w;
    }

    unsigned pool = 0, pool_first = 0;
    // A name-table entry or sprite attribute: any priority, palette and flips, a pattern of the
    // pool when there is one.
    uint16_t entry_word() {
        const uint16_t w = uint16_t(rng());
        return pool ? uint16_t((w & 0xF800) | ((pool_first + rng() % pool) & 0x7FF)) : w;
    }

    // Patterns everywhere, a few wholly transparent; name tables then read them as entries of
    // every palette, flip and priority.
    void fill_vram() {
        for (unsigned p = 0; p < 0x800; ++p) {
            const bool empty = rng() % 8 == 0;
            for (unsigned w = 0; w < 16; ++w) machine.vram[p * 16 + w] = empty ? 0 : pattern_word();
        }
    }

    // Word ranges of the window, sprite and scroll tables as far as a state uses them.
    struct Range {
        unsigned first, length;
        bool holds(unsigned word) const { return ((word - first) & 0x7FFF) < length; }
        bool meets(const Range& o) const { return holds(o.first) || o.holds(first); }
    };
    static Range window_range() { return {window_names(machine.video.reg), 64 * 30}; }
    static Range sprite_range() { return {sprite_table(machine.video.reg), 4 * 80}; }
    static Range scroll_range() { return {hscroll_table(machine.video.reg), 2 * 240}; }
    static bool tables_overlap() {
        return window_range().meets(sprite_range()) || window_range().meets(scroll_range()) ||
               sprite_range().meets(scroll_range());
    }
    static bool in_a_table(unsigned word) {
        return window_range().holds(word) || sprite_range().holds(word) || scroll_range().holds(word);
    }
    static uint16_t& vram(unsigned word) { return machine.vram[word & 0x7FFF]; }

    void window_of_one_priority(const Case& c) {
        const unsigned names = window_names(machine.video.reg);
        const unsigned row_length = c.wide ? 64 : 32;
        const uint16_t high = rng() & 1 ? 0x8000 : 0;
        for (unsigned i = 0; i < row_length * 30; ++i) {
            uint16_t& e = vram(names + i);
            e = uint16_t((e & 0x7FFF) | high);
        }
    }

    // Sprites 0..n-1 linked in a shuffled order from sprite 0; positions anywhere but the
    // masking X values 0 and 1. Sprites that would take a line past the per-line limit are
    // moved above the picture.
    void sprite_chain(const Case& c) {
        const int examined_max = c.wide ? 80 : 64;
        const int n = pick(1, examined_max);
        std::vector<unsigned> order(size_t(n - 1));
        for (int i = 1; i < n; ++i) order[size_t(i - 1)] = unsigned(i);
        std::shuffle(order.begin(), order.end(), rng);
        order.insert(order.begin(), 0u);
        const unsigned table = sprite_range().first;
        for (int i = 0; i < n; ++i) {
            const unsigned s = table + 4 * order[size_t(i)];
            const unsigned link = i + 1 < n ? order[size_t(i + 1)] : 0;
            vram(s) = uint16_t(rng() % 4 ? pick(128 - 32, 128 + c.lines) : pick(0, 511));
            vram(s + 1) = uint16_t((rng() & 0x0F00) | link);
            vram(s + 2) = entry_word();
            vram(s + 3) = uint16_t(pick(2, 511));
        }
        const int max = c.wide ? 20 : 16, right_limit = c.wide ? 328 : 264;
        std::vector<int> on_line(size_t(c.lines), 0);
        for (int i = 0; i < n; ++i) {
            const unsigned s = table + 4 * order[size_t(i)];
            const int x = vram(s + 3) & 0x1FF;
            if (x < 97 || x - 120 >= right_limit) continue;
            const int top = int(vram(s) & 0x1FF) - 128;
            const int bottom = std::min(top + 8 * (((vram(s + 1) >> 8) & 3) + 1), c.lines);
            bool fits = true;
            for (int y = std::max(top, 0); y < bottom; ++y) fits &= on_line[size_t(y)] < max;
            if (!fits) {
                vram(s) = 0;
                continue;
            }
            for (int y = std::max(top, 0); y < bottom; ++y) ++on_line[size_t(y)];
        }
    }
};

TEST(FastCompare, RandomStatesAgree) {
    const ShadowOff shadow_off;
    RandomState state(0x5eed24);
    for (int i = 0; i < 400; ++i) {
        const Case c = state.build();
        SCOPED_TRACE("state " + std::to_string(i) + (c.wide ? ", 40 cells" : ", 32 cells") + ", " +
                     std::to_string(c.lines) + " lines");
        if (differences_from_line_renderer(c, "")) break;
        if (i % 2) {
            state.touch();
            SCOPED_TRACE("touched");
            if (differences_from_line_renderer(c, "")) break;
        }
    }
}
