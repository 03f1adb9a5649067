// YM2612 register interface, timers, lifecycle and output mixing.
#include <algorithm>
#include <cstring>

#include "sound/ym2612.h"
#include "sound/ym2612_engine.h"

Ym2612State ym2612;
void (*ym2612_dac_listener)(uint8_t value);

// False until ym2612_init has built the tables and connections.
static bool ym_ready;

uint8_t* ym2612_state_block() { return reinterpret_cast<uint8_t*>(&ym2612); }

static void mark_stale(Ym2612Channel& ch) { ch.op[0].phase_step = -1; }

// The timers count in sevenths of a chip clock, so that a scanline (3420 master clocks, the
// chip running at master / 7 on both standards) is a whole number of units and what is left
// of a count at the end of a line carries into the next. One count of timer A is 144 chip
// clocks, one of timer B 16 of those.
constexpr uint32_t timer_units_per_clock = 7, timer_units_per_line = 3420;
constexpr uint32_t timer_a_unit = 144 * timer_units_per_clock, timer_b_unit = 16 * timer_a_unit;
static uint32_t timer_a_period(uint32_t ta) { return timer_a_unit * (1024 - ta); }
static uint32_t timer_b_period(uint32_t tb) { return timer_b_unit * (256 - tb); }

static void set_timer_a(uint32_t ta) {
    Ym2612Chip& chip = ym2612.chip;
    if (ta == chip.ta) return;
    chip.ta = ta;
    chip.tac = timer_a_period(ta);
    chip.ta_count = 0;
}

static void write_global(uint8_t r, uint8_t v) {
    Ym2612Chip& chip = ym2612.chip;
    switch (r) {
    case 0x22: ym2612.lfo_step = (v & 8) ? ym2612.lfo_rates[v & 7] : 0; break;
    case 0x24: set_timer_a((uint32_t(v) << 2) | (chip.ta & 3)); break;
    case 0x25: set_timer_a((chip.ta & 0x3FC) | (v & 3)); break;
    case 0x26:
        if (v != chip.tb) {
            chip.tb = v;
            chip.tbc = timer_b_period(v);
            chip.tb_count = 0;
        }
        break;
    case 0x27:
        // Entering or leaving the per-operator frequency mode changes channel 3's phase steps.
        if ((v ^ chip.mode) & 0xC0) mark_stale(ym2612.ch[2]);
        chip.mode = v;
        if (v & 0x20) chip.timer_flags &= uint8_t(~2);
        if (v & 0x10) chip.timer_flags &= uint8_t(~1);
        break;
    case 0x28: {
        int c = v & 3;
        if (c == 3) break;
        if (v & 4) c += 3;
        static constexpr int slot_of_bit[4] = {0, 2, 1, 3};
        for (int b = 0; b < 4; ++b) {
            Ym2612Operator& op = ym2612.ch[c].op[slot_of_bit[b]];
            if (v & (0x10 << b)) {
                if (!op.key) {
                    op.key = 1;
                    op.phase = 0;
                    op.state = ENV_ATTACK;
                    op.ssg_flip = 0;
                }
            } else if (op.key) {
                op.key = 0;
                // An inverted SSG-EG envelope releases from the level it was putting out.
                if ((op.ssg & 8) && op.state > ENV_RELEASE && (((op.ssg >> 2) ^ op.ssg_flip) & 1)) {
                    op.env_level = (ssg_top - op.env_level) & 0x3FF;
                    op.state = ENV_RELEASE;
                    op.level_out = ym2612_env_out(op);
                }
                if (op.state > ENV_RELEASE) op.state = ENV_RELEASE;
            }
        }
        break;
    }
    case 0x2A:
        ym2612.dac_out = (int32_t(v) - 128) * 64;
        if (ym2612_dac_listener) ym2612_dac_listener(v);
        break;
    case 0x2B: ym2612.dac_enable = v & 0x80; break;
    default: break;
    }
}

static uint32_t rate_field(uint8_t v) { return (v & 31) ? 32 + 2 * uint32_t(v & 31) : 0; }

static void write_channel(uint32_t r, uint8_t v) {
    uint32_t c = r & 3;
    if (c == 3) return;
    const bool part1 = r >= 0x100;
    const uint32_t index = c + (part1 ? 3 : 0);
    Ym2612Channel& ch = ym2612.ch[index];
    Ym2612Operator& op = ch.op[(r >> 2) & 3];
    Ym2612Chip& chip = ym2612.chip;
    switch (r & 0xF0) {
    case 0x30:
        op.dt = chip.detune_table[(v >> 4) & 7];
        op.mul = (v & 15) ? 2 * uint32_t(v & 15) : 1;
        mark_stale(ch);
        break;
    case 0x40: op.tl = uint32_t(v & 0x7F) * 8; break;
    case 0x50: {
        op.ar = rate_field(v);
        const uint8_t ks_shift = uint8_t(3 - (v >> 6));
        if (ks_shift != op.ks_shift) {
            op.ks_shift = ks_shift;
            mark_stale(ch);
        }
        // The attack rate takes effect now even when the stale refresh finds ks_rate unchanged.
        const uint32_t index_ar = op.ar + op.ks_rate;
        if (index_ar < env_attack_limit) {
            op.ar_shift = env_rate_shift[index_ar];
            op.ar_row = env_rate_row[index_ar];
        } else {
            op.ar_shift = 0;
            op.ar_row = env_fastest_row;
        }
        break;
    }
    case 0x60:
        op.d1r = rate_field(v);
        op.d1r_shift = env_rate_shift[(op.d1r + op.ks_rate) & 127];
        op.d1r_row = env_rate_row[(op.d1r + op.ks_rate) & 127];
        op.am_mask = (v & 0x80) ? 0xFFFFFFFFu : 0;
        break;
    case 0x70:
        op.d2r = rate_field(v);
        op.d2r_shift = env_rate_shift[(op.d2r + op.ks_rate) & 127];
        op.d2r_row = env_rate_row[(op.d2r + op.ks_rate) & 127];
        break;
    case 0x80:
        op.sl = sustain_table[v >> 4];
        op.rr = 34 + 4 * uint32_t(v & 15);
        op.rr_shift = env_rate_shift[(op.rr + op.ks_rate) & 127];
        op.rr_row = env_rate_row[(op.rr + op.ks_rate) & 127];
        break;
    case 0x90: op.ssg = v & 15; break;
    case 0xA0: {
        Ym2612Ch3Special& sp = ym2612.ch3_special;
        switch (r & 0x0C) {
        case 0x0: {
            const uint32_t fn = v + 256 * uint32_t(chip.fnum_latch & 7), blk = chip.fnum_latch >> 3;
            ch.kcode = uint8_t(4 * blk | keycode_table[fn >> 7]);
            ch.fc = chip.fnum_table[2 * fn] >> (7 - blk);
            ch.block_fnum = 2048 * blk | fn;
            mark_stale(ch);
            break;
        }
        case 0x4: chip.fnum_latch = v & 0x3F; break;
        case 0x8:
            if (!part1) {
                const uint32_t fn = v + 256 * uint32_t(sp.fnum_latch & 7), blk = sp.fnum_latch >> 3;
                sp.kcode[c] = uint8_t(4 * blk | keycode_table[fn >> 7]);
                sp.fc[c] = chip.fnum_table[2 * fn] >> (7 - blk);
                sp.block_fnum[c] = 2048 * blk | fn;
                mark_stale(ym2612.ch[2]);
            }
            break;
        default:
            if (!part1) sp.fnum_latch = v & 0x3F;
            break;
        }
        break;
    }
    case 0xB0:
        if ((r & 0x0C) == 0) {
            ch.algo = v & 7;
            ch.fb = ((v >> 3) & 7) ? uint8_t(((v >> 3) & 7) + 6) : 0;
            ym2612_connect(ch, int(index));
        } else if ((r & 0x0C) == 4) {
            ym2612.pan &= ~(3u << (2 * index));
            ym2612.pan |= uint32_t(v >> 6) << (2 * index);
            ch.pms = 32 * (v & 7);
            ch.ams = am_depth_shift[(v >> 4) & 3];
        }
        break;
    default: break;
    }
}

// Writes that leave what the chip sounds as it is: the timers. Everything else is heard from
// the moment it is written.
static bool changes_sound(uint32_t reg, uint8_t value) {
    if (reg >= 0x24 && reg <= 0x26) return false;
    if (reg == 0x27) return ((value ^ ym2612.chip.mode) & 0xC0) != 0;
    return true;
}

bool ym2612_write_is_heard(int port, uint8_t value) {
    return (port & 1) && changes_sound((port & 2) ? 0x100u + ym2612.chip.address : ym2612.chip.address, value) &&
           ym2612.addr_a1 == uint32_t((port >> 1) & 1);
}

bool ym2612_ready() { return ym_ready; }

void ym2612_write(int port, uint8_t value) {
    switch (port & 3) {
    case 0:
        ym2612.chip.address = value;
        ym2612.addr_a1 = 0;
        break;
    case 2:
        ym2612.chip.address = value;
        ym2612.addr_a1 = 1;
        break;
    case 1: {
        if (ym2612.addr_a1 != 0) break;
        const uint8_t a = ym2612.chip.address;
        ym2612.regs[a] = value;
        if (a >= 0x20 && a < 0x30) write_global(a, value);
        else write_channel(a, value);
        break;
    }
    default:
        if (ym2612.addr_a1 != 1) break;
        ym2612.regs[0x100 + ym2612.chip.address] = value;
        write_channel(0x100u + ym2612.chip.address, value);
        break;
    }
}

uint8_t ym2612_read_status() { return ym2612.chip.timer_flags; }

void ym2612_reset_pin() {
    if (!ym_ready) return;
    ym2612_reset();
}

// One line of a running timer; true when it overflowed in it (a short period, timer A near
// 1023, can overflow more than once a line: the flag is set once).
static bool timer_advance(uint32_t& count, uint32_t period) {
    count += timer_units_per_line;
    if (count < period || period == 0) return false;
    count %= period;
    return true;
}

void ym2612_timer_line() {
    Ym2612Chip& chip = ym2612.chip;
    if ((chip.mode & 1) && timer_advance(chip.ta_count, chip.tac) && (chip.mode & 4)) chip.timer_flags |= 1;
    if ((chip.mode & 2) && timer_advance(chip.tb_count, chip.tbc) && (chip.mode & 8)) chip.timer_flags |= 2;
}

// Silences every operator and clears the timer values; their periods follow the values, so a
// timer started with TA or TB still 0 runs at the chip's longest period.
static void silence_and_clear_timers() {
    Ym2612Chip& chip = ym2612.chip;
    chip.mode = 0;
    chip.ta = chip.tb = 0;
    chip.tac = timer_a_period(0);
    chip.tbc = timer_b_period(0);
    for (Ym2612Channel& ch : ym2612.ch) {
        ch.fc = 0;
        for (Ym2612Operator& op : ch.op) {
            op.state = ENV_OFF;
            op.env_level = 1023;
            op.level_out = 1023;
            op.ssg_flip = 0;
        }
    }
}

void ym2612_init(uint32_t clock, int32_t rate) {
    std::memset(&ym2612, 0, sizeof ym2612);
    ym2612_build_tables();
    ym2612.chip.clock = clock;
    ym2612.chip.rate = rate > 0 ? uint32_t(rate) : 0;
    ym_ready = true;
    ym2612_reset();
}

void ym2612_reset() {
    std::memset(ym2612.regs, 0, sizeof ym2612.regs);
    ym2612_set_rate();
    ym2612.env_clock = ym2612.env_counter = 0;
    ym2612.chip.timer_flags = 0;
    ym2612.chip.ta_count = ym2612.chip.tb_count = 0;
    ym2612.chip.address = 0;
    ym2612.chip.fnum_latch = 0;
    ym2612.addr_a1 = 0;
    ym2612.ch3_special = {};
    ym2612.lfo_step = ym2612.lfo_phase = 0;
    ym2612.dac_out = 0;
    silence_and_clear_timers();
    for (Ym2612Channel& ch : ym2612.ch) {
        ch.op1_history[0] = ch.op1_history[1] = ch.delay_value = 0;
        for (Ym2612Operator& op : ch.op) op.key = op.phase = 0;
    }
    // Both speakers on: kept in regs too, so that a saved state reloads with the same panning.
    for (uint32_t r = 0xB6; r >= 0xB4; --r)
        for (uint32_t part : {0x000u, 0x100u}) {
            ym2612.regs[part + r] = 0xC0;
            write_channel(part + r, 0xC0);
        }
    for (uint32_t r = 0xB2; r >= 0x30; --r)
        for (uint32_t part : {0x000u, 0x100u}) write_channel(part + r, 0);
    ym2612.dac_enable = 0;
}

// The loaded chip is silent with every key released, so that the game's next key on sounds
// whatever the keys were before the load.
void ym2612_post_load() {
    const uint32_t a1 = ym2612.addr_a1 ? 1 : 0;
    silence_and_clear_timers();
    for (Ym2612Channel& ch : ym2612.ch)
        for (Ym2612Operator& op : ch.op) op.key = 0;
    for (uint32_t part = 0; part < 2; ++part) {
        const int address_port = part ? 2 : 0, data_port = address_port + 1;
        for (uint32_t a = 0; a < 256; ++a) {
            // An F-number low byte takes its block and high bits from the latch: replay the
            // latch register first so that every channel gets its own saved frequency.
            if ((a & 0xF4) == 0xA0 && (a & 3) != 3) {
                ym2612_write(address_port, uint8_t(a + 4));
                ym2612_write(data_port, ym2612.regs[part * 256 + a + 4]);
            }
            // Replaying the key register would start the last keyed channel again.
            if (part == 0 && a == 0x28) continue;
            ym2612_write(address_port, uint8_t(a));
            ym2612_write(data_port, ym2612.regs[part * 256 + a]);
        }
    }
    ym2612.addr_a1 = a1;
}

// Layout (little-endian; block offsets in the save state are these plus 4):
//   0 address, timer flags, F-number latch, channel 3 latch;
//   4 timer A count, timer B count, envelope counter, envelope clock, LFO phase (u32 each);
//  24 per channel: operator 1 history [2], delay value (s32 each);
//  96 per operator (channels in order, operators as held): phase u32, envelope level u16,
//     level out u16, envelope state u8 (bit 7: SSG-EG's alternate toggle), key u8;
// 336 reserved, 0.
namespace {
constexpr size_t extra_channels = 24, extra_operators = 96;
static_assert(extra_operators + 6 * 4 * 10 <= ym2612_extra_size);

void put16(uint8_t* p, uint32_t v) { p[0] = uint8_t(v), p[1] = uint8_t(v >> 8); }
void put32(uint8_t* p, uint32_t v) { put16(p, v), put16(p + 2, v >> 16); }
uint32_t get16(const uint8_t* p) { return p[0] | uint32_t(p[1]) << 8; }
uint32_t get32(const uint8_t* p) { return get16(p) | get16(p + 2) << 16; }
}  // namespace

void ym2612_save_extra(uint8_t* b) {
    const Ym2612State& y = ym2612;
    std::memset(b, 0, ym2612_extra_size);
    b[0] = y.chip.address;
    b[1] = y.chip.timer_flags;
    b[2] = y.chip.fnum_latch;
    b[3] = y.ch3_special.fnum_latch;
    const uint32_t words[] = {y.chip.ta_count, y.chip.tb_count, y.env_counter, y.env_clock, y.lfo_phase};
    for (size_t i = 0; i < 5; ++i) put32(b + 4 + 4 * i, words[i]);
    uint8_t* p = b + extra_channels;
    for (const Ym2612Channel& ch : y.ch) {
        put32(p, uint32_t(ch.op1_history[0]));
        put32(p + 4, uint32_t(ch.op1_history[1]));
        put32(p + 8, uint32_t(ch.delay_value));
        p += 12;
    }
    p = b + extra_operators;
    for (const Ym2612Channel& ch : y.ch)
        for (const Ym2612Operator& op : ch.op) {
            put32(p, op.phase);
            put16(p + 4, uint32_t(op.env_level));
            put16(p + 6, op.level_out);
            p[8] = uint8_t(op.state | op.ssg_flip << 7);
            p[9] = op.key ? 1 : 0;
            p += 10;
        }
}

void ym2612_load_extra(const uint8_t* b) {
    Ym2612State& y = ym2612;
    Ym2612Chip& chip = y.chip;
    chip.address = b[0];
    chip.timer_flags = b[1] & 3;
    chip.fnum_latch = b[2] & 0x3F;
    y.ch3_special.fnum_latch = b[3] & 0x3F;
    // Counts past their period would only be worked off one step per line or sample.
    chip.ta_count = get32(b + 4) % chip.tac;
    chip.tb_count = get32(b + 8) % chip.tbc;
    y.env_counter = get32(b + 12);
    y.env_clock = chip.env_clock_period ? get32(b + 16) % chip.env_clock_period : 0;
    y.lfo_phase = get32(b + 20);
    const uint8_t* p = b + extra_channels;
    // An operator puts out at most 13 bits and the delay holds the sum of at most three.
    for (Ym2612Channel& ch : y.ch) {
        ch.op1_history[0] = std::clamp(int32_t(get32(p)), -8192, 8191);
        ch.op1_history[1] = std::clamp(int32_t(get32(p + 4)), -8192, 8191);
        ch.delay_value = std::clamp(int32_t(get32(p + 8)), -32768, 32767);
        p += 12;
    }
    p = b + extra_operators;
    for (Ym2612Channel& ch : y.ch)
        for (Ym2612Operator& op : ch.op) {
            op.phase = get32(p);
            op.env_level = int32_t(std::min<uint32_t>(get16(p + 4), 1023));
            op.level_out = get16(p + 6);
            const uint8_t state = p[8] & 0x7F;
            op.state = state <= ENV_ATTACK ? state : uint8_t(ENV_OFF);
            op.ssg_flip = p[8] >> 7;
            op.key = p[9] ? 1 : 0;
            p += 10;
        }
}

static int16_t clamp16(int32_t v) { return int16_t(v < -32768 ? -32768 : v > 32767 ? 32767 : v); }

// Adds a channel sum to an output sample: saturating into 16 bits, or plainly into the wide
// mix that the output stage limits later.
static void add_out(int16_t& out, int32_t v) { out = clamp16(out + v); }
static void add_out(int32_t& out, int32_t v) { out += v; }

// The chip is rendered a block at a time, channel by channel: channels share only the LFO and
// the envelope clock, which the block records per sample first.
template <typename Sample>
static void render(Sample* buffer, int32_t n, bool stereo) {
    if (!ym_ready || !buffer || n <= 0) return;
    const bool special = ym2612.chip.mode & 0xC0;
    for (int c = 0; c < 6; ++c)
        if (ym2612.ch[c].op[0].phase_step == -1) ym2612_refresh(ym2612.ch[c], c == 2 && special);

    const bool dac = ym2612.dac_enable;
    int32_t left_mask[6], right_mask[6];
    for (int c = 0; c < 6; ++c) {
        left_mask[c] = (ym2612.pan >> (2 * c + 1)) & 1 ? -1 : 0;
        right_mask[c] = (ym2612.pan >> (2 * c)) & 1 ? -1 : 0;
    }
    static Ym2612Block block;
    static int32_t channel[ym2612_block_samples], left[ym2612_block_samples], right[ym2612_block_samples];
    for (int32_t done = 0; done < n;) {
        const int count = int(std::min<int32_t>(n - done, ym2612_block_samples));
        ym2612_fill_block(block, count);
        bool mixed = false;  // left and right hold a first channel
        for (int c = 0; c < 6; ++c) {
            Ym2612Channel& ch = ym2612.ch[c];
            if (c == 5 && dac) {
                ym2612_env_channel(ch, block, count);
                continue;
            }
            if (!ym2612_render_channel(ch, block, count, channel)) continue;
            const int32_t lm = stereo ? left_mask[c] : -1, rm = right_mask[c];
            if (!mixed) {
                for (int i = 0; i < count; ++i) {
                    left[i] = channel[i] & lm;
                    right[i] = channel[i] & rm;
                }
                mixed = true;
                continue;
            }
            for (int i = 0; i < count; ++i) {
                left[i] += channel[i] & lm;
                right[i] += channel[i] & rm;
            }
        }
        // Silence adds nothing to the samples already in the buffer.
        if (mixed && stereo) {
            Sample* p = buffer + 2 * done;
            for (int i = 0; i < count; ++i) {
                add_out(p[2 * i], left[i]);
                add_out(p[2 * i + 1], right[i]);
            }
        } else if (mixed) {
            Sample* p = buffer + done;
            for (int i = 0; i < count; ++i) add_out(p[i], left[i]);
        }
        done += count;
    }
}

void ym2612_update(int16_t* buffer, int32_t n, bool stereo) { render(buffer, n, stereo); }
void ym2612_mix(int32_t* buffer, int32_t n, bool stereo) { render(buffer, n, stereo); }

// The console's output DAC takes 9 bits of each channel's 14 (the accumulator saturates), and
// its resistor ladder adds an offset that jumps at zero: +4 steps at or above it, -3 below on a
// speaker the channel is panned to, -4 on one it is not (the offset reaches that speaker all
// the same). Kept in the 14-bit scale: a step is 32.
namespace {
constexpr int32_t ladder_step = 32;
struct LadderOut { int32_t on, off; };
inline LadderOut ladder(int32_t v) {
    const int32_t d = std::clamp(v, -8192, 8191) >> 5;
    const int32_t neg = d >> 31;  // -1 below zero: branch-free, so the block loop vectorises
    return {(d + 4 + (neg & -7)) * ladder_step, (4 + (neg & -8)) * ladder_step};
}
// The side a channel reaches with mask -1 where it is panned on, 0 where it is not.
inline int32_t ladder_side(LadderOut l, int32_t mask) { return (l.on & mask) | (l.off & ~mask); }
// Adds n samples of one channel through the ladder to both sides.
inline void ladder_add(const int32_t* in, int32_t* left, int32_t* right, int n, int32_t lm, int32_t rm) {
    for (int i = 0; i < n; ++i) {
        const LadderOut l = ladder(in[i]);
        left[i] += ladder_side(l, lm);
        right[i] += ladder_side(l, rm);
    }
}
}  // namespace

int32_t ym2612_rest_level() { return 6 * ladder(0).on; }

void ym2612_render_console(int32_t* left, int32_t* right, int32_t n, bool stereo) {
    if (n <= 0) return;
    std::fill_n(left, n, 0);
    if (stereo) std::fill_n(right, n, 0);
    if (!ym_ready) return;
    const bool special = ym2612.chip.mode & 0xC0;
    for (int c = 0; c < 6; ++c)
        if (ym2612.ch[c].op[0].phase_step == -1) ym2612_refresh(ym2612.ch[c], c == 2 && special);
    static Ym2612Block block;
    static int32_t channel[ym2612_block_samples];
    // Mono callers give no right side: its half of the ladder goes here.
    static int32_t scratch[ym2612_block_samples];
    for (int32_t done = 0; done < n;) {
        const int count = int(std::min<int32_t>(n - done, ym2612_block_samples));
        ym2612_fill_block(block, count);
        int32_t held_left = 0, held_right = 0;  // channels that stay put through the block
        for (int c = 0; c < 6; ++c) {
            Ym2612Channel& ch = ym2612.ch[c];
            const int32_t lm = !stereo || ((ym2612.pan >> (2 * c + 1)) & 1) ? -1 : 0;
            const int32_t rm = (ym2612.pan >> (2 * c)) & 1 ? -1 : 0;
            int32_t held;
            if (c == 5 && ym2612.dac_enable) {
                ym2612_env_channel(ch, block, count);
                held = ym2612.dac_out;
            } else if (ym2612_render_channel(ch, block, count, channel)) {
                ladder_add(channel, left + done, stereo ? right + done : scratch, count, lm, rm);
                continue;
            } else {
                held = 0;
            }
            const LadderOut l = ladder(held);
            held_left += ladder_side(l, lm);
            held_right += ladder_side(l, rm);
        }
        for (int i = 0; i < count; ++i) left[done + i] += held_left;
        if (stereo)
            for (int i = 0; i < count; ++i) right[done + i] += held_right;
        done += count;
    }
}
