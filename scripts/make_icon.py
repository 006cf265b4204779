#!/usr/bin/env python3
"""Draws the game's icon (a chicken's head over a three-lane road) as a PNG.

    python3 scripts/make_icon.py assets/icons/coopdash.png [SIZE]

Only the standard library: shapes are tested per subpixel and averaged (4x4 per pixel).
"""
import math
import struct
import sys
import zlib


def shapes(x, y):
    """The colour (r, g, b, a) at a point of the unit square, y down; None outside."""
    # Rounded square: the road, dark asphalt with two lane lines.
    r = 0.18
    cx, cy = min(max(x, r), 1 - r), min(max(y, r), 1 - r)
    if (x - cx) ** 2 + (y - cy) ** 2 > r * r:
        return None
    colour = (58, 62, 74, 255)
    for lane in (1 / 3, 2 / 3):
        # Lines narrow towards the horizon, as the road does.
        half = 0.012 + 0.012 * y
        if abs(x - (0.5 + (lane - 0.5) * (0.35 + 0.65 * y))) < half and int(y * 9) % 2 == 0:
            colour = (236, 236, 226, 255)
    # Head: a white disc with a soft shade on its lower side.
    hx, hy, hr = 0.5, 0.56, 0.27
    d = math.hypot(x - hx, y - hy)
    comb = [(0.42, 0.27, 0.075), (0.5, 0.24, 0.085), (0.58, 0.27, 0.075)]
    for (kx, ky, kr) in comb:
        if math.hypot(x - kx, y - ky) < kr:
            colour = (222, 40, 44, 255)
    if d < hr:
        shade = 1.0 - 0.18 * max(0.0, (y - hy) / hr)
        colour = tuple(int(c * shade) for c in (252, 250, 244)) + (255,)
    # Beak: a triangle pointing right.
    bx, by = 0.66, 0.58
    if bx < x < bx + 0.17 and abs(y - by) < 0.07 * (1 - (x - bx) / 0.17):
        colour = (247, 160, 30, 255)
    # Wattle under the beak.
    if math.hypot(x - 0.66, y - 0.7) < 0.045:
        colour = (222, 40, 44, 255)
    # Eye with a glint.
    if math.hypot(x - 0.57, y - 0.5) < 0.04:
        colour = (24, 24, 30, 255)
        if math.hypot(x - 0.58, y - 0.49) < 0.013:
            colour = (255, 255, 255, 255)
    return colour


def render(size, samples=4):
    rows = []
    for py in range(size):
        row = bytearray()
        for px in range(size):
            acc = [0, 0, 0, 0]
            for sy in range(samples):
                for sx in range(samples):
                    c = shapes((px + (sx + 0.5) / samples) / size,
                               (py + (sy + 0.5) / samples) / size)
                    if c:
                        for i in range(3):
                            acc[i] += c[i] * c[3]
                        acc[3] += c[3]
            n = samples * samples
            a = acc[3] / n
            if acc[3]:
                row += bytes(int(acc[i] / acc[3]) for i in range(3)) + bytes([int(a)])
            else:
                row += bytes(4)
        rows.append(bytes(row))
    return rows


def png(rows, size):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))
    raw = b"".join(b"\0" + r for r in rows)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


if __name__ == "__main__":
    out = sys.argv[1] if len(sys.argv) > 1 else "assets/icons/coopdash.png"
    size = int(sys.argv[2]) if len(sys.argv) > 2 else 256
    with open(out, "wb") as f:
        f.write(png(render(size), size))
