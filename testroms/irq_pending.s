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

start:
        move.w  #0x2700,%sr
        bsr     clear_results
        lea     vdp_default_regs,%a0
        bsr     vdp_set_regs
        move.w  #0x8A09,VDP_CTRL
        move.w  #VINT_OFF,VDP_CTRL
        lea     RESULT_VALUES,%a1

        | 0, 1: unmasked, the enable comes after the blank.
        move.w  #0x2000,%sr
        bsr     wait_frame
        clr.w   vints
        move.w  #VINT_ON,VDP_CTRL
        move.w  vints,(%a1)+
        move.w  #VINT_OFF,VDP_CTRL
        clr.w   vints
        move.w  #VINT_ON,VDP_CTRL
        move.w  vints,(%a1)+
        move.w  #VINT_OFF,VDP_CTRL

        | 2: enabled, masked through the blank, the mask lowered at line 0.
        move.w  #0x2700,%sr
        move.w  #VINT_ON,VDP_CTRL
        bsr     wait_frame
        clr.w   vints
        move.w  #0x2000,%sr
        move.w  vints,(%a1)+
        move.w  #0x2700,%sr

        | 3: the same, with the enable cleared first.
        bsr     wait_frame
        clr.w   vints
        move.w  #VINT_OFF,VDP_CTRL
        move.w  #0x2000,%sr
        nop
        nop
        nop
        nop
        move.w  vints,(%a1)+
        move.w  #0x2700,%sr

        | 4: horizontal, unmasked, the enable comes after the counter ran out.
        move.w  #0x2000,%sr
        bsr     wait_line15
        clr.w   hints
        move.w  #HINT_ON,VDP_CTRL
        move.w  hints,(%a1)+
        move.w  #HINT_OFF,VDP_CTRL

        | 5: enabled and masked at the counter's end, the mask lowered at line 15.
        move.w  #0x2700,%sr
        move.w  #HINT_ON,VDP_CTRL
        bsr     wait_line15
        clr.w   hints
        move.w  #0x2000,%sr
        move.w  hints,(%a1)+
        move.w  #0x2700,%sr

        | 6: the same, with the enable cleared first.
        bsr     wait_line15
        clr.w   hints
        move.w  #HINT_OFF,VDP_CTRL
        move.w  #0x2000,%sr
        nop
        nop
        nop
        nop
        move.w  hints,(%a1)+
        move.w  #0x2700,%sr

        lea     expected,%a0
        moveq   #7,%d0
        bsr     verify
        bra     finished

| Waits for the vertical blank (V 0xE0 and on) and then for line 0.
wait_frame:
1:      cmp.b   #0xE0,VDP_HV
        blo.s   1b
2:      tst.b   VDP_HV
        bne.s   2b
        rts

| Waits for line 15 of the next frame.
wait_line15:
        bsr.s   wait_frame
1:      cmp.b   #15,VDP_HV
        bne.s   1b
        rts

hblank: addq.w  #1,hints
        rte
vblank: addq.w  #1,vints
        rte

expected:
        .word   1, 0, 1, 0, 1, 1, 0
