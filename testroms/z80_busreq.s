| Z80 bus request (0xA11100) and reset (0xA11200), with the counting program z80_probe.z80.
|
| Measured words:
|   0       bit 0 of 0xA11100 while the 68000 holds the bus      0
|   1       the same right after releasing it                     1
|   2       the same right after requesting it again              0
|   3       1 when the Z80 had counted before that request        1
|   4       1 when its counter stood still for a frame with the bus held     1
|   5       1 when it took no interrupt in that frame             1
|   6       1 when it counted again after a release               1
|   7       starts counted so far                                 1
|   8       starts after a reset (0 to 0xA11200) with the bus held, one frame later   1
|   9       starts once the bus is released after that reset      2
|   10      starts after a reset while the Z80 runs               3
        .include "header.inc"
        .include "testlib.inc"
        .include "z80lib.inc"

start:
        move.w  #0x2700,%sr
        bsr     clear_results
        lea     vdp_default_regs,%a0
        bsr     vdp_set_regs
        move.w  #0x8124,VDP_CTRL
        bsr     load_z80
        move.w  #0x2000,%sr
        lea     RESULT_VALUES,%a1
        bsr     wait_vint
        moveq   #1,%d1
        and.b   Z80_BUSREQ,%d1
        move.w  %d1,(%a1)+                  | 0
        bsr     release_z80
        moveq   #1,%d1
        and.b   Z80_BUSREQ,%d1
        move.w  %d1,(%a1)+                  | 1
        bsr     wait_vint
        bsr     wait_vint
        bsr     hold_z80
        moveq   #1,%d1
        and.b   Z80_BUSREQ,%d1
        move.w  %d1,(%a1)+                  | 2
        bsr     z80_counter
        move.w  %d0,%d3
        move.b  Z80_IRQS,%d4
        tst.w   %d3
        sne     %d1
        and.w   #1,%d1
        move.w  %d1,(%a1)+                  | 3
        bsr     wait_vint
        bsr     z80_counter
        cmp.w   %d0,%d3
        seq     %d1
        and.w   #1,%d1
        move.w  %d1,(%a1)+                  | 4
        cmp.b   Z80_IRQS,%d4
        seq     %d1
        and.w   #1,%d1
        move.w  %d1,(%a1)+                  | 5
        bsr     release_z80
        bsr     wait_vint
        bsr     hold_z80
        bsr     z80_counter
        cmp.w   %d0,%d3
        sne     %d1
        and.w   #1,%d1
        move.w  %d1,(%a1)+                  | 6
        moveq   #0,%d1
        move.b  Z80_BOOTS,%d1
        move.w  %d1,(%a1)+                  | 7
        move.b  #0,Z80_RESET
        move.b  #1,Z80_RESET
        bsr     wait_vint
        move.b  Z80_BOOTS,%d1
        move.w  %d1,(%a1)+                  | 8
        bsr     release_z80
        bsr     wait_vint
        bsr     hold_z80
        move.b  Z80_BOOTS,%d1
        move.w  %d1,(%a1)+                  | 9
        bsr     release_z80
        bsr     wait_vint
        move.b  #0,Z80_RESET
        move.b  #1,Z80_RESET
        bsr     wait_vint
        bsr     hold_z80
        move.b  Z80_BOOTS,%d1
        move.w  %d1,(%a1)+                  | 10

        lea     expected,%a0
        moveq   #11,%d0
        bsr     verify
        bra     finished

expected:
        .word   0, 1, 0, 1, 1, 1, 1, 1, 1, 2, 3
