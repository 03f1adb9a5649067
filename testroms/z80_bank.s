| The Z80 running a program from its RAM (z80_probe.z80) and reading and writing the 68000 side
| through its bank window. The Z80 is released right after a vertical interrupt and stopped
| again in the fourth one after that, so it takes the three interrupts in between.
|
| Measured words:
|   0       starts counted by the program                        1
|   1       Z80 interrupts it counted                            3
|   2       the byte it wrote to its own RAM                     0x5A
|   3       its read of Z80 address 0x2000, its RAM again         0xF3 (the DI at 0x0000)
|   4       0xA10001 read through bank 0x142                     0xE0 (version of a PAL machine)
|   5, 6    0xFF8000, 0xFF8001 through bank 0x1FF                0x12, 0x34 (put there by the 68000)
|   7-14    ROM 0x10000-0x10007 through bank 2                   "VEXO-Z80"
|   15      work RAM word 0xFF8002 the Z80 wrote through the window  0xC33C
|   16      1 when the program reached its counting loop         1
|   17      1 when its counter moved                             1
|   18      its first read of 0x8001, through the bank the 68000 set with nine writes to
|           0xA06000 (0x142: the version register)                0xE0
|   19      its read of 0x7000, where nothing answers            0xFF
        .include "header.inc"
        .include "testlib.inc"
        .include "z80lib.inc"

start:
        move.w  #0x2700,%sr
        bsr     clear_results
        lea     vdp_default_regs,%a0
        bsr     vdp_set_regs
        move.w  #0x8124,VDP_CTRL            | vertical interrupt on
        move.w  #0x1234,0xFF8000
        clr.w   0xFF8002
        bsr     load_z80
        move.w  #0x142,%d0                  | bank register, least significant bit first
        moveq   #9-1,%d1
1:      move.b  %d0,0xA06000
        lsr.w   #1,%d0
        dbra    %d1,1b
        move.w  #0x2000,%sr
        bsr     wait_vint
        bsr     release_z80
        clr.w   vints
2:      cmp.w   #4,vints
        bne.s   2b
        bsr     hold_z80

        lea     RESULT_VALUES,%a1
        lea     Z80_VARS,%a0
        moveq   #0,%d0
        moveq   #7-1,%d1                    | boots, irqs, mark, mirror, version, ram_hi, ram_lo
2:      move.b  (%a0)+,%d0
        move.w  %d0,(%a1)+
        dbra    %d1,2b
        lea     Z80_VARS + 8,%a0
        moveq   #8-1,%d1
3:      move.b  (%a0)+,%d0
        move.w  %d0,(%a1)+
        dbra    %d1,3b
        move.w  0xFF8002,(%a1)+
        move.b  Z80_VARS + 0x12,%d0
        move.w  %d0,(%a1)+
        bsr     z80_counter
        tst.w   %d0
        sne     %d0
        and.w   #1,%d0
        move.w  %d0,(%a1)+
        moveq   #0,%d0
        move.b  Z80_VARS + 7,%d0
        move.w  %d0,(%a1)+
        move.b  Z80_VARS + 0x13,%d0
        move.w  %d0,(%a1)+

        lea     expected,%a0
        moveq   #20,%d0
        bsr     verify
        bra     finished

expected:
        .word   1, 3, 0x5A, 0xF3, 0xE0, 0x12, 0x34
        .word   'V', 'E', 'X', 'O', '-', 'Z', '8', '0'
        .word   0xC33C, 1, 1, 0xE0, 0xFF

        .org    0x10000
        .ascii  "VEXO-Z80"
