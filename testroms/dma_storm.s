| Storms of the VDP's longest transfers, one kind per cartridge (STORM = 0 68000 to VRAM, 1 VRAM
| fill, 2 VRAM copy): the main loop starts a 65,535-unit transfer on every pass and counts its
| passes at RESULT_EXTRA; the vertical interrupt counts frames at RESULT_EXTRA + 4. On the
| console each such transfer keeps the VDP busy for frames, so only a few passes fit in one.
        .include "header.inc"
        .include "testlib.inc"
        .include "dma_source.inc"
        .ifndef STORM
        .equ    STORM, 0
        .endif
start:
        move.w  #0x2700,%sr
        bsr     clear_results
        lea     vdp_default_regs,%a0
        bsr     vdp_set_regs
        move.w  #0x8174,VDP_CTRL        | display, vertical interrupt, DMA, mode 5
        moveq   #0,%d0                  | source: the cartridge from 0
        move.l  #0xFFFF,%d1             | 65,535 words or bytes
        bsr     dma_source
        .if     STORM == 1
        move.w  #0x9780,VDP_CTRL        | fill
        .elseif STORM == 2
        move.w  #0x97C0,VDP_CTRL        | copy
        .endif
        lea     RESULT_EXTRA,%a1
        move.w  #0x2000,%sr
loop:
        .if     STORM == 2
        move.l  #0x000000C0,VDP_CTRL    | copy to VRAM 0
        .else
        move.l  #0x40000080,VDP_CTRL    | VRAM write at 0 with DMA
        .endif
        .if     STORM == 1
        move.w  #0x1234,VDP_DATA        | the fill's data word starts it
        .endif
        addq.l  #1,(%a1)
        bra.s   loop
hblank: rte
vblank: addq.l  #1,RESULT_EXTRA+4
        rte
