| Interrupts that wait: the VDP keeps each request pending from its event until the 68000 takes
| it, so an enable or a lower mask that comes late still lets it in, at once, and an enable
| cleared before the mask is lowered withdraws it. Each case waits for its own blank (V from 0xE0
| on, then line 0) or, for the horizontal interrupt (register 10 = 9: the counter runs out at
| lines 10, 20, ...), for line 15 of a frame; there it does what the case says, and the very next
| instruction reads how many interrupts of that kind the handlers took since the case began.
|
| Measured words:
|   0  vertical, interrupts unmasked: the enable set at line 0 after its blank        1
|   1  the same enable set again in that frame: the one request was taken             0
|   2  vertical enabled but masked through the blank: the mask lowered at line 0      1
|   3  as 2, with the enable cleared before the mask is lowered                       0
|   4  horizontal, unmasked: the enable set at line 15, after the counter ran out     1
|   5  horizontal enabled but masked: the mask lowered at line 15                     1
|   6  as 5, with the enable cleared before the mask is lowered                       0
| The fast frame loop raises no horizontal interrupts: there words 4 and 5 read 0 and the
| verdict is a failure.
        .equ    NTSC, 1
        .include "header.inc"
        .include "testlib.inc"

        .equ    vints, VARS
        .equ    hints, VARS + 2

        | Register 1: display on, with and without the vertical interrupt; register 0: the same
        | for the horizontal one.
        .equ    VINT_ON, 0x8164
        .equ    VINT_OFF, 0x8144
        .equ    HINT_ON, 0x8014
        .equ    HINT_OFF, 0x8004

| The three kinds of case, on a wait (a subroutine), a counter the handler keeps and an enable:
| the enable set late, unmasked; the mask lowered late over the enable; the enable cleared first.
        .macro  enable_late wait, count, on, off
        move.w  #0x2000,%sr
        bsr     \wait
        clr.w   \count
        move.w  #\on,VDP_CTRL
        move.w  \count,(%a1)+
        move.w  #\off,VDP_CTRL
        .endm

        .macro  unmask_late wait, count, on
        move.w  #0x2700,%sr
        move.w  #\on,VDP_CTRL
        bsr     \wait
        clr.w   \count
        move.w  #0x2000,%sr
        move.w  \count,(%a1)+
        .endm

        .macro  withdrawn wait, count, off
        move.w  #0x2700,%sr
        bsr     \wait
        clr.w   \count
        move.w  #\off,VDP_CTRL
        move.w  #0x2000,%sr
        nop
        nop
        nop
        nop
        move.w  \count,(%a1)+
        move.w  #0x2700,%sr
        .endm

start:
        move.w  #0x2700,%sr
        bsr     clear_results
        lea     vdp_default_regs,%a0
        bsr     vdp_set_regs
        move.w  #0x8A09,VDP_CTRL
        move.w  #VINT_OFF,VDP_CTRL
        lea     RESULT_VALUES,%a1

        enable_late wait_frame, vints, VINT_ON, VINT_OFF            | 0
        clr.w   vints                                               | 1: nothing waits any more
        move.w  #VINT_ON,VDP_CTRL
        move.w  vints,(%a1)+
        move.w  #VINT_OFF,VDP_CTRL
        unmask_late wait_frame, vints, VINT_ON                      | 2
        withdrawn wait_frame, vints, VINT_OFF                       | 3 (the enable is still on)
        enable_late wait_line15, hints, HINT_ON, HINT_OFF           | 4
        unmask_late wait_line15, hints, HINT_ON                     | 5
        withdrawn wait_line15, hints, HINT_OFF                      | 6

        lea     expected,%a0
        moveq   #7,%d0
        bsr     verify
        bra     finished

wait_line15:
        bsr     wait_frame
        moveq   #15,%d0
        bra     wait_line

hblank: addq.w  #1,hints
        rte
vblank: addq.w  #1,vints
        rte

expected:
        .word   1, 0, 1, 0, 1, 1, 0
