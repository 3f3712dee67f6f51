"""Tiled map benchmark: big levels loaded with velmora.tiled.load_map.

Prints, each beside its reference from the same run:
- loading a 256 x 256 map of two full layers (131 072 tiles, CSV TMX)
  against a plain Python loop spawning as many sprites with their regions
  (spawn_object, use_texture, set_region per sprite);
- render() while the camera scrolls across that map, against the same view
  scrolling over a 32 x 32 map of two layers;
- memory per tile (the process's resident memory, after malloc_trim, one
  frame drawn), against a plain sprite with a region kept in a list.
Each memory figure comes from a fresh child process. Run under Xvfb by
`make bench`; `python bench/tiled_maps.py SIDE` loads a SIDE x SIDE map.
"""
import ctypes
import gc
import os
import random
import subprocess
import sys
import tempfile
import time
import zlib
import struct

from velmora import Application
from velmora.tiled import load_map

SIDE = int(sys.argv[1]) if len(sys.argv) > 1 and sys.argv[1].isdigit() else 256
SMALL = 32
TILE = 16
COLUMNS = 8
TEXTURE = "@embed/Shaders/Texture"
SCROLL_FRAMES = 120


def write_tileset(folder):
    """An 8-tile, 16-pixel tile set image (plain colours)."""
    width, height = COLUMNS * TILE, TILE
    rows = []
    for _ in range(height):
        rows.append(b"".join(bytes(((37 * t) % 256, (91 * t) % 256, (53 * t + 80) % 256)) * TILE
                             for t in range(COLUMNS)))
    raw = b"".join(b"\x00" + row for row in rows)
    path = os.path.join(folder, "bench_tiles.png")
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n")
        for kind, payload in ((b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)),
                              (b"IDAT", zlib.compress(raw)), (b"IEND", b"")):
            out.write(struct.pack(">I", len(payload)) + kind + payload)
            out.write(struct.pack(">I", zlib.crc32(kind + payload) & 0xFFFFFFFF))
    return path


def write_map(folder, side):
    rng = random.Random(side)
    path = os.path.join(folder, "bench_%d.tmx" % side)
    with open(path, "w") as out:
        out.write('<?xml version="1.0" encoding="UTF-8"?>\n'
                  '<map version="1.8" tiledversion="1.8.2" orientation="orthogonal" '
                  'renderorder="right-down" width="%d" height="%d" tilewidth="%d" tileheight="%d" infinite="0" '
                  'nextlayerid="3" nextobjectid="1">' % (side, side, TILE, TILE))
        out.write('<tileset firstgid="1" name="bench" tilewidth="%d" tileheight="%d" tilecount="%d" columns="%d">'
                  '<image source="bench_tiles.png" width="%d" height="%d"/></tileset>'
                  % (TILE, TILE, COLUMNS, COLUMNS, COLUMNS * TILE, TILE))
        for layer in ("ground", "detail"):
            out.write('<layer name="%s" width="%d" height="%d"><data encoding="csv">' % (layer, side, side))
            out.write(",\n".join(",".join(str(rng.randrange(1, COLUMNS + 1)) for _ in range(side))
                                 for _ in range(side)))
            out.write("</data></layer>")
        out.write("</map>\n")
    return path


def tile_choices(side):
    """The tile of every cell of both layers, as write_map chose them (drawn
    before the plain loop's clock starts)."""
    rng = random.Random(side)
    return [rng.randrange(1, COLUMNS + 1) - 1 for _ in range(2 * side * side)]


def plain_loop(scene, image, side, choices):
    """What a script does without the loader: a sprite per tile, from Python."""
    sprites = []
    half = TILE / 2
    index = 0
    for z in (0, 1):
        for row in range(side):
            for column in range(side):
                local = choices[index]
                index += 1
                sprite = scene.spawn_object(column * TILE + half, -row * TILE - half, half, half, TEXTURE, True, z)
                sprite.use_texture(image, 0)
                sprite.set_region(local * TILE, 0, TILE, TILE)
                sprites.append(sprite)
    return sprites


def open_app():
    app = Application("Velmora map bench", "@embed/Font/Default")
    if app.init(800, 600) != 0:
        sys.exit("Could not open a window (is there a display?)")
    return app


def scroll_ms(app, scene, side):
    """Mean render() time while the camera crosses the map diagonally (and
    back, over a small map), at zoom 1: about 17 x 13 tiles in view."""
    camera = scene.get_camera()
    extent = side * TILE
    margin = 160
    times = []
    for frame in range(SCROLL_FRAMES + 5):
        t = (frame * 5.0) % (2 * (extent - 2 * margin))
        along = t if t < extent - 2 * margin else 2 * (extent - 2 * margin) - t
        camera.move_to(margin + along, -margin - along * 0.6)
        start = time.perf_counter()
        app.render()
        if frame >= 5:
            times.append(time.perf_counter() - start)
    times.sort()
    return times[len(times) // 2] * 1000


def rss_bytes():
    with open("/proc/self/statm") as statm:
        return int(statm.read().split()[1]) * os.sysconf("SC_PAGE_SIZE")


def trimmed_rss():
    gc.collect()
    try:
        ctypes.CDLL("libc.so.6").malloc_trim(0)
    except OSError:
        pass
    return rss_bytes()


def memory_child(kind, folder, side):
    """Runs in a child: resident bytes per tile of one way of building the level."""
    app = open_app()
    scene = app.make_new_scene()
    app.render()
    image = os.path.join(folder, "bench_tiles.png")
    path = os.path.join(folder, "bench_%d.tmx" % side)
    import pytiled_parser  # noqa: F401  (imported before the measure in both children)
    before = trimmed_rss()
    if kind == "map":
        kept = load_map(scene, path, tile_size=TILE)
    else:
        choices = tile_choices(side)
        before = trimmed_rss()
        kept = plain_loop(scene, image, side, choices)
    app.render()
    after = trimmed_rss()
    print("%.1f" % ((after - before) / (2 * side * side)))
    del kept
    app.quit()


def main():
    if len(sys.argv) > 1 and sys.argv[1] == "--memory":
        memory_child(sys.argv[2], sys.argv[3], int(sys.argv[4]))
        return
    with tempfile.TemporaryDirectory() as folder:
        image = write_tileset(folder)
        big = write_map(folder, SIDE)
        small = write_map(folder, SMALL)
        tiles = 2 * SIDE * SIDE

        app = open_app()
        loads, loops = [], []
        for _ in range(2):
            scene = app.make_new_scene()
            choices = tile_choices(SIDE)
            start = time.perf_counter()
            sprites = plain_loop(scene, image, SIDE, choices)
            loops.append(time.perf_counter() - start)
            del sprites
            scene = app.make_new_scene()
            start = time.perf_counter()
            tmap = load_map(scene, big, tile_size=TILE)
            loads.append(time.perf_counter() - start)
        print("load %d x %d, two layers (%d tiles): load_map %.2f s, %.2f us per tile; plain Python loop "
              "(spawn_object + use_texture + set_region, tiles chosen beforehand) %.2f s, %.2f us per tile: %.2fx"
              % (SIDE, SIDE, tiles, min(loads), min(loads) / tiles * 1e6, min(loops), min(loops) / tiles * 1e6,
                 min(loads) / min(loops)))
        big_ms = scroll_ms(app, scene, SIDE)
        small_scene = app.make_new_scene()
        load_map(small_scene, small, tile_size=TILE)
        small_ms = scroll_ms(app, small_scene, SMALL)
        big_ms_again = scroll_ms(app, scene, SIDE) if app.set_active_scene(scene) is None else 0.0
        small_ms_again = scroll_ms(app, small_scene, SMALL) if app.set_active_scene(small_scene) is None else 0.0
        big_ms, small_ms = min(big_ms, big_ms_again), min(small_ms, small_ms_again)
        print("scrolling, render() median: %d x %d map %.2f ms per frame; %d x %d map %.2f ms per frame: %.2fx"
              % (SIDE, SIDE, big_ms, SMALL, SMALL, small_ms, big_ms / small_ms))
        del tmap
        app.quit()

        per_tile = {}
        for kind in ("map", "plain"):
            run = subprocess.run([sys.executable, os.path.abspath(__file__), "--memory", kind, folder, str(SIDE)],
                                 capture_output=True, text=True, env=os.environ)
            if run.returncode != 0:
                sys.exit(run.stderr)
            per_tile[kind] = float(run.stdout.split()[-1])
        print("memory per tile (resident, one frame drawn): load_map %.0f bytes; plain sprite with a region, "
              "handle kept in a list %.0f bytes: %.2fx" % (per_tile["map"], per_tile["plain"],
                                                           per_tile["map"] / per_tile["plain"]))


if __name__ == "__main__":
    main()
