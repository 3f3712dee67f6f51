#!/usr/bin/env python3
"""Writes engine/assets/Textures/Default.png, the engine's built-in texture.

A 500 x 500 palette PNG (colour type 3, no transparency) of a 2 x 2
checkerboard: magenta in the top-left and bottom-right quarters, black in the
other two, with edges blended over a few pixels so the seams stay soft when
the texture is scaled. Objects whose texture was not chosen show it.

Standard library only; the output is byte-for-byte reproducible.
Usage: scripts/make-default-texture.py [output path]
"""
import struct
import sys
import zlib
from pathlib import Path

SIZE = 500
HALF = SIZE // 2
EDGE = 4.0          # width of the blended seam, in pixels
MAGENTA = 253       # red and blue of the magenta quarters


def coverage(i):
    """How far pixel i (a column or row) lies past the middle seam, 0 to 1."""
    t = (i + 0.5 - HALF) / EDGE + 0.5
    return min(1.0, max(0.0, t))


def level(x, y):
    """Magenta level (0-253) of the pixel at column x, row y (row 0 on top)."""
    right, bottom = coverage(x), coverage(y)
    magenta = (1 - right) * (1 - bottom) + right * bottom
    return round(MAGENTA * magenta)


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def build_png():
    rows = [[level(x, y) for x in range(SIZE)] for y in range(SIZE)]
    levels = sorted({value for row in rows for value in row})
    index = {value: i for i, value in enumerate(levels)}
    palette = b"".join(bytes((value, 0, value)) for value in levels)
    raw = b"".join(b"\x00" + bytes(index[value] for value in row) for row in rows)
    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 3, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n"
            + chunk(b"IHDR", header)
            + chunk(b"PLTE", palette)
            + chunk(b"IDAT", zlib.compress(raw, 9))
            + chunk(b"IEND", b""))


def main():
    default = Path(__file__).resolve().parent.parent / "engine/assets/Textures/Default.png"
    out = Path(sys.argv[1]) if len(sys.argv) > 1 else default
    out.parent.mkdir(parents=True, exist_ok=True)
    out.write_bytes(build_png())
    print(f"wrote {out} ({out.stat().st_size} bytes)")


if __name__ == "__main__":
    main()
