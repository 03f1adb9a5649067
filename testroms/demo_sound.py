#!/usr/bin/env python3
"""Writes the tables and drum samples of the demo's sound driver (demo_sound_data.inc).

Run it after changing a table: python3 demo_sound.py > demo_sound_data.inc
The drums are synthesised here; nothing is read from outside.
"""
import math

FM_CLOCK = 7670442          # NTSC YM2612 clock
PSG_CLOCK = 3579545
DAC_RATE = 7800             # one sample per pass of the driver's main loop


def fm_fnums():
    # F-numbers of C4 ... B4 in block 4; other octaves use the same numbers in other blocks.
    out = []
    for semi in range(12):
        f = 440.0 * 2 ** ((60 + semi - 69) / 12)
        out.append(int(round(f * (1 << 20) / (FM_CLOCK / 144) / (1 << (4 - 1)))))
    return out


def psg_periods():
    # Tone periods for MIDI notes 48-95.
    return [min(1023, int(round(PSG_CLOCK / (32 * 440.0 * 2 ** ((n - 69) / 12))))) for n in range(48, 96)]


def kick():
    n = int(DAC_RATE * 0.20)
    out, phase = [], 0.0
    for i in range(n):
        t = i / DAC_RATE
        f = 45 + 110 * math.exp(-t * 30)
        phase += 2 * math.pi * f / DAC_RATE
        amp = math.exp(-t * 14)
        click = math.exp(-t * 400) * 0.5
        out.append(max(-1.0, min(1.0, amp * math.sin(phase) + click)))
    return out


def snare():
    n = int(DAC_RATE * 0.16)
    out, phase, seed = [], 0.0, 99
    for i in range(n):
        t = i / DAC_RATE
        seed = (seed * 1103515245 + 12345) & 0x7FFFFFFF
        noise = ((seed >> 16) & 0xFF) / 127.5 - 1.0
        phase += 2 * math.pi * 190 / DAC_RATE
        tone = math.sin(phase) * math.exp(-t * 35)
        out.append(max(-1.0, min(1.0, 0.55 * tone + 0.6 * noise * math.exp(-t * 22))))
    return out


def emit_bytes(name, values):
    print(f"{name}:")
    for k in range(0, len(values), 16):
        print("        db " + ",".join(f"0x{v:02X}" for v in values[k:k + 16]))


def pcm(samples, volume):
    return [max(1, min(255, 128 + int(round(s * volume)))) for s in samples]


def main():
    print("; Tables and drum samples of demo_sound.z80, written by demo_sound.py.")
    print("fm_fnum:                ; F-numbers of one octave, C first")
    print("        dw " + ",".join(str(v) for v in fm_fnums()))
    print("psg_period:             ; tone periods of MIDI notes 48-95")
    p = psg_periods()
    for k in range(0, len(p), 12):
        print("        dw " + ",".join(str(v) for v in p[k:k + 12]))
    k = pcm(kick(), 120)
    s = pcm(snare(), 100)
    print(f"kick_length:    equ {len(k)}")
    print(f"snare_length:   equ {len(s)}")
    emit_bytes("kick_pcm", k)
    emit_bytes("snare_pcm", s)


if __name__ == "__main__":
    main()
