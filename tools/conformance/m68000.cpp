// Runs the recorded MC68000 single-instruction tests through cpu68k_execute over a flat 16 MB
// memory and compares the final registers, SR, PC, every listed memory byte and the cycle
// count; a write to a byte the final state does not list fails the case.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include <algorithm>
#include <filesystem>

#include "cpu68k/cpu68k.h"
#include "tools/conformance/conformance.h"
#include "tools/conformance/m68000_charges.h"

namespace {

// One listed word of memory: its high byte belongs at `address`, its low byte at `address` + 1.
struct MemWord { uint32_t address; uint16_t word; };

// A7 is not in `a`: the S bit (0x2000) of sr tells whether ssp or usp is the active one. pc is the
// prefetch address, 4 past the instruction.
struct State {
    uint32_t d[8], a[7], usp, ssp, sr, pc;
    std::vector<MemWord> ram;
};

// One recorded bus step. Kinds 1 to 5 carry an address and the two byte strobes, the others leave
// them 0. Below, 2 counts as a read, 4 and 5 as address errors, and 1 and 3 locate the operand of
// TAS.
struct Transaction { uint8_t kind; uint32_t address; uint8_t uds, lds; };

struct Test {
    std::string name;
    State initial, final;
    std::vector<Transaction> transactions;
    uint32_t cycles = 0;  // the chip's charge
    // The recording starts with two words already prefetched, so the first of them is the
    // instruction itself.
    uint16_t opcode() const { return uint16_t(prefetch[0]); }
    uint32_t prefetch[2] = {};
};

// A little-endian cursor over the file's bytes. A read past the end returns 0 and clears `ok`,
// which is never set again, so callers may read a whole run of fields and check once at the end.
struct Reader {
    const uint8_t* p;
    const uint8_t* end;
    bool ok = true;
    uint32_t u32() {
        if (end - p < 4) { ok = false; p = end; return 0; }
        uint32_t v = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
        p += 4;
        return v;
    }
    uint16_t u16() {
        if (end - p < 2) { ok = false; p = end; return 0; }
        uint16_t v = uint16_t(p[0] | p[1] << 8);
        p += 2;
        return v;
    }
    uint8_t u8() {
        if (end - p < 1) { ok = false; return 0; }
        return *p++;
    }
};

// Reads one processor state. The two prefetch words are consumed even when `prefetch` is null, as
// for the final state, because the fields after them depend on the position.
bool read_state(Reader& r, State& s, uint32_t* prefetch) {
    r.u32();
    if (r.u32() != 0x01234567) return false;
    for (uint32_t& v : s.d) v = r.u32();
    for (uint32_t& v : s.a) v = r.u32();
    s.usp = r.u32();
    s.ssp = r.u32();
    s.sr = r.u32();
    s.pc = r.u32();
    uint32_t p0 = r.u32(), p1 = r.u32();
    if (prefetch) {
        prefetch[0] = p0;
        prefetch[1] = p1;
    }
    uint32_t n = r.u32();
    // Bounds what a damaged count can allocate. A smaller count that still runs past the data is
    // caught by r.ok.
    if (n > 0x100000) return false;
    s.ram.resize(n);
    for (MemWord& m : s.ram) {
        m.address = r.u32();
        m.word = r.u16();
    }
    return r.ok;
}

// Fills `t` from the next record. Every field is replaced, so the caller can reuse one Test for a
// whole file.
bool read_test(Reader& r, Test& t) {
    r.u32();
    if (r.u32() != 0xABC12367) return false;
    r.u32();
    if (r.u32() != 0x89ABCDEF) return false;
    uint32_t len = r.u32();
    // The length must be checked before p moves, since the name is copied straight from the buffer
    // without going through the Reader's own end checks.
    if (len > uint32_t(r.end - r.p)) return false;
    t.name.assign(reinterpret_cast<const char*>(r.p), len);
    r.p += len;
    if (!read_state(r, t.initial, t.prefetch) || !read_state(r, t.final, nullptr)) return false;
    r.u32();
    if (r.u32() != 0x456789AB) return false;
    t.cycles = r.u32();
    uint32_t n = r.u32();
    if (n > 0x100000) return false;
    t.transactions.clear();
    for (uint32_t i = 0; i < n; ++i) {
        Transaction x{r.u8(), 0, 0, 0};
        r.u32();
        // Records vary in length: only these kinds have the five further numbers, and reading them
        // for another kind would put all later records out of step.
        if (x.kind >= 1 && x.kind <= 5) {
            r.u32();
            x.address = r.u32();
            r.u32();
            x.uds = uint8_t(r.u32());
            x.lds = uint8_t(r.u32());
        }
        t.transactions.push_back(x);
    }
    return r.ok;
}

// The flat test memory, 68000 words in host order like the console's memories.
std::vector<uint16_t> memory(0x800000);
// Byte addresses the core has written since load(). compare() looks for unlisted ones and
// clear_memory() zeroes them.
std::vector<uint32_t> written;

// With words in little-endian host order, the high byte of a word, at the even 68000 address, is
// the second one in host memory. Hence the ^ 1: address 0x1000 is found at index 0x1001.
uint8_t mem8(uint32_t a) { return reinterpret_cast<const uint8_t*>(memory.data())[(a & 0xFFFFFF) ^ 1]; }
// The core's write callbacks all end here, so `written` gets each byte they change. load()
// bypasses it, to keep the test's own setup out of the list.
void set8(uint32_t a, uint8_t v) {
    a &= 0xFFFFFF;
    reinterpret_cast<uint8_t*>(memory.data())[a ^ 1] = v;
    written.push_back(a);
}
uint32_t read8(uint32_t a) { return mem8(a); }
// Put together from single bytes, so odd addresses work and 0xFFFFFF is followed by address 0.
uint32_t read16(uint32_t a) { return uint32_t(mem8(a)) << 8 | mem8(a + 1); }
uint32_t read32(uint32_t a) { return read16(a) << 16 | read16(a + 2); }
void write8(uint32_t a, uint32_t v) { set8(a, uint8_t(v)); }
void write16(uint32_t a, uint32_t v) { set8(a, uint8_t(v >> 8)); set8(a + 1, uint8_t(v)); }
void write32(uint32_t a, uint32_t v) { write16(a, v >> 16); write16(a + 2, v); }

uint8_t* rom_pointer = reinterpret_cast<uint8_t*>(memory.data());
uint32_t rom_size = 0x1000000;

// What a test is allowed to differ in. `sr_mask` bits are ignored in the SR (and in the SR word
// of an exception frame the test stacks); `tas_operand` ignores bit 7 of TAS's memory operand;
// `charge`, when set, is the cycle count wanted instead of the recorded one.
struct Leeway {
    bool skip = false;
    uint16_t sr_mask = 0;
    bool tas_operand = false;
    int charge = -1;
};

bool has_address_error(const Test& t) {
    for (const Transaction& x : t.transactions)
        if (x.kind == 4 || x.kind == 5) return true;
    return false;
}
// Joins the two listed words of a long in whatever order they appear; a half that is not listed
// counts as 0.
uint32_t initial_long(const Test& t, uint32_t address) {
    uint32_t v = 0;
    for (const MemWord& m : t.initial.ram) {
        if (m.address == address) v |= uint32_t(m.word) << 16;
        if (m.address == address + 2) v |= m.word;
    }
    return v;
}
// The chip fetched the vector at `address` and went to its handler.
bool took_vector(const Test& t, uint32_t address) {
    // A read alone could be ordinary data access in low memory, so the final PC must match too. It
    // is a prefetch address: a vector holding 0x1400 is taken when the final PC is 0x1404.
    bool read = false;
    for (const Transaction& x : t.transactions)
        if (x.kind == 2 && (x.address & 0xFFFFFF) == address) read = true;
    return read && ((initial_long(t, address) + 4) & 0xFFFFFF) == (t.final.pc & 0xFFFFFF);
}
// The vector address of the exception taken (some vector below 0x400 was fetched and its
// handler reached), or 0.
uint32_t exception_vector(const Test& t) {
    for (const Transaction& x : t.transactions) {
        uint32_t a = x.address & 0xFFFFFF;
        // Address 0 is left out, which frees 0 to mean that no exception was taken. Vectors are
        // longs, so only multiples of 4 qualify.
        if (x.kind == 2 && a && a < 0x400 && !(a & 3) && took_vector(t, a)) return a;
    }
    return 0;
}
bool took_exception(const Test& t) { return exception_vector(t) != 0; }
uint8_t initial_byte(const Test& t, uint32_t address) {
    address &= 0xFFFFFF;
    for (const MemWord& m : t.initial.ram)
        if ((m.address & 0xFFFFFF) == (address & ~1u)) return uint8_t(address & 1 ? m.word : m.word >> 8);
    return 0;
}
// ABCD/SBCD with a non-decimal digit in an operand, where this core's digit rule (the source
// plus X for ABCD; for SBCD the borrow from the sign of the difference) gives another result
// or carry than the chip's.
bool bcd_rule_differs(const Test& t, bool add) {
    // Recomputes the result by the core's rule from the initial state and compares it, with the
    // carry, to the chip's final state.
    uint32_t op = t.opcode(), x = op >> 9 & 7, y = op & 7;
    bool super = t.initial.sr & 0x2000;
    auto an = [&](const State& st, uint32_t n) { return n < 7 ? st.a[n] : super ? st.ssp : st.usp; };
    uint32_t d, s, ax = 0;
    if (op & 8) {
        // The memory form predecrements, the source first. A7 moves by 2 even for a byte. When
        // both operands use the same register the destination follows from the reduced value: A3 =
        // 0x1001 gives source 0x1000 and destination 0x0FFF.
        uint32_t ay = an(t.initial, y) - (y == 7 ? 2 : 1);
        ax = (x == y ? ay : an(t.initial, x)) - (x == 7 ? 2 : 1);
        s = initial_byte(t, ay);
        d = initial_byte(t, ax);
    } else {
        d = t.initial.d[x] & 0xFF;
        s = t.initial.d[y] & 0xFF;
    }
    auto decimal = [](uint32_t v) { return (v & 0x0F) <= 9 && (v >> 4) <= 9; };
    if (decimal(d) && decimal(s)) return false;
    uint32_t xf = t.initial.sr >> 4 & 1, r;
    bool carry;
    if (add) {
        // X is added to the source before the digits are split, so it can carry into the high
        // digit uncorrected. With d = 0x00, s = 0x0F and X = 1, v is 0x10, the low digits sum to 0
        // and r is 0x10.
        uint32_t v = s + xf, lo = (d & 0x0F) + (v & 0x0F);
        if (lo > 9) lo += 6;
        r = (d & 0xF0) + (v & 0xF0) + lo;
        carry = r > 0x99;
        if (carry) r -= 0xA0;
    } else {
        // The borrow comes from the sign of the whole difference. For d = 0x00, s = 0x0A and X =
        // 0, lo is -10 and then -16; diff is negative, so carry is set and adding 0xA0 gives 0x90.
        int lo = int(d & 0x0F) - int(s & 0x0F) - int(xf);
        if (lo < 0) lo -= 6;
        int diff = int(d & 0xF0) - int(s & 0xF0) + lo;
        carry = diff < 0;
        if (carry) diff += 0xA0;
        r = uint32_t(diff);
    }
    r &= 0xFF;
    // The chip's result: the low byte of Dx, or in the memory form the destination byte among the
    // final state's words.
    uint32_t want = t.final.d[x] & 0xFF;
    if (op & 8) {
        want = 0;
        for (const MemWord& m : t.final.ram)
            if ((m.address & 0xFFFFFF) == (ax & 0xFFFFFE)) want = ax & 1 ? m.word & 0xFF : m.word >> 8;
    }
    return r != want || carry != bool(t.final.sr & 1);
}
// Work RAM is mirrored every 64 KB on the console, so an instruction whose words cross into the
// next 64 KB is read from the start of the same 64 KB; the flat test memory is not mirrored.
bool crosses_ram_mirror(const Test& t) {
    // Goes by the start address alone, not by the instruction's length: whatever starts in the
    // last ten bytes of a 64 KB block from 0xE00000 up is left out.
    uint32_t pc = (t.initial.pc - 4) & 0xFFFFFF;
    return pc >= 0xE00000 && (pc & 0xFFFF) >= 0xFFF6;
}
// `family` lists file names ("ADD.w") or their stems ("ADD" for ADD.b, ADD.w and ADD.l),
// separated by spaces; an empty list stands for every file.
bool in_family(const std::string& file, const char* family) {
    if (!*family) return true;
    // "ADD.b.json.bin" becomes "ADD.b"; a name without ".json" is kept whole.
    std::string stem = file.substr(0, file.find(".json"));
    for (const char* p = family; *p;) {
        const char* end = std::strchr(p, ' ');
        size_t n = end ? size_t(end - p) : std::strlen(p);
        // An entry must cover the whole stem or stop at its dot, so "ADD" takes ADD.b but not
        // ADDA.w. An entry with a dot of its own matches only in full.
        if (stem.compare(0, n, p, n) == 0 && (stem.size() == n || (stem[n] == '.' && !std::memchr(p, '.', n))))
            return true;
        p += n;
        while (*p == ' ') ++p;
    }
    return false;
}

// Every place where this core deliberately differs from the MC68000, with its reason.
struct Exclusion {
    const char* family;  // file name before the first '.', or "" for every file
    const char* reason;
    bool (*applies)(const Test&);
    Leeway leeway;
};

// The inner braces fill Leeway in order: skip, sr_mask, tas_operand. Entries that match the same
// case add up: a CHK that does not trap gets 0x0008 and 0x0007, so N, Z, V and C are all ignored.
const Exclusion exclusions[] = {
    {"", "address errors are never raised", has_address_error, {true}},
    {"", "trace is never acted on, so exception entry keeps T", took_exception, {false, 0x8000}},
    {"", "the test memory has no work RAM mirrors", crosses_ram_mirror, {true}},
    {"Bcc", "displacement byte 0xFF is a 32-bit displacement here", [](const Test& t) { return (t.opcode() & 0xFF) == 0xFF; }, {true}},
    {"ABCD", "non-decimal digits: this core's digit rule", [](const Test& t) { return bcd_rule_differs(t, true); }, {true}},
    {"SBCD", "non-decimal digits: this core's digit rule", [](const Test& t) { return bcd_rule_differs(t, false); }, {true}},
    {"CHK", "N is undefined when the bound holds", [](const Test& t) { return !took_exception(t); }, {false, 0x0008}},
    {"DIVU", "the zero-divide trap is never taken", [](const Test& t) { return took_vector(t, 0x14); }, {true}},
    {"DIVS", "the zero-divide trap is never taken", [](const Test& t) { return took_vector(t, 0x14); }, {true}},
    {"DIVU", "N and Z are undefined on overflow", [](const Test& t) { return (t.final.sr & 2) != 0; }, {false, 0x000C}},
    {"DIVS", "N and Z are undefined on overflow", [](const Test& t) { return (t.final.sr & 2) != 0; }, {false, 0x000C}},
    {"TRAPV", "TRAPV never traps", [](const Test& t) { return (t.initial.sr & 2) != 0; }, {true}},
    {"TAS", "TAS never writes a memory operand", [](const Test& t) { return (t.opcode() & 0x38) != 0; }, {false, 0, true}},
    {"ABCD", "N and V are undefined", [](const Test&) { return true; }, {false, 0x000A}},
    {"SBCD", "N and V are undefined", [](const Test&) { return true; }, {false, 0x000A}},
    {"NBCD", "N and V are undefined", [](const Test&) { return true; }, {false, 0x000A}},
    {"CHK", "Z, V and C are undefined", [](const Test&) { return true; }, {false, 0x0007}},
    {"MOVEtoSR", "the reserved SR bits are kept", [](const Test&) { return true; }, {false, 0x58E0}},
    {"ANDItoSR", "the reserved SR bits are kept", [](const Test&) { return true; }, {false, 0x58E0}},
    {"ORItoSR", "the reserved SR bits are kept", [](const Test&) { return true; }, {false, 0x58E0}},
    {"EORItoSR", "the reserved SR bits are kept", [](const Test&) { return true; }, {false, 0x58E0}},
    {"RTE", "the reserved SR bits are kept", [](const Test&) { return true; }, {false, 0x58E0}},
    {"STOP", "the reserved SR bits are kept", [](const Test&) { return true; }, {false, 0x58E0}},
};

constexpr size_t exclusion_count = sizeof exclusions / sizeof exclusions[0];
long exclusion_uses[exclusion_count];
// Sized by conformance_m68000 to one counter per charge rule before any file runs; leeway_for
// indexes it without a check.
std::vector<long> charge_rule_uses;

// Decides before the core runs, from the recording alone, how far this case may differ. Skipping
// ends the search; otherwise the masks of all matching exclusions are joined.
Leeway leeway_for(const std::string& file, const Test& t) {
    Leeway l;
    for (size_t i = 0; i < exclusion_count; ++i) {
        const Exclusion& e = exclusions[i];
        if (!in_family(file, e.family) || !e.applies(t)) continue;
        ++exclusion_uses[i];
        // A skipped case is counted once, under the first reason.
        if (e.leeway.skip) return Leeway{true};
        l.sr_mask |= e.leeway.sr_mask;
        l.tas_operand |= e.leeway.tas_operand;
    }
    // The first charge rule that speaks for the case sets the count wanted.
    ChargeCase k{t.opcode(), uint16_t(t.prefetch[1]), uint16_t(t.initial.sr), exception_vector(t)};
    for (size_t i = 0; i < m68000_charge_rule_count; ++i) {
        const ChargeRule& rule = m68000_charge_rules[i];
        if (!in_family(file, rule.family)) continue;
        int charge = rule.charge(k);
        // A negative charge means the rule does not cover this form, so the next one is asked. If
        // none answers, l.charge stays -1 and the recorded count is wanted.
        if (charge < 0) continue;
        ++charge_rule_uses[i];
        l.charge = charge;
        break;
    }
    return l;
}

// Sets up memory and the core's registers from the initial state. It relies on clear_memory()
// having zeroed what the previous case left behind.
void load(Cpu68kContext& c, const Test& t) {
    for (const MemWord& m : t.initial.ram) {
        reinterpret_cast<uint8_t*>(memory.data())[(m.address & 0xFFFFFF) ^ 1] = uint8_t(m.word >> 8);
        reinterpret_cast<uint8_t*>(memory.data())[((m.address + 1) & 0xFFFFFF) ^ 1] = uint8_t(m.word);
    }
    written.clear();
    // Has to come before the register setup below, which it would otherwise wipe.
    std::memset(&c, 0, sizeof c);
    const State& s = t.initial;
    std::memcpy(c.d, s.d, sizeof c.d);
    std::memcpy(c.a, s.a, sizeof s.a);
    bool super = s.sr & 0x2000;
    // The core keeps the active stack pointer in a[7] and the inactive one in other_sp.
    c.a[7] = super ? s.ssp : s.usp;
    c.other_sp = super ? s.usp : s.ssp;
    c.sr_high = uint8_t(s.sr >> 8);
    // Moves X from SR bit 4 to bit 1. The neighbouring SR bits come along, so compare() looks at
    // bit 1 alone.
    c.x_flag = uint8_t(s.sr >> 3);
    // N and Z keep bits 3 and 2, while C and V trade places: an SR ending in 1 (C set) gives flags
    // 2. compare() swaps them back.
    c.flags = uint8_t((s.sr & 0xC) | (s.sr & 1) << 1 | (s.sr >> 1 & 1));
    uint32_t pc = (s.pc - 4) & 0xFFFFFF;
    // The first pointer is the start of the 64 KB block that holds the instruction, halved because
    // `memory` counts words: pc 0x123456 gives word index 0x90000.
    cpu68k_install_memory(c, {memory.data() + ((pc & 0xFF0000) >> 1), &rom_pointer, &rom_size, read8, read16,
                              read32, write8, write16, write32});
    // With a base of 0, pc holds the bare 68000 address rather than a host pointer. The core may
    // change both, so compare() subtracts the base it finds afterwards.
    c.pc_base = 0;
    c.pc = reinterpret_cast<const uint16_t*>(uintptr_t(pc));
    c.cycles = 0;
}

// Zeroes just the bytes the case listed or wrote, which spares clearing 16 MB per test. Without
// it, leftovers would show up in later cases as wrong reads.
void clear_memory(const Test& t) {
    uint8_t* bytes = reinterpret_cast<uint8_t*>(memory.data());
    for (const MemWord& m : t.initial.ram) {
        bytes[(m.address & 0xFFFFFF) ^ 1] = 0;
        bytes[((m.address + 1) & 0xFFFFFF) ^ 1] = 0;
    }
    for (uint32_t a : written) bytes[a ^ 1] = 0;
}

// Compares the outcome; appends a description of the first differences to `why`.
bool compare(const Cpu68kContext& c, const Test& t, const Leeway& l, std::string& why) {
    const State& f = t.final;
    char buf[160];
    bool ok = true;
    // Records a mismatch and carries on, so one failing case reports all its differences.
    auto check = [&](const char* what, uint32_t got, uint32_t want) {
        if (got == want) return;
        ok = false;
        std::snprintf(buf, sizeof buf, " %s=%08X(want %08X)", what, got, want);
        why += buf;
    };
    static const char* dn[] = {"D0", "D1", "D2", "D3", "D4", "D5", "D6", "D7"};
    static const char* an[] = {"A0", "A1", "A2", "A3", "A4", "A5", "A6"};
    for (int i = 0; i < 8; ++i) check(dn[i], c.d[i], f.d[i]);
    for (int i = 0; i < 7; ++i) check(an[i], c.a[i], f.a[i]);
    // Uses S as the core left it, since the instruction may have switched mode and thereby
    // exchanged the two stack pointers.
    bool super = c.sr_high & 0x20;
    check("USP", super ? c.other_sp : c.a[7], f.usp);
    check("SSP", super ? c.a[7] : c.other_sp, f.ssp);
    uint32_t sr = uint32_t(c.sr_high) << 8 | (c.x_flag & 2) << 3 | (c.flags & 0xC) | (c.flags & 1) << 1 |
                  (c.flags >> 1 & 1);
    // The mask is applied to both sides, so ignored bits cannot differ.
    check("SR", sr & ~uint32_t(l.sr_mask), f.sr & ~uint32_t(l.sr_mask));
    uint32_t pc = uint32_t(uintptr_t(c.pc) - c.pc_base);
    // The recorded PC is the prefetch address, except that a stopped chip has not prefetched.
    check("PC", (pc + (c.stopped ? 0 : 4)) & 0xFFFFFF, f.pc & 0xFFFFFF);
    // A budget of 0 runs exactly one instruction, so the overshoot is its charge.
    check("cycles", uint32_t(-c.cycles), l.charge >= 0 ? uint32_t(l.charge) : t.cycles);
    // Bytes whose difference is allowed: the SR word of a frame stacked by the test, the
    // TAS operand's bit 7.
    uint32_t frame = f.ssp & 0xFFFFFF;
    bool stacked = took_exception(t);
    // T stays compared in the stacked word: that word holds the SR from before the exception, so
    // the leeway for T after exception entry does not extend to it.
    uint16_t frame_mask = l.sr_mask & 0x7FFF;
    // No 24-bit address equals this value, so without TAS leeway the test below never matches.
    uint32_t tas_address = 0xFFFFFFFF;
    // Takes the last matching bus step. The low strobe alone means the odd byte: address 0x2000
    // with only lds set gives 0x2001.
    if (l.tas_operand)
        for (const Transaction& x : t.transactions)
            if (x.kind == 1 || x.kind == 3) tas_address = (x.address & 0xFFFFFE) | (x.lds && !x.uds);
    for (const MemWord& m : f.ram) {
        for (int k = 0; k < 2; ++k) {
            uint32_t a = (m.address + k) & 0xFFFFFF;
            uint8_t want = uint8_t(k ? m.word : m.word >> 8);
            uint8_t got = mem8(a);
            uint8_t mask = 0xFF;
            // The final SSP points at the SR word of the frame, high byte first. An sr_mask of
            // 0x8007 leaves 0x0007 here, so the high byte is compared in full and the low byte
            // under 0xF8.
            if (stacked && (a == frame || a == frame + 1))
                mask = uint8_t(k ? ~frame_mask : ~(frame_mask >> 8));
            if (a == tas_address) mask &= 0x7F;
            if ((got & mask) != (want & mask)) {
                ok = false;
                std::snprintf(buf, sizeof buf, " [%06X]=%02X(want %02X)", a, got, want);
                why += buf;
            }
        }
    }
    // Listed means that either byte of the word is in the final state; the values of those bytes
    // were compared above.
    for (uint32_t a : written) {
        bool listed = false;
        for (const MemWord& m : f.ram) listed |= (m.address & 0xFFFFFE) == (a & 0xFFFFFE);
        if (!listed) {
            ok = false;
            std::snprintf(buf, sizeof buf, " [%06X] written but not listed", a);
            why += buf;
        }
    }
    return ok;
}

struct Totals { long passed = 0, failed = 0, excluded = 0; };

// Returns 2 when the file cannot be read to its end, and then leaves `all` untouched. Failing
// cases still return 0 and show only in the totals.
int run_file(const std::filesystem::path& path, Totals& all, int verbose) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return 2;
    std::vector<uint8_t> data;
    uint8_t chunk[65536];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) data.insert(data.end(), chunk, chunk + n);
    std::fclose(f);
    Reader r{data.data(), data.data() + data.size()};
    std::string file = path.filename().string();
    if (r.u32() != 0x1A3F5D71) {
        std::printf("%s: unreadable\n", file.c_str());
        return 2;
    }
    uint32_t count = r.u32();
    Totals t;
    Test test;
    int shown = 0;
    for (uint32_t i = 0; i < count; ++i) {
        if (!read_test(r, test)) {
            std::printf("%s: unreadable at test %u\n", file.c_str(), i);
            return 2;
        }
        Leeway l = leeway_for(file, test);
        // Skipped before load(), so there is no memory to clear afterwards.
        if (l.skip) {
            ++t.excluded;
            continue;
        }
        Cpu68kContext c;
        load(c, test);
        // load() left the cycle budget at 0, which is what makes this call run a single
        // instruction.
        cpu68k_execute(&c);
        std::string why;
        if (compare(c, test, l, why)) ++t.passed;
        else {
            ++t.failed;
            if (shown++ < verbose) std::printf("  %s:%s\n", test.name.c_str(), why.c_str());
        }
        clear_memory(test);
    }
    std::printf("%s: %ld passed, %ld failed, %ld excluded\n", file.c_str(), t.passed, t.failed, t.excluded);
    all.passed += t.passed;
    all.failed += t.failed;
    all.excluded += t.excluded;
    return 0;
}

}  // namespace

int conformance_m68000(const char* dir) {
    std::error_code ec;
    std::vector<std::filesystem::path> files;
    for (const auto& e : std::filesystem::directory_iterator(dir, ec))
        if (e.path().extension() == ".bin") files.push_back(e.path());
    // A directory that cannot be read and one without .bin files end the same way, so an empty run
    // cannot pass for success.
    if (ec || files.empty()) {
        std::fprintf(stderr, "m68000 conformance: no test files in %s\n", dir);
        return 2;
    }
    // Directory order is unspecified; sorting keeps the report in the same order from run to run.
    std::sort(files.begin(), files.end());
    // VEXO_CONFORMANCE_VERBOSE=n prints the first n failures of each file.
    const char* v = std::getenv("VEXO_CONFORMANCE_VERBOSE");
    int verbose = v ? std::atoi(v) : 0;
    Totals all;
    int result = 0;
    charge_rule_uses.assign(m68000_charge_rule_count, 0);
    // An unreadable file does not stop the others, but its 2 is remembered and outranks the 1 for
    // failed cases.
    for (const auto& p : files)
        if (run_file(p, all, verbose) == 2) result = 2;
    std::printf("exclusions:\n");
    for (size_t i = 0; i < exclusion_count; ++i)
        std::printf("  %7ld  %-12s %s\n", exclusion_uses[i], *exclusions[i].family ? exclusions[i].family : "(all)",
                    exclusions[i].reason);
    std::printf("charges set apart from the chip's:\n");
    for (size_t i = 0; i < m68000_charge_rule_count; ++i) {
        const ChargeRule& rule = m68000_charge_rules[i];
        std::printf("  %7ld  %s: %s\n", charge_rule_uses[i], *rule.family ? rule.family : "(all)", rule.rule);
    }
    std::printf("%ld passed, %ld failed\n", all.passed, all.failed);
    if (result) return result;
    return all.failed ? 1 : 0;
}
