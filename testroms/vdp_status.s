| VDP status bits on a 50 Hz machine (see status_body.inc).
        .include "status_body.inc"
