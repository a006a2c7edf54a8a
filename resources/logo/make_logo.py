#!/usr/bin/env python3
"""Draws the About section's logo, ZemLogo.png, with nothing but the standard
library: four rings of step dots around a centre pulse (8, 12, 16 and 24
steps, as the ring view numbers them) beside a 4 x 4 grid of pads, on a
transparent background. Edges are smoothed by 4 x 4 supersampling.

Run from this folder:  python3 make_logo.py  (writes ZemLogo.png)."""

import math
import struct
import zlib

WIDTH, HEIGHT, SS = 300, 200, 4

INK = (34, 32, 46)
RINGS = [((224, 168, 48), 8, 34), ((59, 146, 240), 12, 50),
         ((224, 64, 56), 16, 66), ((0, 176, 96), 24, 82)]
CENTRE = (106, 79, 163)
LIT = {0, 5, 6, 10, 15, 3, 12}


def shapes():
    """(kind, geometry, colour) in painting order, in final-pixel units."""
    cx, cy = 100.0, 100.0
    out = [("disc", (cx, cy, 92.0), INK), ("disc", (cx, cy, 88.0), (253, 251, 244))]
    for colour, steps, radius in RINGS:
        for s in range(steps):
            a = 2.0 * math.pi * s / steps - math.pi / 2.0
            out.append(("disc", (cx + radius * math.cos(a), cy + radius * math.sin(a), 5.0 if s else 6.5), colour))
    out.append(("disc", (cx, cy, 13.0), CENTRE))
    side, gap, left, top = 20.0, 6.0, 204.0, 47.0
    for p in range(16):
        x = left + (p % 4) * (side + gap)
        y = top + (p // 4) * (side + gap)
        out.append(("rect", (x, y, side, side), INK))
        fill = RINGS[p % 4][0] if p in LIT else (253, 251, 244)
        out.append(("rect", (x + 2.5, y + 2.5, side - 5.0, side - 5.0), fill))
    return out


def render():
    w, h = WIDTH * SS, HEIGHT * SS
    rgba = [[0, 0, 0, 0] for _ in range(WIDTH * HEIGHT)]
    cover = [None] * (w * h)
    for kind, g, colour in shapes():
        if kind == "disc":
            cx, cy, r = (v * SS for v in g)
            x0, x1 = max(int(cx - r), 0), min(int(cx + r) + 1, w)
            y0, y1 = max(int(cy - r), 0), min(int(cy + r) + 1, h)
            for y in range(y0, y1):
                dy = y + 0.5 - cy
                for x in range(x0, x1):
                    dx = x + 0.5 - cx
                    if dx * dx + dy * dy <= r * r:
                        cover[y * w + x] = colour
        else:
            x, y, rw, rh = (v * SS for v in g)
            for yy in range(max(int(y), 0), min(int(y + rh), h)):
                for xx in range(max(int(x), 0), min(int(x + rw), w)):
                    cover[yy * w + xx] = colour
    for py in range(HEIGHT):
        for px in range(WIDTH):
            acc, n = [0, 0, 0], 0
            for sy in range(SS):
                row = (py * SS + sy) * w + px * SS
                for sx in range(SS):
                    c = cover[row + sx]
                    if c is not None:
                        acc[0] += c[0]; acc[1] += c[1]; acc[2] += c[2]; n += 1
            if n:
                rgba[py * WIDTH + px] = [acc[0] // n, acc[1] // n, acc[2] // n, 255 * n // (SS * SS)]
    return rgba


def write_png(path, rgba):
    raw = bytearray()
    for y in range(HEIGHT):
        raw.append(0)
        for x in range(WIDTH):
            raw.extend(rgba[y * WIDTH + x])

    def chunk(tag, data):
        body = tag + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xffffffff)

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", WIDTH, HEIGHT, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


if __name__ == "__main__":
    write_png("ZemLogo.png", render())
