| A picture 240 lines tall, as a 50 Hz game shows it in the 240-line mode: lines 0-7 red, lines
| 232-239 white, blue between, so a screenshot tells at once whether the first and last lines
| are shown. It never leaves that mode.
        .include "header.inc"
        .include "testlib.inc"

start:
        move.w  #0x2700,%sr
        lea     vdp_default_regs,%a0
        bsr     vdp_set_regs
        move.l  #0x40200000,VDP_CTRL        | VRAM write 0x20: patterns 1, 2 and 3, solid
        move.w  #0x1111,%d0
        bsr     solid_pattern
        move.w  #0x2222,%d0
        bsr     solid_pattern
        move.w  #0x3333,%d0
        bsr     solid_pattern
        move.l  #0xC0020000,VDP_CTRL        | CRAM entries 1, 2 and 3: red, white, blue
        move.w  #0x000E,VDP_DATA
        move.w  #0x0EEE,VDP_DATA
        move.w  #0x0E00,VDP_DATA
        move.l  #0x60000003,VDP_CTRL        | plane B (0xE000, 64 cells a row) from row 0
        moveq   #1,%d0
        bsr     one_row
        moveq   #28-1,%d2
1:      moveq   #3,%d0
        bsr     one_row
        dbra    %d2,1b
        moveq   #2,%d0
        bsr     one_row
        move.w  #0x816C,VDP_CTRL            | display, vertical interrupt, 240 lines
loop:   bra.s   loop

solid_pattern:
        moveq   #16-1,%d1
1:      move.w  %d0,VDP_DATA
        dbra    %d1,1b
        rts

| One plane row of the name-table entry %d0.
one_row:
        moveq   #64-1,%d1
1:      move.w  %d0,VDP_DATA
        dbra    %d1,1b
        rts

hblank: rte
vblank: rte
