// The VDP as the 68000 sees it: data port, control port (registers and two-word commands),
// status word and H/V counter.
#include "core/state.h"
#include "video/vdp.h"
#include "video/video.h"

namespace {

// The values are the access codes decode_command builds; a code with no case in vdp_data_write or
// vdp_data_read moves no data but still advances the address.
enum Access : uint8_t {
    VRAM_READ = 0,
    VRAM_WRITE = 1,
    CRAM_WRITE = 3,
    VSRAM_READ = 4,
    VSRAM_WRITE = 5,
    CRAM_READ = 8,
};

// Code bits 1-0 come from command bits 31-30 and bits 3-2 from bits 5-4; address bits 13-0 come
// from bits 29-16 and bits 15-14 from bits 1-0. So 0x40020010 gives access 5 (VSRAM_WRITE) at
// address 2.
void decode_command() {
    VideoState& v = machine.video;
    const uint32_t c = v.command;
    v.access = uint8_t(((c >> 2) & 0x0C) | (c >> 30));
    v.addr = uint16_t(((c >> 16) & 0x3FFF) | ((c & 3) << 14));
}

void advance_addr() {
    VideoState& v = machine.video;
    v.addr = uint16_t(v.addr + v.reg[15]);
}

void irq_update() {
    if (vdp_irq_output) vdp_irq_output(vdp_irq_level());
}

void control_write(uint16_t value) {
    VideoState& v = machine.video;
    if (v.command_pending) {
        v.command = (v.command & 0xFFFF0000u) | value;
        v.command_pending = 0;
        decode_command();
        if (v.command & 0x80) vdp_dma();
        return;
    }
    if ((value & 0xC000) == 0x8000) {
        const unsigned r = (value >> 8) & 0x1F;
        v.reg[r] = uint8_t(value);
        ++vdp_generation;
        if (r <= 1) irq_update();  // the interrupt enables
        return;
    }
    v.command = (v.command & 0xFFFFu) | uint32_t(value) << 16;
    v.command_pending = 1;
}

void data_write(uint16_t value) {
    VideoState& v = machine.video;
    // A lone first word is completed with the second word of the previous command.
    if (v.command_pending) {
        decode_command();
        if (v.command & 0x80) vdp_dma();
    }
    v.command_pending = 0;
    if ((v.command & 0x80) && (v.reg[1] & 0x10) && (v.reg[23] & 0xC0) == 0x80) {
        // One data write starts one fill; the writes after it are plain writes.
        vdp_fill(value);
        v.command &= ~0x80u;
    } else {
        vdp_data_write(value);
    }
}

// A status read also drops a lone first command word, so the next control word is read afresh.
uint16_t status_read() {
    MiscState& m = machine.misc;
    machine.video.command_pending = 0;
    const uint8_t p = m.poll_counter;
    // FIFO empty/full and horizontal blank take turns so that polling loops end.
    uint32_t result = vdp_status() | ((p & 4) ? 0x3520u : 0x3620u) | ((p & 2) ? 4u : 0u);
    m.poll_counter = uint8_t(p + 1);
    return uint16_t(result);
}

uint16_t hv_read() {
    ++beam.hv_reads;
    const int line = beam_line();
    const unsigned vcount = unsigned(line >= beam.v_jump_line ? line - beam.v_jump_back : line);
    // Widened so that no cycle budget can overflow the subtraction.
    const int64_t h = (int64_t(-12) - int64_t(cpu68k_ctx.cycles)) >> 1;
    return uint16_t(((vcount & 0xFF) << 8) | (uint32_t(h) & 0xFF));
}

}  // namespace

void (*vdp_irq_output)(int level);

uint16_t vdp_status() {
    const VideoState& v = machine.video;
    return uint16_t(v.status | ((v.irq_pending & VDP_VINT) ? 0x80u : 0u) | (vdp_dma_busy() ? 0x02u : 0u));
}

int vdp_irq_level() {
    const VideoState& v = machine.video;
    if ((v.irq_pending & VDP_VINT) && (v.reg[1] & 0x20)) return 6;
    if ((v.irq_pending & VDP_HINT) && (v.reg[0] & 0x10)) return 4;
    return 0;
}

void vdp_irq_raise(uint8_t which) {
    machine.video.irq_pending |= which;
    irq_update();
}

int32_t vdp_irq_ack(int32_t level) {
    machine.video.irq_pending &= uint8_t(~(level == 6 ? VDP_VINT : level == 4 ? VDP_HINT : 0));
    return vdp_irq_level();
}
uint64_t vdp_generation;

void vdp_data_write(uint16_t value) {
    VideoState& v = machine.video;
    if (v.access & 1) ++vdp_generation;  // the three writes
    switch (v.access) {
    case VRAM_WRITE:
        machine.vram[(v.addr >> 1) & 0x7FFF] = value;
        break;
    case CRAM_WRITE: {
        const unsigned i = (v.addr >> 1) & 0x3F;
        machine.cram[i] = value;
        machine.highpal[i] = colour_convert(value);
        break;
    }
    case VSRAM_WRITE:
        machine.vsram[(v.addr >> 1) & 0x3F] = value;
        break;
    default:
        break;
    }
    advance_addr();
}

uint16_t vdp_data_read() {
    VideoState& v = machine.video;
    uint16_t result = 0;
    switch (v.access) {
    case VRAM_READ: result = machine.vram[(v.addr >> 1) & 0x7FFF]; break;
    case CRAM_READ: result = machine.cram[(v.addr >> 1) & 0x3F]; break;
    case VSRAM_READ: result = machine.vsram[(v.addr >> 1) & 0x3F]; break;
    default: break;
    }
    advance_addr();
    return result;
}

void vdp_port_write(uint32_t address, uint16_t value) {
    // Address bits 1-0 are ignored, so offsets 4 and 6 both reach the control port.
    switch (address & 0x1C) {
    case 0x00: data_write(value); break;
    case 0x04: control_write(value); break;
    default: break;
    }
}

uint16_t vdp_port_read(uint32_t address) {
    switch (address & 0x1C) {
    case 0x00: return vdp_data_read();
    case 0x04: return status_read();
    case 0x08: return hv_read();
    default: return 0;
    }
}
