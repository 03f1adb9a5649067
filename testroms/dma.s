| DMA from ROM and from work RAM into VRAM, CRAM and VSRAM, and VRAM fill; each destination is
| read back through the data port.
|
| Measured words:
|   0-7     VRAM 0x1000-0x100E after an 8-word DMA from ROM        rom_words
|   8, 9    VRAM 0x1010, 0x1012: a data-port write right after it lands at 0x1010 (address moved on)
|   10-17   VRAM 0x2002-0x2010 after an 8-word DMA from work RAM   0x0102, 0x0304, ... 0x0F10
|   18      VRAM 0x2000, just before that destination              0
|   19-22   CRAM entries 16-19 after a 4-word DMA from ROM         rom_colours
|   23-26   VSRAM entries 2-5 after a 4-word DMA from work RAM     0x0001, 0x0123, 0x03FF, 0x07FF
|   27-30   VRAM 0x1800-0x1806 after a fill of 3 at increment 2, data 0xABCD
|   31-35   VRAM 0x1A00-0x1A08 after a fill of 8 at increment 1, data 0x5AA5
|   36, 37  VRAM 0x1C00, 0x1C02 after a DMA request with DMA disabled    0, 0
|   38, 39  VRAM 0x1E00, 0x1E02 after a DMA from the Z80 area (no transfer) 0, 0
        .include "header.inc"
        .include "testlib.inc"

        .equ    ram_words, VARS + 0x400
        .equ    ram_scroll, VARS + 0x420

start:
        move.w  #0x2700,%sr
        bsr     clear_results
        lea     vdp_default_regs,%a0
        bsr     vdp_set_regs
        move.w  #0x8114,VDP_CTRL            | DMA on, display off
        lea     RESULT_VALUES,%a1

        | ROM to VRAM, then one plain data write.
        move.l  #rom_words,%d0
        moveq   #8,%d1
        bsr     dma_source
        move.l  #0x50000080,VDP_CTRL        | VRAM write 0x1000, DMA
        move.w  #0xBEEF,VDP_DATA
        move.l  #0x10000000,%d0
        moveq   #10,%d1
        bsr     read_back

        | Work RAM to VRAM.
        lea     ram_words,%a0
        move.w  #0x0102,%d0
        moveq   #8-1,%d1
1:      move.w  %d0,(%a0)+
        add.w   #0x0202,%d0
        dbra    %d1,1b
        move.l  #ram_words,%d0
        moveq   #8,%d1
        bsr     dma_source
        move.l  #0x60020080,VDP_CTRL        | VRAM write 0x2002, DMA
        move.l  #0x20020000,%d0
        moveq   #8,%d1
        bsr     read_back
        move.l  #0x20000000,%d0
        moveq   #1,%d1
        bsr     read_back

        | ROM to CRAM.
        move.l  #rom_colours,%d0
        moveq   #4,%d1
        bsr     dma_source
        move.l  #0xC0200080,VDP_CTRL        | CRAM write 0x20, DMA
        move.l  #0x00200020,%d0             | CRAM read 0x20
        moveq   #4,%d1
        bsr     read_back

        | Work RAM to VSRAM.
        lea     ram_scroll,%a0
        move.l  #0x00010123,(%a0)+
        move.l  #0x03FF07FF,(%a0)+
        move.l  #ram_scroll,%d0
        moveq   #4,%d1
        bsr     dma_source
        move.l  #0x40040090,VDP_CTRL        | VSRAM write 0x04, DMA
        move.l  #0x00040010,%d0             | VSRAM read 0x04
        moveq   #4,%d1
        bsr     read_back

        | VRAM fill, increment 2 then 1.
        move.w  #0x9303,VDP_CTRL
        move.w  #0x9400,VDP_CTRL
        move.w  #0x9780,VDP_CTRL
        move.l  #0x58000080,VDP_CTRL        | VRAM write 0x1800, DMA (fill)
        move.w  #0xABCD,VDP_DATA
        move.l  #0x18000000,%d0
        moveq   #4,%d1
        bsr     read_back
        move.w  #0x9308,VDP_CTRL
        move.w  #0x9780,VDP_CTRL
        move.w  #0x8F01,VDP_CTRL
        move.l  #0x5A000080,VDP_CTRL        | VRAM write 0x1A00, DMA (fill)
        move.w  #0x5AA5,VDP_DATA
        move.w  #0x8F02,VDP_CTRL
        move.l  #0x1A000000,%d0
        moveq   #5,%d1
        bsr     read_back

        | DMA disabled: the request transfers nothing.
        move.w  #0x8104,VDP_CTRL
        move.l  #rom_words,%d0
        moveq   #2,%d1
        bsr     dma_source
        move.l  #0x5C000080,VDP_CTRL
        move.w  #0x8114,VDP_CTRL
        move.l  #0x1C000000,%d0
        moveq   #2,%d1
        bsr     read_back

        | A source in the Z80 area transfers nothing, although Z80 RAM holds data.
        move.l  #0x12345678,Z80_RAM
        move.l  #Z80_RAM,%d0
        moveq   #2,%d1
        bsr     dma_source
        move.l  #0x5E000080,VDP_CTRL
        move.l  #0x1E000000,%d0
        moveq   #2,%d1
        bsr     read_back

        lea     expected,%a0
        moveq   #40,%d0
        bsr     verify
        bra     finished

        .include "dma_source.inc"

hblank:
vblank:
        rte

        .balign 2
rom_words:
        .word   0x0123, 0x4567, 0x89AB, 0xCDEF, 0xFEDC, 0xBA98, 0x7654, 0x3210
rom_colours:
        .word   0x0EEE, 0x000E, 0x00E0, 0x0E00

expected:
        .word   0x0123, 0x4567, 0x89AB, 0xCDEF, 0xFEDC, 0xBA98, 0x7654, 0x3210
        .word   0xBEEF, 0x0000
        .word   0x0102, 0x0304, 0x0506, 0x0708, 0x090A, 0x0B0C, 0x0D0E, 0x0F10
        .word   0x0000
        .word   0x0EEE, 0x000E, 0x00E0, 0x0E00
        .word   0x0001, 0x0123, 0x03FF, 0x07FF
        .word   0xCDAB, 0x00AB, 0x00AB, 0x0000
        .word   0x5A5A, 0x5A5A, 0x5A5A, 0x5A5A, 0x0000
        .word   0x0000, 0x0000
        .word   0x0000, 0x0000
