// Emulated speed of the Z80 core: a sound-driver-like loop on the console's memory layout, run in
// scanline slices with one interrupt per frame, and optionally a slice of a CP/M exerciser.
//   vexo-bench z80 [FILE.com]
#include <chrono>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "tools/bench/bench.h"
#include "z80/z80.h"

namespace {

uint8_t zram[0x2000];
uint8_t bank_window[0x8000];
uint8_t flat[0x10000];
uint8_t ym_sink;
unsigned acks;
Z80Context cpu;

// The console's map: Z80 RAM, the YM2612 ports and the 68000 bank window.
uint8_t read8(uint16_t a) {
    if (a < 0x2000) return zram[a];
    if (a >= 0x8000) return bank_window[a & 0x7FFF];
    return 0;
}
void write8(uint8_t v, uint16_t a) {
    if (a < 0x2000) zram[a] = v;
    else if (a >= 0x4000 && a < 0x6000) ym_sink ^= v;
}
uint16_t read16(uint16_t a) { return uint16_t(read8(a) | (read8(uint16_t(a + 1)) << 8)); }
void write16(uint16_t v, uint16_t a) {
    write8(uint8_t(v), a);
    write8(uint8_t(v >> 8), uint16_t(a + 1));
}

uint8_t flat_read8(uint16_t a) { return flat[a]; }
void flat_write8(uint8_t v, uint16_t a) { flat[a] = v; }
uint16_t flat_read16(uint16_t a) { return uint16_t(flat[a] | (flat[uint16_t(a + 1)] << 8)); }
void flat_write16(uint16_t v, uint16_t a) {
    flat[a] = uint8_t(v);
    flat[uint16_t(a + 1)] = uint8_t(v >> 8);
}

uint8_t port_in(uint16_t) { return 0xFF; }
void port_out(uint16_t, uint8_t) {}
void ack() {
    cpu.irq_line = 0;
    ++acks;
}

struct Chunk {
    uint16_t at;
    std::initializer_list<uint8_t> bytes;
};

// Streams a table through the YM2612 ports with indexed loads, a call per byte and a frame
// interrupt counting in RAM.
const Chunk driver[] = {
    {0x0000, {0xF3, 0x31, 0x00, 0x20, 0xED, 0x56, 0xC3, 0x50, 0x00}},    // DI; LD SP; IM 1; JP init
    {0x0038, {0xF5, 0x3A, 0x10, 0x18, 0x3C, 0x32, 0x10, 0x18,            // PUSH AF; count frames
              0xF1, 0xFB, 0xED, 0x4D}},                                  // POP AF; EI; RETI
    {0x0050, {0xDD, 0x21, 0x00, 0x18, 0xFD, 0x21, 0x00, 0x19,            // LD IX; LD IY
              0x0E, 0x05, 0xFB}},                                        // LD C,5; EI
    {0x005B, {0x21, 0x00, 0x10, 0x06, 0x00,                              // main: LD HL; LD B,0
              0x7E, 0x23, 0x32, 0x00, 0x40,                              // loop: LD A,(HL); INC HL; LD (4000h),A
              0xDD, 0x7E, 0x02, 0x81, 0x32, 0x01, 0x40,                  // LD A,(IX+2); ADD A,C; LD (4001h),A
              0xC5, 0xCD, 0x80, 0x00, 0xC1, 0x10, 0xED,                  // PUSH BC; CALL sub; POP BC; DJNZ loop
              0x3A, 0x00, 0x80, 0xDD, 0x77, 0x03, 0x18, 0xE0}},          // LD A,(8000h); LD (IX+3),A; JR main
    {0x0080, {0x3A, 0x02, 0x18, 0xE6, 0x0F, 0x4F, 0xCB, 0x3F,            // sub: LD A,(1802h); AND 0Fh; LD C,A; SRL A
              0x30, 0x01, 0x3C, 0xFD, 0x86, 0x00, 0x32, 0x02, 0x18, 0xC9}}, // JR NC; INC A; ADD A,(IY); LD; RET
};

void install(bool console_map) {
    std::memset(&cpu, 0, sizeof cpu);
    cpu.read8 = console_map ? read8 : flat_read8;
    cpu.read16 = console_map ? read16 : flat_read16;
    cpu.write8 = console_map ? write8 : flat_write8;
    cpu.write16 = console_map ? write16 : flat_write16;
    cpu.port_in = port_in;
    cpu.port_out = port_out;
    cpu.ram = console_map ? zram : flat;
    cpu.ram_size = console_map ? sizeof zram : sizeof flat;
    cpu.irq_ack = ack;
}

double seconds_since(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

constexpr int32_t line_cycles = 228, frame_lines = 262;

double driver_mhz(int frames) {
    install(true);
    acks = 0;
    for (int i = 0; i < 0x1000; ++i) zram[0x1000 + i] = uint8_t(i * 7);
    for (const Chunk& c : driver) std::memcpy(zram + c.at, c.bytes.begin(), c.bytes.size());
    auto t0 = std::chrono::steady_clock::now();
    int64_t total = 0;
    for (int f = 0; f < frames; ++f) {
        for (int line = 0; line < frame_lines; ++line) {
            if (line == 224) z80_raise_irq(&cpu);
            total += z80_run_cycles(&cpu, line_cycles);
        }
    }
    double s = seconds_since(t0);
    std::printf("z80: %.1f emulated MHz (sound-driver loop, %lld cycles in %.2f s, %u interrupts)\n",
                double(total) / s / 1e6, static_cast<long long>(total), s, acks);
    return s;
}

void exerciser_mhz(const char* path, int64_t cycles) {
    std::FILE* f = std::fopen(path, "rb");
    if (!f) {
        std::printf("z80: cannot read %s\n", path);
        return;
    }
    install(false);
    std::memset(flat, 0, sizeof flat);
    size_t size = std::fread(flat + 0x100, 1, 0xE000, f);
    std::fclose(f);
    // CALL 5 returns at once, so the exerciser runs without printing.
    const uint8_t low[] = {0x76, 0, 0, 0, 0, 0xC9, 0x00, 0xF0};
    std::memcpy(flat, low, sizeof low);
    cpu.pc = 0x100;
    cpu.sp = 0xF000;
    auto t0 = std::chrono::steady_clock::now();
    int64_t total = 0;
    while (total < cycles && !(cpu.iff & 0x04)) total += z80_run_cycles(&cpu, 1 << 16);
    double s = seconds_since(t0);
    std::printf("z80: %.1f emulated MHz (%zu-byte exerciser slice, %lld cycles in %.2f s)\n",
                double(total) / s / 1e6, size, static_cast<long long>(total), s);
}

}  // namespace

int bench_z80(int argc, char** argv) {
    driver_mhz(20000);
    if (argc >= 2) exerciser_mhz(argv[1], 4'000'000'000);
    return 0;
}
