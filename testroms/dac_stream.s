| A DAC stream for listening and measuring: z80_stream.s with a sine for its sample (64 bytes
| a period at about 29 kHz a byte: near 450 Hz), which the Z80 plays into the DAC over and over.
        .set    SINE_SAMPLE, 1
        .include "z80_stream.s"
