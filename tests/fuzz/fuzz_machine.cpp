// The whole machine on a random 68000 program, with random VDP, Z80, FM and tone-generator
// writes between its frames. Input: one byte of options (bit 0 the fast loop, bit 1 PAL, bit 2
// the Z80 released to run whatever its RAM holds), the length of the program in 16-bit words
// (one byte, times 8), the program placed at 0x200 (every exception vector leads there), then
// records of four bytes: kind, address byte, value word.
#include "core/bus.h"
#include "tests/fuzz/fuzz_common.h"

namespace {

constexpr uint32_t program_at = 0x200;
constexpr int frames = 3;

void put16(std::vector<uint8_t>& image, uint32_t a, uint16_t v) {
    // The core holds words in host order: the byte of address a at index a ^ 1.
    image[a ^ 1] = uint8_t(v >> 8);
    image[(a + 1) ^ 1] = uint8_t(v);
}

void apply(const uint8_t* r) {
    const uint8_t address = r[1];
    const uint16_t value = uint16_t(r[2] << 8 | r[3]);
    switch (r[0] & 7) {
    case 0: bus_write16(0xC00004, value); break;                      // VDP control
    case 1: bus_write16(0xC00000, value); break;                      // VDP data
    case 2: bus_write8(0xA00000 | (uint32_t(value) & 0x1FFF), address); break;  // Z80 RAM
    case 3: bus_write8(0xA04000 | (address & 3), uint8_t(value)); break;        // FM
    case 4: bus_write8(0xC00011, uint8_t(value)); break;               // tone generator
    case 5: bus_write16(0xA11100 | (address & 0x100), value); break;   // Z80 bus request, reset
    case 6: bus_write8(0xA10001 | (address & 0x1E), uint8_t(value)); break;  // I/O ports
    default: bus_write32(0xFF0000 | (uint32_t(address) << 8), uint32_t(value) * 0x10001u); break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const uint8_t how = data[0];
    const size_t words = std::min<size_t>(size_t(data[1]) * 8, (size - 2) / 2);
    std::vector<uint8_t> image(program_at + 2 * words + 8, 0);
    put16(image, 0, 0x00FF);
    put16(image, 2, 0xFE00);
    for (uint32_t v = 1; v < 64; ++v) put16(image, 4 * v, 0), put16(image, 4 * v + 2, uint16_t(program_at));
    image[0x1F0 ^ 1] = (how & 2) ? 'E' : 'U';
    for (size_t i = 0; i < words; ++i) put16(image, uint32_t(program_at + 2 * i), uint16_t(data[2 + 2 * i] << 8 | data[3 + 2 * i]));
    const uint8_t* records = data + 2 + 2 * words;
    const size_t record_count = (size - 2 - 2 * words) / 4;

    CoreConfig config;
    if (how & 1) config.options |= OPT_FAST;
    core_init(config);
    const uint32_t length = uint32_t(image.size());
    image.resize(((length + 3) & ~3u) + 4, 0);  // the padding the loader gives its images
    core_insert(image.data(), length);
    if (how & 4) {
        bus_write16(0xA11200, 0x100);
        bus_write16(0xA11100, 0);
    }
    const uint64_t sum = fuzz_image_sum(image.data(), length);
    for (int f = 0; f < frames; ++f) {
        const size_t from = record_count * size_t(f) / frames, to = record_count * size_t(f + 1) / frames;
        for (size_t i = from; i < to; ++i) apply(records + 4 * i);
        fuzz_run_frames(1, image.data(), length, sum);
    }
    core_eject();
    return 0;
}
