#!/usr/bin/env python3
"""Draws the program's icon, assets/icons/kestrune.png: a gold rune (a stave with a kestrel's
two wing strokes) in a gold ring on a deep blue tile. Standard library only; run it again
after changing a shape below.

    python3 scripts/draw-icon.py
"""
import math
import os
import struct
import zlib

SIZE = 256
SAMPLES = 4  # per axis and pixel, for smooth edges

BLUE_TOP = (0x2c, 0x4f, 0x86)
BLUE_BOTTOM = (0x14, 0x22, 0x40)
GOLD = (0xf0, 0xc0, 0x4a)
GOLD_DARK = (0xc8, 0x8e, 0x22)


def rounded_square(x, y, half, radius):
    """Signed distance to a square centred at (0, 0) with rounded corners."""
    qx = abs(x) - (half - radius)
    qy = abs(y) - (half - radius)
    outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
    return outside + min(max(qx, qy), 0.0) - radius


def capsule(x, y, ax, ay, bx, by, r):
    """Signed distance to a line from a to b with round ends of radius r."""
    px, py = x - ax, y - ay
    dx, dy = bx - ax, by - ay
    h = max(0.0, min(1.0, (px * dx + py * dy) / (dx * dx + dy * dy)))
    return math.hypot(px - dx * h, py - dy * h) - r


def ring(x, y, radius, width):
    return abs(math.hypot(x, y) - radius) - width / 2


# The rune, in units where the tile spans -1..1: a stave and two strokes meeting it like a
# K, the upper one bent like a wing.
STROKES = [
    (-0.22, -0.50, -0.22, 0.50),
    (-0.20, 0.02, 0.30, -0.46),
    (0.30, -0.46, 0.36, -0.20),
    (-0.14, -0.04, 0.32, 0.48),
]
STROKE_R = 0.075


def shade(x, y):
    """The colour and coverage of one point, (r, g, b, a), in units -1..1."""
    if rounded_square(x, y, 0.94, 0.22) > 0:
        return None
    t = (y + 1) / 2
    colour = tuple(BLUE_TOP[i] + (BLUE_BOTTOM[i] - BLUE_TOP[i]) * t for i in range(3))
    mark = min(ring(x, y, 0.74, 0.07), min(capsule(x, y, *s, STROKE_R) for s in STROKES))
    if mark <= 0:
        # Light from the top left.
        g = max(0.0, min(1.0, (x + y + 1.2) / 2.4))
        colour = tuple(GOLD[i] + (GOLD_DARK[i] - GOLD[i]) * g for i in range(3))
    return colour


def draw():
    rows = []
    for py in range(SIZE):
        row = bytearray([0])  # PNG filter: none
        for px in range(SIZE):
            acc = [0.0, 0.0, 0.0]
            hits = 0
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    x = (px + (sx + 0.5) / SAMPLES) / SIZE * 2 - 1
                    y = (py + (sy + 0.5) / SAMPLES) / SIZE * 2 - 1
                    c = shade(x, y)
                    if c is None:
                        continue
                    hits += 1
                    for i in range(3):
                        acc[i] += c[i]
            if hits:
                row += bytes(round(acc[i] / hits) for i in range(3))
                row.append(round(255 * hits / SAMPLES**2))
            else:
                row += b"\0\0\0\0"
        rows.append(bytes(row))
    return b"".join(rows)


def png(pixels):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)  # 8-bit RGBA
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(pixels, 9)) + chunk(b"IEND", b"")


if __name__ == "__main__":
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets", "icons", "kestrune.png")
    with open(out, "wb") as f:
        f.write(png(draw()))
    print("wrote", os.path.normpath(out))
