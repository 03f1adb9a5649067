| The Vexo demo: the word VEXO over a dusk landscape. Plane B holds sky, sun, mountains and
| ground, each band of lines scrolling at its own speed (the ground faster towards the bottom);
| plane A holds the title, which sways from side to side, and stars drifting in four layers. A window
| at the bottom is the status bar: from line 208 shadow/highlight is switched on, so the
| transparent window cells (low priority) darken the ground under them while the text panels
| (high priority) keep full brightness. The window's first cell on each row is a panel cell, so
| the whole window is drawn in the high-priority pass, in front of the ground. A dozen balls bounce, the ship follows the d-pad of pad 1, and the Z80 plays the
| music (demo_sound.z80).
        .equ    NTSC, 1
        .include "header.inc"

        .macro  vram_cmd addr
        move.l  #((0x4000 + ((\addr) & 0x3FFF)) << 16) + ((\addr) >> 14),VDP_CTRL
        .endm

        .equ    VDP_DATA, 0xC00000
        .equ    VDP_CTRL, 0xC00004
        .equ    PAD1_DATA, 0xA10003
        .equ    PAD1_CTRL, 0xA10009
        .equ    Z80_RAM, 0xA00000
        .equ    Z80_BUSREQ, 0xA11100
        .equ    Z80_RESET, 0xA11200

        .equ    VRAM_FONT_SOLID, 0x0200     | tile 16: characters on the panel colour
        .equ    VRAM_FONT_CLEAR, 0x0A00     | tile 80: characters on transparent
        .equ    VRAM_PLANE_B_TILES, 0x2000  | tile 256
        .equ    VRAM_PLANE_A_TILES, 0x6000  | tile 768
        .equ    VRAM_SPRITE_TILES, 0x8000   | tile 1024
        .equ    VRAM_HSCROLL, 0xA800
        .equ    VRAM_SPRITES, 0xAC00
        .equ    VRAM_WINDOW, 0xB000
        .equ    VRAM_PLANE_A, 0xC000
        .equ    VRAM_PLANE_B, 0xE000
        .equ    TILE_SOLID, 16 - 0x20       | + character code
        .equ    TILE_CLEAR, 80 - 0x20
        .equ    TILE_RED_BALL, 1024
        .equ    TILE_BLUE_BALL, 1028
        .equ    TILE_SHIP, 1032

        .equ    BALLS, 12
        .equ    SPRITES, BALLS + 1
        .equ    FLOOR_Y, 192 << 4           | balls stay above the status bar (line 208)
        .equ    RIGHT_X, 304 << 4
        .equ    GRAVITY, 1
        .equ    BALL_SIZE, 10

| Work RAM.
        .equ    frame, 0xFF0000             | frames shown
        .equ    vsync, 0xFF0002             | set by the vertical interrupt
        .equ    ship_x, 0xFF0004
        .equ    ship_y, 0xFF0006
        .equ    pad_held, 0xFF0008          | last d-pad and buttons, 1 = held
        .equ    balls, 0xFF0100             | per ball: x, y, vx, vy, bounce speed (1/16 pixel)
        .equ    sprite_buf, 0xFF0200        | SPRITES x 8 bytes, sent every vertical blank
        .equ    status_buf, 0xFF0300        | the changing window cells: 5 + 3 + 3 entries
        .equ    hscroll_buf, 0xFF0400       | 224 lines x (plane A, plane B)

start:
        move.w  #0x2700,%sr
        lea     0xFF0000,%a0
        move.w  #0x1000/4-1,%d0
1:      clr.l   (%a0)+
        dbra    %d0,1b
        lea     vdp_regs,%a0
2:      move.w  (%a0)+,%d0
        beq.s   3f
        move.w  %d0,VDP_CTRL
        bra.s   2b
3:      bsr     load_sound
        bsr     load_palettes
        bsr     load_graphics
        bsr     draw_texts
        bsr     init_balls
        move.w  #152,ship_x
        move.w  #150,ship_y
        move.b  #0x40,PAD1_CTRL
        move.b  #0x40,PAD1_DATA             | TH high: d-pad, B and C
        bsr     build_frame
        move.w  #0x8174,VDP_CTRL            | display, vertical interrupt and DMA on
        move.w  #0x2000,%sr

main:   tst.w   vsync
        beq.s   main
        clr.w   vsync
        bsr     read_pad
        bsr     build_frame
        bra.s   main

build_frame:
        bsr     move_ship
        bsr     move_balls
        bsr     build_sprites
        bsr     build_scroll
        bsr     build_status
        rts

| Registers: horizontal interrupt at line 208, per-line horizontal scroll, 40 cells.
vdp_regs:
        .word   0x8014, 0x8134, 0x8230, 0x832C, 0x8407, 0x8556, 0x8700, 0x8ACF
        .word   0x8B03, 0x8C81, 0x8D2A, 0x8F02, 0x9001, 0x9100, 0x929A, 0

hblank:
        move.w  #0x8C89,VDP_CTRL            | shadow/highlight for the status bar lines
        rte

vblank:
        movem.l %d0-%d2/%a0,-(%sp)
        move.w  #0x8C81,VDP_CTRL
        lea     hscroll_buf,%a0
        move.w  #VRAM_HSCROLL,%d0
        move.w  #224*2,%d1
        bsr     dma_to_vram
        lea     sprite_buf,%a0
        move.w  #VRAM_SPRITES,%d0
        move.w  #SPRITES*4,%d1
        bsr     dma_to_vram
        lea     status_buf,%a0
        vram_cmd VRAM_WINDOW + (27*64 + 7)*2
        move.l  (%a0)+,VDP_DATA
        move.l  (%a0)+,VDP_DATA
        move.w  (%a0)+,VDP_DATA
        vram_cmd VRAM_WINDOW + (26*64 + 29)*2
        move.l  (%a0)+,VDP_DATA
        move.w  (%a0)+,VDP_DATA
        vram_cmd VRAM_WINDOW + (26*64 + 36)*2
        move.l  (%a0)+,VDP_DATA
        move.w  (%a0)+,VDP_DATA
        | The stars twinkle: colours 8 and 9 of palette 1 step through their tables.
        move.w  frame,%d0
        lsr.w   #2,%d0
        and.w   #7,%d0
        add.w   %d0,%d0
        move.l  #0xC0300000,VDP_CTRL        | CRAM entry 24
        lea     twinkle_white,%a0
        move.w  0(%a0,%d0.w),VDP_DATA
        eor.w   #8,%d0
        lea     twinkle_blue,%a0
        move.w  0(%a0,%d0.w),VDP_DATA
        addq.w  #1,frame
        move.w  #1,vsync
        movem.l (%sp)+,%d0-%d2/%a0
        rte

| DMA of %d1 words from work RAM or ROM at %a0 to VRAM address %d0.
dma_to_vram:
        move.w  %d0,-(%sp)
        move.l  %a0,%d0
        bsr     dma_source
        move.w  (%sp)+,%d0
        moveq   #0,%d1
        move.w  %d0,%d1
        and.w   #0x3FFF,%d1
        or.w    #0x4000,%d1
        swap    %d1
        rol.w   #2,%d0
        and.w   #3,%d0
        or.w    #0x80,%d0
        move.w  %d0,%d1
        move.l  %d1,VDP_CTRL
        rts

| %d0 = VRAM address: the control words of a plain VRAM write there.
vram_write:
        move.l  %d1,-(%sp)
        moveq   #0,%d1
        move.w  %d0,%d1
        and.w   #0x3FFF,%d1
        or.w    #0x4000,%d1
        swap    %d1
        rol.w   #2,%d0
        and.w   #3,%d0
        move.w  %d0,%d1
        move.l  %d1,VDP_CTRL
        move.l  (%sp)+,%d1
        rts

load_palettes:
        move.l  #0xC0000000,VDP_CTRL
        lea     palettes,%a0
        moveq   #64-1,%d0
1:      move.w  (%a0)+,VDP_DATA
        dbra    %d0,1b
        rts

load_graphics:
        move.w  #VRAM_FONT_SOLID,%d0
        bsr     vram_write
        moveq   #1,%d2
        moveq   #2,%d3
        bsr     expand_font
        move.w  #VRAM_FONT_CLEAR,%d0
        bsr     vram_write
        moveq   #1,%d2
        moveq   #0,%d3
        bsr     expand_font
        lea     plane_b_tiles,%a0
        move.w  #VRAM_PLANE_B_TILES,%d0
        move.w  #PLANE_B_TILE_COUNT*16,%d1
        bsr     dma_to_vram
        lea     plane_a_tiles,%a0
        move.w  #VRAM_PLANE_A_TILES,%d0
        move.w  #PLANE_A_TILE_COUNT*16,%d1
        bsr     dma_to_vram
        lea     sprite_tiles,%a0
        move.w  #VRAM_SPRITE_TILES,%d0
        move.w  #SPRITE_TILE_COUNT*16,%d1
        bsr     dma_to_vram
        lea     plane_b_map,%a0
        move.w  #VRAM_PLANE_B,%d0
        move.w  #64*28,%d1
        bsr     dma_to_vram
        lea     plane_a_map,%a0
        move.w  #VRAM_PLANE_A,%d0
        move.w  #64*28,%d1
        bsr     dma_to_vram
        rts

| The 1-bit font as 4-bit tiles: colour %d2 for set pixels, %d3 for the others.
expand_font:
        lea     font_1bpp,%a0
        move.w  #(0x5B-0x20)*8-1,%d4
1:      move.b  (%a0)+,%d0
        moveq   #8-1,%d5
        moveq   #0,%d1
2:      lsl.l   #4,%d1
        add.b   %d0,%d0
        bcc.s   3f
        or.b    %d2,%d1
        bra.s   4f
3:      or.b    %d3,%d1
4:      dbra    %d5,2b
        move.l  %d1,VDP_DATA
        dbra    %d4,1b
        rts

| Texts: (VRAM address of the first cell, first tile, then the characters up to 0).
draw_texts:
        lea     texts,%a1
1:      move.w  (%a1)+,%d0
        beq.s   9f
        move.w  (%a1)+,%d2
        bsr     vram_write
        moveq   #0,%d1
2:      move.b  (%a1)+,%d1
        beq.s   3f
        add.w   %d2,%d1
        move.w  %d1,VDP_DATA
        moveq   #0,%d1
        bra.s   2b
3:      move.l  %a1,%d0
        addq.l  #1,%d0
        and.b   #0xFE,%d0
        move.l  %d0,%a1
        bra.s   1b
9:      rts

        .equ    PANEL, 0x8000 + (3 << 13) + TILE_SOLID   | high priority, palette 3
        .equ    CLEAR_TEXT, (3 << 13) + TILE_CLEAR
texts:
        .word   VRAM_PLANE_A + (11*64 + 10)*2, CLEAR_TEXT
        .asciz  "MEGA DRIVE  DEMO  2026"
        .balign 2
        .word   VRAM_WINDOW + (26*64 + 0)*2, PANEL
        .asciz  " VEXO "
        .balign 2
        .word   VRAM_WINDOW + (26*64 + 7)*2, PANEL
        .asciz  " Z80 AND FM SOUND "
        .balign 2
        .word   VRAM_WINDOW + (26*64 + 26)*2, PANEL
        .asciz  " X:000  Y:000 "
        .balign 2
        .word   VRAM_WINDOW + (27*64 + 0)*2, PANEL
        .asciz  " FRAME 00000 "
        .balign 2
        .word   VRAM_WINDOW + (27*64 + 18)*2, PANEL
        .asciz  " D-PAD MOVES THE SHIP "
        .balign 2
        .word   0

| Pad 1 with TH high: Up, Down, Left, Right, B, C in bits 0-5, 0 = held.
read_pad:
        move.b  PAD1_DATA,%d0
        not.b   %d0
        and.w   #0x3F,%d0
        move.w  %d0,pad_held
        rts

move_ship:
        move.w  pad_held,%d0
        move.w  ship_x,%d1
        move.w  ship_y,%d2
        btst    #0,%d0
        beq.s   1f
        subq.w  #2,%d2
1:      btst    #1,%d0
        beq.s   2f
        addq.w  #2,%d2
2:      btst    #2,%d0
        beq.s   3f
        subq.w  #2,%d1
3:      btst    #3,%d0
        beq.s   4f
        addq.w  #2,%d1
4:      tst.w   %d1
        bpl.s   5f
        moveq   #0,%d1
5:      cmp.w   #304,%d1
        ble.s   6f
        move.w  #304,%d1
6:      tst.w   %d2
        bpl.s   7f
        moveq   #0,%d2
7:      cmp.w   #192,%d2
        ble.s   8f
        move.w  #192,%d2
8:      move.w  %d1,ship_x
        move.w  %d2,ship_y
        rts

init_balls:
        lea     ball_start,%a0
        lea     balls,%a1
        moveq   #BALLS*5-1,%d0
1:      move.w  (%a0)+,(%a1)+
        dbra    %d0,1b
        rts

| Each ball: x, y, vx, vy and the upward speed it leaves the floor with, in 1/16 pixel (per
| frame). A fixed bounce speed keeps every ball at its own height for ever.
ball_start:
        .word   20<<4, 40<<4, 24, 0, 72
        .word   60<<4, 100<<4, -14, -16, 64
        .word   100<<4, 20<<4, 18, 8, 76
        .word   140<<4, 150<<4, -22, -40, 56
        .word   180<<4, 60<<4, 12, 0, 70
        .word   220<<4, 130<<4, -26, -32, 60
        .word   260<<4, 10<<4, 16, 16, 78
        .word   290<<4, 90<<4, -20, -24, 66
        .word   40<<4, 170<<4, 28, -48, 52
        .word   120<<4, 80<<4, -9, 4, 68
        .word   200<<4, 30<<4, 21, -8, 74
        .word   250<<4, 160<<4, -17, -52, 58

move_balls:
        lea     balls,%a0
        moveq   #BALLS-1,%d7
1:      movem.w (%a0),%d0-%d4               | x, y, vx, vy, bounce speed
        add.w   %d2,%d0
        bpl.s   2f
        neg.w   %d0
        neg.w   %d2
2:      cmp.w   #RIGHT_X,%d0
        ble.s   3f
        move.w  #RIGHT_X*2,%d5
        sub.w   %d0,%d5
        move.w  %d5,%d0
        neg.w   %d2
3:      addq.w  #GRAVITY,%d3
        add.w   %d3,%d1
        cmp.w   #FLOOR_Y,%d1
        blt.s   4f
        move.w  #FLOOR_Y,%d1
        move.w  %d4,%d3
        neg.w   %d3
4:      movem.w %d0-%d3,(%a0)
        lea     BALL_SIZE(%a0),%a0
        dbra    %d7,1b
        rts

| Sprite 0 is the ship, in front; the balls follow in the link chain.
build_sprites:
        lea     sprite_buf,%a1
        move.w  ship_y,%d0
        add.w   #128,%d0
        move.w  %d0,(%a1)+
        move.w  #0x0501,(%a1)+              | 2 x 2 cells, next sprite 1
        move.w  #0x8000 + (2 << 13) + TILE_SHIP,(%a1)+
        move.w  ship_x,%d0
        add.w   #128,%d0
        move.w  %d0,(%a1)+
        lea     balls,%a0
        moveq   #0,%d7
1:      move.w  2(%a0),%d0
        asr.w   #4,%d0
        add.w   #128,%d0
        move.w  %d0,(%a1)+
        move.w  %d7,%d1
        addq.w  #2,%d1
        cmp.w   #SPRITES,%d1
        blo.s   2f
        moveq   #0,%d1
2:      or.w    #0x0500,%d1
        move.w  %d1,(%a1)+
        move.w  #0x8000 + (2 << 13) + TILE_RED_BALL,%d1
        btst    #0,%d7
        beq.s   3f
        move.w  #0x8000 + (2 << 13) + TILE_BLUE_BALL,%d1
3:      move.w  %d1,(%a1)+
        move.w  (%a0),%d0
        asr.w   #4,%d0
        add.w   #128,%d0
        move.w  %d0,(%a1)+
        lea     BALL_SIZE(%a0),%a0
        addq.w  #1,%d7
        cmp.w   #BALLS,%d7
        blo.s   1b
        rts

| Per-line horizontal scroll of both planes for the coming frame.
build_scroll:
        lea     hscroll_buf,%a1
        lea     sine,%a2
        move.w  frame,%d6
        moveq   #0,%d7                      | line
1:      | Plane A: the title sways from side to side, the subtitle stands, stars drift by layer.
        cmp.w   #16,%d7
        blo.s   3f
        cmp.w   #88,%d7
        bhs.s   2f
        move.w  %d6,%d0
        add.w   %d0,%d0
        and.w   #0xFF,%d0
        move.b  0(%a2,%d0.w),%d0
        ext.w   %d0
        asr.w   #3,%d0                      | +-16 pixels
        bra.s   4f
2:      cmp.w   #104,%d7
        bhs.s   3f
        moveq   #0,%d0
        bra.s   4f
3:      move.w  %d7,%d0
        lsr.w   #3,%d0
        and.w   #3,%d0
        addq.w  #1,%d0
        mulu    %d6,%d0
        lsr.l   #1,%d0
        neg.w   %d0
4:      move.w  %d0,(%a1)+
        | Plane B: sky, sun and far mountains slowly, the near hills faster, then the ground in
        | bands of 8 lines, each faster than the one above.
        cmp.w   #144,%d7
        bhs.s   5f
        move.w  %d6,%d0
        lsr.w   #3,%d0
        bra.s   7f
5:      cmp.w   #160,%d7
        bhs.s   6f
        move.w  %d6,%d0
        mulu    #3,%d0
        lsr.l   #3,%d0
        bra.s   7f
6:      move.w  %d7,%d0
        sub.w   #160,%d0
        lsr.w   #3,%d0
        addq.w  #2,%d0
        mulu    %d6,%d0
        lsr.l   #2,%d0
7:      neg.w   %d0
        move.w  %d0,(%a1)+
        addq.w  #1,%d7
        cmp.w   #224,%d7
        blo     1b
        rts

| The changing status cells: the frame count, then the ship's X and Y, as panel tiles.
build_status:
        lea     status_buf,%a1
        moveq   #0,%d0
        move.w  frame,%d0
        moveq   #5,%d1
        bsr     decimal
        moveq   #0,%d0
        move.w  ship_x,%d0
        moveq   #3,%d1
        bsr     decimal
        moveq   #0,%d0
        move.w  ship_y,%d0
        moveq   #3,%d1
        bsr     decimal
        rts

| %d1 decimal digits of %d0 (below 65536) as panel tiles at (%a1)+.
decimal:
        lea     0(%a1,%d1.w),%a1
        lea     0(%a1,%d1.w),%a1
        move.l  %a1,-(%sp)
        subq.w  #1,%d1
1:      divu    #10,%d0
        swap    %d0
        add.w   #PANEL + '0',%d0
        move.w  %d0,-(%a1)
        clr.w   %d0
        swap    %d0
        dbra    %d1,1b
        move.l  (%sp)+,%a1
        rts

| Holds the Z80, copies the sound driver into its RAM and lets it run from address 0.
load_sound:
        move.b  #1,Z80_BUSREQ
        move.b  #0,Z80_RESET
        lea     sound_driver,%a0
        lea     Z80_RAM,%a1
        move.w  #sound_driver_end - sound_driver - 1,%d0
1:      move.b  (%a0)+,(%a1)+
        dbra    %d0,1b
        move.b  #1,Z80_RESET
        move.b  #0,Z80_BUSREQ
        rts

twinkle_white:
        .word   0x0EEE, 0x0EEE, 0x0CCC, 0x0AAA, 0x0888, 0x0AAA, 0x0CCC, 0x0EEE
twinkle_blue:
        .word   0x0EAA, 0x0E88, 0x0C66, 0x0A44, 0x0C66, 0x0E88, 0x0EAA, 0x0ECC

palettes:
        | 0: sky from night blue to orange, sun, mountains, ground.
        .word   0x0200, 0x0400, 0x0602, 0x0604, 0x0626, 0x044A, 0x026C, 0x0404
        .word   0x0224, 0x0020, 0x0240, 0x0260, 0x04A4, 0x04AE, 0x06CE, 0x0000
        | 1: title (gradient, outline, drop shadow) and stars.
        .word   0x0000, 0x0AEE, 0x06EE, 0x02CE, 0x008E, 0x004C, 0x0024, 0x0400
        .word   0x0EEE, 0x0EAA, 0x0866, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000
        | 2: red and blue balls, the ship.
        .word   0x0000, 0x088E, 0x004E, 0x002A, 0x0006, 0x0EA8, 0x0E62, 0x0A20
        .word   0x0600, 0x0EEE, 0x0AAA, 0x0666, 0x00AE, 0x004E, 0x0000, 0x0000
        | 3: text and panels.
        .word   0x0000, 0x0EEE, 0x0822, 0x00EE, 0x0000, 0x0000, 0x0000, 0x0000
        .word   0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000

        .include "dma_source.inc"
        .include "demo_gfx.inc"

        .balign 2
sound_driver:
        .incbin "demo_sound.z80.bin"
sound_driver_end:
        .balign 2
