#!/usr/bin/env python3
"""Draws the dungeon example's tile set (examples/levels/dungeon_tiles.png,
16 x 16 pixel art, 8 tiles a row) and writes its Tiled files: the tile set
(dungeon_tiles.tsx: animated water and coins, collision rectangles, tile
properties) and the level (dungeon.tmx: floor, walls with `collides`, props,
a spawn layer and an invisible blocker). When the Tiled editor is installed
it re-saves both maps itself, so the committed level is the editor's own
file. A fixed seed makes every run write the same image.
"""
import os
import random
import shutil
import subprocess

from make_assets import write_rgba_png  # the demo's PNG writer, beside this script

HERE = os.path.dirname(os.path.abspath(__file__))
LEVELS = os.path.join(HERE, "levels")
T = 16
COLUMNS = 8
FLOOR, MOSS, WALL, WATER_A, WATER_B, COIN_A, COIN_B, EXIT, PLAYER, CRATE = range(10)
TILE_COUNT = 10

# The level: # wall, . floor, , moss, ~ water, X crate, and the objects:
# P the player's spawn point, C coins, E the exit, b the invisible blocker.
LEVEL = [
    "########################################",
    "#....,.................#...............#",
    "#.P....................#...........C...#",
    "#..........~~~~..,.....#...............#",
    "#...,......~~~~.........C..............#",
    "#..........~~~~........#.....,.........#",
    "#...........X..........#########.#######",
    "#...C..................#...............#",
    "#.........,............#.....,.........#",
    "##########.#############.......C.......#",
    "#......................#...............#",
    "#..C.....,.....................bbbb....#",
    "#......................#...........E...#",
    "########################################",
]


def shade(colour, amount):
    return tuple(max(0, min(255, int(c * amount))) for c in colour) + (255,)


def draw_tiles(rng):
    pixels = [[(0, 0, 0, 0)] * (COLUMNS * T) for _ in range(2 * T)]

    def put(tile, x, y, colour):
        pixels[(tile // COLUMNS) * T + y][(tile % COLUMNS) * T + x] = colour

    for y in range(T):
        for x in range(T):
            grain = 0.85 + 0.3 * rng.random()
            stone = shade((92, 84, 78), grain if (x % 8 and y % 8) else 0.7)
            put(FLOOR, x, y, stone)
            put(MOSS, x, y, shade((70, 120, 60), grain) if rng.random() < 0.35 else stone)
            mortar = y % 4 == 3 or (x + (4 if (y // 4) % 2 else 0)) % 8 == 7
            put(WALL, x, y, shade((150, 70, 50), 0.55 if mortar else grain))
            wave_a = (x + 2 * (y // 3)) % 6 < 2
            wave_b = (x + 3 + 2 * (y // 3)) % 6 < 2
            put(WATER_A, x, y, shade((60, 130, 210), 1.25 if wave_a else grain))
            put(WATER_B, x, y, shade((60, 130, 210), 1.25 if wave_b else grain))
            put(EXIT, x, y, shade((40, 30, 25), 1.0) if 2 <= x < 14 and y >= 2 else shade((150, 70, 50), grain))
    for y in range(T):
        for x in range(T):
            # A coin that turns: round, then edge-on.
            dx, dy = x - 7.5, y - 7.5
            if dx * dx + dy * dy < 30:
                put(COIN_A, x, y, (250, 210, 60, 255) if dx * dx + dy * dy > 12 else (255, 240, 140, 255))
            if abs(dx) < 2 and abs(dy) < 5.5:
                put(COIN_B, x, y, (250, 210, 60, 255))
            # The player: a little figure with a green tunic.
            if 5 <= x <= 10 and 1 <= y <= 5:
                put(PLAYER, x, y, (240, 200, 160, 255) if 2 <= y else (90, 60, 30, 255))
            if 4 <= x <= 11 and 6 <= y <= 11:
                put(PLAYER, x, y, (40, 160, 80, 255))
            if (5 <= x <= 6 or 9 <= x <= 10) and 12 <= y <= 14:
                put(PLAYER, x, y, (60, 50, 40, 255))
            # A crate, smaller than its tile (its collision rectangle says so).
            if 2 <= x <= 13 and 4 <= y <= 15:
                edge = x in (2, 13) or y in (4, 15) or x == y + 2 - 4 or x == 13 - (y - 4)
                put(CRATE, x, y, (120, 80, 40, 255) if edge else (170, 120, 60, 255))
    return pixels


TILESET = """<?xml version="1.0" encoding="UTF-8"?>
<tileset version="1.8" tiledversion="1.8.2" name="dungeon" tilewidth="16" tileheight="16" tilecount="16" columns="8">
 <image source="dungeon_tiles.png" width="128" height="32"/>
 <tile id="3">
  <properties><property name="collides" type="bool" value="true"/></properties>
  <animation><frame tileid="3" duration="400"/><frame tileid="4" duration="400"/></animation>
 </tile>
 <tile id="5" type="coin">
  <animation><frame tileid="5" duration="250"/><frame tileid="6" duration="250"/></animation>
 </tile>
 <tile id="7"><properties><property name="exit" type="bool" value="true"/></properties></tile>
 <tile id="9">
  <objectgroup draworder="index"><object id="1" x="2" y="4" width="12" height="12"/></objectgroup>
 </tile>
</tileset>
"""


def csv(grid):
    return ",\n".join(",".join(str(gid) for gid in row) for row in grid)


def write_level(path):
    width, height = len(LEVEL[0]), len(LEVEL)
    floor = [[(MOSS if ch == "," else FLOOR) + 1 if ch != "#" else 0 for ch in row] for row in LEVEL]
    walls = [[WALL + 1 if ch == "#" else 0 for ch in row] for row in LEVEL]
    props = [[{"~": WATER_A + 1, "X": CRATE + 1, "E": EXIT + 1}.get(ch, 0) for ch in row] for row in LEVEL]
    objects, next_id = [], 1
    blocker = None
    for y, row in enumerate(LEVEL):
        for x, ch in enumerate(row):
            if ch == "P":
                objects.append('<object id="%d" name="player" type="spawn" x="%d" y="%d"><point/></object>'
                               % (next_id, x * T + T // 2, y * T + T // 2))
            elif ch == "C":
                objects.append('<object id="%d" name="coin" type="pickup" gid="%d" x="%d" y="%d" width="16" '
                               'height="16"><properties><property name="value" type="int" value="10"/>'
                               '</properties></object>' % (next_id, COIN_A + 1, x * T, (y + 1) * T))
            elif ch == "E":
                objects.append('<object id="%d" name="exit" type="trigger" x="%d" y="%d" width="16" height="16"/>'
                               % (next_id, x * T, y * T))
            elif ch == "b" and blocker is None:
                blocker = (x, y)
            else:
                continue
            next_id += 1
    bx, by = blocker
    with open(path, "w") as out:
        out.write('<?xml version="1.0" encoding="UTF-8"?>\n')
        out.write('<map version="1.8" tiledversion="1.8.2" orientation="orthogonal" renderorder="right-down" '
                  'width="%d" height="%d" tilewidth="16" tileheight="16" infinite="0" nextlayerid="6" '
                  'nextobjectid="%d">\n' % (width, height, next_id + 1))
        out.write(' <properties><property name="title" value="The flooded cellar"/></properties>\n')
        out.write(' <tileset firstgid="1" source="dungeon_tiles.tsx"/>\n')
        out.write(' <layer id="1" name="floor" width="%d" height="%d"><data encoding="csv">\n%s\n</data></layer>\n'
                  % (width, height, csv(floor)))
        out.write(' <layer id="2" name="walls" width="%d" height="%d"><properties><property name="collides" '
                  'type="bool" value="true"/></properties><data encoding="csv">\n%s\n</data></layer>\n'
                  % (width, height, csv(walls)))
        out.write(' <layer id="3" name="props" width="%d" height="%d"><data encoding="csv">\n%s\n</data></layer>\n'
                  % (width, height, csv(props)))
        out.write(' <objectgroup id="4" name="spawns">\n  %s\n </objectgroup>\n' % "\n  ".join(objects))
        out.write(' <objectgroup id="5" name="blockers" visible="0"><properties><property name="collides" '
                  'type="bool" value="true"/></properties>\n  <object id="%d" name="rubble" x="%d" y="%d" '
                  'width="64" height="16"/>\n </objectgroup>\n' % (next_id, bx * T, by * T))
        out.write('</map>\n')


def main():
    os.makedirs(LEVELS, exist_ok=True)
    write_rgba_png(os.path.join(LEVELS, "dungeon_tiles.png"), draw_tiles(random.Random(25)))
    with open(os.path.join(LEVELS, "dungeon_tiles.tsx"), "w") as out:
        out.write(TILESET)
    level = os.path.join(LEVELS, "dungeon.tmx")
    write_level(level)
    if shutil.which("tiled"):
        env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
        env.setdefault("XDG_RUNTIME_DIR", "/tmp")
        subprocess.run(["tiled", "--export-map", "tmx", level, level], check=True, env=env,
                       capture_output=True)
    print("wrote", LEVELS)


if __name__ == "__main__":
    main()
