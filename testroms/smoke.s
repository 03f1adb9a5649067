| Smallest cartridge: counts vertical interrupts into work RAM at 0xFF0000.
        .include "header.inc"
start:
        move.w  #0x2000,%sr
loop:   bra.s   loop
hblank: rte
vblank: addq.l  #1,0xFF0000
        rte
