| VDP status bits on a 60 Hz machine (see status_body.inc).
        .equ    NTSC, 1
        .include "status_body.inc"
