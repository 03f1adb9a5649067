// Motorola 68000 interpreter: the context record and the run operation.
#pragma once

#include <cstdint>

struct Cpu68kContext {
    uint32_t d[8];
    uint32_t a[8];  // a[7] is the active stack pointer
    const uint16_t* pc;  // pc_base + 68000 program counter
    uint8_t sr_high;
    uint8_t x_flag;  // X in bit 1
    uint8_t flags;   // N 8, Z 4, C 2, V 1
    uint8_t irq_level;  // a callback that changes it calls cpu68k_irq_changed
    uint32_t other_sp;
    uint16_t* ram_base;
    uint8_t* const* rom_base_ref;
    uint32_t stopped;
    int32_t cycles;
    uintptr_t pc_base;
    const uint16_t* (*rebase_pc)(const uint16_t* pc);
    uint32_t (*read8)(uint32_t address);
    uint32_t (*read16)(uint32_t address);
    uint32_t (*read32)(uint32_t address);
    void (*write8)(uint32_t address, uint32_t value);
    void (*write16)(uint32_t address, uint32_t value);
    void (*write32)(uint32_t address, uint32_t value);
    uint32_t (*fetch8)(uint32_t address);
    uint32_t (*fetch16)(uint32_t address);
    uint32_t (*fetch32)(uint32_t address);
    int32_t (*irq_ack)(int32_t level);
    // The image length, so that a program counter past the image stays inside valid memory.
    const uint32_t* rom_size_ref;
    // Called after a taken backward branch with the loop's 68000 address and the cycles left at
    // its head (flags and cycles are stored in the record first); returns cycles to charge at
    // once, and may set the registers and flags in the record to those after the charged time.
    // Null: never called.
    int32_t (*loop_hook)(Cpu68kContext* ctx, uint32_t loop_pc, int32_t cycles_left);
    void* run;  // the run in progress (the core's own), null between runs
};

void cpu68k_execute(Cpu68kContext* ctx);
// A callback that changed irq_level during a run calls this: the level is looked at as soon as
// the instruction in progress has ended. Between runs it does nothing (a run looks at the level
// when it starts).
void cpu68k_irq_changed(Cpu68kContext* ctx);

// What a context runs against; instruction fetches take the data read paths. rebase_pc is only
// for the machine's own reset from the vectors and may stay null.
struct Cpu68kMemory {
    uint16_t* ram;
    uint8_t* const* rom;
    const uint32_t* rom_size;
    uint32_t (*read8)(uint32_t address);
    uint32_t (*read16)(uint32_t address);
    uint32_t (*read32)(uint32_t address);
    void (*write8)(uint32_t address, uint32_t value);
    void (*write16)(uint32_t address, uint32_t value);
    void (*write32)(uint32_t address, uint32_t value);
    const uint16_t* (*rebase_pc)(const uint16_t* pc) = nullptr;
};

inline void cpu68k_install_memory(Cpu68kContext& c, const Cpu68kMemory& m) {
    c.ram_base = m.ram;
    c.rom_base_ref = m.rom;
    c.rom_size_ref = m.rom_size;
    c.read8 = c.fetch8 = m.read8;
    c.read16 = c.fetch16 = m.read16;
    c.read32 = c.fetch32 = m.read32;
    c.write8 = m.write8;
    c.write16 = m.write16;
    c.write32 = m.write32;
    c.rebase_pc = m.rebase_pc;
}
