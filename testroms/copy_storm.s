| VRAM copies on every pass of the main loop (see dma_storm.s).
        .equ    STORM, 2
        .include "dma_storm.s"
