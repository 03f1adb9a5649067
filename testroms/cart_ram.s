| Writes "SAVE" into the battery-backed cartridge RAM (its odd bytes from 0x200001) at reset,
| then waits: a game that keeps something in its save memory.
        .include "header.inc"
start:
        move.w  #0x2700,%sr
        lea     0x200001,%a0
        move.b  #'S',(%a0)
        move.b  #'A',2(%a0)
        move.b  #'V',4(%a0)
        move.b  #'E',6(%a0)
loop:   bra.s   loop
hblank: rte
vblank: rte
