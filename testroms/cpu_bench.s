| 68000 speed workload: a game-like main loop over work RAM and cartridge ROM tables, with moves,
| arithmetic, compares, shifts, branches, subroutine calls and loops; it never ends.
        .include "header.inc"
        .equ    objects, 0xFF0000         | 32 objects of 16 bytes: x, y, dx, dy, flags, timer
        .equ    buffer, 0xFF1000          | 256-byte scratch copy of the ROM table
start:
        move.w  #0x2700,%sr
        lea     0x00FFFE00,%sp
        lea     objects,%a0
        moveq   #31,%d7
init:   move.w  %d7,(%a0)+
        move.w  %d7,(%a0)
        lsl.w   (%a0)+
        move.l  #0x00010002,(%a0)+
        clr.l   (%a0)+
        move.l  %d7,(%a0)+
        dbra    %d7,init
frame:
        | Copy the ROM table into RAM, summing it on the way.
        lea     table(%pc),%a1
        lea     buffer,%a2
        moveq   #0,%d1
        moveq   #63,%d7
copy:   move.l  (%a1)+,%d0
        add.l   %d0,%d1
        move.l  %d0,(%a2)+
        dbra    %d7,copy
        move.l  %d1,buffer+256
        | Move every object and bounce it off the edges.
        lea     objects,%a0
        moveq   #31,%d7
move:   bsr.s   update
        lea     16(%a0),%a0
        dbra    %d7,move
        | A lookup pass: index a ROM table by RAM values.
        lea     objects,%a0
        lea     sine(%pc),%a3
        moveq   #31,%d7
look:   move.w  (%a0),%d0
        andi.w  #0x3E,%d0
        move.w  0(%a3,%d0.w),%d2
        add.w   %d2,2(%a0)
        cmp.w   #200,2(%a0)
        bls.s   1f
        subi.w  #100,2(%a0)
1:      lea     16(%a0),%a0
        dbra    %d7,look
        bra     frame

| One object at (a0): position += speed, reverse the speed at the borders, count a timer.
update: movem.w (%a0),%d0-%d3
        add.w   %d2,%d0
        add.w   %d3,%d1
        cmp.w   #320,%d0
        bcs.s   2f
        neg.w   %d2
        add.w   %d2,%d0
2:      cmp.w   #224,%d1
        bcs.s   3f
        neg.w   %d3
        add.w   %d3,%d1
3:      movem.w %d0-%d3,(%a0)
        subq.w  #1,10(%a0)
        bpl.s   4f
        move.w  #60,10(%a0)
        btst    #0,9(%a0)
        beq.s   5f
        bclr    #0,9(%a0)
        bra.s   4f
5:      bset    #0,9(%a0)
4:      rts

        .align  2
table:
        .rept   64
        .long   0x01234567
        .endr
sine:
        .word   0,3,6,9,12,15,18,20,23,25,27,28,30,31,31,32
        .word   32,32,31,31,30,28,27,25,23,20,18,15,12,9,6,3
hblank:
vblank: rte
