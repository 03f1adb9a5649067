| The V counter through a frame on a 50 Hz machine (see vcount_body.inc).
        .include "vcount_body.inc"
