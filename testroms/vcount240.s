| The V counter through a frame of 240 lines on a 50 Hz machine (see vcount_body.inc).
        .equ    TALL, 1
        .include "vcount_body.inc"
