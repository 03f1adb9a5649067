// Zilog Z80 interpreter: context record, run operation and interrupt line.
#pragma once

#include <cstdint>

struct Z80Context {
    uint16_t pc;
    uint16_t sp;
    // Directly mapped RAM: addresses below ram_size are ram[address], read, written and fetched
    // without the callbacks, so ram must hold what the memory map would reach there. ram_size
    // may change between runs and inside loop_hook (0: everything through the callbacks).
    uint8_t* ram;
    uint32_t ram_size;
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
    // The memory callbacks see `cycles` as it stands at the access; the other registers are
    // current only in the port callbacks, loop_hook and irq_ack. A word that does not lie wholly below ram_size
    // (or wraps at 0xFFFF) goes through read16 / write16.
    void (*irq_ack)();

    uint16_t wz;  // internal MEMPTR, visible only through flag bits 3 and 5

    // Called after a taken backward jump (JR, JR cc, JP, JP cc) with PC at the loop's head; it
    // may charge cycles and the matching R counts at once. Null: never called.
    void (*loop_hook)(Z80Context* ctx);
    uint8_t q;    // the flags the last instruction wrote, or 0 if it wrote none (SCF, CCF read it)

    // Core-internal run state; zero is a valid start.
    uint8_t r7;                 // bit 7 of R during a run (the refresh counter keeps it)
    uint8_t ei_delay;           // 1: the instruction after EI runs; 2: a slice ended after EI
    int32_t ei_left;            // the slice's real remaining cycles while ei_delay is 1
    uint64_t instructions;      // executed so far (a prefixed one counts once), for measuring
};

// Runs until `cycles` T-states are used (the last instruction may overrun); returns `cycles`.
// An overrun is carried: `cycles` left negative by one run is charged to the next, so the Z80
// keeps its exact long-run speed. HALT ends the run at once. The interrupt line is looked at
// when a run begins and after the instruction that follows EI, never between other
// instructions; an accepted interrupt calls irq_ack, the only thing that clears the line.
int32_t z80_run_cycles(Z80Context* ctx, int32_t cycles);
// Requests an interrupt with vector 0xFF.
void z80_raise_irq(Z80Context* ctx);
