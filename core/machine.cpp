// Machine lifecycle: initialise, insert a cartridge, reset with the region decision and the
// cartridge RAM detection.
#include "core/machine.h"

#include <cstdlib>

#include "core/bus.h"
#include "core/m68k_side.h"
#include "core/savestate.h"
#include "core/z80_side.h"
#include "sound/sound.h"
#include "video/video.h"

int machine_init() {
    std::memset(&machine, 0, sizeof machine);
    ++vdp_generation;
    pads[0] = pads[1] = 0;
    std::memset(&cpu68k_ctx, 0, sizeof cpu68k_ctx);
    z80_init();
    bus_install();
    std::free(cart_ram.data);  // a second init without machine_exit must not leak
    cart_ram.data = nullptr;
    cart_ram.detect_pending = 1;
    beam_frame_start();
    return 0;
}

int cartridge_insert(uint8_t* image, uint32_t size) {
    machine.rom = image;
    machine.romsize = image ? size : 0;
    state_set_cartridge(image, machine.romsize);
    machine_reset(1);
    return 0;
}

int machine_exit() {
    std::free(cart_ram.data);
    cart_ram.data = nullptr;
    std::free(bank_map.swap_buffer);
    bank_map.swap_buffer = nullptr;
    return 0;
}

int screen_cells() { return (machine.video.reg[12] & 1) ? 40 : 32; }

// The V counter's sequences. The console's 50 Hz frame has 313 lines; this one has 312, so its
// counter leaves out the first value after the jump (0xCA, or 0xD2 with 240 lines) and every
// other line reads what it reads on the console.
struct VSequence {
    int32_t lines, jump_line, jump_back;
};
constexpr VSequence ntsc_sequence{262, 0xEB, 6};        // 0x00-0xEA, 0xE5-0xFF
constexpr VSequence pal_sequence{312, 0x103, 56};       // 0x00-0xFF, 0x00-0x02, 0xCB-0xFF
constexpr VSequence pal_tall_sequence{312, 0x10B, 56};  // 0x00-0xFF, 0x00-0x0A, 0xD3-0xFF

void beam_frame_start() {
    // A 60 Hz machine ignores the 240-line bit.
    const bool tall = machine.misc.pal && (machine.video.reg[1] & 0x08);
    const VSequence& s = !machine.misc.pal ? ntsc_sequence : tall ? pal_tall_sequence : pal_sequence;
    beam.picture_lines = tall ? 240 : 224;
    beam.lines = s.lines;
    beam.v_jump_line = s.jump_line;
    beam.v_jump_back = s.jump_back;
}

// Region mask bits: 1 Japan (NTSC), 2 Japan PAL, 4 USA, 8 Europe.
static unsigned region_mask(uint32_t field) {
    unsigned mask = 0;
    for (int shift = 24; shift >= 0; shift -= 8) {
        unsigned c = (field >> shift) & 0xFF;
        if (c <= 0x20) continue;
        if (c == 'J') mask |= 1;
        else if (c == 'U') mask |= 4;
        else if (c == 'E') mask |= 8;
        else if (c >= '0' && c <= '9') mask |= c - '0';
        else if (c >= 'A' && c <= 'F') mask |= c - 'A' + 10;
        else if (c >= 'a' && c <= 'f') mask |= c - 'a' + 10;
    }
    return mask;
}

static CoreRegion region_choice = CORE_REGION_AUTO;

void machine_set_region(CoreRegion region) {
    region_choice = region <= CORE_REGION_EUROPE ? region : CORE_REGION_AUTO;
}

static void choose_region() {
    // Version register bits 7-6 and the video standard of each CoreRegion.
    static constexpr struct {
        uint8_t version, pal;
    } console[] = {{0x80, 0}, {0x00, 0}, {0x80, 0}, {0xC0, 1}};
    uint8_t version = console[region_choice].version;
    uint8_t pal = console[region_choice].pal;
    if (region_choice == CORE_REGION_AUTO) {
        unsigned mask = region_mask(bus_read32(0x1F0));
        if (mask & 8) version = 0xC0, pal = 1;
        else if (mask & 4) version = 0x80;
        else if (mask & 2) version = 0x40, pal = 1;
        else if (mask & 1) version = 0x00;
    }
    machine.misc.hw_version = version | 0x20;
    machine.misc.pal = pal;
    machine.video.status = (machine.video.status & ~1u) | pal;
}

// The header's declaration is read through the 68000 read path, so a cartridge too short to
// hold it reads zeros there instead of bytes past its image.
static int detect_cart_ram() {
    uint32_t start = 0x200000, end = 0x203FFF;
    if (bus_read8(0x1B0) == 'R' && bus_read8(0x1B1) == 'A' && (bus_read8(0x1B2) & 0x40)) {
        uint32_t s = bus_read32(0x1B4) & 0x00FFFF00;
        uint32_t e = bus_read32(0x1B8);
        int32_t size = int32_t(e - s + 1);
        if (size >= 1 && size < 0x40000) start = s, end = e;
    }
    cart_ram.start = start;
    cart_ram.end = end;
    std::free(cart_ram.data);
    cart_ram.data = static_cast<uint8_t*>(std::calloc(end - start + 1, 1));
    if (!cart_ram.data) return 1;
    cart_ram.detect_pending = 0;
    return 0;
}

int machine_reset(int hard) {
    if (machine.romsize == 0) return 1;
    cpu68k_reset();
    z80_reset();
    std::memset(&machine.video, 0, sizeof machine.video);
    cpu68k_set_irq(0);  // a VDP just reset has nothing pending
    std::memset(machine.vram, 0, sizeof machine.vram);
    ++vdp_generation;
    std::memset(&machine.misc, 0, sizeof machine.misc);
    if (hard) std::memset(&machine, 0, offsetof(Machine, rom));
    choose_region();
    beam_frame_start();
    sound_rerate(core_options);
    if (cart_ram.detect_pending && detect_cart_ram()) return 1;
    // Nothing of the image lies under the window, so it is readable from the start.
    if (machine.romsize <= cart_ram.start) machine.misc.sram_reg = 1;
    return 0;
}
