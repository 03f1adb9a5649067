// A small console-like memory for the 68000 tests: a cartridge image at 0 (the buffer sized as
// the loader sizes it, so a read past it is caught by the sanitizer), 64 KB of work RAM at
// 0xE00000-0xFFFFFF mirrored every 64 KB, and nothing elsewhere (reads 0, writes logged).
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

#include "cpu68k/cpu68k.h"

class CpuHarness {
public:
    static inline CpuHarness* current = nullptr;

    std::unique_ptr<uint16_t[]> image;
    uint8_t* rom = nullptr;
    uint32_t rom_size = 0;
    uint8_t outside = 0;  // what byte() gives for addresses with no memory behind them
    uint16_t ram[0x8000] = {};
    Cpu68kContext c{};
    std::vector<std::pair<uint32_t, uint32_t>> unmapped_writes;
    // Called after every data write; may change the context as a device would.
    void (*on_write)(CpuHarness&, uint32_t address, uint32_t value) = nullptr;
    int32_t cycles_at_last_access = 0;
    int accesses = 0;

    explicit CpuHarness(uint32_t size = 0x10000) {
        uint32_t bytes = ((size + 3) & ~3u) + 4;
        image.reset(new uint16_t[bytes / 2]());
        rom = reinterpret_cast<uint8_t*>(image.get());
        rom_size = size;
        current = this;
        cpu68k_install_memory(c, {ram, &rom, &rom_size, read8, read16, read32, write8, write16, write32});
        c.sr_high = 0x27;
        c.a[7] = 0xFF8000;
        c.other_sp = 0xFF4000;
        // Vectors: every exception to a handler address of its own, 0x100 + vector address.
        for (uint32_t v = 8; v < 0x100; v += 4) rom_long(v, 0x100 + v);
    }
    ~CpuHarness() {
        if (current == this) current = nullptr;
    }

    // 68000 bytes in the image and RAM (word-organised, host order).
    uint8_t& byte(uint32_t a) {
        a &= 0xFFFFFF;
        if (a >= 0xE00000) return reinterpret_cast<uint8_t*>(ram)[(a & 0xFFFF) ^ 1];
        if (a >= rom_size || !rom) return outside = 0;
        return rom[a ^ 1];
    }
    void rom_long(uint32_t a, uint32_t v) {
        for (int i = 0; i < 4; ++i) byte(a + i) = uint8_t(v >> (24 - 8 * i));
    }
    void put16(uint32_t a, uint32_t v) {
        byte(a) = uint8_t(v >> 8);
        byte(a + 1) = uint8_t(v);
    }
    void put32(uint32_t a, uint32_t v) {
        put16(a, v >> 16);
        put16(a + 2, v);
    }
    uint32_t get16(uint32_t a) { return uint32_t(byte(a)) << 8 | byte(a + 1); }
    uint32_t get32(uint32_t a) { return get16(a) << 16 | get16(a + 2); }
    void code(uint32_t a, std::initializer_list<uint16_t> words) {
        for (uint16_t w : words) {
            put16(a, w);
            a += 2;
        }
    }

    void set_pc(uint32_t address) {
        c.pc_base = 0;
        c.pc = reinterpret_cast<const uint16_t*>(uintptr_t(address));
    }
    uint32_t pc() const { return uint32_t(uintptr_t(c.pc) - c.pc_base); }
    uint32_t sr() const {
        return uint32_t(c.sr_high) << 8 | (c.x_flag & 2) << 3 | (c.flags & 0xC) | (c.flags & 1) << 1 |
               (c.flags >> 1 & 1);
    }
    void set_ccr(uint32_t v) {
        c.flags = uint8_t((v & 0xC) | (v & 1) << 1 | (v >> 1 & 1));
        c.x_flag = uint8_t(v >> 3);
    }
    // Runs with the given budget; returns the cycles used (budget minus what is left).
    int32_t run(int32_t budget) {
        current = this;
        c.cycles = budget;
        cpu68k_execute(&c);
        return budget - c.cycles;
    }

private:
    static bool mapped(uint32_t a) {
        a &= 0xFFFFFF;
        return a >= 0xE00000 || (a < current->rom_size && current->rom);
    }
    static void note(uint32_t) {
        current->cycles_at_last_access = current->c.cycles;
        ++current->accesses;
    }
    static uint32_t read8(uint32_t a) {
        note(a);
        return mapped(a) ? current->byte(a) : 0;
    }
    static uint32_t read16(uint32_t a) {
        note(a);
        return mapped(a) ? current->get16(a) : 0;
    }
    static uint32_t read32(uint32_t a) { return read16(a) << 16 | read16(a + 2); }
    static void store8(uint32_t a, uint32_t v) {
        if ((a & 0xFFFFFF) >= 0xE00000) current->byte(a) = uint8_t(v);
        else current->unmapped_writes.emplace_back(a & 0xFFFFFF, v & 0xFF);
    }
    static void write8(uint32_t a, uint32_t v) {
        note(a);
        store8(a, v);
        if (current->on_write) current->on_write(*current, a, v & 0xFF);
    }
    static void write16(uint32_t a, uint32_t v) {
        note(a);
        store8(a, v >> 8);
        store8(a + 1, v);
        if (current->on_write) current->on_write(*current, a, v & 0xFFFF);
    }
    static void write32(uint32_t a, uint32_t v) {
        note(a);
        store8(a, v >> 24);
        store8(a + 1, v >> 16);
        store8(a + 2, v >> 8);
        store8(a + 3, v);
        if (current->on_write) current->on_write(*current, a, v);
    }
};
