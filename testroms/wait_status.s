| Wait loops on the VDP status word, as a game without interrupts writes them: wait for the
| vertical blank to end and to begin again (one with BTST on the port, one through a register),
| then start a DMA of sixteen tiles from a frame-dependent place in the cartridge and wait for its
| busy bit to clear.
        .include "header.inc"
        .include "testlib.inc"
        .include "waitlib.inc"

start:
        move.w  #0x2700,%sr
        bsr     clear_results
        bsr     scene_init
        move.w  #0x8154,VDP_CTRL            | display and DMA on, no interrupts
main:
1:      btst    #3,VDP_CTRL + 1             | while in the vertical blank
        bne.s   1b
2:      move.w  VDP_CTRL,%d0                | until the next one
        btst    #3,%d0
        beq.s   2b
        move.w  #0x9300 + 0x80,VDP_CTRL     | 128 words
        move.w  #0x9400,VDP_CTRL
        move.l  #dma_tiles,%d1
        move.w  frames,%d0
        and.w   #15,%d0
        lsl.w   #5,%d0
        add.l   %d0,%d1
        lsr.l   #1,%d1
        move.w  %d1,%d0
        and.w   #0xFF,%d0
        or.w    #0x9500,%d0
        move.w  %d0,VDP_CTRL
        lsr.l   #8,%d1
        move.w  %d1,%d0
        and.w   #0xFF,%d0
        or.w    #0x9600,%d0
        move.w  %d0,VDP_CTRL
        lsr.l   #8,%d1
        and.w   #0x7F,%d1
        or.w    #0x9700,%d1
        move.w  %d1,VDP_CTRL
        move.l  #0x40200080,VDP_CTRL        | VRAM write 0x0020 (tile 1), DMA
3:      move.w  VDP_CTRL,%d0
        btst    #1,%d0
        bne.s   3b
        bsr     scene_step
        addq.w  #1,frames
        bra     main

hblank: rte
vblank: rte

        .balign 2
dma_tiles:
        .set    w, 0x1234
        .rept   32 * 16 + 128
        .word   w
        .set    w, (w * 5 + 0x3579) & 0xFFFF
        .endr
