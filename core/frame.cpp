// The frame scheduler: interleaves the 68000, the Z80, the sound stepping and the renderer
// scanline by scanline (accurate loop), or in large slices with one picture at the end (fast loop).
#include <cassert>

#include "core/machine.h"
#include "core/idle_skip.h"
#include "core/m68k_side.h"
#include "sound/sound.h"
#include "video/video.h"

namespace {

struct FrameTiming {
    int lines;
    int32_t cpu_line, z80_line;
};
constexpr FrameTiming ntsc{262, cpu_line_cycles_ntsc, 228};
constexpr FrameTiming pal{312, cpu_line_cycles_pal, 227};
// The fast loop runs the picture in 16 blocks: of 14 lines, or 15 with 240 lines.
constexpr int fast_blocks = 16;

const FrameTiming& timing() { return machine.misc.pal ? pal : ntsc; }

bool z80_running() { return (core_options & OPT_Z80) && machine.misc.z80_run && !machine.misc.z80_reset_held; }

// The picture begins. An interrupt still pending stays so until the 68000 takes it.
void frame_start_status() {
    VideoState& v = machine.video;
    if (v.reg[1] & 0x40) v.status &= ~0x08u;
    if (v.reg[12] & 0x02) v.status ^= 0x10;
}

void vertical_blank_start() {
    machine.video.status |= 0x08;
    vdp_irq_raise(VDP_VINT);
}

// A pad whose data port has not been written for 26 lines falls back to its first phase.
void six_button_timeout() {
    for (int p = 0; p < 2; ++p) {
        uint8_t t = machine.misc.pad_timeout[p];
        machine.misc.pad_timeout[p] = uint8_t(t + 1);
        if (t > 25) machine.misc.pad_th_phase[p] = 0;
    }
}

int32_t run_z80_to(int32_t target) {
    z80_slice_target = target;
    return z80_run_slice(target - cycles_z80_done);
}

}  // namespace

int frame_accurate() {
    beam_frame_start();
    const FrameTiming& t = timing();
    const int visible_lines = beam.picture_lines;
    VideoState& v = machine.video;
    cycles_68k_done = cycles_z80_done = 0;
    int32_t cpu_target = 0, z80_target = 0;
    int hint_counter = 0;
    v.status |= 0x08;
    for (int y = 0; y < t.lines; ++y) {
        if (core_options & OPT_SIX_BUTTON) six_button_timeout();
        if (y == 0) {
            hint_counter = v.reg[10];
            frame_start_status();
        }
        cpu_target += t.cpu_line;
        machine.misc.scanline = int16_t(y);
        if (y <= visible_lines) {
            if (hint_counter < 0) {
                hint_counter = v.reg[10];
                vdp_irq_raise(VDP_HINT);
            }
            if (y == visible_lines) {
                vertical_blank_start();
                if (z80_running()) z80_raise_irq(&z80_ctx);
            }
        }
        cycles_68k_done += cpu68k_run(cpu_target - cycles_68k_done);
        z80_target += t.z80_line;
        if (z80_running()) cycles_z80_done += run_z80_to(z80_target);
        else cycles_z80_done = z80_target;
        if (core_options & OPT_YM2612) sound_line(y);
        if (y < visible_lines && !skip_render) render_line(y);
        --hint_counter;
    }
    return 0;
}

namespace {

// The fast loop's running targets, shared by its three steps.
struct FastFrame {
    const FrameTiming& t;
    const bool fm = core_options & OPT_YM2612;
    const int vblank_lines = t.lines - beam.picture_lines;
    const int block_lines = beam.picture_lines / fast_blocks;
    const int32_t cpu_vblank = vblank_lines * t.cpu_line;
    const int32_t z80_vblank = vblank_lines * t.z80_line;
    const int32_t cpu_block = block_lines * t.cpu_line;
    const int32_t z80_block = block_lines * t.z80_line;
    int32_t cpu_target = 0;
    int32_t z80_target = 0;
    int sound_next = 0;            // the next sound line to step
    int sound_end = vblank_lines;  // where the Z80 and the sound are to be stepped to

    explicit FastFrame(const FrameTiming& timing) : t(timing) {
        beam.blank_cycles = cpu_vblank;
        beam.line_cycles = t.cpu_line;
        beam.line_reciprocal = uint32_t((uint64_t(1) << 32) / uint32_t(t.cpu_line) + 1);
    }

    // The 68000 up to frame cycle `target`; the V counter reads its way there.
    void run_68k_to(int32_t target) {
        beam.run_end = target;
        cycles_68k_done += cpu68k_run(target - cycles_68k_done);
    }

    // Z80 time, with the per-line sound stepping while FM is emulated, up to sound line `end`.
    // The 68000 has run over these lines already and the sound steps do not look at the Z80,
    // so a Z80 waiting on its own RAM may be skipped through them.
    void z80_lines_to(int end) {
        while (sound_next < end) {
            z80_target += t.z80_line;
            idle_skip.z80_extension = (end - sound_next - 1) * t.z80_line;
            cycles_z80_done += run_z80_to(z80_target);
            sound_line(sound_next++);
        }
        assert(idle_skip.z80_ahead == 0);
        idle_skip.z80_extension = 0;
    }

    // First, so that the game's vertical-interrupt handler has made its changes to the video
    // memories before the one picture of the frame is drawn from them at the end.
    void vertical_blank() {
        vertical_blank_start();
        run_68k_to(cpu_vblank);
        if (z80_running()) {
            z80_raise_irq(&z80_ctx);
            if (fm) {
                z80_lines_to(sound_end);
            } else {
                z80_slice_target = z80_vblank;
                z80_run_slice(z80_vblank);
                z80_target = cycles_z80_done = z80_vblank;
            }
        } else {
            z80_target = cycles_z80_done = z80_vblank;
        }
        machine.misc.pad_th_phase[0] = machine.misc.pad_th_phase[1] = 0;
        frame_start_status();
    }

    // The visible part in blocks, with the idle test before each one so that a game waiting for
    // the next interrupt stops costing 68000 time as soon as it starts waiting. Returns the
    // blocks left when it went idle (0: all ran).
    int visible_blocks() {
        cpu_target = cpu_vblank + cpu_block;
        int blocks = fast_blocks;
        while (blocks > 0) {
            // A 68000 held by a transfer past this block runs nothing in it.
            if (cycles_68k_done < cpu_target) {
                // A 68000 that comes back to the same registers after two instructions only
                // waits for the next interrupt: stop emulating it for the rest of the frame. One
                // that read the V counter on the way waits for a line instead, which comes this
                // frame. A transfer those two start holds the 68000 all the same.
                uint8_t before[cpu68k_snapshot_size], after[cpu68k_snapshot_size];
                const uint32_t hv_reads = beam.hv_reads;
                const int32_t stalled = dma_stall_cycles;
                cpu68k_snapshot(before);
                beam.run_end = cycles_68k_done;
                cpu68k_run(0);
                beam.run_end = cycles_68k_done - cpu68k_ctx.cycles;
                cpu68k_run(0);
                cpu68k_snapshot(after);
                cycles_68k_done += dma_stall_cycles - stalled;
                if (std::memcmp(before, after, sizeof before) == 0 && beam.hv_reads == hv_reads) break;
                run_68k_to(cpu_target);
            }
            if (z80_running()) {
                if (fm) {
                    sound_end += block_lines;
                    z80_lines_to(sound_end);
                } else {
                    z80_target += z80_block;
                    cycles_z80_done += run_z80_to(z80_target);
                }
            } else {
                z80_target = cycles_z80_done = z80_vblank;
            }
            cpu_target += cpu_block;
            --blocks;
        }
        return blocks;
    }

    // Last: a busy game gets its remaining time in one run, an idle one still has its sound
    // lines stepped so that the music keeps time with the frame.
    void tail(int blocks_left) {
        if (blocks_left == 0) {
            run_68k_to(cpu_target + cpu_block);
            if (z80_running()) cycles_z80_done += run_z80_to(z80_target + z80_block);
        } else if (fm && z80_running()) {
            z80_lines_to(sound_end + block_lines * blocks_left);
        }
    }
};

// What the fast loop's last picture was drawn from: a frame that changes none of it hands that
// picture over again instead of drawing it.
struct DrawnPicture {
    bool valid;
    uint64_t generation;
    uint32_t options;
    int lines;
    bool operator==(const DrawnPicture&) const = default;
};
DrawnPicture fast_drawn;

void fast_picture() {
    const DrawnPicture now{true, vdp_generation, core_options, beam.picture_lines};
    if (keep_unchanged_pictures && now == fast_drawn) {
        ++idle_skip.pictures_kept;
        return;
    }
    fast_render_frame();
    fast_drawn = now;
}

}  // namespace

int frame_fast() {
    beam_frame_start();
    cycles_68k_done = cycles_z80_done = 0;
    machine.misc.scanline = -100;
    FastFrame f{timing()};
    f.vertical_blank();
    f.tail(f.visible_blocks());
    if (!skip_render) fast_picture();
    return 0;
}

int machine_frame() {
    const bool stereo = core_options & OPT_STEREO;
    // A transfer that would outlast the frame ends with it.
    dma_stall_cycles = vdp_busy_until = 0;
    if (sound_buffer) std::memset(sound_buffer, 0, size_t(samples_per_frame) * (stereo ? 4 : 2));
    if (core_options & OPT_FAST) frame_fast();
    else frame_accurate();
    idle_skip.cpu68k_cycles += uint32_t(cycles_68k_done);
    idle_skip.z80_cycles += uint32_t(cycles_z80_done);
    if (sound_buffer) sound_frame_end();
    return 0;
}
