| A Z80 sound driver's wait loops (wait_z80.z80): the Z80 spins on a command byte in its RAM and
| on the YM2612's timer and busy bits while it streams DAC samples. The 68000 waits for its
| vertical-interrupt flag, moves the scene, then takes the Z80 bus (polling the grant bit), writes
| the command and lets the Z80 go.
        .include "header.inc"
        .include "testlib.inc"
        .include "waitlib.inc"

        .equ    Z80_COMMAND, Z80_RAM + 0x1000

start:
        move.w  #0x2700,%sr
        bsr     clear_results
        bsr     scene_init
        move.w  #0x100,Z80_BUSREQ
        move.w  #0x100,Z80_RESET
        lea     z80_program,%a0
        lea     Z80_RAM,%a1
        move.w  #z80_program_end - z80_program - 1,%d0
1:      move.b  (%a0)+,(%a1)+
        dbra    %d0,1b
        move.b  #0,Z80_COMMAND
        move.w  #0,Z80_RESET
        move.w  #0x100,Z80_RESET
        move.w  #0,Z80_BUSREQ
        move.w  #0x8164,VDP_CTRL            | display and vertical interrupt on
        move.w  #0x2000,%sr
main:
1:      tst.b   vflag
        beq.s   1b
        clr.b   vflag
        bsr     scene_step
        move.w  #0x100,Z80_BUSREQ
2:      btst    #0,Z80_BUSREQ
        bne.s   2b
        move.w  frames,%d0
        and.b   #7,%d0
        addq.b  #1,%d0
        move.b  %d0,Z80_COMMAND
        move.w  #0,Z80_BUSREQ
        addq.w  #1,frames
        bra.s   main

hblank: rte
vblank: st      vflag
        rte

        .balign 2
z80_program:
        .incbin "wait_z80.z80.bin"
z80_program_end:
        .balign 2
