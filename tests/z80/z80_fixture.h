// A Z80 laid out like the console's: 8 KB of directly mapped RAM at 0x0000-0x1FFF and the rest
// of the address space behind the read8/write8 callbacks, which log every access they see.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <vector>

#include "z80/z80.h"

struct Z80Bus {
    static inline uint8_t zram[0x2000];    // sized exactly, so a stray direct access trips ASan
    static inline uint8_t outer[0x10000];  // 0x2000-0xFFFF, reached only through the callbacks
    static inline std::vector<uint16_t> reads, writes;
    static inline int acks;
    static inline Z80Context* raise_on_out;  // port_out raises this context's line

    static uint8_t read8(uint16_t a) {
        if (a < 0x2000) return zram[a];
        reads.push_back(a);
        return outer[a];
    }
    static void write8(uint8_t v, uint16_t a) {
        if (a < 0x2000) {
            zram[a] = v;
            return;
        }
        writes.push_back(a);
        outer[a] = v;
    }
    static uint16_t read16(uint16_t a) { return uint16_t(read8(a) | (read8(uint16_t(a + 1)) << 8)); }
    static void write16(uint16_t v, uint16_t a) {
        write8(uint8_t(v), a);
        write8(uint8_t(v >> 8), uint16_t(a + 1));
    }
    static uint8_t port_in(uint16_t) { return 0xFF; }
    static void port_out(uint16_t, uint8_t) {
        if (raise_on_out) z80_raise_irq(raise_on_out);
    }
};

class Z80Test : public ::testing::Test {
protected:
    Z80Context z{};

    void SetUp() override {
        z = Z80Context{};
        std::memset(Z80Bus::zram, 0, sizeof Z80Bus::zram);
        std::memset(Z80Bus::outer, 0, sizeof Z80Bus::outer);
        Z80Bus::reads.clear();
        Z80Bus::writes.clear();
        Z80Bus::acks = 0;
        Z80Bus::raise_on_out = nullptr;
        z.read8 = Z80Bus::read8;
        z.read16 = Z80Bus::read16;
        z.write8 = Z80Bus::write8;
        z.write16 = Z80Bus::write16;
        z.port_in = Z80Bus::port_in;
        z.port_out = Z80Bus::port_out;
        z.ram = Z80Bus::zram;
        z.ram_size = sizeof Z80Bus::zram;
        z.irq_ack = [] {
            ++Z80Bus::acks;
            if (current) current->irq_line = 0;
        };
        current = &z;
        z.pc = 0x0100;
        z.sp = 0x2000;
        z.ix = z.iy = 0xFFFF;
    }
    void TearDown() override { current = nullptr; }

    static inline Z80Context* current;

    static void poke(uint16_t a, std::initializer_list<uint8_t> bytes) {
        for (uint8_t b : bytes) {
            (a < 0x2000 ? Z80Bus::zram[a] : Z80Bus::outer[a]) = b;
            ++a;
        }
    }
    static uint8_t peek(uint16_t a) { return a < 0x2000 ? Z80Bus::zram[a] : Z80Bus::outer[a]; }
    static uint16_t peek16(uint16_t a) { return uint16_t(peek(a) | (peek(uint16_t(a + 1)) << 8)); }

    // T-states of the instruction at PC: a one-cycle budget runs exactly one instruction.
    int32_t run_one() {
        z.cycles = 0;
        z80_run_cycles(&z, 1);
        return 1 - z.cycles;
    }
};
