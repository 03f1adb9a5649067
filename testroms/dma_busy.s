| DMA busy: status bit 1 is set while a VRAM fill or copy runs and clears when it ends, so a
| program that polls it waits as long as the console's VDP takes (40 cells: a fill moves 17
| bytes a line in the display and 204 in the blank, a copy 9 in the display). Each transfer
| starts from a polled line; the poll loop that follows ends when the bit clears, and the V
| counter says how many lines that was (one more when the start fell late in its line).
|
| Measured words:
|   0  bit 1 before any transfer                                                     0
|   1  bit 1 right after a fill of 1024 bytes starts at line 10                      1
|   2  1 when it cleared 60-61 lines later (1025 bytes at 17 a line: 60.3)           1
|   3  bit 1 right after a copy of 512 bytes starts at line 100                      1
|   4  1 when it cleared 56-57 lines later (512 bytes at 9 a line: 56.9)             1
|   5  bit 1 right after a fill of 1024 bytes starts at line 226, in the blank       1
|   6  1 when it cleared 5-6 lines later (1025 bytes at 204 a line: 5.0)             1
| RESULT_EXTRA: the three line counts.
        .equ    NTSC, 1
        .include "header.inc"
        .include "testlib.inc"

start:
        move.w  #0x2700,%sr
        bsr     clear_results
        lea     vdp_default_regs,%a0
        bsr     vdp_set_regs
        move.w  #0x8154,VDP_CTRL            | display and DMA on, no interrupts
        move.w  #0x8F01,VDP_CTRL            | increment 1
        lea     RESULT_VALUES,%a1
        lea     RESULT_EXTRA,%a2

        bsr     wait_frame
        moveq   #10,%d0
        bsr     wait_line
        bsr     busy_bit                    | 0
        bsr     start_fill
        bsr     busy_bit                    | 1
        moveq   #60,%d1
        bsr     busy_lines                  | 2

        moveq   #100,%d0
        bsr     wait_line
        move.w  #0x9300,VDP_CTRL            | 512 bytes
        move.w  #0x9402,VDP_CTRL
        move.w  #0x9500,VDP_CTRL            | from 0x8000
        move.w  #0x9680,VDP_CTRL
        move.w  #0x97C0,VDP_CTRL            | VRAM copy
        move.l  #0x200000C2,VDP_CTRL        | to 0xA000: starts
        bsr     busy_bit                    | 3
        moveq   #56,%d1
        bsr     busy_lines                  | 4

        | Line 226 (0xE2) is in the blank in both frame loops; the fast one holds the V counter at
        | 0xE0 while it gives a busy 68000 time after the picture.
        move.w  #0xE2,%d0
        bsr     wait_line
        bsr     start_fill
        bsr     busy_bit                    | 5
        moveq   #5,%d1
        bsr     busy_lines                  | 6

        lea     expected,%a0
        moveq   #7,%d0
        bsr     verify
        bra     finished

| A fill of 1024 bytes (1025 with the first) at 0x8000.
start_fill:
        move.w  #0x9300,VDP_CTRL
        move.w  #0x9404,VDP_CTRL
        move.w  #0x9780,VDP_CTRL            | VRAM fill
        move.l  #0x40000082,VDP_CTRL        | VRAM write 0x8000 with DMA
        move.w  #0x1234,VDP_DATA            | starts
        rts

| Stores status bit 1.
busy_bit:
        move.w  VDP_CTRL,%d0
        lsr.w   #1,%d0
        and.w   #1,%d0
        move.w  %d0,(%a1)+
        rts

| Polls the busy bit until it clears; stores the lines it took to RESULT_EXTRA and 1 when they
| were %d1 or %d1 + 1.
busy_lines:
        moveq   #0,%d2
        move.b  VDP_HV,%d2
1:      move.w  VDP_CTRL,%d0
        btst    #1,%d0
        bne.s   1b
        moveq   #0,%d0
        move.b  VDP_HV,%d0
        sub.w   %d2,%d0
        move.w  %d0,(%a2)+
        sub.w   %d1,%d0
        cmp.w   #1,%d0
        sls     %d0
        and.w   #1,%d0
        move.w  %d0,(%a1)+
        rts

hblank:
vblank: rte

expected:
        .word   0, 1, 1, 1, 1, 1, 1
