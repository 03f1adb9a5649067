// A cartridge image built in the test and a freshly started machine around it.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/bus.h"
#include "core/machine.h"
#include "core/m68k_side.h"

// The constructor writes a stack pointer, a start address and a region code; the rest stays zero.
// The image is longer than size: 0x10000 gives 0x10004 bytes.
struct TestCartridge {
    std::vector<uint8_t> image;  // core byte order, padded as the loader pads

    explicit TestCartridge(uint32_t size = 0x10000) : image(((size + 3) & ~3u) + 4, 0), size(size) {
        put32(0, 0x00FFFE00);  // stack
        put32(4, 0x00000200);  // reset
        region("JUE ");
    }
    uint32_t size;

    // Address a is kept at index a ^ 1: put16(0x100, 0x5345) leaves 0x45 at index 0x100 and 0x53
    // at 0x101. The address must lie within the image.
    void put8(uint32_t a, uint8_t v) { image[a ^ 1] = v; }
    void put16(uint32_t a, uint16_t v) { put8(a, uint8_t(v >> 8)), put8(a + 1, uint8_t(v)); }
    void put32(uint32_t a, uint32_t v) { put16(a, uint16_t(v >> 16)), put16(a + 2, uint16_t(v)); }
    void region(const char* four) {
        for (int i = 0; i < 4; ++i) put8(0x1F0 + i, uint8_t(four[i]));
    }
    void declare_ram(uint32_t start, uint32_t end, uint8_t kind = 0xF8) {
        put8(0x1B0, 'R'), put8(0x1B1, 'A'), put8(0x1B2, kind), put8(0x1B3, 0x20);
        put32(0x1B4, start), put32(0x1B8, end);
    }
};

class MachineTest : public ::testing::Test {
protected:
    TestCartridge cart;
    // Tests fill cart before calling this, and a test may call it again with other options.
    void start(uint32_t options = OPT_SIX_BUTTON) {
        machine_init();
        core_options = options;
        ASSERT_EQ(cartridge_insert(cart.image.data(), cart.size), 0);
    }
    // Takes the cartridge out while cart's memory still exists.
    void TearDown() override {
        cartridge_insert(nullptr, 0);
        machine_exit();
    }
};
