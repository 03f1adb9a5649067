| A sample streamed by the Z80 (z80_stream.z80): the 68000 loads the driver while the Z80 is
| held in reset (not while it holds its bus), starts it, hands it a command with the bank and
| the window address of a ROM sample, and the Z80 plays the sample into the DAC through its
| bank window. The DAC bytes themselves are checked by the test that runs this cartridge.
|
| Measured words:
|   0       the driver's ready byte while the Z80 is held in reset      0
|   1       the same once the reset is released                         1
|   2       the command the driver took                                 0x42
|   3       1 once it played the whole sample                           1
        .include "header.inc"
        .include "testlib.inc"

        .equ    vints, VARS
        .equ    DRV_READY, Z80_RAM + 0x1F00
        .equ    DRV_COMMAND, Z80_RAM + 0x1F01
        .equ    DRV_BANK, Z80_RAM + 0x1F02
        .equ    DRV_OFFSET, Z80_RAM + 0x1F04
        .equ    DRV_LENGTH, Z80_RAM + 0x1F06
        .equ    DRV_TAKEN, Z80_RAM + 0x1F08
        .equ    DRV_DONE, Z80_RAM + 0x1F09
        .equ    SAMPLE, 0x28000             | bank 5, window address 0x8000
        .equ    SAMPLE_LENGTH, 0x2000

start:
        move.w  #0x2700,%sr
        bsr     clear_results
        lea     vdp_default_regs,%a0
        bsr     vdp_set_regs
        move.w  #0x8124,VDP_CTRL
        move.w  #0x2000,%sr
        lea     RESULT_VALUES,%a1
        | Reset held, bus left to the Z80: the driver goes in while nothing runs it, half of it
        | a frame before the rest.
        move.w  #0x0000,Z80_RESET
        move.w  #0x0000,Z80_BUSREQ
        lea     z80_program,%a0
        lea     Z80_RAM,%a2
        move.w  #(z80_program_end - z80_program) / 2 - 1,%d0
1:      move.b  (%a0)+,(%a2)+
        dbra    %d0,1b
        bsr     wait_vint
        move.w  #z80_program_end - z80_program - (z80_program_end - z80_program) / 2 - 1,%d0
2:      move.b  (%a0)+,(%a2)+
        dbra    %d0,2b
        clr.b   DRV_READY
        clr.b   DRV_COMMAND
        bsr     wait_vint
        moveq   #0,%d1
        move.b  DRV_READY,%d1
        move.w  %d1,(%a1)+                  | 0
        move.w  #0x0100,Z80_RESET
        bsr     wait_vint
        move.b  DRV_READY,%d1
        move.w  %d1,(%a1)+                  | 1

        move.w  #0x0100,Z80_BUSREQ
3:      btst    #0,Z80_BUSREQ
        bne.s   3b
        move.b  #(SAMPLE >> 15) & 0xFF,DRV_BANK
        move.b  #SAMPLE >> 23,DRV_BANK + 1
        move.b  #0x00,DRV_OFFSET
        move.b  #0x80 + ((SAMPLE >> 8) & 0x7F),DRV_OFFSET + 1
        move.b  #SAMPLE_LENGTH & 0xFF,DRV_LENGTH
        move.b  #SAMPLE_LENGTH >> 8,DRV_LENGTH + 1
        move.b  #0x42,DRV_COMMAND
        move.w  #0x0000,Z80_BUSREQ

        move.w  #120,%d2                    | frames to wait at most
4:      bsr     wait_vint
        tst.b   DRV_DONE
        dbne    %d2,4b
        move.b  DRV_TAKEN,%d1
        move.w  %d1,(%a1)+                  | 2
        move.b  DRV_DONE,%d1
        move.w  %d1,(%a1)+                  | 3

        lea     expected,%a0
        moveq   #4,%d0
        bsr     verify
        bra     finished

wait_vint:
        move.w  vints,%d0
1:      cmp.w   vints,%d0
        beq.s   1b
        rts

hblank: rte
vblank: addq.w  #1,vints
        rte

expected:
        .word   0, 1, 0x42, 1

        .balign 2
z80_program:
        .incbin "z80_stream.z80.bin"
z80_program_end:

| The sample: byte i is (37 i + 11) mod 256, which has no long runs and is never silent for long.
        .org    SAMPLE
        .ifdef  SINE_SAMPLE
        .rept   SAMPLE_LENGTH / 64
        .byte   128, 138, 148, 157, 166, 175, 184, 191, 199, 205, 211, 216, 220, 224, 226, 228, 228, 228, 226, 224, 220, 216, 211, 205, 199, 191, 184, 175, 166, 157, 148, 138
        .byte   128, 118, 108, 99, 90, 81, 72, 65, 57, 51, 45, 40, 36, 32, 30, 28, 28, 28, 30, 32, 36, 40, 45, 51, 57, 65, 72, 81, 90, 99, 108, 118
        .endr
        .else
        .set    i, 0
        .rept   SAMPLE_LENGTH
        .byte   (i * 37 + 11) & 0xFF
        .set    i, i + 1
        .endr
        .endif
