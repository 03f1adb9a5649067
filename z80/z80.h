// Zilog Z80 interpreter: context record, run operation and interrupt line.
#pragma once

#include <cstdint>

struct Z80Context {
    // Registers. PC and SP are Z80 addresses; pc_base and sp_base are the host memory that
    // rebase_pc / rebase_sp returned for their 8 KB page (null: that page goes through the
    // callbacks). The core asks again at the start of every run, so callers may set pc and sp
    // without the bases.
    uint16_t pc;
    uint16_t sp;
    uint8_t* pc_base;
    uint8_t* sp_base;
    uint8_t a, f;  // F in the Z80's own bit layout (S Z Y H X P/V N C)
    uint16_t bc, de, hl, ix, iy;
    uint8_t i;
    uint8_t a2, f2;
    uint16_t bc2, de2, hl2;
    int32_t cycles;   // cycles left in the current run
    uint8_t irq_line; // 1 while an interrupt is requested
    uint8_t iff;      // bit 0 IFF1, bit 1 IFF2, bit 2 HALT
    uint8_t im;       // interrupt mode 0-2
    uint8_t r;
    uint32_t irq_vector;

    uint8_t (*read8)(uint16_t address);
    uint16_t (*read16)(uint16_t address);
    void (*write8)(uint8_t value, uint16_t address);
    void (*write16)(uint16_t value, uint16_t address);
    uint8_t (*port_in)(uint16_t port);
    void (*port_out)(uint16_t port, uint8_t value);
    // Host memory holding Z80 address 0 for direct opcode fetches / stack accesses in the 8 KB
    // page holding `address` ((address AND 0xE000) to its last byte), or null when that page is
    // not directly mapped RAM. Data reads and writes inside PC's page use it too, bypassing
    // read8/write8, so a direct page must hold what the memory map would reach. The core indexes the result only inside that page and asks again
    // whenever PC or SP enters another page, so a program running off the end of Z80 RAM or a
    // stack at 0x0000 / 0xFFFF reaches the read8/write8 memory map, never outside the buffer.
    uint8_t* (*rebase_pc)(uint16_t address);
    uint8_t* (*rebase_sp)(uint16_t address);
    void (*irq_ack)();

    uint16_t wz;  // internal MEMPTR, visible only through flag bits 3 and 5

    // Called after a taken backward jump (JR, JR cc, JP, JP cc) with PC at the loop's head; it
    // may charge cycles and the matching R counts at once. Null: never called.
    void (*loop_hook)(Z80Context* ctx);
    uint8_t q;    // the flags the last instruction wrote, or 0 if it wrote none (SCF, CCF read it)

    // Core-internal run state; zero is a valid start.
    uint16_t pc_page, sp_page;  // the page (address AND 0xE000) that pc_base / sp_base serve
    uint8_t r7;                 // bit 7 of R during a run (the refresh counter keeps it)
    uint8_t ei_delay;           // 1: the instruction after EI runs; 2: a slice ended after EI
    int32_t ei_left;            // the slice's real remaining cycles while ei_delay is 1
};

// Runs until `cycles` T-states are used (the last instruction may overrun); returns `cycles`.
// An overrun is carried: `cycles` left negative by one run is charged to the next, so the Z80
// keeps its exact long-run speed. HALT ends the run at once. The interrupt line is looked at
// when a run begins and after the instruction that follows EI, never between other
// instructions; an accepted interrupt calls irq_ack, the only thing that clears the line.
int32_t z80_run_cycles(Z80Context* ctx, int32_t cycles);
// Requests an interrupt with vector 0xFF.
void z80_raise_irq(Z80Context* ctx);
