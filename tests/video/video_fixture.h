// A VDP driven through its ports the way a program drives it, a fake 68000 memory for DMA, and
// a frame of 224 rendered lines collected from the line callback.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "core/machine.h"
#include "tools/common/png_write.h"
#include "video/video.h"

namespace vdptest {

// 68000 memory seen by DMA: a 128 KB cartridge at 0 and work RAM at 0xFF0000; anything else
// reads 0xDEAD. Every read is counted.
struct FakeBus {
    uint16_t rom[0x10000];
    uint16_t ram[0x8000];
    int reads;
    uint32_t last;
};
inline FakeBus fake_bus;

inline uint32_t fake_read16(uint32_t a) {
    fake_bus.reads++;
    fake_bus.last = a;
    if (a < 0x20000) return fake_bus.rom[(a >> 1) & 0xFFFF];
    if (a >= 0xFF0000 && a <= 0xFFFFFF) return fake_bus.ram[(a >> 1) & 0x7FFF];
    return 0xDEAD;
}

constexpr uint32_t data_port = 0xC00000;
constexpr uint32_t ctrl_port = 0xC00004;

// VDP access codes as a program writes them (CD5-CD0; CD5 asks for DMA).
enum Code : unsigned { VRAM_R = 0, VRAM_W = 1, CRAM_W = 3, VSRAM_R = 4, VSRAM_W = 5, CRAM_R = 8 };
constexpr unsigned DMA = 0x20;

inline void reg(unsigned n, unsigned v) { vdp_port_write(ctrl_port, uint16_t(0x8000 | n << 8 | (v & 0xFF))); }
inline void command(unsigned code, unsigned addr) {
    vdp_port_write(ctrl_port, uint16_t((code & 3) << 14 | (addr & 0x3FFF)));
    vdp_port_write(ctrl_port, uint16_t((code & 0x3C) << 2 | (addr >> 14 & 3)));
}
inline void data(uint16_t v) { vdp_port_write(data_port, v); }

inline void reset_vdp() {
    std::memset(&machine.video, 0, sizeof machine.video);
    std::memset(machine.vram, 0, sizeof machine.vram);
    std::memset(machine.cram, 0, sizeof machine.cram);
    std::memset(machine.vsram, 0, sizeof machine.vsram);
    for (uint16_t& p : machine.highpal) p = cram_to_rgb565(0);
    std::memset(&machine.misc, 0, sizeof machine.misc);
    std::memset(&fake_bus, 0, sizeof fake_bus);
    vdp_dma_read16 = fake_read16;
    vdp_irq_output = nullptr;
    cpu68k_ctx.cycles = 0;
    cpu68k_budget = cycles_68k_done = 0;
    vdp_busy_until = dma_stall_cycles = 0;
    core_options = 0;
    beam = BeamState{};  // a 60 Hz frame
    beam.picture_lines = 224;
    beam.lines = 262;
    beam.v_jump_line = 0xEB;
    beam.v_jump_back = 6;
    line_skip = 0;
    line_callback = nullptr;
}

// Colour RAM value from 3-bit channels.
constexpr uint16_t rgb(unsigned r, unsigned g, unsigned b) { return uint16_t(b << 9 | g << 5 | r << 1); }

inline void set_colour(unsigned index, uint16_t value) {
    command(CRAM_W, 2 * index);
    data(value);
}

// A pattern through the data port: rows[r] holds the 8 pixels of row r, pixel 0 in bits 31-28.
inline void write_pattern(unsigned number, const std::array<uint32_t, 8>& rows) {
    reg(15, 2);
    command(VRAM_W, number * 32);
    for (uint32_t r : rows) data(uint16_t(r >> 16)), data(uint16_t(r));
}
inline void solid_pattern(unsigned number, unsigned v) {
    write_pattern(number, {0x11111111u * v, 0x11111111u * v, 0x11111111u * v, 0x11111111u * v,
                           0x11111111u * v, 0x11111111u * v, 0x11111111u * v, 0x11111111u * v});
}
inline void vram_word(unsigned byte_address, uint16_t v) {
    reg(15, 2);
    command(VRAM_W, byte_address);
    data(v);
}
inline void vsram_word(unsigned index, uint16_t v) {
    reg(15, 2);
    command(VSRAM_W, 2 * index);
    data(v);
}

// The usual layout of the scene tests: plane A names at 0xC000, window at 0xB000, plane B at
// 0xE000, sprites at 0xD800, scroll table at 0xFC00, 64 x 32 planes.
constexpr unsigned plane_a_at = 0xC000, window_at = 0xB000, plane_b_at = 0xE000;
constexpr unsigned sprites_at = 0xD800, hscroll_at = 0xFC00;
inline void standard_layout(bool wide = true) {
    reg(1, 0x44);  // display on
    reg(2, plane_a_at >> 10);
    reg(3, window_at >> 10);
    reg(4, plane_b_at >> 13);
    reg(5, sprites_at >> 9);
    reg(7, 0);
    reg(11, 0);
    reg(12, wide ? 0x81 : 0x00);
    reg(13, hscroll_at >> 10);
    reg(15, 2);
    reg(16, 0x01);
    reg(17, 0);
    reg(18, 0);
}
inline void plane_entry(unsigned table, unsigned width, unsigned col, unsigned row, uint16_t e) {
    vram_word(table + 2 * (row * width + col), e);
}
inline void fill_plane(unsigned table, unsigned width, unsigned height, uint16_t e) {
    reg(15, 2);
    command(VRAM_W, table);
    for (unsigned i = 0; i < width * height; ++i) data(e);
}
// Sprite n of the table: y, x are the raw 9-bit positions (+128), size w x h cells.
inline void sprite(unsigned n, unsigned y, unsigned x, unsigned w, unsigned h, unsigned link,
                   uint16_t attr) {
    reg(15, 2);
    command(VRAM_W, sprites_at + 8 * n);
    data(uint16_t(y));
    data(uint16_t((w - 1) << 10 | (h - 1) << 8 | link));
    data(attr);
    data(uint16_t(x));
}

// A whole frame from render_line, as the frontend receives it.
struct Frame {
    std::array<uint16_t, 320 * 224> px{};
    std::array<int, 224> delivered{};  // callback calls per line
    uint16_t at(int x, int y) const { return px[y * 320 + x]; }
};
inline Frame* capture;
inline int32_t skip_after_line0;
inline int32_t collect(int32_t line, const uint16_t* pixels) {
    if (line >= 0 && line < 224) {
        std::memcpy(&capture->px[line * 320], pixels, 320 * sizeof(uint16_t));
        capture->delivered[line]++;
    }
    return line == 0 ? skip_after_line0 : 0;
}
inline void render_into(Frame& f, int32_t skip = 0) {
    capture = &f;
    skip_after_line0 = skip;
    line_callback = collect;
    for (int y = 0; y < 224; ++y) render_line(y);
    line_callback = nullptr;
    capture = nullptr;
}
inline Frame render_frame(int32_t skip = 0) {
    Frame f;
    render_into(f, skip);
    return f;
}

inline std::string picture_path(const std::string& name) {
    return std::string(VEXO_VIDEO_PICTURES) + "/" + name + ".png";
}
// The picture, and a copy three times the size for looking at details.
inline void save_picture(const Frame& f, const std::string& name) {
    png_write_rgb565(picture_path(name).c_str(), f.px.data(), 320, 224, 320);
    std::vector<uint16_t> big(960 * 672);
    for (int y = 0; y < 672; ++y)
        for (int x = 0; x < 960; ++x) big[y * 960 + x] = f.px[(y / 3) * 320 + x / 3];
    png_write_rgb565(picture_path(name + "_x3").c_str(), big.data(), 960, 672, 960);
}

inline uint64_t frame_hash(const Frame& f) {
    uint64_t h = 1469598103934665603ull;
    for (uint16_t p : f.px) {
        h = (h ^ (p & 0xFF)) * 1099511628211ull;
        h = (h ^ (p >> 8)) * 1099511628211ull;
    }
    return h;
}

inline uint16_t colour(unsigned index) { return machine.highpal[index & 0x3F]; }
inline uint16_t shadowed(uint16_t p) { return uint16_t((p >> 1) & 0x7BEF); }
inline uint16_t highlighted(uint16_t p) { return uint16_t(shadowed(p) | 0x8410); }

// Sixteen distinct colours per palette (entry 0 of each stays black) and patterns 1-15 of one
// solid colour each, so that a pixel's value names the layer that drew it.
inline void scene_palette() {
    static const uint16_t base[16] = {
        rgb(0, 0, 0), rgb(7, 0, 0), rgb(0, 7, 0), rgb(0, 0, 7), rgb(3, 3, 3), rgb(7, 7, 0),
        rgb(7, 7, 7), rgb(7, 0, 7), rgb(0, 7, 7), rgb(4, 2, 0), rgb(2, 4, 6), rgb(6, 2, 4),
        rgb(1, 5, 1), rgb(5, 1, 1), rgb(1, 1, 5), rgb(6, 6, 2)};
    reg(15, 2);
    command(CRAM_W, 0);
    for (unsigned p = 0; p < 4; ++p)
        for (unsigned i = 0; i < 16; ++i) data(i ? uint16_t(base[i] ^ (p * 0x0202)) : 0);
}
inline void solid_patterns() {
    for (unsigned v = 1; v < 16; ++v) solid_pattern(v, v);
}

class VdpTest : public ::testing::Test {
protected:
    void SetUp() override { reset_vdp(); }
    void TearDown() override { reset_vdp(); }
};

}  // namespace vdptest
