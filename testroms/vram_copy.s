| VRAM copy (DMA mode 3) moves bytes: source byte (registers 22:21) + i goes to the address,
| which advances by the increment after each byte. A name-table row copied at increment 1 must
| arrive whole.
|
| Measured words:
|   0-7     VRAM 0x4000-0x400E after a 16-byte copy at increment 1 from 0x3000    source_words
|   8       VRAM 0x4010, just past it                                               0
|   9-12    VRAM 0x4800-0x4806 after a 4-byte copy at increment 2 from 0x3000: one source
|           byte to every other address                           0x1100, 0x2200, 0x3300, 0x4400
|   13, 14  VRAM 0x5000, 0x5002 after a 4-byte copy from 0xFFFE, which wraps to 0  0xABCD, 0x1234
        .include "header.inc"
        .include "testlib.inc"

start:
        move.w  #0x2700,%sr
        bsr     clear_results
        lea     vdp_default_regs,%a0
        bsr     vdp_set_regs
        move.w  #0x8114,VDP_CTRL            | DMA on, display off
        lea     RESULT_VALUES,%a1

        move.l  #0x70000000,VDP_CTRL        | VRAM write 0x3000: the source row
        lea     source_words,%a0
        moveq   #8-1,%d1
1:      move.w  (%a0)+,VDP_DATA
        dbra    %d1,1b
        move.l  #0x7FFE0003,VDP_CTRL        | VRAM write 0xFFFE
        move.w  #0xABCD,VDP_DATA
        move.l  #0x40000000,VDP_CTRL        | VRAM write 0
        move.w  #0x1234,VDP_DATA

        move.w  #0x8F01,VDP_CTRL
        move.w  #0x3000,%d0
        moveq   #16,%d1
        bsr     copy_source
        move.l  #0x000000C1,VDP_CTRL        | VRAM copy to 0x4000
        move.w  #0x8F02,VDP_CTRL
        move.l  #0x00000001,%d0             | VRAM read 0x4000
        moveq   #9,%d1
        bsr     read_back

        move.w  #0x3000,%d0
        moveq   #4,%d1
        bsr     copy_source
        move.l  #0x080000C1,VDP_CTRL        | VRAM copy to 0x4800 at increment 2
        move.l  #0x08000001,%d0
        moveq   #4,%d1
        bsr     read_back

        move.w  #0x8F01,VDP_CTRL
        move.w  #0xFFFE,%d0
        moveq   #4,%d1
        bsr     copy_source
        move.l  #0x100000C1,VDP_CTRL        | VRAM copy to 0x5000
        move.w  #0x8F02,VDP_CTRL
        move.l  #0x10000001,%d0
        moveq   #2,%d1
        bsr     read_back

        lea     expected,%a0
        moveq   #15,%d0
        bsr     verify
        bra     finished

| %d0 = source byte address, %d1 = length in bytes: registers 19-23 for a VRAM copy.
copy_source:
        move.w  #0x9300,%d2
        move.b  %d1,%d2
        move.w  %d2,VDP_CTRL
        move.w  #0x9400,VDP_CTRL
        move.w  #0x9500,%d2
        move.b  %d0,%d2
        move.w  %d2,VDP_CTRL
        lsr.w   #8,%d0
        move.w  #0x9600,%d2
        move.b  %d0,%d2
        move.w  %d2,VDP_CTRL
        move.w  #0x97C0,VDP_CTRL
        rts

hblank:
vblank:
        rte

        .balign 2
source_words:
        .word   0x1122, 0x3344, 0x5566, 0x7788, 0x99AA, 0xBBCC, 0xDDEE, 0xFF01

expected:
        .word   0x1122, 0x3344, 0x5566, 0x7788, 0x99AA, 0xBBCC, 0xDDEE, 0xFF01
        .word   0x0000
        .word   0x1100, 0x2200, 0x3300, 0x4400
        .word   0xABCD, 0x1234
