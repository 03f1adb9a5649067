// Runs a CP/M-80 instruction exerciser (zexdoc, zexall) on a flat 64 KB memory and counts the
// groups that report OK and ERROR.
#include <cstdio>
#include <cstring>
#include <string>

#include "tools/conformance/conformance.h"
#include "z80/z80.h"

namespace {

uint8_t memory[0x10000];
Z80Context cpu;
std::string line;
int passed, failed;
bool printed;

uint8_t read8(uint16_t a) { return memory[a]; }
uint16_t read16(uint16_t a) { return uint16_t(memory[a] | (memory[uint16_t(a + 1)] << 8)); }
void write8(uint8_t v, uint16_t a) { memory[a] = v; }
void write16(uint16_t v, uint16_t a) {
    memory[a] = uint8_t(v);
    memory[uint16_t(a + 1)] = uint8_t(v >> 8);
}
uint8_t port_in(uint16_t) { return 0xFF; }
void no_ack() {}

void print_char(char ch) {
    printed = true;
    if (ch == '\r') return;
    std::putchar(ch);
    if (ch != '\n') {
        line += ch;
        return;
    }
    std::fflush(stdout);
    if (line.find("ERROR") != std::string::npos) ++failed;
    else if (line.size() >= 2 && line.compare(line.size() - 2, 2, "OK") == 0) ++passed;
    line.clear();
}

// The BDOS entry is an OUT to port 0: C = 2 prints E, C = 9 prints the string at DE up to '$'.
void port_out(uint16_t port, uint8_t) {
    if ((port & 0xFF) != 0) return;
    uint8_t function = uint8_t(cpu.bc);
    if (function == 2) {
        print_char(char(cpu.de & 0xFF));
    } else if (function == 9) {
        for (uint16_t a = cpu.de, n = 0; memory[a] != '$' && n < 0xFFFF; ++a, ++n) print_char(char(memory[a]));
    }
}

constexpr uint16_t load_address = 0x0100, bdos = 0xF000;
constexpr int64_t slice = 1 << 20;
// zexall (8,704 bytes) needs about 50 billion cycles: a program gets four times that per byte
// of its size, so that a file that is no exerciser is not run for minutes. An exerciser prints
// its banner at once; one that has printed nothing after the first slices never will.
constexpr int64_t cycles_per_byte = 23'000'000;
constexpr int64_t silent_limit = 64 * slice;

}  // namespace

int conformance_z80(const char* com_file) {
    std::FILE* f = std::fopen(com_file, "rb");
    if (!f) {
        std::fprintf(stderr, "z80 conformance: cannot read %s\n", com_file);
        return 2;
    }
    std::memset(memory, 0, sizeof memory);
    size_t size = std::fread(memory + load_address, 1, sizeof memory - load_address - 0x1000, f);
    std::fclose(f);
    if (size == 0) {
        std::fprintf(stderr, "z80 conformance: %s is empty\n", com_file);
        return 2;
    }
    // 0x0000 HALT ends the run (the program leaves by jumping there); 0x0005 JP bdos, whose
    // target word at 0x0006 is also the top of memory the program puts its stack under.
    const uint8_t low[] = {0x76, 0, 0, 0, 0, 0xC3, uint8_t(bdos & 0xFF), uint8_t(bdos >> 8)};
    std::memcpy(memory, low, sizeof low);
    const uint8_t bdos_code[] = {0xD3, 0x00, 0xC9};  // OUT (0),A; RET
    std::memcpy(memory + bdos, bdos_code, sizeof bdos_code);

    std::memset(&cpu, 0, sizeof cpu);
    cpu.read8 = read8;
    cpu.read16 = read16;
    cpu.write8 = write8;
    cpu.write16 = write16;
    cpu.port_in = port_in;
    cpu.port_out = port_out;
    cpu.ram = memory;
    cpu.ram_size = sizeof memory;
    cpu.irq_ack = no_ack;
    cpu.pc = load_address;
    cpu.sp = bdos;
    cpu.ix = cpu.iy = 0xFFFF;
    cpu.f = 0x40;
    passed = failed = 0;
    printed = false;
    line.clear();

    const int64_t cycle_limit = int64_t(size) * cycles_per_byte;
    int64_t total = 0;
    bool silent = false;
    while (!(cpu.iff & 0x04) && total < cycle_limit) {
        total += z80_run_cycles(&cpu, slice);
        if (total >= silent_limit && passed == 0 && failed == 0 && line.empty() && !printed) {
            silent = true;
            break;
        }
    }
    if (!line.empty()) print_char('\n');
    bool finished = (cpu.iff & 0x04) && cpu.pc == 1;
    if (silent) std::printf("did not finish: printed nothing in %lld cycles, so no exerciser\n", static_cast<long long>(total));
    else if (!finished) std::printf("did not finish within %lld cycles\n", static_cast<long long>(cycle_limit));
    std::printf("%d passed, %d failed\n", passed, failed);
    return (finished && failed == 0 && passed > 0) ? 0 : 1;
}
