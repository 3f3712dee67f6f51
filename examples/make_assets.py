#!/usr/bin/env python3
"""Draws the demo's textures into examples/assets/ (64x64 RGBA PNGs).

The floor, brick and gem images are grey on purpose: the game tints them per
scene (the Texture shader mixes the image's luminance with the sprite's
colour). The crate keeps its own wood colours. A fixed seed makes every run
write the same files.
"""
import os
import random
import struct
import zlib

SIZE = 64
HERE = os.path.dirname(os.path.abspath(__file__))


def write_rgba_png(path, pixels):
    """pixels: SIZE rows of SIZE (r, g, b, a) tuples, top row first."""
    raw = b"".join(b"\x00" + bytes(channel for pixel in row for channel in pixel) for row in pixels)
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n")
        for kind, payload in ((b"IHDR", struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)),
                              (b"IDAT", zlib.compress(raw, 9)), (b"IEND", b"")):
            out.write(struct.pack(">I", len(payload)) + kind + payload)
            out.write(struct.pack(">I", zlib.crc32(kind + payload) & 0xFFFFFFFF))


def clamp(value):
    return max(0, min(255, int(round(value))))


def grey(value, alpha=255):
    value = clamp(value)
    return (value, value, value, alpha)


def smooth_noise(rng, cells, amplitude):
    """Value noise: random heights on a cells x cells lattice (wrapping), blended
    between lattice points; returns a function of the pixel position."""
    lattice = [[rng.uniform(-amplitude, amplitude) for _ in range(cells)] for _ in range(cells)]
    step = SIZE / cells

    def at(x, y):
        gx, gy = x / step, y / step
        x0, y0 = int(gx), int(gy)
        fx, fy = gx - x0, gy - y0
        fx, fy = fx * fx * (3 - 2 * fx), fy * fy * (3 - 2 * fy)
        corner = lambda i, j: lattice[(y0 + j) % cells][(x0 + i) % cells]
        top = corner(0, 0) + (corner(1, 0) - corner(0, 0)) * fx
        bottom = corner(0, 1) + (corner(1, 1) - corner(0, 1)) * fx
        return top + (bottom - top) * fy
    return at


def floor(rng):
    """A stone slab: a mottled face, dark grout on the edges, a lit top-left rim."""
    mottle = smooth_noise(rng, 8, 14)
    rows = []
    for y in range(SIZE):
        row = []
        for x in range(SIZE):
            edge = min(x, y, SIZE - 1 - x, SIZE - 1 - y)
            if edge < 2:
                value = 70
            elif edge < 4 and (x < 4 or y < 4):
                value = 185
            else:
                value = 145 + mottle(x, y) + rng.uniform(-3, 3)
            row.append(grey(value))
        rows.append(row)
    return rows


def brick(rng):
    """Two courses of bricks with light mortar, every other course offset by half a brick."""
    shades = [rng.uniform(-18, 18) for _ in range(16)]
    rows = []
    for y in range(SIZE):
        course = y // 16
        row = []
        for x in range(SIZE):
            shifted = (x + (16 if course % 2 else 0)) % SIZE
            if y % 16 < 2 or shifted % 32 < 2:
                value = 200
            else:
                value = 120 + shades[course * 2 + shifted // 32] + rng.uniform(-5, 5)
                if y % 16 == 2:
                    value += 25  # the brick's lit upper edge
            row.append(grey(value))
        rows.append(row)
    return rows


def crate(rng):
    """Horizontal planks in a dark frame, braced by one diagonal."""
    frame, plank, seam = (86, 54, 28), (172, 118, 62), (110, 72, 38)
    grain = [rng.uniform(-16, 16) for _ in range(SIZE)]
    rows = []
    for y in range(SIZE):
        row = []
        for x in range(SIZE):
            if min(x, y, SIZE - 1 - x, SIZE - 1 - y) < 6 or abs(x - y) < 4:
                base, noise = frame, rng.uniform(-8, 8)
            elif (y - 6) % 13 == 0:
                base, noise = seam, 0
            else:
                base, noise = plank, grain[y] * 0.6 + rng.uniform(-6, 6)
            row.append(tuple(clamp(c + noise) for c in base) + (255,))
        rows.append(row)
    return rows


def gem(rng):
    """A cut diamond: four facets lit from the top left, an edge faded for smoothness."""
    centre = (SIZE - 1) / 2
    rows = []
    for y in range(SIZE):
        row = []
        for x in range(SIZE):
            dx, dy = x - centre, y - centre
            distance = abs(dx) * 0.9 + abs(dy)  # a little wider than tall
            alpha = clamp((29 - distance) * 160)
            if alpha == 0:
                row.append((0, 0, 0, 0))
                continue
            facet = {(False, False): 250, (True, False): 205, (False, True): 175, (True, True): 135}[(dx > 0, dy > 0)]
            if abs(dx) * 0.9 + abs(dy) < 11:
                facet += 20  # the table, the flat top of the stone
            if -14 < dx < -6 and -14 < dy < -6 and abs(dx - dy) < 2:
                facet = 255  # a glint
            row.append(grey(facet, alpha))
        rows.append(row)
    return rows


def main():
    directory = os.path.join(HERE, "assets")
    os.makedirs(directory, exist_ok=True)
    for name, draw in (("floor", floor), ("brick", brick), ("crate", crate), ("gem", gem)):
        path = os.path.join(directory, name + ".png")
        write_rgba_png(path, draw(random.Random(name)))
        print(path)


if __name__ == "__main__":
    main()
