| VRAM fills on every pass of the main loop (see dma_storm.s).
        .equ    STORM, 1
        .include "dma_storm.s"
