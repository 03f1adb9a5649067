| A main loop that polls pad 1 while it waits for the vertical interrupt, as games write it: each
| round raises TH, reads, lowers it and reads again, so that a six-button pad's phase counter
| moves by one every round and wraps through its extra phases many times a frame. A TH-low
| reading unlike the last one is counted (the six-button phases answer otherwise). Once a frame
| the last two readings become the background colour and the sprite's height, so the picture
| shows what the pad answered.
        .equ    NTSC, 1
        .include "header.inc"
        .include "testlib.inc"
        .include "waitlib.inc"

        .equ    readings, VARS + 0x14       | every frame's two readings, rotated in
        .equ    changes, VARS + 0x16        | TH-low readings unlike the one before

start:
        move.w  #0x2700,%sr
        bsr     clear_results
        bsr     scene_init
        move.b  #0x40,PAD1_CTRL             | TH is an output
        move.w  #0x8164,VDP_CTRL            | display and vertical interrupt on
        lea     PAD1_DATA,%a0
        move.w  #0x2000,%sr
main:
1:      move.b  #0x40,(%a0)
        nop
        nop
        move.b  (%a0),%d0
        move.b  #0x00,(%a0)
        nop
        nop
        move.b  (%a0),%d1
        cmp.b   %d1,%d3
        bne.s   3f
        tst.b   vflag
        beq.s   1b
        clr.b   vflag
        move.w  readings,%d2
        rol.w   #5,%d2
        eor.b   %d0,%d2
        rol.w   #5,%d2
        eor.b   %d1,%d2
        move.w  %d2,readings
        bsr     scene_step
        move.l  #0xC0000000,VDP_CTRL        | background colour: TH-high reading in red and green
        move.w  %d0,%d2
        lsl.w   #2,%d2
        and.w   #0x00EE,%d2
        move.w  %d2,VDP_DATA
        vram_write 0xD800                   | the sprite's y: the TH-low reading
        and.w   #0x3F,%d1
        add.w   #128 + 60,%d1
        move.w  %d1,VDP_DATA
        addq.w  #1,frames
        bra.s   main
3:      move.b  %d1,%d3
        addq.w  #1,changes
        bra.s   1b

hblank: rte
vblank: st      vflag
        rte
