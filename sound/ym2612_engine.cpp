// YM2612 operator engine: tables, connections, phase and envelope generators, LFO.
#include "sound/ym2612_engine.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <numbers>

int32_t level_table[ym2612_level_size + ym2612_level_tail];
uint32_t sine_table[1024];
int32_t pm_table[128 * 8 * 32];
Ym2612Work ym2612_work;

// Round half up of n / 2, the chip's table rounding.
static int round_half(int n) { return (n >> 1) + (n & 1); }

void ym2612_build_tables() {
    for (int x = 0; x < 256; ++x) {
        const double m = std::floor(65536.0 / std::pow(2.0, (x + 1) / 256.0));
        const int n = round_half(int(m) >> 4) * 4;
        for (int i = 0; i < 13; ++i) {
            level_table[2 * x + 512 * i] = n >> i;
            level_table[2 * x + 1 + 512 * i] = -(n >> i);
        }
    }
    for (int i = 0; i < 1024; ++i) {
        const double m = std::sin((2 * i + 1) * std::numbers::pi / 1024.0);
        const double o = 8.0 * std::log2(1.0 / std::fabs(m)) * 32.0;
        sine_table[i] = uint32_t(2 * round_half(int(2.0 * o))) + (m < 0.0 ? 1u : 0u);
    }
    for (int f = 0; f < 128; ++f)
        for (int d = 0; d < 8; ++d)
            for (int s = 0; s < 8; ++s) {
                int v = 0;
                for (int b = 0; b < 7; ++b)
                    if (f & (1 << b)) v += pm_base_table[size_t(8 * b + d)][size_t(s)];
                const int base = 256 * f + 32 * d;
                pm_table[base + s] = v;
                pm_table[base + (s ^ 7) + 8] = v;
                pm_table[base + s + 16] = -v;
                pm_table[base + (s ^ 7) + 24] = -v;
            }
}

// Table entries of very low output rates exceed 32 bits; they saturate rather than wrap.
static uint32_t to_u32(double v) {
    if (!(v > 0.0)) return 0;
    return v >= 4294967295.0 ? 0xFFFFFFFFu : uint32_t(v);
}

void ym2612_set_rate() {
    Ym2612Chip& chip = ym2612.chip;
    // At its own rate the chip steps exactly once per sample.
    chip.freq_ratio = !chip.rate                                    ? 0.0
                      : int32_t(chip.rate) == ym2612_own_rate(chip.clock) ? 1.0
                                                                    : double(chip.clock) / double(chip.rate) / 144.0;
    const double ratio = chip.freq_ratio;
    chip.env_clock_step = to_u32(ratio * 65536.0);
    chip.env_clock_period = 3 * 65536;
    for (int d = 0; d < 4; ++d)
        for (int i = 0; i < 32; ++i) {
            const int32_t v = int32_t(to_u32(detune_base[d][i] * ratio * 64.0) & 0x7FFFFFFF);
            chip.detune_table[d][i] = v;
            chip.detune_table[d + 4][i] = -v;
        }
    for (int i = 0; i < 4096; ++i) chip.fnum_table[i] = to_u32(i * ratio * 2048.0);
    for (int i = 0; i < 8; ++i)
        ym2612.lfo_rates[i] = to_u32(ratio * 16777216.0 / lfo_period_samples[i]);
}

// The renderer follows the same routes, resolved at compile time per algorithm.
void ym2612_connect(Ym2612Channel& ch, int index) {
    Ym2612Work& w = ym2612_work;
    int32_t* const targets[6] = {&w.c1, &w.c2, &w.m2, &w.delay, &w.channel_out[index], nullptr};
    const Ym2612Route& r = ym2612_routes[ch.algo & 7];
    ch.op1_dest = targets[r.op1];
    ch.op2_dest = targets[r.op2];
    ch.op3_dest = targets[r.op3];
    ch.op4_dest = targets[TO_OUT];
    ch.delay_dest = targets[r.delay];
}

static void rate_pair(uint32_t index, uint8_t& shift, uint8_t& row) {
    shift = env_rate_shift[index & 127];
    row = env_rate_row[index & 127];
}

void ym2612_env_rates(Ym2612Operator& op) {
    const uint32_t attack = op.ar + op.ks_rate;
    if (attack < env_attack_limit) {
        rate_pair(attack, op.ar_shift, op.ar_row);
    } else {
        op.ar_shift = 0;
        op.ar_row = env_fastest_row;
    }
    rate_pair(op.d1r + op.ks_rate, op.d1r_shift, op.d1r_row);
    rate_pair(op.d2r + op.ks_rate, op.d2r_shift, op.d2r_row);
    rate_pair(op.rr + op.ks_rate, op.rr_shift, op.rr_row);
}

static void refresh_op(Ym2612Operator& op, uint32_t fc, uint8_t kcode) {
    op.phase_step = int32_t(((fc + uint32_t(op.dt[kcode & 31])) * op.mul) >> 1);
    const uint8_t ks = uint8_t(kcode >> op.ks_shift);
    if (ks != op.ks_rate) {
        op.ks_rate = ks;
        ym2612_env_rates(op);
    }
}

void ym2612_refresh(Ym2612Channel& ch, bool ch3_special) {
    if (ch3_special) {
        const Ym2612Ch3Special& sp = ym2612.ch3_special;
        refresh_op(ch.op[0], sp.fc[1], sp.kcode[1]);
        refresh_op(ch.op[2], sp.fc[2], sp.kcode[2]);
        refresh_op(ch.op[1], sp.fc[0], sp.kcode[0]);
        refresh_op(ch.op[3], ch.fc, ch.kcode);
        return;
    }
    refresh_op(ch.op[0], ch.fc, ch.kcode);
    refresh_op(ch.op[2], ch.fc, ch.kcode);
    refresh_op(ch.op[1], ch.fc, ch.kcode);
    refresh_op(ch.op[3], ch.fc, ch.kcode);
}

static inline void lfo_step() {
    Ym2612Work& w = ym2612_work;
    if (!ym2612.lfo_step) {
        w.am_value = w.pm_value = 0;
        return;
    }
    ym2612.lfo_phase += ym2612.lfo_step;
    const uint32_t pos = (ym2612.lfo_phase >> 24) & 127;
    w.am_value = pos < 64 ? 2 * pos : 2 * (63 - (pos & 63));
    w.pm_value = pos >> 2;
}

void ym2612_lfo_step() { lfo_step(); }

// The counter shift and step row of the operator's current envelope state; false when off.
static inline bool env_pair(const Ym2612Operator& op, uint32_t& shift, uint32_t& row) {
    switch (op.state) {
    case ENV_ATTACK: shift = op.ar_shift; row = op.ar_row; return true;
    case ENV_DECAY: shift = op.d1r_shift; row = op.d1r_row; return true;
    case ENV_SUSTAIN: shift = op.d2r_shift; row = op.d2r_row; return true;
    case ENV_RELEASE: shift = op.rr_shift; row = op.rr_row; return true;
    default: return false;
    }
}

// The attenuation the envelope puts out: SSG-EG's inversion reflects it within its range.
static inline uint32_t env_attenuation(const Ym2612Operator& op) {
    const bool inverted = ((op.ssg >> 2) ^ op.ssg_flip) & 1;
    if ((op.ssg & 8) && inverted && op.state != ENV_RELEASE && op.state != ENV_OFF)
        return uint32_t(ssg_top - op.env_level) & 0x3FF;
    return uint32_t(op.env_level);
}

uint32_t ym2612_env_out(const Ym2612Operator& op) { return env_attenuation(op) + op.tl; }

// SSG-EG works in the top half of the range only: a level that reaches its end repeats the
// attack (turning the phase back to 0 unless it alternates), or holds: at the end of the range
// when the hold leaves the output inverted (full level), else silent. A repeat goes through the
// attack at the attack rate; only the fastest rates are back at full level at once.
static inline void ssg_end(Ym2612Operator& op) {
    const uint8_t ssg = op.ssg;
    if (op.state == ENV_RELEASE) {
        op.env_level = 1023;
        op.state = ENV_OFF;
        return;
    }
    if (ssg & 1) {
        if (ssg & 2) op.ssg_flip = 1;
        op.env_level = ((ssg >> 2) ^ op.ssg_flip) & 1 ? ssg_top : 1023;
        return;
    }
    if (ssg & 2) op.ssg_flip ^= 1;
    else op.phase = 0;
    if (op.ar_row == env_fastest_row) {
        op.env_level = 0;
        op.state = op.sl == 0 ? ENV_SUSTAIN : ENV_DECAY;
    } else {
        op.state = ENV_ATTACK;
    }
}

static inline void env_step_op(Ym2612Operator& op, uint32_t counter) {
    uint32_t shift, row;
    const bool ssg = op.ssg & 8;
    if (env_pair(op, shift, row) && (counter & ((1u << shift) - 1)) == 0) {
        int32_t inc = env_step_table[row + ((counter >> shift) & 7)];
        if (ssg && op.state != ENV_ATTACK) inc = op.env_level < ssg_top ? 4 * inc : 0;
        switch (op.state) {
        case ENV_ATTACK:
            op.env_level += (inc * ~op.env_level) >> 4;
            if (op.env_level <= 0) {
                op.env_level = 0;
                // Sustain level 0 is reached by the attack itself.
                op.state = op.sl == 0 ? ENV_SUSTAIN : ENV_DECAY;
            }
            break;
        case ENV_DECAY:
            op.env_level += inc;
            if (uint32_t(op.env_level) >= op.sl) op.state = ENV_SUSTAIN;
            break;
        case ENV_SUSTAIN:
            op.env_level += inc;
            if (op.env_level >= 1023) op.env_level = 1023;
            break;
        default:
            op.env_level += inc;
            if (op.env_level >= 1023) {
                op.env_level = 1023;
                op.state = ENV_OFF;
            }
            break;
        }
    }
    if (ssg && op.env_level >= ssg_top && op.state != ENV_OFF && op.state != ENV_ATTACK) ssg_end(op);
    op.level_out = ym2612_env_out(op);
}

// True when no envelope clock from..to (counter values after from, up to to) can change the
// operator's level or state; such an operator only refreshes level_out on each clock.
static bool env_idle(const Ym2612Operator& op, uint64_t from, uint64_t to) {
    uint32_t shift, row;
    if (!env_pair(op, shift, row)) return true;
    if (op.ssg & 8) return false;
    if (row == env_zero_row) {
        switch (op.state) {
        case ENV_ATTACK: return op.env_level > 0;
        case ENV_DECAY: return uint32_t(op.env_level) < op.sl;
        case ENV_SUSTAIN: return true;
        default: return op.env_level < 1023;
        }
    }
    if (op.state == ENV_SUSTAIN && op.env_level >= 1023) return true;
    return (((from >> shift) + 1) << shift) > to;
}

static inline void env_step_channel(Ym2612Channel& ch, uint32_t counter) {
    for (Ym2612Operator& op : ch.op) env_step_op(op, counter);
}

void ym2612_env_step() {
    for (Ym2612Channel& ch : ym2612.ch) env_step_channel(ch, ym2612.env_counter);
}

// One operator sample from its level_table row (level_row of its attenuation: envelope, total
// level, AM) and the sine phase index. From attenuation 832 on every row holds only zeros.
static inline const int32_t* level_row(uint32_t e) {
    return level_table + 8 * std::min(e, ym2612_silent_attenuation);
}
static inline int32_t op_out(const int32_t* row, uint32_t index) { return row[sine_table[index & 1023]]; }

namespace {
// The connection accumulators of one sample; the routes pick among them at compile time.
struct Acc {
    int32_t c1 = 0, c2 = 0, m2 = 0, delay = 0, out = 0;
};
template <Ym2612Dest D>
inline int32_t& pick(Acc& a) {
    if constexpr (D == TO_C1) return a.c1;
    else if constexpr (D == TO_C2) return a.c2;
    else if constexpr (D == TO_M2) return a.m2;
    else if constexpr (D == TO_DELAY) return a.delay;
    else return a.out;
}

// A channel's envelopes through a block. Between the clocks that can step an operator (a
// multiple of its rate's counter period) the levels stay put, so the renderer only stops at the
// samples holding such clocks.
struct EnvRun {
    uint32_t counter;       // envelope counter after the clocks done so far
    uint32_t active;        // operators a clock of this block may still step
    uint32_t idle_refresh;  // idle operators whose level_out is stale until the first clock
    int next;               // the next sample to stop at, n when none
};

// The first sample at or after from whose clocks reach the d-th clock from here, n when none;
// the clocks of the samples before it are added to counter, as they step nothing.
inline int clock_sample(const Ym2612Block& block, int from, int n, uint32_t d, uint32_t& counter) {
    for (int j = from; j < n; ++j) {
        const uint32_t t = block.env_ticks[j];
        if (t >= d) return j;
        d -= t;
        counter += t;
    }
    return n;
}

// Clocks from the current counter to the next one that may step an active operator.
inline uint32_t clocks_to_step(const Ym2612Channel& ch, uint32_t counter, uint32_t active) {
    uint32_t d = 0xFFFFFFFFu;
    for (uint32_t m = active; m; m &= m - 1) {
        uint32_t shift, row;
        if (!env_pair(ch.op[std::countr_zero(m)], shift, row)) continue;
        d = std::min(d, ((((counter >> shift) + 1) << shift) - counter));
    }
    return d;
}

inline EnvRun env_start(const Ym2612Channel& ch, const Ym2612Block& block, int n) {
    EnvRun r{block.env_counter, 0, 0, n};
    if (!block.env_total) return r;
    uint32_t stale = 0;
    for (int k = 0; k < 4; ++k) {
        const Ym2612Operator& op = ch.op[k];
        if (!env_idle(op, block.env_counter, uint64_t(block.env_counter) + block.env_total)) r.active |= 1u << k;
        if (op.level_out != ym2612_env_out(op)) stale |= 1u << k;
    }
    r.idle_refresh = stale & ~r.active;
    if (stale) r.next = clock_sample(block, 0, n, 1, r.counter);
    else if (r.active) r.next = clock_sample(block, 0, n, clocks_to_step(ch, r.counter, r.active), r.counter);
    return r;
}

// Runs the clocks of sample r.next and finds the next sample to stop at.
inline void env_advance(Ym2612Channel& ch, const Ym2612Block& block, int n, EnvRun& r) {
    const int i = r.next;
    for (uint32_t t = block.env_ticks[i]; t; --t) {
        ++r.counter;
        for (uint32_t m = r.active; m; m &= m - 1) env_step_op(ch.op[std::countr_zero(m)], r.counter);
    }
    for (; r.idle_refresh; r.idle_refresh &= r.idle_refresh - 1) {
        Ym2612Operator& op = ch.op[std::countr_zero(r.idle_refresh)];
        op.level_out = ym2612_env_out(op);
    }
    const uint64_t from = uint64_t(block.env_counter) + (r.counter - block.env_counter);
    const uint64_t to = uint64_t(block.env_counter) + block.env_total;
    for (uint32_t m = r.active; m; m &= m - 1)
        if (env_idle(ch.op[std::countr_zero(m)], from, to)) r.active &= ~(1u << std::countr_zero(m));
    r.next = r.active ? clock_sample(block, i + 1, n, clocks_to_step(ch, r.counter, r.active), r.counter) : n;
}

// The LFO's F-number offset v applied to a block and F-number: the doubled F-number wraps in
// its 12 bits and the block stays, so a block-7 note near F-number 2047 never falls to block 0.
// The detune keeps the key code of the written F-number: the chip takes it from the register.
struct PmFreq { uint32_t fc, kc; };
inline PmFreq pm_freq(uint32_t block_fnum, int32_t v, uint32_t kcode) {
    const uint32_t blk = (block_fnum >> 11) & 7;
    const uint32_t fn = uint32_t(int32_t(2 * (block_fnum & 0x7FF)) + v) & 0xFFF;
    return {ym2612.chip.fnum_table[fn] >> (7 - blk), kcode & 31};
}
inline uint32_t pm_step(const Ym2612Operator& op, PmFreq f) {
    return ((f.fc + uint32_t(op.dt[f.kc])) * op.mul) >> 1;
}

// What the phase modulation of a channel works from. The offsets depend on the F-number, so
// channel 3 in its per-operator frequency mode has a row for each operator: operators 1, 3 and
// 2 take registers 0xA9, 0xA8 and 0xAA (and their blocks), operator 4 the channel's.
struct Pm {
    const int32_t* row[4];  // null when the channel has no PM; row[1-3] used only per operator
    uint32_t block_fnum[4];
    uint32_t kcode[4];
    int32_t last[4];
    bool per_op;
};
inline const int32_t* pm_row(uint32_t block_fnum, int32_t pms) {
    return &pm_table[256 * ((block_fnum >> 4) & 0x7F) + uint32_t(pms)];
}
inline Pm pm_start(const Ym2612Channel& ch) {
    Pm pm{};
    if (!ch.pms) return pm;
    pm.per_op = &ch == &ym2612.ch[2] && (ym2612.chip.mode & 0xC0);
    constexpr int special_slot[3] = {1, 0, 2};
    for (int k = 0; k < 4; ++k) {
        const bool own = pm.per_op && k < 3;
        pm.block_fnum[k] = own ? ym2612.ch3_special.block_fnum[special_slot[k]] : ch.block_fnum;
        pm.kcode[k] = own ? ym2612.ch3_special.kcode[special_slot[k]] : ch.kcode;
        pm.row[k] = pm_row(pm.block_fnum[k], ch.pms);
    }
    return pm;
}
// The operators' phase steps for LFO step `lfo`; true when one changed.
inline bool pm_apply(const Ym2612Channel& ch, Pm& pm, uint32_t lfo, uint32_t* st) {
    if (!pm.per_op) [[likely]] {
        const int32_t v = pm.row[0][lfo];
        if (v == pm.last[0]) return false;
        pm.last[0] = v;
        if (!v) {
            for (int k = 0; k < 4; ++k) st[k] = uint32_t(ch.op[k].phase_step);
        } else {
            const PmFreq f = pm_freq(ch.block_fnum, v, ch.kcode);
            for (int k = 0; k < 4; ++k) st[k] = pm_step(ch.op[k], f);
        }
        return true;
    }
    bool changed = false;
    for (int k = 0; k < 4; ++k) {
        const int32_t v = pm.row[k][lfo];
        if (v == pm.last[k]) continue;
        pm.last[k] = v;
        st[k] = v ? pm_step(ch.op[k], pm_freq(pm.block_fnum[k], v, pm.kcode[k])) : uint32_t(ch.op[k].phase_step);
        changed = true;
    }
    return changed;
}

// True when the channel's output is 0 through the block: every operator is past the level
// table and cannot come back within it (only an attack lowers the attenuation, and TL changes
// reach level_out at the first clock), and nothing is left in the feedback or delay.
inline bool channel_silent(const Ym2612Channel& ch) {
    if (ch.op1_history[0] | ch.op1_history[1] | ch.delay_value) return false;
    for (const Ym2612Operator& op : ch.op)
        if (op.state == ENV_ATTACK || (op.ssg & 8) || op.level_out < ym2612_silent_attenuation ||
            ym2612_env_out(op) < ym2612_silent_attenuation)
            return false;
    return true;
}
}  // namespace

// A silent channel still turns its phases and envelopes.
static void pass_silent(Ym2612Channel& ch, const Ym2612Block& block, int n) {
    EnvRun env = env_start(ch, block, n);
    while (env.next < n) env_advance(ch, block, n, env);
    Pm pm = pm_start(ch);
    if (!block.lfo || !pm.row[0]) {
        for (Ym2612Operator& op : ch.op) op.phase += uint32_t(n) * uint32_t(op.phase_step);
        return;
    }
    uint32_t st[4], ph[4];
    for (int k = 0; k < 4; ++k) {
        st[k] = uint32_t(ch.op[k].phase_step);
        ph[k] = ch.op[k].phase;
    }
    for (int i = 0; i < n; ++i) {
        pm_apply(ch, pm, block.pm[i], st);
        for (int k = 0; k < 4; ++k) ph[k] += st[k];
    }
    for (int k = 0; k < 4; ++k) ch.op[k].phase = ph[k];
}

// One channel through a block: the channel calculation of each sample with the connections of
// algorithm Algo and the operator levels held in locals. Without the LFO the levels change only
// where the envelopes step; with it AM and PM are applied per sample. Without feedback operator 1
// does not depend on its last outputs.
template <int Algo, bool Lfo, bool Feedback>
static void render(Ym2612Channel& ch, const Ym2612Block& block, int n, int32_t* out) {
    constexpr Ym2612Route route = ym2612_routes[Algo];
    Ym2612Operator& o1 = ch.op[0];
    Ym2612Operator& o3 = ch.op[1];
    Ym2612Operator& o2 = ch.op[2];
    Ym2612Operator& o4 = ch.op[3];
    uint32_t ph1 = o1.phase, ph3 = o3.phase, ph2 = o2.phase, ph4 = o4.phase;
    int32_t h0 = ch.op1_history[0], h1 = ch.op1_history[1], delay_value = ch.delay_value;
    // Shifting the feedback sum left by fb and taking bits 16-25 of its sum with the phase
    // takes the same bits as shifting it right by 16 - fb.
    const uint32_t fb_shift = Feedback ? 16u - ch.fb : 0u;
    const uint32_t ams = ch.ams;
    const uint32_t m1 = o1.am_mask, m3 = o3.am_mask, m2 = o2.am_mask, m4 = o4.am_mask;
    // The rows of LFO offsets are fixed within an update; the phase steps change only when an
    // offset read from them does.
    Pm pm = Lfo ? pm_start(ch) : Pm{};
    uint32_t st[4] = {uint32_t(o1.phase_step), uint32_t(o3.phase_step), uint32_t(o2.phase_step),
                      uint32_t(o4.phase_step)};
    uint32_t st1 = st[0], st3 = st[1], st2 = st[2], st4 = st[3];
    EnvRun env = env_start(ch, block, n);
    uint32_t e1 = o1.level_out, e3 = o3.level_out, e2 = o2.level_out, e4 = o4.level_out;
    const int32_t *r1 = level_row(e1), *r3 = level_row(e3), *r2 = level_row(e2), *r4 = level_row(e4);
    const int32_t *q1 = r1, *q3 = r3, *q2 = r2, *q4 = r4;
    uint32_t last_am = ~0u;
    for (int i = 0; i < n; ++i) {
        if (i == env.next) [[unlikely]] {
            // SSG-EG's repeat turns a phase back to 0.
            o1.phase = ph1, o3.phase = ph3, o2.phase = ph2, o4.phase = ph4;
            env_advance(ch, block, n, env);
            ph1 = o1.phase, ph3 = o3.phase, ph2 = o2.phase, ph4 = o4.phase;
            e1 = o1.level_out, e3 = o3.level_out, e2 = o2.level_out, e4 = o4.level_out;
            r1 = level_row(e1), r3 = level_row(e3), r2 = level_row(e2), r4 = level_row(e4);
            last_am = ~0u;
        }
        if constexpr (Lfo) {
            // The LFO's AM moves every few dozen samples: the rows follow it when it does.
            const uint32_t am = block.am[i] >> ams;
            if (am != last_am) [[unlikely]] {
                last_am = am;
                q1 = level_row(e1 + (am & m1)), q3 = level_row(e3 + (am & m3));
                q2 = level_row(e2 + (am & m2)), q4 = level_row(e4 + (am & m4));
            }
        } else {
            q1 = r1, q3 = r3, q2 = r2, q4 = r4;
        }
        Acc a;
        pick<route.delay>(a) = delay_value;
        const int32_t feedback = h0 + h1;
        h0 = h1;
        if constexpr (route.op1 == TO_NONE) a.delay = a.c1 = a.c2 = h0;
        else pick<route.op1>(a) += h0;
        if constexpr (Feedback) h1 = op_out(q1, (ph1 >> 16) + (uint32_t(feedback) >> fb_shift));
        else h1 = op_out(q1, ph1 >> 16);
        pick<route.op3>(a) += op_out(q3, (ph3 >> 16) + uint32_t(a.m2 >> 1));
        pick<route.op2>(a) += op_out(q2, (ph2 >> 16) + uint32_t(a.c1 >> 1));
        a.out += op_out(q4, (ph4 >> 16) + uint32_t(a.c2 >> 1));
        delay_value = a.delay;
        out[i] = a.out;

        if constexpr (Lfo) {
            if (pm.row[0] && pm_apply(ch, pm, block.pm[i], st)) st1 = st[0], st3 = st[1], st2 = st[2], st4 = st[3];
        }
        ph1 += st1;
        ph3 += st3;
        ph2 += st2;
        ph4 += st4;
    }
    o1.phase = ph1;
    o3.phase = ph3;
    o2.phase = ph2;
    o4.phase = ph4;
    ch.op1_history[0] = h0;
    ch.op1_history[1] = h1;
    ch.delay_value = delay_value;
}

using RenderFn = void (*)(Ym2612Channel&, const Ym2612Block&, int, int32_t*);
template <bool Lfo, bool Feedback>
static constexpr RenderFn renderers[8] = {
    render<0, Lfo, Feedback>, render<1, Lfo, Feedback>, render<2, Lfo, Feedback>, render<3, Lfo, Feedback>,
    render<4, Lfo, Feedback>, render<5, Lfo, Feedback>, render<6, Lfo, Feedback>, render<7, Lfo, Feedback>};

bool ym2612_render_channel(Ym2612Channel& ch, const Ym2612Block& block, int n, int32_t* out) {
    if (channel_silent(ch)) {
        pass_silent(ch, block, n);
        return false;
    }
    const unsigned a = ch.algo & 7;
    if (block.lfo) (ch.fb ? renderers<true, true> : renderers<true, false>)[a](ch, block, n, out);
    else (ch.fb ? renderers<false, true> : renderers<false, false>)[a](ch, block, n, out);
    return true;
}

void ym2612_env_channel(Ym2612Channel& ch, const Ym2612Block& block, int n) {
    EnvRun env = env_start(ch, block, n);
    while (env.next < n) env_advance(ch, block, n, env);
}

void ym2612_channel_calc(Ym2612Channel& ch) {
    Ym2612Work& w = ym2612_work;
    Ym2612Block block;
    block.am[0] = w.am_value;
    block.pm[0] = w.pm_value;
    block.env_ticks[0] = 0;
    block.env_counter = ym2612.env_counter;
    block.env_total = 0;
    block.lfo = true;
    int32_t out = 0;
    ym2612_render_channel(ch, block, 1, &out);
    w.channel_out[&ch - ym2612.ch] += out;
}

void ym2612_fill_block(Ym2612Block& block, int n) {
    Ym2612Work& w = ym2612_work;
    const uint32_t step = ym2612.chip.env_clock_step, period = ym2612.chip.env_clock_period;
    block.env_counter = ym2612.env_counter;
    block.lfo = ym2612.lfo_step != 0;
    if (block.lfo) {
        // lfo_step per sample, with the phase in a local.
        uint32_t phase = ym2612.lfo_phase;
        const uint32_t lfo_rate = ym2612.lfo_step;
        for (int i = 0; i < n; ++i) {
            phase += lfo_rate;
            const uint32_t pos = (phase >> 24) & 127;
            block.am[i] = pos < 64 ? 2 * pos : 2 * (63 - (pos & 63));
            block.pm[i] = pos >> 2;
        }
        ym2612.lfo_phase = phase;
        if (n > 0) {
            w.am_value = block.am[n - 1];
            w.pm_value = block.pm[n - 1];
        }
    } else {
        w.am_value = w.pm_value = 0;
    }
    uint32_t clock = ym2612.env_clock, total = 0;
    if (step < period) {
        // At most one envelope clock per sample: no loop, so no branch on the clock pattern.
        for (int i = 0; i < n; ++i) {
            clock += step;
            const uint32_t tick = clock >= period;
            clock -= period & (0u - tick);
            block.env_ticks[i] = tick;
            total += tick;
        }
    } else {
        for (int i = 0; i < n; ++i) {
            uint32_t ticks = 0;
            clock += step;
            while (clock >= period) {
                clock -= period;
                ++ticks;
            }
            block.env_ticks[i] = ticks;
            total += ticks;
        }
    }
    ym2612.env_clock = clock;
    block.env_total = total;
    ym2612.env_counter += total;
}
