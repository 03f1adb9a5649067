| Interrupt lines and the HV counter. Frame A runs with register 10 = 9 (a horizontal interrupt
| every 10 lines), frame B with register 10 = 0 (every line); each handler notes the V counter.
|
| Measured words:
|   0       horizontal interrupts in frame A                       22
|   1-22    V at each of them                                      10, 20, ... 220
|   23      V in the vertical interrupt, read after copying frame A's 0xE1
|           readings: the interrupt comes at line 224 (0xE0) and the copy takes the handler
|           into the next line
|   24      horizontal interrupts in frame B                       223
|   25, 26  V at the first and the last of them                    1, 223
|   27      1 when every V in frame B was one more than the last   1
|   28      1 when H at every frame-B handler entry was 0x1A-0x36: the interrupt is taken at
|           the start of the line (its budget less the 46 cycles of taking the interrupt and the
|           overrun of the line before)
|   29      1 when H read 4 NOPs later on the same line was 0x10-0x14 higher (36 cycles: 0x12)
| RESULT_EXTRA: the two HV readings of the first frame-B interrupt, the lowest and highest entry H.
| The handlers own %d7 (interrupts this frame) and %a6 (where the next HV pair goes).
        .include "header.inc"
        .include "testlib.inc"

        .equ    phase, VARS
        .equ    count_b, VARS + 2
        .equ    hv_pairs, 0xFF1000          | HV at entry and a little later, per interrupt
        .equ    hv_pairs_end, hv_pairs + 256 * 4

start:
        move.w  #0x2700,%sr
        bsr     clear_results
        lea     vdp_default_regs,%a0
        bsr     vdp_set_regs
        move.w  #0x8A09,VDP_CTRL
        move.w  #0x8014,VDP_CTRL            | horizontal interrupts on
        move.w  #0x8164,VDP_CTRL            | display and vertical interrupt on
        lea     hv_pairs,%a6
        moveq   #0,%d7
        move.w  #0x2000,%sr
1:      cmp.w   #3,phase
        bne.s   1b
        move.w  #0x2700,%sr

        | Frame B, from the pairs its interrupts left.
        lea     RESULT_VALUES + 24 * 2,%a1
        move.w  count_b,%d1
        move.w  %d1,(%a1)+                  | 24
        cmp.w   #256,%d1
        bls.s   2f
        move.w  #256,%d1
2:      lea     hv_pairs,%a0
        moveq   #0,%d0
        move.b  (%a0),%d0
        move.w  %d0,(%a1)+                  | 25
        move.w  %d1,%d2
        beq.s   3f
        subq.w  #1,%d2
        lsl.w   #2,%d2
        move.b  0(%a0,%d2.w),%d0
3:      move.w  %d0,(%a1)+                  | 26
        move.l  (%a0),RESULT_EXTRA
        move.w  #0xFF,%d4                   | lowest entry H
        moveq   #0,%d5                      | highest
        moveq   #0,%d6                      | bit 0: V out of step, 1: entry H late, 2: H did not advance
        tst.w   %d1
        bne.s   4f
        moveq   #7,%d6
        bra.s   9f
4:      moveq   #-1,%d3                     | V before the first
        subq.w  #1,%d1
5:      move.w  (%a0)+,%d0
        move.w  (%a0)+,%d2
        move.w  %d0,%d7
        lsr.w   #8,%d7                      | this V
        tst.w   %d3
        bmi.s   6f                          | the first has nothing to follow
        addq.b  #1,%d3
        cmp.b   %d3,%d7
        beq.s   6f
        or.b    #1,%d6
6:      move.w  %d7,%d3
7:      cmp.b   %d4,%d0
        bhs.s   71f
        move.b  %d0,%d4
71:     cmp.b   %d5,%d0
        bls.s   72f
        move.b  %d0,%d5
72:     cmp.b   #0x1A,%d0
        blo.s   73f
        cmp.b   #0x36,%d0
        bls.s   74f
73:     or.b    #2,%d6
74:     sub.w   %d0,%d2                     | same V: the difference is the H difference
        cmp.w   #0x10,%d2
        blo.s   75f
        cmp.w   #0x14,%d2
        bls.s   76f
75:     or.b    #4,%d6
76:     dbra    %d1,5b
9:      moveq   #0,%d1
        moveq   #0,%d0
10:     btst    %d1,%d6
        seq     %d0
        neg.b   %d0
        move.w  %d0,(%a1)+                  | 27, 28, 29 (bits 0, 1, 2)
        addq.w  #1,%d1
        cmp.w   #3,%d1
        blo.s   10b
        move.w  %d4,RESULT_EXTRA + 4
        move.w  %d5,RESULT_EXTRA + 6
        lea     expected,%a0
        moveq   #30,%d0
        bsr     verify
        bra     finished

hblank:
        cmp.l   #hv_pairs_end,%a6
        bhs.s   1f
        move.w  VDP_HV,(%a6)+
        nop
        nop
        nop
        nop
        move.w  VDP_HV,(%a6)+
1:      addq.w  #1,%d7
        rte

vblank:
        movem.l %d0-%d1/%a0-%a1,-(%sp)
        move.w  phase,%d1
        beq.s   new_frame
        cmp.w   #1,%d1
        beq.s   end_a
        cmp.w   #2,%d1
        bne.s   out
        move.w  %d7,count_b
        move.w  #0x8004,VDP_CTRL            | no more horizontal interrupts: keep frame B's pairs
        addq.w  #1,phase
        bra.s   out

end_a:  lea     RESULT_VALUES,%a1
        move.w  %d7,(%a1)+
        lea     hv_pairs,%a0
        moveq   #22-1,%d1
        moveq   #0,%d0
1:      move.b  (%a0),%d0
        addq.l  #4,%a0
        move.w  %d0,(%a1)+
        dbra    %d1,1b
        move.b  VDP_HV,%d0
        move.w  %d0,(%a1)+
        move.w  #0x8A00,VDP_CTRL            | every line from the next frame on

new_frame:
        lea     hv_pairs,%a6
        moveq   #0,%d7
        addq.w  #1,phase
out:    movem.l (%sp)+,%d0-%d1/%a0-%a1
        rte

expected:
        .word   22
        .word   10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110
        .word   120, 130, 140, 150, 160, 170, 180, 190, 200, 210, 220
        .word   0xE1
        .word   223, 1, 223, 1, 1, 1
