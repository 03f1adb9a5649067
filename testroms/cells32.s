| A picture in the 32-cell mode: plane B in columns of four colours, each 8 pixels wide, with
| the colours shifting one column further every 16 lines, so that the 256 pixels between the
| borders differ from any other cut of the line.
        .include "header.inc"
        .include "testlib.inc"

start:
        move.w  #0x2700,%sr
        lea     vdp_default_regs,%a0
        bsr     vdp_set_regs
        move.w  #0x8C00,VDP_CTRL            | 32 cells
        move.l  #0x40200000,VDP_CTRL        | VRAM 0x20: patterns 1-4, solid in colours 1-4
        move.w  #0x1111,%d0
        moveq   #4-1,%d2
1:      moveq   #16-1,%d1
2:      move.w  %d0,VDP_DATA
        dbra    %d1,2b
        add.w   #0x1111,%d0
        dbra    %d2,1b
        move.l  #0xC0020000,VDP_CTRL        | CRAM entries 1-4
        move.w  #0x000E,VDP_DATA
        move.w  #0x00E0,VDP_DATA
        move.w  #0x0E00,VDP_DATA
        move.w  #0x0EEE,VDP_DATA
        move.l  #0x60000003,VDP_CTRL        | plane B at 0xE000: 32 rows of 64 entries
        moveq   #0,%d3                      | row
3:      move.w  %d3,%d4
        lsr.w   #1,%d4                      | the first column's colour, one step every two rows
        move.w  #64-1,%d1
4:      move.w  %d4,%d0
        and.w   #3,%d0
        addq.w  #1,%d0
        move.w  %d0,VDP_DATA
        addq.w  #1,%d4
        dbra    %d1,4b
        addq.w  #1,%d3
        cmp.w   #32,%d3
        blo.s   3b
        move.w  #0x8144,VDP_CTRL            | display on
loop:   bra.s   loop
hblank: rte
vblank: rte
