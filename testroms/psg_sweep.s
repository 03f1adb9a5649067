| The tone generator through its range: tone 1 from its lowest pitch up to the highest period
| values (1, 111.9 kHz), then the noise at every rate, white and periodic, the fourth rate with
| tone 3 at several periods. Each row of the table plays for ROW_FRAMES frames; the row that
| plays is in ROW (0xFF0000), the count of rows once they are all done. ('|' starts a
| comment in this assembler: the rows add their fields.)
        .include "header.inc"

        .equ    PSG, 0xC00011
        .equ    ROW, 0xFF0000
        .equ    VINTS, 0xFF0002
        .equ    ROW_FRAMES, 20
        .equ    ROW_BYTES, 8

start:
        move.w  #0x2700,%sr
        move.w  #0x8164,0xC00004            | display and frame interrupt on
        clr.w   VINTS
        move.w  #0x2000,%sr
        lea     rows,%a0
        moveq   #0,%d1                      | row
next_row:
        move.w  %d1,ROW
        cmp.w   row_count,%d1
        beq.s   silence
        moveq   #ROW_BYTES - 1,%d0
1:      move.b  (%a0)+,PSG
        dbra    %d0,1b
        move.w  VINTS,%d2
        add.w   #ROW_FRAMES,%d2
2:      cmp.w   VINTS,%d2
        bne.s   2b
        addq.w  #1,%d1
        bra.s   next_row
silence:
        move.b  #0x9F,PSG
        move.b  #0xBF,PSG
        move.b  #0xDF,PSG
        move.b  #0xFF,PSG
3:      bra.s   3b

hblank: rte
vblank: addq.w  #1,VINTS
        rte

| A tone row: tone 1 at period n and full volume, the others silent.
        .macro  tone n
        .byte   0x80 + (\n & 15), (\n >> 4) & 0x3F, 0x90, 0xBF, 0xDF, 0xFF, 0xBF, 0xBF
        .endm
| A noise row: the noise register value at full volume, tone 3 silent at period n.
        .macro  noise mode, n
        .byte   0x9F, 0xC0 + (\n & 15), (\n >> 4) & 0x3F, 0xDF, 0xE0 + \mode, 0xF0, 0xBF, 0xBF
        .endm
rows:
        tone    0x3FF
        tone    0x200
        tone    0x100
        tone    0x80
        tone    0x40
        tone    0x20
        tone    0x10
        tone    0x0C
        tone    8
        tone    6
        tone    5
        tone    4
        tone    3
        tone    2
        tone    1
        noise   4, 1                        | white, rates 0-2
        noise   5, 1
        noise   6, 1
        noise   0, 1                        | periodic, rates 0-2
        noise   1, 1
        noise   2, 1
        noise   7, 0x40                     | white at tone 3's rate
        noise   7, 0x10
        noise   7, 4
        noise   7, 1
        noise   3, 0x40                     | periodic at tone 3's rate
rows_end:
        .balign 2
row_count:
        .word   (rows_end - rows) / ROW_BYTES
