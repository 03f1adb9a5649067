// Idle skipping. When a loop's backward branch is taken, the loop is probed: the memory callbacks
// are swapped for ones that note what it touches, and the registers at its head are kept. When it
// comes back to its head with the same registers, having written nothing and read only what
// nothing else can change while this processor runs its slice, every later round repeats the
// rounds just seen. All the whole rounds that fit in the slice are then charged at once, with their side
// effects: the poll counter of the VDP status reads (whose rotating bits repeat every eight
// reads) and the Z80's refresh counter. Interrupts are only taken between slices, after a write
// to the status register or after a bus write that changed the level, and a write ends the
// probe, so none can come in between.
#include "core/idle_skip.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "core/bus.h"
#include "core/state.h"
#include "core/vexo_core.h"
#include "core/z80_side.h"
#include "video/video.h"

IdleSkip idle_skip;

namespace {
uint64_t probes_68k, probes_z80;  // loops probed since the program started
}

// Handing over unchanged pictures goes with it: off, every picture is drawn, for comparing.
void core_set_idle_skip(bool on) { idle_skip.on = keep_unchanged_pictures = on; }

CoreIdleCounts core_idle_counts() {
    return {idle_skip.cpu68k_cycles, idle_skip.cpu68k_skipped, idle_skip.z80_cycles, idle_skip.z80_skipped,
            z80_ctx.instructions, idle_skip.pictures_kept, lines_kept, probes_68k, probes_z80};
}

namespace {

// A loop that turned out not to be waiting is left alone for its next arrivals, more of them each
// time it fails again, so that busy loops cost little probing.
struct LoopMemo {
    uint32_t pc;
    uint16_t wait;
    uint16_t penalty;
};
constexpr unsigned memo_size = 256;
LoopMemo memo_68k[memo_size], memo_z80[memo_size];

LoopMemo& memo_entry(LoopMemo* memo, uint32_t pc) { return memo[(pc ^ pc >> 8) & (memo_size - 1)]; }

bool memo_allows(LoopMemo* memo, uint32_t pc) {
    LoopMemo& m = memo_entry(memo, pc);
    if (m.pc != pc || m.wait == 0) return true;
    --m.wait;
    return false;
}
void memo_reject(LoopMemo* memo, uint32_t pc) {
    LoopMemo& m = memo_entry(memo, pc);
    if (m.pc != pc) m = {pc, 0, 0};
    m.penalty = uint16_t(std::min(2 * m.penalty + 1, 1023));
    m.wait = m.penalty;
}
void memo_accept(LoopMemo* memo, uint32_t pc) {
    LoopMemo& m = memo_entry(memo, pc);
    if (m.pc == pc) m.penalty = m.wait = 0;
}

// ---- 68000 ------------------------------------------------------------------------------------

// The status bytes and the other stack pointer lie together in the context, in this order, so
// that both copies are plain block moves.
struct Regs68k {
    uint32_t r[16];
    uint8_t sr_high, x_flag, flags, irq_level;
    uint32_t other_sp;
    bool operator==(const Regs68k&) const = default;
};
static_assert(offsetof(Cpu68kContext, x_flag) == offsetof(Cpu68kContext, sr_high) + 1 &&
              offsetof(Cpu68kContext, flags) == offsetof(Cpu68kContext, sr_high) + 2 &&
              offsetof(Cpu68kContext, irq_level) == offsetof(Cpu68kContext, sr_high) + 3 &&
              offsetof(Cpu68kContext, other_sp) == offsetof(Cpu68kContext, sr_high) + 4);
static_assert(offsetof(Cpu68kContext, a) == offsetof(Cpu68kContext, d) + 32);
static_assert(offsetof(Regs68k, other_sp) == offsetof(Regs68k, sr_high) + 4 && sizeof(Regs68k) == 72);
Regs68k regs_of(const Cpu68kContext& c) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(&c);
    Regs68k s;
    std::memcpy(s.r, bytes + offsetof(Cpu68kContext, d), 64);
    std::memcpy(&s.sr_high, bytes + offsetof(Cpu68kContext, sr_high), 8);
    return s;
}

// What a round read, so that a loop proved idle in one slice can be recognised in the next one
// without probing it again: plain memory by its value, the status port by the status word, the
// V counter by the line. Reads whose answer follows the poll counter alone need no check.
enum class ReadKind : uint8_t { plain, status, line, poll };
struct LoopRead {
    uint32_t address;
    uint8_t size;
    ReadKind kind;
    uint32_t value;
};
constexpr int max_loop_reads = 6;

// The rounds of a loop that comes back to its head state after `count` rounds: status reads
// rotate bits that repeat every eight reads, so a round may leave other registers than the one
// before it. Each round's head state is kept, so that a skip may end after any round.
constexpr int max_rounds = 8;
struct Round {
    Regs68k head;
    uint8_t poll;    // the poll counter at this head
    int32_t offset;  // cycles from the first head
};
struct LoopRounds {
    int count;
    int32_t period;  // cycles of all `count` rounds
    uint8_t polls;   // status reads in them
    bool partial;    // the heads differ only in what a skip may set: data, address and flags
    // A round that pulses the pads' TH lines (bit p for pad p) and the rising edges it makes;
    // the ports hold what they held at the head, and the phase counters move.
    uint8_t pads_written;
    uint8_t edges[2];
    Round round[max_rounds];
};

struct Probe68k {
    bool active;
    bool spoiled;
    int rounds;
    uint8_t pads_written;
    uint8_t pad_ports[5];  // the I/O bytes from the pads' data ports on, at the head
    uint8_t pad_phase[2];
    int line_reads;   // V counter reads in the round, and the last one's answer and time
    uint8_t line_value;
    int32_t line_offset;  // cycles from the head
    int read_count;  // max_loop_reads + 1: too many to keep
    LoopRead reads[max_loop_reads];
    uint32_t pc;
    int32_t head_cycles;
    int head_line;
    uint8_t poll;
    LoopRounds seen;
    uint32_t (*read8)(uint32_t);
    uint32_t (*read16)(uint32_t);
    uint32_t (*read32)(uint32_t);
    void (*write8)(uint32_t, uint32_t);
    void (*write16)(uint32_t, uint32_t);
    void (*write32)(uint32_t, uint32_t);
};
Probe68k p68;

// Whether a read of this VDP port word answers the same through the slice (the status word
// counts as steady: its rotating bits are checked through the poll counter). The data port moves
// its address; the H counter moves with time; the V counter holds through a line, which is the
// accurate loop's slice, and in the fast loop a skip stops at the next line.
bool vdp_word_steady(uint32_t a, int size) {
    switch (a & 0x1C) {
    case 0x00: return false;
    case 0x08: return size == 1 && !(a & 1);
    default: return true;
    }
}

// What a 68000 read may touch in a loop that waits: anything that only this processor changes,
// or that nothing changes while it runs its slice.
ReadKind read_kind(uint32_t a, int size) {
    if (a >= 0xE00000 || a < 0xA00000) return ReadKind::plain;  // work RAM, cartridge ROM and RAM
    // Z80 RAM waits for the Z80's next slice; with no Z80 its reads answer from a counter.
    if (a < 0xA04000) {
        if (!(core_options & OPT_Z80)) p68.spoiled = true;
        return ReadKind::plain;
    }
    // Without FM the YM2612 status answers from the poll counter.
    if (a < 0xA04004) return (core_options & OPT_YM2612) ? ReadKind::plain : ReadKind::poll;
    if (a < 0xC00000) return ReadKind::plain;  // ports, the bus-request bit: steady in the slice
    if (a < 0xC00020) {
        if (!vdp_word_steady(a, size) || (size == 4 && !vdp_word_steady(a + 2, 2))) p68.spoiled = true;
        // The DMA busy bit clears when the fill or copy ends, within the slice.
        if ((a & 0x1C) == 0x04 && vdp_dma_busy()) p68.spoiled = true;
        switch (a & 0x1C) {
        case 0x04: return ReadKind::status;
        case 0x08: return ReadKind::line;
        default: return ReadKind::poll;
        }
    }
    return ReadKind::plain;
}

// The answer the read would give now, without its side effects.
uint32_t read_now(const LoopRead& r) {
    switch (r.kind) {
    case ReadKind::status: return vdp_status();
    case ReadKind::line: return uint32_t(beam_line());
    case ReadKind::poll: return 0;
    default: break;
    }
    return r.size == 1 ? bus_read8(r.address) : r.size == 2 ? bus_read16(r.address) : bus_read32(r.address);
}

void note_read_68k(uint32_t address, int size) {
    const uint32_t a = address & 0xFFFFFF;
    const ReadKind kind = read_kind(a, size);
    if (kind == ReadKind::line) {
        ++p68.line_reads;
        p68.line_offset = p68.head_cycles - cpu68k_ctx.cycles;
    }
    if (p68.read_count > max_loop_reads) return;
    for (int i = 0; i < p68.read_count; ++i)
        if (p68.reads[i].address == a && p68.reads[i].size == size) return;
    if (p68.read_count == max_loop_reads) {
        ++p68.read_count;
        return;
    }
    p68.reads[p68.read_count++] = {a, uint8_t(size), kind, 0};
}

// Loops proved idle, by address: their rounds, and what the rounds read.
struct ProvedLoop {
    uint32_t pc;  // 0: empty (no loop closes at address 0)
    uint32_t pads[2];      // the buttons held, for a loop that pulses the pads
    uint8_t pad_ports[5];
    int read_count;
    LoopRead reads[max_loop_reads];
    LoopRounds rounds;
};
constexpr unsigned proved_size = 64;
ProvedLoop proved[proved_size];

ProvedLoop& proved_entry(uint32_t pc) { return proved[(pc >> 1 ^ pc >> 7) & (proved_size - 1)]; }

// Only code that can never change is remembered: the first 512 KB of the cartridge, which no bank
// switch replaces.
bool may_remember(uint32_t pc) { return pc < (bank_map.swap_buffer ? 0x80000u : 0xA00000u); }

void remember(uint32_t pc, const LoopRounds& rounds) {
    if (!may_remember(pc) || p68.read_count > max_loop_reads) return;
    ProvedLoop& e = proved_entry(pc);
    e.pc = pc;
    // Only the rounds in use: a V counter wait is proved again on every line.
    e.rounds.count = rounds.count;
    e.rounds.period = rounds.period;
    e.rounds.polls = rounds.polls;
    e.rounds.partial = rounds.partial;
    e.rounds.pads_written = rounds.pads_written;
    std::copy_n(rounds.edges, 2, e.rounds.edges);
    std::copy_n(pads, 2, e.pads);
    std::copy_n(machine.ioports + 1, 5, e.pad_ports);
    std::copy_n(rounds.round, rounds.count, e.rounds.round);
    e.read_count = p68.read_count;
    for (int i = 0; i < p68.read_count; ++i) {
        e.reads[i] = p68.reads[i];
        e.reads[i].value = read_now(p68.reads[i]);
    }
}

// The proved loop and the round whose head the processor is at, if any.
const ProvedLoop* recall(const Cpu68kContext& c, uint32_t pc, int& at) {
    const ProvedLoop& e = proved_entry(pc);
    if (e.pc != pc) return nullptr;
    const uint8_t phase = machine.misc.poll_counter & 7;
    const Regs68k now = regs_of(c);
    at = -1;
    for (int k = 0; k < e.rounds.count && at < 0; ++k)
        if ((e.rounds.round[k].poll & 7) == phase && e.rounds.round[k].head == now) at = k;
    if (at < 0) return nullptr;
    if (e.rounds.pads_written && (!std::equal(e.pads, e.pads + 2, pads) ||
                                  !std::equal(e.pad_ports, e.pad_ports + 5, machine.ioports + 1)))
        return nullptr;
    for (int i = 0; i < e.read_count; ++i)
        if (read_now(e.reads[i]) != e.reads[i].value) return nullptr;
    return &e;
}

// Too many reads to keep may have included the V counter.
bool reads_line(const LoopRead* reads, int count) {
    if (count > max_loop_reads) return true;
    for (int i = 0; i < count; ++i)
        if (reads[i].kind == ReadKind::line) return true;
    return false;
}

// The pads' data ports, whose writes move only the TH line and the six-button protocol.
int pad_port(uint32_t address) {
    const uint32_t a = address & 0xFFFFFF;
    return a >= 0xA10002 && a <= 0xA10005 ? int((a >> 1) & 15) - 1 : -1;
}

// Rounds from six-button phase `phase` that each make `edges` rising edges and read only in
// phases that answer as a three-button pad does: all but 2 and 3, the counter wrapping at 256.
int32_t rounds_before_six_button_phase(uint8_t phase, uint8_t edges) {
    if (phase == 2 || phase == 3) return 0;
    return int32_t((uint8_t(2 - phase) - 1) / edges);
}

// Charges the rounds that fit in what is left, starting at the head of round `at`, and leaves
// the registers as after the last of them; a loop that reads the V counter only up to the next
// line, whose rounds may read another value.
int32_t skip_68k(Cpu68kContext* c, const LoopRounds& lr, int at, int32_t left, bool line) {
    if (line) left = std::min(left, beam_cycles_to_next_line(left));
    if (lr.period <= 0 || left < 0) return 0;
    // The run loop goes on while cycles are 0 or more, so it would have run all these rounds
    // and come back to the head with the cycles left over.
    int32_t whole = left / lr.period;
    for (int p = 0; p < 2; ++p)
        if (lr.edges[p]) whole = std::min(whole, rounds_before_six_button_phase(machine.misc.pad_th_phase[p], lr.edges[p]));
    int32_t charged = whole * lr.period;
    unsigned polls = unsigned(whole) * lr.polls;
    int k = at;
    if (lr.partial && !lr.pads_written) {
        // Less than one period is left, so this stops within `count` rounds.
        for (;;) {
            const int next = k + 1;
            const bool wraps = next == lr.count;
            const int32_t end = wraps ? lr.period : lr.round[next].offset;
            const int32_t length = end - lr.round[k].offset;
            if (charged + length > left) break;
            charged += length;
            polls += uint8_t((wraps ? uint8_t(lr.round[0].poll + lr.polls) : lr.round[next].poll) -
                             lr.round[k].poll);
            k = wraps ? 0 : next;
        }
    }
    if (charged <= 0) return 0;
    machine.misc.poll_counter = uint8_t(machine.misc.poll_counter + polls);
    for (int p = 0; p < 2; ++p) {
        if (!(lr.pads_written >> p & 1)) continue;
        machine.misc.pad_th_phase[p] = uint8_t(machine.misc.pad_th_phase[p] + unsigned(whole) * lr.edges[p]);
        if (core_options & OPT_SIX_BUTTON) machine.misc.pad_timeout[p] = 0;
    }
    idle_skip.cpu68k_skipped += uint64_t(charged);
    if (k != at) {
        const Regs68k& r = lr.round[k].head;
        std::memcpy(c->d, r.r, 32);
        std::memcpy(c->a, r.r + 8, 32);
        c->flags = r.flags;
        c->x_flag = r.x_flag;
    }
    return charged;
}

// Whether every round's head differs from the first only in data and address registers and
// flags, which a skip ending after any round may set.
bool heads_settable(const LoopRounds& lr) {
    const Regs68k& h = lr.round[0].head;
    for (int k = 1; k < lr.count; ++k) {
        const Regs68k& r = lr.round[k].head;
        if (r.other_sp != h.other_sp || r.sr_high != h.sr_high || r.irq_level != h.irq_level) return false;
    }
    return true;
}

// Loops of one compare or test on the V counter and a branch back to it: each round sets the
// flags afresh, from the V value and the registers it names, and changes nothing else. So the
// flags each V value leaves, once seen, tell every later round on that line, in any frame, with
// those registers (a table for each of their values); a skip goes across all the lines seen at
// once, each round reading the V value of its own read's time.
constexpr int line_loop_count = 4;
constexpr int max_loop_words = 6;
struct LineLoop {
    uint32_t pc;  // 0: empty
    int words;
    uint16_t code[max_loop_words];
    uint16_t uses;  // the registers the compare reads: D0-D7 in bits 0-7, A0-A7 in 8-15
    Regs68k regs;   // their values
    int32_t period, offset;  // a round's cycles, and its V read's from the head
    uint32_t seen[8];        // by V value: which flags below are known
    uint8_t flags[256];
};
LineLoop line_loops[line_loop_count];
unsigned line_loop_next;

bool has(const uint32_t* bits, unsigned v) { return bits[v >> 5] >> (v & 31) & 1; }
void set(uint32_t* bits, unsigned v) { bits[v >> 5] |= 1u << (v & 31); }

// The code at `pc` if it is such a loop: CMP <ea>,Dn, CMPI #,<ea> or TST <ea>, on a data
// register, (An) or an absolute address, then a conditional short branch back to it.
int compare_loop(uint32_t pc, uint16_t* code, uint16_t& uses) {
    const uint16_t op = uint16_t(bus_read16(pc));
    const unsigned size = op >> 6 & 3, mode = op >> 3 & 7, reg = op & 7;
    if (size == 3) return 0;
    int words = 1;
    uses = 0;
    if ((op & 0xFF00) == 0x0C00) words += size == 2 ? 2 : 1;
    else if ((op & 0xF100) == 0xB000) uses = uint16_t(1u << (op >> 9 & 7));
    else if ((op & 0xFF00) != 0x4A00) return 0;
    switch (mode) {
    case 0: uses |= uint16_t(1u << reg); break;
    case 2: uses |= uint16_t(0x100u << reg); break;
    case 7:
        if (reg > 1) return 0;
        words += 1 + int(reg);
        break;
    default: return 0;
    }
    const uint16_t branch = uint16_t(bus_read16(pc + 2 * uint32_t(words)));
    const uint32_t target = pc + 2 * uint32_t(words) + 2 + uint32_t(int8_t(branch));
    if ((branch & 0xF000) != 0x6000 || (branch >> 8 & 15) < 2 || int8_t(branch) == 0 || target != pc) return 0;
    ++words;
    if (words > max_loop_words) return 0;
    for (int i = 0; i < words; ++i) code[i] = uint16_t(bus_read16(pc + 2 * uint32_t(i)));
    return words;
}

bool same_uses(const Regs68k& a, const Regs68k& b, uint16_t uses) {
    for (int i = 0; i < 16; ++i)
        if ((uses >> i & 1) && a.r[i] != b.r[i]) return false;
    return true;
}

// The table for this loop and these values of the registers it compares with.
LineLoop* line_loop_of(uint32_t pc, const Regs68k& regs) {
    for (LineLoop& l : line_loops)
        if (l.pc == pc && same_uses(l.regs, regs, l.uses)) return &l;
    return nullptr;
}

// Notes the flags a round that read only the V counter left, if the loop is one of these; its
// table is begun afresh when the loop's code, timing or registers differ from what it holds.
LineLoop* learn_line(uint32_t pc, const Regs68k& head, const Regs68k& now, int32_t period) {
    if (!may_remember(pc) || p68.read_count != 1 || p68.line_reads != 1) return nullptr;
    Regs68k settled = head;
    settled.flags = now.flags;
    if (!(settled == now)) return nullptr;
    uint16_t code[max_loop_words], uses;
    const int words = compare_loop(pc, code, uses);
    if (words == 0) return nullptr;
    LineLoop* l = line_loop_of(pc, now);
    if (!l || l->words != words || !std::equal(code, code + words, l->code) || l->uses != uses ||
        l->period != period || l->offset != p68.line_offset) {
        if (!l) l = &line_loops[line_loop_next++ % line_loop_count];
        l->pc = pc;
        l->words = words;
        std::copy_n(code, words, l->code);
        l->uses = uses;
        l->regs = now;
        l->period = period;
        l->offset = p68.line_offset;
        std::fill_n(l->seen, 8, 0u);
    }
    l->flags[p68.line_value] = now.flags;
    set(l->seen, p68.line_value);
    return l;
}

// The V counter a read at `cycles_left` would see.
uint8_t vcount_at(int32_t cycles_left) {
    const int32_t now = cpu68k_ctx.cycles;
    cpu68k_ctx.cycles = cycles_left;
    const int line = beam_line();
    cpu68k_ctx.cycles = now;
    return uint8_t(line >= beam.v_jump_line ? line - beam.v_jump_back : line);
}

// Charges the rounds that fit in `left` while every line their V reads fall on has been seen,
// and leaves the flags of the last one.
int32_t skip_lines(Cpu68kContext* c, const LineLoop& l, int32_t left) {
    if (l.period <= 0) return 0;
    for (int i = 0; i < l.words; ++i)
        if (uint16_t(bus_read16(l.pc + 2 * uint32_t(i))) != l.code[i]) return 0;
    int32_t charged = 0;
    uint8_t flags = c->flags;
    for (;;) {
        const int32_t at = left - charged;
        if (at < l.period) break;
        const int32_t read = at - l.offset;
        const uint8_t v = vcount_at(read);
        if (!has(l.seen, v)) break;
        const int32_t to_next = beam_cycles_to_next_line(read);
        if (to_next <= 0) break;
        int32_t rounds = at / l.period;
        if (to_next != INT32_MAX) rounds = std::min(rounds, int32_t((int64_t(to_next) + l.period - 1) / l.period));
        charged += rounds * l.period;
        flags = l.flags[v];
        if (to_next == INT32_MAX) break;
    }
    if (charged <= 0) return 0;
    idle_skip.cpu68k_skipped += uint64_t(charged);
    c->flags = flags;
    return charged;
}

// Whether a round that pulsed the pads can be repeated: one round, the ports as at its head, and
// each phase counter it moved kept clear of the six-button phases throughout. Sets the edges.
bool pad_round_repeats(LoopRounds& lr) {
    if (lr.count != 1 || lr.polls != 0 || !std::equal(p68.pad_ports, p68.pad_ports + 5, machine.ioports + 1))
        return false;
    for (int p = 0; p < 2; ++p) {
        const uint8_t edges = uint8_t(machine.misc.pad_th_phase[p] - p68.pad_phase[p]);
        if (edges && rounds_before_six_button_phase(p68.pad_phase[p], edges) < 1) return false;
        lr.edges[p] = edges;
    }
    return true;
}

uint32_t probe_read8(uint32_t a) {
    const int lines = p68.line_reads;
    note_read_68k(a, 1);
    const uint32_t v = p68.read8(a);
    if (p68.line_reads != lines) p68.line_value = uint8_t(v);
    return v;
}
uint32_t probe_read16(uint32_t a) { note_read_68k(a, 2); return p68.read16(a); }
uint32_t probe_read32(uint32_t a) { note_read_68k(a, 4); return p68.read32(a); }
void note_write_68k(uint32_t a) {
    const int p = pad_port(a);
    if (p < 0) p68.spoiled = true;
    else p68.pads_written = uint8_t(p68.pads_written | 1 << p);
}
void probe_write8(uint32_t a, uint32_t v) { note_write_68k(a); p68.write8(a, v); }
void probe_write16(uint32_t a, uint32_t v) { note_write_68k(a); p68.write16(a, v); }
void probe_write32(uint32_t a, uint32_t v) { p68.spoiled = true; p68.write32(a, v); }

void start_68k(Cpu68kContext* c, uint32_t pc, int32_t left) {
    p68.active = true;
    p68.spoiled = false;
    p68.rounds = 0;
    p68.line_reads = 0;
    p68.pads_written = 0;
    std::copy_n(machine.ioports + 1, 5, p68.pad_ports);
    std::copy_n(machine.misc.pad_th_phase, 2, p68.pad_phase);
    ++probes_68k;
    p68.read_count = 0;
    p68.pc = pc;
    p68.head_cycles = left;
    p68.head_line = beam_line();
    p68.poll = machine.misc.poll_counter;
    p68.seen.count = 1;
    p68.seen.round[0] = {regs_of(*c), p68.poll, 0};
    p68.read8 = c->read8, p68.read16 = c->read16, p68.read32 = c->read32;
    p68.write8 = c->write8, p68.write16 = c->write16, p68.write32 = c->write32;
    c->read8 = probe_read8, c->read16 = probe_read16, c->read32 = probe_read32;
    c->write8 = probe_write8, c->write16 = probe_write16, c->write32 = probe_write32;
}

void stop_68k(Cpu68kContext* c) {
    p68.active = false;
    c->read8 = p68.read8, c->read16 = p68.read16, c->read32 = p68.read32;
    c->write8 = p68.write8, c->write16 = p68.write16, c->write32 = p68.write32;
}

// ---- Z80 --------------------------------------------------------------------------------------

struct RegsZ80 {
    uint16_t sp, bc, de, hl, ix, iy, bc2, de2, hl2, wz;
    uint8_t a, f, a2, f2, i, iff, im, q, irq_line, ei_delay;
    uint32_t irq_vector;
    bool operator==(const RegsZ80&) const = default;
};
RegsZ80 regs_of(const Z80Context& z) {
    return {z.sp, z.bc, z.de, z.hl, z.ix, z.iy, z.bc2, z.de2, z.hl2, z.wz, z.a, z.f, z.a2, z.f2,
            z.i, z.iff, z.im, z.q, z.irq_line, z.ei_delay, z.irq_vector};
}

// What a Z80 round read, instruction bytes included (the 68000 may rewrite the code in Z80 RAM).
constexpr int max_z80_reads = 24;

struct ProbeZ80 {
    bool active;
    bool spoiled;
    bool outside_ram;  // read beyond its RAM: the YM2612 status moves with the sound steps
    int read_count;    // max_z80_reads + 1: too many to keep
    uint16_t reads[max_z80_reads];
    uint16_t pc;
    int64_t head_time;
    uint8_t r;
    RegsZ80 head;
    uint8_t (*read8)(uint16_t);
    uint16_t (*read16)(uint16_t);
    void (*write8)(uint8_t, uint16_t);
    void (*write16)(uint16_t, uint16_t);
    uint32_t ram_size;
};
ProbeZ80 pz;

// Z80 time at the end of the current slice, so that a probe may span slices.
int64_t z80_slice_end;
int64_t z80_time(const Z80Context* c) { return z80_slice_end - c->cycles; }

// Its own RAM (which the 68000 changes only outside the Z80's slice) and the YM2612 status
// (whose timers run between slices) hold still; the bank window reaches the 68000's bus.
void note_read_z80(uint16_t a) {
    if (a >= 0x8000) pz.spoiled = true;
    if (a >= 0x2000) pz.outside_ram = true;
    if (pz.read_count > max_z80_reads) return;
    for (int i = 0; i < pz.read_count; ++i)
        if (pz.reads[i] == a) return;
    if (pz.read_count == max_z80_reads) ++pz.read_count;
    else pz.reads[pz.read_count++] = a;
}

// Loops proved idle, so that the next slices need not probe them again: the head registers,
// what the round read and what it found there (below 0x8000 a read has no side effect).
struct ProvedZ80 {
    bool used;
    bool outside_ram;
    uint16_t pc;
    uint8_t refreshes;
    int32_t period;
    RegsZ80 head;
    int read_count;
    uint16_t address[max_z80_reads];
    uint8_t value[max_z80_reads];
};
constexpr unsigned proved_z80_size = 32;
ProvedZ80 proved_z80[proved_z80_size];

ProvedZ80& proved_z80_entry(uint16_t pc) { return proved_z80[(pc ^ pc >> 5) & (proved_z80_size - 1)]; }

void remember_z80(uint16_t pc, int32_t period, uint8_t refreshes) {
    if (pz.read_count > max_z80_reads) return;
    ProvedZ80& e = proved_z80_entry(pc);
    e = {true, pz.outside_ram, pc, refreshes, period, pz.head, pz.read_count, {}, {}};
    for (int i = 0; i < pz.read_count; ++i) {
        e.address[i] = pz.reads[i];
        e.value[i] = pz.read8(pz.reads[i]);
    }
}

const ProvedZ80* recall_z80(const Z80Context& c) {
    const ProvedZ80& e = proved_z80_entry(c.pc);
    if (!e.used || e.pc != c.pc || !(regs_of(c) == e.head)) return nullptr;
    for (int i = 0; i < e.read_count; ++i)
        if (c.read8(e.address[i]) != e.value[i]) return nullptr;
    return &e;
}

// Charges the rounds of a proved loop that fit. The run loop goes on while cycles are above 0,
// so it would have run all these rounds and come back to the head with cycles still left. A
// loop on its own RAM alone may go on into the extension unless an interrupt waits to be taken
// at a slice's start.
void skip_z80(Z80Context* c, int32_t period, uint8_t refreshes, bool outside_ram) {
    const bool extend = !outside_ram && !(c->irq_line && (c->iff & 1));
    const int32_t budget = c->cycles + (extend ? idle_skip.z80_extension : 0);
    const int32_t rounds = period > 0 ? (budget - 1) / period : 0;
    if (rounds <= 0 || c->ei_delay != 0) return;
    c->cycles -= rounds * period;
    c->r = uint8_t(c->r + rounds * refreshes);
    idle_skip.z80_skipped += uint64_t(rounds) * uint64_t(period);
    // Past the slice's end: the Z80 waits at the head until the later slices have caught up.
    if (c->cycles <= 0) {
        idle_skip.z80_ahead = -c->cycles;
        c->cycles = 0;
    }
}

uint8_t probe_z80_read8(uint16_t a) { note_read_z80(a); return pz.read8(a); }
uint16_t probe_z80_read16(uint16_t a) {
    note_read_z80(a);
    note_read_z80(uint16_t(a + 1));
    return pz.read16(a);
}
void probe_z80_write8(uint8_t v, uint16_t a) { pz.spoiled = true; pz.write8(v, a); }
void probe_z80_write16(uint16_t v, uint16_t a) { pz.spoiled = true; pz.write16(v, a); }

void start_z80(Z80Context* c) {
    pz.active = true;
    pz.spoiled = false;
    pz.outside_ram = false;
    pz.read_count = 0;
    ++probes_z80;
    pz.pc = c->pc;
    pz.head_time = z80_time(c);
    pz.r = c->r;
    pz.head = regs_of(*c);
    pz.read8 = c->read8, pz.read16 = c->read16, pz.write8 = c->write8, pz.write16 = c->write16;
    pz.ram_size = c->ram_size;
    c->read8 = probe_z80_read8, c->read16 = probe_z80_read16;
    c->write8 = probe_z80_write8, c->write16 = probe_z80_write16;
    c->ram_size = 0;  // nothing mapped directly: every access passes the callbacks above
}

void stop_z80(Z80Context* c) {
    pz.active = false;
    c->read8 = pz.read8, c->read16 = pz.read16, c->write8 = pz.write8, c->write16 = pz.write16;
    c->ram_size = pz.ram_size;
}

void idle_loop_z80(Z80Context* c) {
    const uint16_t pc = c->pc;
    if (pz.active) {
        if (pc != pz.pc) {
            // It left the loop, so the loop was not waiting; the one it reached now may be probed.
            memo_reject(memo_z80, pz.pc);
            stop_z80(c);
        } else if (pz.spoiled || !(regs_of(*c) == pz.head)) {
            memo_reject(memo_z80, pc);
            stop_z80(c);
            return;
        } else {
            const int32_t period = int32_t(z80_time(c) - pz.head_time);
            const uint8_t refreshes = uint8_t(c->r - pz.r);
            remember_z80(pc, period, refreshes);
            stop_z80(c);
            memo_accept(memo_z80, pc);
            skip_z80(c, period, refreshes, pz.outside_ram);
            return;
        }
    }
    if (c->cycles <= 0 || c->ei_delay) return;
    if (const ProvedZ80* e = recall_z80(*c)) {
        skip_z80(c, e->period, e->refreshes, e->outside_ram);
        return;
    }
    if (!memo_allows(memo_z80, pc)) return;
    start_z80(c);
}

}  // namespace

int32_t idle_loop_68k(Cpu68kContext* c, uint32_t pc, int32_t left) {
    if (p68.active) {
        if (pc != p68.pc) {
            stop_68k(c);  // it left the loop; the one it reached now may be probed
        } else {
            ++p68.rounds;
            const uint8_t polls = uint8_t(machine.misc.poll_counter - p68.poll);
            const Regs68k now = regs_of(*c);
            const Regs68k& head = p68.seen.round[0].head;
            if (!p68.spoiled && polls == 0 && p68.rounds == 1)
                if (const LineLoop* l = learn_line(pc, head, now, p68.head_cycles - left)) {
                    stop_68k(c);
                    memo_accept(memo_68k, pc);
                    return skip_lines(c, *l, left);
                }
            if (!p68.spoiled && now == head && (polls & 7) == 0) {
                LoopRounds& lr = p68.seen;
                lr.period = p68.head_cycles - left;
                lr.polls = polls;
                lr.partial = heads_settable(lr);
                lr.pads_written = p68.pads_written;
                lr.edges[0] = lr.edges[1] = 0;
                if (p68.pads_written && !pad_round_repeats(lr)) {
                    memo_reject(memo_68k, pc);
                    stop_68k(c);
                    return 0;
                }
                const bool line = reads_line(p68.reads, p68.read_count);
                stop_68k(c);
                // A round that began on another line may have read another V: probe again.
                if (line && beam_line() != p68.head_line) return 0;
                memo_accept(memo_68k, pc);
                remember(pc, lr);
                return skip_68k(c, lr, 0, left, line);
            }
            // Rounds that read the status may need up to eight to come back to the same bits.
            if (!p68.spoiled && polls != 0 && p68.rounds < max_rounds) {
                p68.seen.round[p68.seen.count++] = {now, machine.misc.poll_counter, p68.head_cycles - left};
                return 0;
            }
            memo_reject(memo_68k, pc);
            stop_68k(c);
            return 0;
        }
    }
    if (left < 0) return 0;
    if (may_remember(pc)) {
        if (const LineLoop* l = line_loop_of(pc, regs_of(*c)))
            if (const int32_t charged = skip_lines(c, *l, left)) return charged;
        int at;
        if (const ProvedLoop* e = recall(*c, pc, at))
            return skip_68k(c, e->rounds, at, left, reads_line(e->reads, e->read_count));
    }
    if (!memo_allows(memo_68k, pc)) return 0;
    start_68k(c, pc, left);
    return 0;
}

void idle_run_end_68k() {
    if (p68.active) stop_68k(&cpu68k_ctx);
}

int32_t z80_run_slice(int32_t cycles) {
    if (idle_skip.z80_ahead > 0 && cycles > 0) {
        const int32_t waited = std::min(idle_skip.z80_ahead, cycles);
        idle_skip.z80_ahead -= waited;
        if (waited == cycles) return cycles;
        return waited + z80_run_slice(cycles - waited);
    }
    Z80Context& z = z80_ctx;
    z.loop_hook = idle_skip.on ? idle_loop_z80 : nullptr;
    if (cycles > 0) z80_slice_end += cycles;
    const int32_t done = z80_run_cycles(&z, cycles);
    // A probe on the Z80's own RAM goes on into the extension, where nothing else touches it: a
    // round may be longer than a slice. The YM2612 status moves with the sound steps between.
    // A probe cut off there counts as failed, so that a loop whose rounds outlast the slices
    // does not cost a probe every slice.
    if (pz.active && (idle_skip.z80_extension <= 0 || pz.outside_ram)) {
        memo_reject(memo_z80, pz.pc);
        stop_z80(&z);
    }
    return done;
}
