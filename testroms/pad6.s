| The six-button pad protocol on pad 1. In every vertical interrupt the cartridge pulses TH six
| times (0xA10003, TH an output through 0xA10009) and keeps what each read returned; the test
| holds known buttons and compares. Each pulse writes TH high twice: only the rising edge may
| advance the protocol. The verdict word stays 0: the expectation is the test's.
|
| Measured words, rewritten every frame:
|   0, 1    TH high / low after the first rising edge      three-button reading
|   2, 3    after the second                               TH low: bits 0-3 read 0
|   4, 5    after the third                                TH high: Z Y X Mode; TH low: bits 0-3 read 1
|   6, 7    after the fourth                               three-button reading again
|   8-11    two more pulses right away                     still three-button readings
| RESULT_EXTRA: frames read so far.
        .include "header.inc"
        .include "testlib.inc"

        .equ    PULSES, 6

start:
        move.w  #0x2700,%sr
        bsr     clear_results
        lea     vdp_default_regs,%a0
        bsr     vdp_set_regs
        move.b  #0x40,PAD1_CTRL             | TH is an output
        move.b  #0x00,PAD1_DATA             | and low, so that the first pulse is a rising edge
        move.w  #PULSES * 2,RESULT_COUNT
        move.w  #0x8124,VDP_CTRL
        move.w  #0x2000,%sr
        bra     finished

hblank: rte

vblank:
        movem.l %d0-%d1/%a0-%a1,-(%sp)
        lea     RESULT_VALUES,%a1
        lea     PAD1_DATA,%a0
        moveq   #0,%d0
        moveq   #PULSES - 1,%d1
1:      move.b  #0x40,(%a0)
        move.b  #0x40,(%a0)
        nop
        nop
        move.b  (%a0),%d0
        move.w  %d0,(%a1)+
        move.b  #0x00,(%a0)
        nop
        nop
        move.b  (%a0),%d0
        move.w  %d0,(%a1)+
        dbra    %d1,1b
        addq.w  #1,RESULT_EXTRA
        movem.l (%sp)+,%d0-%d1/%a0-%a1
        rte
