| The 240-line mode of a 50 Hz machine (register 1 bit 3): 240 visible lines, the vertical blank
| and its interrupt at line 240. Plane B shows colour 1 on lines 208-223 and colour 2 on lines
| 224-239, below the picture of the 224-line mode; the rest is the verdict's background.
|
| Measured words:
|   0       V on entry to the vertical interrupt                              0xF0
|   1       status AND 0x08 there                                             0x08
|   2       version register                                                  0xE0
|   3       horizontal interrupts in a frame with register 10 = 0: lines 1-239  240
|           and line 240 of the frame before, taken after the vertical interrupt
|   4       V at the last of them                                             0xEF
|   5       status AND 0x08 at the one of line 230 (0xE6): no vertical blank  0
| Word 5 reads 0xFFFF when no interrupt came at line 230. The handlers own %d5-%d7.
        .include "header.inc"
        .include "testlib.inc"

        .equ    frames, VARS
        .equ    vint_v, VARS + 2
        .equ    vint_status, VARS + 4
        .equ    hints, VARS + 6
        .equ    last_v, VARS + 8
        .equ    status230, VARS + 10

start:
        move.w  #0x2700,%sr
        bsr     clear_results
        lea     vdp_default_regs,%a0
        bsr     vdp_set_regs
        move.l  #0x40200000,VDP_CTRL        | VRAM write 0x20: patterns 1 and 2, solid
        move.w  #0x1111,%d0
        bsr     solid_pattern
        move.w  #0x2222,%d0
        bsr     solid_pattern
        move.l  #0xC0020000,VDP_CTRL        | CRAM entries 1 and 2
        move.w  #0x0E00,VDP_DATA
        move.w  #0x0EEE,VDP_DATA
        move.l  #0x6D000003,VDP_CTRL        | plane B (0xE000, 64 cells a row) from row 26
        moveq   #1,%d0
        bsr     two_rows
        moveq   #2,%d0
        bsr     two_rows
        move.w  #0x8A00,VDP_CTRL            | a horizontal interrupt every line
        move.w  #0x8014,VDP_CTRL
        move.w  #0x816C,VDP_CTRL            | display, vertical interrupt, 240 lines
        moveq   #0,%d7
        moveq   #-1,%d5
        move.w  #0x2000,%sr
1:      cmp.w   #3,frames
        blo.s   1b
        move.w  #0x2700,%sr
        lea     RESULT_VALUES,%a1
        move.w  vint_v,(%a1)+
        move.w  vint_status,(%a1)+
        moveq   #0,%d0
        move.b  VERSION,%d0
        move.w  %d0,(%a1)+
        move.w  hints,(%a1)+
        move.w  last_v,(%a1)+
        move.w  status230,(%a1)+
        lea     expected,%a0
        moveq   #6,%d0
        bsr     verify
        move.w  #0x816C,VDP_CTRL            | the verdict turns the display on in 224 lines
        bra     finished

solid_pattern:
        moveq   #16-1,%d1
1:      move.w  %d0,VDP_DATA
        dbra    %d1,1b
        rts

| Two plane rows of the name-table entry %d0.
two_rows:
        move.w  #128-1,%d1
1:      move.w  %d0,VDP_DATA
        dbra    %d1,1b
        rts

hblank:
        move.l  %d0,-(%sp)
        moveq   #0,%d0
        move.b  VDP_HV,%d0
        move.w  %d0,%d6
        cmp.b   #0xE6,%d0
        bne.s   1f
        move.w  VDP_CTRL,%d5
        and.w   #0x08,%d5
1:      addq.w  #1,%d7
        move.l  (%sp)+,%d0
        rte

vblank:
        move.l  %d0,-(%sp)
        moveq   #0,%d0
        move.b  VDP_HV,%d0
        move.w  %d0,vint_v
        move.w  VDP_CTRL,%d0
        and.w   #0x08,%d0
        move.w  %d0,vint_status
        move.w  %d7,hints
        move.w  %d6,last_v
        move.w  %d5,status230
        moveq   #0,%d7
        moveq   #-1,%d5
        addq.w  #1,frames
        move.l  (%sp)+,%d0
        rte

expected:
        .word   0xF0, 0x08, 0xE0, 240, 0xEF, 0
