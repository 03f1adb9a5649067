// Random memories, registers and port traffic: the sanitizer builds catch any access outside
// the arrays, and every pixel must still be one the palette and the shading can produce.
#include <random>
#include <set>

#include "tests/video/video_fixture.h"

namespace vdptest {
namespace {

using Hostile = VdpTest;

std::set<uint16_t> producible_pixels() {
    std::set<uint16_t> out{0};  // border black
    for (uint16_t p : machine.highpal) out.insert({p, shadowed(p), highlighted(p)});
    return out;
}

TEST_F(Hostile, RandomMemoriesAndRegistersRenderInsideTheirArrays) {
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        std::mt19937 rng(seed);
        for (uint16_t& w : machine.vram) w = uint16_t(rng());
        for (unsigned i = 0; i < 64; ++i) {
            machine.cram[i] = uint16_t(rng());
            machine.highpal[i] = cram_to_rgb565(machine.cram[i]);
            machine.vsram[i] = uint16_t(rng());
        }
        // Sprite tables of operator colours and X = 0 / 1 now and then.
        if (seed % 4 == 0) machine.cram[rng() & 63] = 0x003E, machine.cram[rng() & 63] = 0x003F;
        for (uint8_t& r : machine.video.reg) r = uint8_t(rng());
        machine.video.reg[1] |= 0x40;
        core_options = (seed & 1) ? uint32_t(OPT_SHADOW) : 0u;
        Frame f;
        render_into(f, int32_t(seed % 3));
        const std::set<uint16_t> ok = producible_pixels();
        int delivered = 0;
        for (int y = 0; y < 224; ++y) {
            delivered += f.delivered[y];
            if (!f.delivered[y]) continue;
            for (int x = 0; x < 320; ++x)
                ASSERT_TRUE(ok.count(f.at(x, y))) << "seed " << seed << " at " << x << "," << y;
            if (!(machine.video.reg[12] & 1)) {
                ASSERT_EQ(f.at(0, y), 0) << seed;
                ASSERT_EQ(f.at(319, y), 0) << seed;
            }
        }
        EXPECT_GT(delivered, 0) << seed;
        if (seed == 3) save_picture(f, "hostile_seed3");
    }
}

TEST_F(Hostile, RandomPortTrafficKeepsColoursInStep) {
    std::mt19937 rng(7);
    for (uint16_t& w : fake_bus.rom) w = uint16_t(rng());
    reg(1, 0x10);
    for (int i = 0; i < 6000; ++i) {
        const uint32_t address = 0xC00000 | (rng() & 0x1F);
        uint16_t value = uint16_t(rng());
        // Keep long DMAs rare so that the test stays quick.
        if ((address & 0x1C) == 0x04 && (value & 0xFF00) == 0x9400) value &= 0xFF03;
        if ((address & 0x1C) == 0x04 && (value & 0xFF00) == 0x8100) value |= 0x10;  // DMA stays on
        if (rng() & 1) vdp_port_write(address, value);
        else vdp_port_read(address);
    }
    for (unsigned i = 0; i < 64; ++i) ASSERT_EQ(machine.highpal[i], cram_to_rgb565(machine.cram[i])) << i;
    EXPECT_GT(fake_bus.reads, 0) << "some DMA ran";
    machine.video.reg[1] |= 0x40;
    Frame f;
    render_into(f);
    EXPECT_EQ(f.delivered[223], 1);
}

}  // namespace
}  // namespace vdptest
