| Register 1 bit 3 on a 60 Hz machine: ignored, so the 224-line sequence (see vcount_body.inc).
        .equ    NTSC, 1
        .equ    TALL, 1
        .include "vcount_body.inc"
