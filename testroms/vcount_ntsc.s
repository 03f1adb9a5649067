| The V counter through a frame on a 60 Hz machine (see vcount_body.inc).
        .equ    NTSC, 1
        .include "vcount_body.inc"
