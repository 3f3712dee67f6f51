#!/usr/bin/env python3
"""Draws the demo's textures into examples/assets/ (64x64 RGBA PNGs) and
synthesises its sounds there (16-bit mono WAVs at 22.05 kHz).

The floor, brick and gem images are grey on purpose: the game tints them per
scene (the Texture shader mixes the image's luminance with the sprite's
colour). The crate keeps its own wood colours. The sounds are effects (a gem's
chime, a bump, a crate's scrape, a whoosh between rooms) and two music loops
that end where they start. A fixed seed makes every run write the same files.
"""
import math
import os
import random
import struct
import wave
import zlib

SIZE = 64
HERE = os.path.dirname(os.path.abspath(__file__))


def write_rgba_png(path, pixels):
    """pixels: rows of (r, g, b, a) tuples, top row first, all of one length."""
    height, width = len(pixels), len(pixels[0])
    raw = b"".join(b"\x00" + bytes(channel for pixel in row for channel in pixel) for row in pixels)
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n")
        for kind, payload in ((b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)),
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


# ---------------------------------------------------------------------------
# Sounds
# ---------------------------------------------------------------------------

RATE = 22050


def write_wav(path, samples):
    """samples: floats in -1..1, mono."""
    with wave.open(path, "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(RATE)
        out.writeframes(b"".join(struct.pack("<h", max(-32767, min(32767, int(round(v * 32767)))))
                                 for v in samples))


def note(frequency, seconds, volume=0.3, decay=6.0, harmonics=(1.0, 0.35, 0.15)):
    """A plucked tone: a few harmonics under an exponential decay, with a
    short attack so that it does not click."""
    out = []
    for i in range(int(seconds * RATE)):
        t = i / RATE
        level = volume * min(1.0, t / 0.004) * math.exp(-decay * t)
        out.append(level * sum(h * math.sin(2 * math.pi * frequency * (k + 1) * t) for k, h in enumerate(harmonics)))
    # The last few milliseconds fade to nothing.
    fade = min(len(out), int(0.005 * RATE))
    for i in range(fade):
        out[-1 - i] *= i / fade
    return out


def mix_into(track, samples, start, wrap=False):
    for i, value in enumerate(samples):
        if wrap:
            track[(start + i) % len(track)] += value
        elif start + i < len(track):
            track[start + i] += value


def gem_chime(rng):
    out = [0.0] * int(0.32 * RATE)
    mix_into(out, note(1318.5, 0.3, 0.35, 9.0), 0)
    mix_into(out, note(1975.5, 0.22, 0.3, 11.0), int(0.08 * RATE))
    return out


def bump(rng):
    out, phase = [], 0.0
    for i in range(int(0.12 * RATE)):
        t = i / RATE
        phase += 2 * math.pi * (140 - 600 * t) / RATE
        out.append(0.6 * math.exp(-30 * t) * (math.sin(phase) + 0.15 * rng.uniform(-1, 1)))
    return out


def scrape(rng):
    out, low = [], 0.0
    for i in range(int(0.18 * RATE)):
        t = i / RATE
        low += 0.15 * (rng.uniform(-1, 1) - low)
        out.append(0.5 * low * min(1.0, t / 0.02) * (1 - t / 0.18) * (0.7 + 0.3 * math.sin(2 * math.pi * 35 * t)))
    return out


def whoosh(rng):
    out, low, seconds = [], 0.0, 0.4
    for i in range(int(seconds * RATE)):
        t = i / RATE
        low += (0.02 + 0.3 * t / seconds) * (rng.uniform(-1, 1) - low)
        out.append(0.7 * low * math.sin(math.pi * t / seconds) ** 2)
    return out


def loop(bpm, melody, bass):
    """A loop of eighth notes (None rests) over quarter-note bass, exactly
    len(melody) eighths long, so that it starts over without a seam."""
    eighth = 30.0 / bpm
    track = [0.0] * int(round(len(melody) * eighth * RATE))
    for index, frequency in enumerate(melody):
        if frequency:
            mix_into(track, note(frequency, eighth * 1.5, 0.16, 5.0), int(round(index * eighth * RATE)), True)
    # Notes that ring past the end come back at the start.
    for index, frequency in enumerate(bass):
        mix_into(track, note(frequency, eighth * 2, 0.22, 3.0, (1.0, 0.5)), int(round(index * 2 * eighth * RATE)),
                 True)
    return track


def yard_theme(rng):
    c, d, e, g, a, c2 = 523.3, 587.3, 659.3, 784.0, 880.0, 1046.5
    melody = [e, g, a, g, e, d, c, None, d, e, g, e, d, c, d, None]
    bass = [130.8, 196.0, 220.0, 196.0, 174.6, 196.0, 130.8, 196.0]
    return loop(120, melody, bass)


def vault_theme(rng):
    a, c, d, e, f, g = 440.0, 523.3, 587.3, 659.3, 698.5, 784.0
    melody = [a, None, c, e, d, None, c, a, e, None, f, e, d, c, None, None]
    bass = [110.0, 110.0, 87.3, 87.3, 98.0, 98.0, 82.4, 82.4]
    return loop(100, melody, bass)


SOUNDS = (("gem", gem_chime), ("bump", bump), ("scrape", scrape), ("whoosh", whoosh),
          ("yard-theme", yard_theme), ("vault-theme", vault_theme))


def main():
    directory = os.path.join(HERE, "assets")
    os.makedirs(directory, exist_ok=True)
    for name, draw in (("floor", floor), ("brick", brick), ("crate", crate), ("gem", gem)):
        path = os.path.join(directory, name + ".png")
        write_rgba_png(path, draw(random.Random(name)))
        print(path)
    for name, make in SOUNDS:
        path = os.path.join(directory, name + ".wav")
        write_wav(path, make(random.Random(name)))
        print(path)


if __name__ == "__main__":
    main()
