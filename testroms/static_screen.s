| A title screen that holds still: planes A and B, the window and sprites are set up once, then
| the main loop only waits for the vertical interrupt, which counts frames into work RAM and
| touches the VDP on one frame in 64 (a colour that cycles), so that pictures handed over
| unchanged alternate with pictures that must be drawn again.
        .equ    NTSC, 1
        .include "header.inc"
        .include "testlib.inc"
        .equ    FRAMES, VARS

start:
        move.w  #0x2700,%sr
        bsr     clear_results
        lea     vdp_default_regs,%a0
        bsr     vdp_set_regs
        move.l  #0xC0000000,VDP_CTRL        | CRAM 0: a ramp over all four palettes
        moveq   #64-1,%d1
        moveq   #0,%d0
1:      move.w  %d0,VDP_DATA
        addi.w  #0x0246,%d0
        andi.w  #0x0EEE,%d0
        dbra    %d1,1b
        move.l  #0x40200000,VDP_CTRL        | VRAM 0x0020: patterns 1-15, one colour each
        moveq   #15*8-1,%d1
        move.l  #0x11111111,%d0
        move.l  %d0,%d2
2:      move.l  %d0,VDP_DATA
        move.w  %d1,%d3
        andi.w  #7,%d3
        bne.s   3f
        add.l   %d2,%d0
3:      dbra    %d1,2b
        move.l  #0x60000003,VDP_CTRL        | plane B at 0xE000: a diagonal of patterns
        move.w  #64*32-1,%d1
        moveq   #0,%d0
4:      move.w  %d0,%d3
        andi.w  #0x0F,%d3
        ori.w   #0x2000,%d3                 | palette 1
        move.w  %d3,VDP_DATA
        addq.w  #1,%d0
        dbra    %d1,4b
        move.l  #0x40000003,VDP_CTRL        | plane A at 0xC000: every third cell, high priority
        move.w  #64*32-1,%d1
        moveq   #0,%d0
5:      moveq   #0,%d3
        move.w  %d0,%d4
        divu    #3,%d4
        swap    %d4
        tst.w   %d4
        bne.s   6f
        move.w  #0xC005,%d3                 | priority, palette 2, pattern 5
6:      move.w  %d3,VDP_DATA
        addq.w  #1,%d0
        dbra    %d1,5b
        move.l  #0x58000003,VDP_CTRL        | sprite table at 0xD800: two linked sprites
        lea     sprites,%a0
        moveq   #8-1,%d1
7:      move.w  (%a0)+,VDP_DATA
        dbra    %d1,7b
        move.w  #0x8164,VDP_CTRL            | display on, vertical interrupt on
        move.w  #0x2500,%sr
idle:   bra.s   idle

hblank: rte
vblank: addq.l  #1,FRAMES
        move.l  FRAMES,%d0
        andi.w  #63,%d0
        bne.s   1f
        move.l  #0xC0020000,VDP_CTRL        | CRAM 1 follows the frame count
        move.l  FRAMES,%d0
        lsr.l   #6,%d0
        andi.w  #0x0EEE,%d0
        move.w  %d0,VDP_DATA
1:      rte

sprites:
        .word   0x0100, 0x0501, 0x6003, 0x0100   | 16 x 16, palette 3, pattern 3
        .word   0x0120, 0x0F00, 0x4007, 0x0140   | 32 x 32, palette 2, pattern 7
