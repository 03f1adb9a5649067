| Counts its starts in cartridge RAM: each start adds one to the byte at 0x200001 (the default
| 16 KB window), so a start from kept cartridge RAM counts on from where the last one stopped.
        .include "header.inc"
start:
        move.w  #0x2700,%sr
        addq.b  #1,0x200001
loop:   bra.s   loop
hblank: rte
vblank: rte
