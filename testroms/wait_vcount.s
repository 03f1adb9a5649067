| Wait loops on the V counter and on a work-RAM flag, as games write them. Start-up waits for the
| counter to reach the vertical blank and then line 0; every frame the main loop waits for the
| flag the vertical interrupt sets, moves the scene, then waits for line 96 and changes the
| background colour there, so the picture shows on which line that wait ended.
        .equ    NTSC, 1
        .include "header.inc"
        .include "testlib.inc"
        .include "waitlib.inc"

start:
        move.w  #0x2700,%sr
        bsr     clear_results
        bsr     scene_init
        move.w  #0x8164,VDP_CTRL            | display and vertical interrupt on
1:      cmp.b   #0xDF,VDP_HV                | the last visible line or the blank after it
        blo.s   1b
2:      tst.b   VDP_HV                      | then the first line of a frame
        bne.s   2b
        move.w  #0x2000,%sr
main:
1:      tst.b   vflag
        beq.s   1b
        clr.b   vflag
        bsr     scene_step
2:      cmp.b   #96,VDP_HV
        bne.s   2b
        line_reached_and_handlers
