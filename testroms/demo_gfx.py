#!/usr/bin/env python3
"""Draws the demo cartridge's pictures and writes them as assembler data (demo_gfx.inc).

Run it after changing a picture: python3 demo_gfx.py > demo_gfx.inc
Everything is drawn here from code and hand-made bitmaps; nothing is read from outside.
"""
import math

# 5 x 7 glyphs on an 8 x 8 cell, for the characters 0x20-0x5A.
GLYPHS = {
    ' ': [],
    '!': ["..#..", "..#..", "..#..", "..#..", "..#..", ".....", "..#.."],
    '-': [".....", ".....", ".....", "#####", ".....", ".....", "....."],
    '.': [".....", ".....", ".....", ".....", ".....", ".##..", ".##.."],
    '/': ["....#", "...#.", "...#.", "..#..", ".#...", ".#...", "#...."],
    ':': [".....", ".##..", ".##..", ".....", ".##..", ".##..", "....."],
    '0': [".###.", "#...#", "#..##", "#.#.#", "##..#", "#...#", ".###."],
    '1': ["..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###."],
    '2': [".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####"],
    '3': ["#####", "...#.", "..#..", "...#.", "....#", "#...#", ".###."],
    '4': ["...#.", "..##.", ".#.#.", "#..#.", "#####", "...#.", "...#."],
    '5': ["#####", "#....", "####.", "....#", "....#", "#...#", ".###."],
    '6': ["..##.", ".#...", "#....", "####.", "#...#", "#...#", ".###."],
    '7': ["#####", "....#", "...#.", "..#..", ".#...", ".#...", ".#..."],
    '8': [".###.", "#...#", "#...#", ".###.", "#...#", "#...#", ".###."],
    '9': [".###.", "#...#", "#...#", ".####", "....#", "...#.", ".##.."],
    'A': [".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"],
    'B': ["####.", "#...#", "#...#", "####.", "#...#", "#...#", "####."],
    'C': [".###.", "#...#", "#....", "#....", "#....", "#...#", ".###."],
    'D': ["###..", "#..#.", "#...#", "#...#", "#...#", "#..#.", "###.."],
    'E': ["#####", "#....", "#....", "####.", "#....", "#....", "#####"],
    'F': ["#####", "#....", "#....", "####.", "#....", "#....", "#...."],
    'G': [".###.", "#...#", "#....", "#.###", "#...#", "#...#", ".####"],
    'H': ["#...#", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"],
    'I': [".###.", "..#..", "..#..", "..#..", "..#..", "..#..", ".###."],
    'J': ["..###", "...#.", "...#.", "...#.", "...#.", "#..#.", ".##.."],
    'K': ["#...#", "#..#.", "#.#..", "##...", "#.#..", "#..#.", "#...#"],
    'L': ["#....", "#....", "#....", "#....", "#....", "#....", "#####"],
    'M': ["#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#"],
    'N': ["#...#", "#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#"],
    'O': [".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."],
    'P': ["####.", "#...#", "#...#", "####.", "#....", "#....", "#...."],
    'Q': [".###.", "#...#", "#...#", "#...#", "#.#.#", "#..#.", ".##.#"],
    'R': ["####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"],
    'S': [".####", "#....", "#....", ".###.", "....#", "....#", "####."],
    'T': ["#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."],
    'U': ["#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."],
    'V': ["#...#", "#...#", "#...#", "#...#", "#...#", ".#.#.", "..#.."],
    'W': ["#...#", "#...#", "#...#", "#.#.#", "#.#.#", "#.#.#", ".#.#."],
    'X': ["#...#", "#...#", ".#.#.", "..#..", ".#.#.", "#...#", "#...#"],
    'Y': ["#...#", "#...#", ".#.#.", "..#..", "..#..", "..#..", "..#.."],
    'Z': ["#####", "....#", "...#.", "..#..", ".#...", "#....", "#####"],
}


def glyph_rows(ch):
    g = GLYPHS.get(ch, [])
    rows = [0] * 8
    for y, line in enumerate(g):
        bits = 0
        for x, c in enumerate(line):
            if c == '#':
                bits |= 0x80 >> (x + 1)
        rows[y] = bits
    return rows


def tile_longs(pix, tx, ty):
    out = []
    for y in range(8):
        v = 0
        for x in range(8):
            v = (v << 4) | (pix[ty * 8 + y][tx * 8 + x] & 15)
        out.append(v)
    return out


class Plane:
    """A plane image cut into deduplicated tiles; `first` is the VRAM pattern number of the first."""

    def __init__(self, first, width, height):
        self.first, self.w, self.h = first, width, height
        self.tiles, self.index = [], {}
        self.map = [[0] * width for _ in range(height)]

    def cut(self, pix, palette, front=None, blank_zero=True):
        for ty in range(self.h):
            for tx in range(self.w):
                t = tuple(tile_longs(pix, tx, ty))
                priority = 0
                if front and any(front[ty * 8 + y][tx * 8 + x] for y in range(8) for x in range(8)):
                    priority = 1
                if blank_zero and not any(t):
                    self.map[ty][tx] = 0
                    continue
                if t not in self.index:
                    self.index[t] = self.first + len(self.tiles)
                    self.tiles.append(t)
                self.map[ty][tx] = (priority << 15) | (palette << 13) | self.index[t]


HORIZON = 160


def sky_and_ground():
    """Plane B: a dusk sky dithered in bands, a sun, two mountain ranges and a striped ground,
    laid out in the line bands that the demo scrolls at their own speeds: lines 0-143 (sky, sun,
    far mountains), 144-159 (near hills), 160-223 (ground). Every row repeats across the 512
    pixels, so it scrolls without a seam. Returns the pixels and a per-pixel priority flag
    (mountains and ground in front of plane A's stars)."""
    W, H = 512, 224
    pix = [[0] * W for _ in range(H)]
    front = [[0] * W for _ in range(H)]
    for y in range(HORIZON):
        f = y / HORIZON * 6.0
        band = int(f)
        frac = f - band
        for x in range(W):
            c = 1 + band
            if frac > 0.7 and ((x + y) & 1) and band < 5:
                c += 1
            pix[y][x] = min(c, 6)
    # Sun: a disc cut by dark stripes in its lower half.
    sx, sy, sr = 256, 112, 26
    for y in range(sy - sr, sy + sr + 1):
        for x in range(sx - sr, sx + sr + 1):
            d = math.hypot(x - sx, y - sy)
            if d <= sr:
                if y > sy and ((y - sy) // 3) % 2 == 1:
                    continue
                pix[y][x] = 13 if d < sr - 4 else 14
    # Far mountains (colour 7, tops within lines 116-140) and near hills (colour 8, 146-152).
    for x in range(W):
        a = 2 * math.pi * x / W
        far = 128 - 7 * math.sin(3 * a + 0.5) - 4 * math.sin(7 * a + 1.3) - 1.5 * math.sin(17 * a)
        near = 149 - 2 * math.sin(5 * a + 2.0) - 1 * math.sin(11 * a + 0.7)
        for y in range(int(far), HORIZON):
            pix[y][x] = 7
            front[y][x] = 1
        for y in range(int(near), HORIZON):
            pix[y][x] = 8
    # Ground: bands of 8 lines, each scrolled at its own speed, with tufts and stones that get
    # smaller and sparser towards the horizon.
    seed = 4242
    for y in range(HORIZON, H):
        band = (y - HORIZON) // 8
        for x in range(W):
            pix[y][x] = 10 + (band & 1)
            front[y][x] = 1
    for band in range(8):
        y0 = HORIZON + band * 8
        for n in range(6 + band * 3):
            seed = (seed * 1103515245 + 12345) & 0x7FFFFFFF
            x0 = (seed >> 8) % W
            w = 2 + band // 2 + (seed >> 20) % 3
            h = min(7, 2 + band // 2)
            for dy in range(h):
                for dx in range(w):
                    if (dy == 0 and (dx == 0 or dx == w - 1)):
                        continue
                    pix[y0 + 7 - h + dy][(x0 + dx) % W] = 12 if dy < h // 2 else 9
    return pix, front


def stars_and_title():
    """Plane A: the word VEXO, outlined and with a drop shadow, and a field of stars."""
    W, H = 512, 224
    pix = [[0] * W for _ in range(H)]
    word = "VEXO"
    cell = 8
    width = (len(word) * 6 - 1) * cell
    left, top = (320 - width) // 2, 24
    body = [[0] * W for _ in range(H)]
    for i, ch in enumerate(word):
        for gy, line in enumerate(GLYPHS[ch]):
            for gx, c in enumerate(line):
                if c == '#':
                    for y in range(cell):
                        for x in range(cell):
                            body[top + gy * cell + y][left + (i * 6 + gx) * cell + x] = 1
    height = 7 * cell
    for y in range(top - 2, top + height + 5):
        for x in range(left - 2, left + width + 5):
            if body[y][x]:
                # A gradient from pale yellow at the top to red at the bottom of the letters.
                pix[y][x] = 1 + min(4, (y - top) * 5 // height)
            elif any(body[y + dy][x + dx] for dy in (-1, 0, 1) for dx in (-1, 0, 1)):
                pix[y][x] = 6
            elif body[y - 3][x - 3]:
                pix[y][x] = 7
    # Stars: a fixed pseudo-random scatter outside the title rows.
    seed = 12345
    for n in range(150):
        seed = (seed * 1103515245 + 12345) & 0x7FFFFFFF
        x = (seed >> 8) % W
        seed = (seed * 1103515245 + 12345) & 0x7FFFFFFF
        y = (seed >> 8) % HORIZON
        if 14 <= y < 106:
            continue
        kind = n % 3
        if kind == 0:
            pix[y][x] = 8
        elif kind == 1:
            pix[y][x] = 9
            for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)):
                pix[(y + dy) % H][(x + dx) % W] = 10
        else:
            pix[y][x] = 10
    return pix


def sprite_tiles(pix, w, h):
    """Column order, as the sprite hardware reads them."""
    out = []
    for tx in range(w):
        for ty in range(h):
            out.append(tile_longs(pix, tx, ty))
    return out


def ball(base):
    pix = [[0] * 16 for _ in range(16)]
    for y in range(16):
        for x in range(16):
            d = math.hypot(x - 7.5, y - 7.5)
            if d > 7.6:
                continue
            light = math.hypot(x - 5.0, y - 4.5)
            shade = 0 if light < 2.5 else 1 if light < 5.5 else 2 if light < 8.5 else 3
            pix[y][x] = base + shade
    return pix


SHIP = [
    ".......99.......",
    "......9999......",
    "......9AA9......",
    ".....99AA99.....",
    ".....9ABBA9.....",
    "....99ABBA99....",
    "....9AABBAA9....",
    "...99AABBAA99...",
    "..99AAABBAAA99..",
    ".99AAAABBAAAA99.",
    "99BAAAABBAAAAB99",
    "9BB.AAAAAAAA.BB9",
    "BB...BBAABB...BB",
    ".....CDDDDC.....",
    "......CDDC......",
    ".......CC.......",
]


def ship():
    pix = [[0] * 16 for _ in range(16)]
    for y, line in enumerate(SHIP):
        for x, c in enumerate(line):
            pix[y][x] = 0 if c == '.' else int(c, 16)
    return pix


def sine_table():
    return [int(round(127 * math.sin(2 * math.pi * i / 256))) for i in range(256)]


def emit_longs(name, tiles):
    print(f"{name}:")
    for t in tiles:
        print("        .long   " + ", ".join(f"0x{v:08X}" for v in t))


def emit_map(name, plane, rows):
    print(f"{name}:")
    for ty in range(rows):
        row = plane.map[ty]
        for k in range(0, plane.w, 16):
            print("        .word   " + ", ".join(f"0x{v:04X}" for v in row[k:k + 16]))


def main():
    print("| Pictures of the demo cartridge, drawn by demo_gfx.py (run it to rebuild this file).")
    print("        .balign 2")
    print("font_1bpp:                              | characters 0x20-0x5A, 8 rows of 8 pixels each")
    for code in range(0x20, 0x5B):
        ch = chr(code)
        rows = glyph_rows(ch)
        print("        .byte   " + ", ".join(f"0x{r:02X}" for r in rows) + f"    | {ch!r}")
    b = Plane(PLANE_B_TILES, 64, 28)
    pix, front = sky_and_ground()
    b.cut(pix, 0, front, blank_zero=False)
    a = Plane(PLANE_A_TILES, 64, 28)
    a.cut(stars_and_title(), 1)
    print(f"        .equ    PLANE_B_TILE_COUNT, {len(b.tiles)}")
    print(f"        .equ    PLANE_A_TILE_COUNT, {len(a.tiles)}")
    emit_longs("plane_b_tiles", b.tiles)
    emit_longs("plane_a_tiles", a.tiles)
    emit_map("plane_b_map", b, 28)
    emit_map("plane_a_map", a, 28)
    sprites = sprite_tiles(ball(1), 2, 2) + sprite_tiles(ball(5), 2, 2) + sprite_tiles(ship(), 2, 2)
    print(f"        .equ    SPRITE_TILE_COUNT, {len(sprites)}")
    emit_longs("sprite_tiles", sprites)
    print("sine:                                   | 127 sin(2 pi i / 256)")
    s = sine_table()
    for k in range(0, 256, 16):
        print("        .byte   " + ", ".join(str(v & 0xFF) for v in s[k:k + 16]))
    print("        .balign 2")


PLANE_B_TILES = 256
PLANE_A_TILES = 768

if __name__ == "__main__":
    main()
