| A wait on the V counter through a register, as games write it: every frame the main loop waits
| for the vertical interrupt's flag, moves the scene and then waits for a line that changes from
| frame to frame (96, then 160, in turns), comparing the counter through an address register
| with the wanted line in a data register; there it changes the background colour, so the
| picture shows on which line each wait ended.
        .equ    NTSC, 1
        .include "header.inc"
        .include "testlib.inc"
        .include "waitlib.inc"

start:
        move.w  #0x2700,%sr
        bsr     clear_results
        bsr     scene_init
        move.w  #0x8164,VDP_CTRL            | display and vertical interrupt on
        lea     VDP_HV,%a0
        move.w  #0x2000,%sr
main:
1:      tst.b   vflag
        beq.s   1b
        clr.b   vflag
        bsr     scene_step
        moveq   #96,%d1
        btst    #0,frames + 1
        beq.s   2f
        move.b  #160,%d1
2:      cmp.b   (%a0),%d1
        bne.s   2b
        line_reached_and_handlers
