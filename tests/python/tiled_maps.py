"""Small Tiled maps for the map tests: a tile set image written here, TMX
maps and tile sets written as text, and the Tiled editor itself (Debian's
`tiled`, run headless) converting them to its other formats."""
import base64
import gzip
import os
import shutil
import struct
import subprocess
import zlib

import screen

TILE = 8  # pixels a side
RED, GREEN, BLUE, WHITE = (255, 0, 0), (0, 255, 0), (0, 0, 255), (255, 255, 255)
YELLOW, CYAN, MAGENTA, GREY = (255, 255, 0), (0, 255, 255), (255, 0, 255), (128, 128, 128)
# Tile 0 shows four colours, one per quarter (top-left, top-right,
# bottom-left, bottom-right) so that every flip shows; the others are plain.
QUARTERS = (RED, GREEN, BLUE, WHITE)
PLAIN = (YELLOW, CYAN, MAGENTA, GREY)
TILE_COUNT = 1 + len(PLAIN)

FLIP_H, FLIP_V, FLIP_D = 0x80000000, 0x40000000, 0x20000000


def tiled_available():
    return shutil.which("tiled") is not None


def write_tileset_image(path, margin=0, spacing=0):
    """TILE_COUNT tiles in one row: tile 0 in quarters, then the plain ones."""
    width = 2 * margin + TILE_COUNT * TILE + (TILE_COUNT - 1) * spacing
    height = 2 * margin + TILE
    rows = []
    for y in range(height):
        row = bytearray(3 * width)  # black between tiles
        for tile in range(TILE_COUNT):
            left = margin + tile * (TILE + spacing)
            ty = y - margin
            if not 0 <= ty < TILE:
                continue
            for tx in range(TILE):
                if tile == 0:
                    colour = QUARTERS[(ty >= TILE // 2) * 2 + (tx >= TILE // 2)]
                else:
                    colour = PLAIN[tile - 1]
                row[3 * (left + tx):3 * (left + tx) + 3] = bytes(colour)
        rows.append(bytes(row))
    screen.write_png(path, width, height, rows)
    return width, height


def write_plain_image(path, colour, width=TILE, height=TILE):
    screen.write_png(path, width, height, [bytes(colour) * width] * height)


def tileset_xml(image="tiles.png", name="tiles", margin=0, spacing=0, tiles="", firstgid=None, source=None):
    """A <tileset> element (embedded when firstgid is given) of the one-image set."""
    if source is not None:
        return '<tileset firstgid="%d" source="%s"/>' % (firstgid, source)
    width = 2 * margin + TILE_COUNT * TILE + (TILE_COUNT - 1) * spacing
    first = '' if firstgid is None else ' firstgid="%d"' % firstgid
    return ('<tileset%s name="%s" tilewidth="%d" tileheight="%d" spacing="%d" margin="%d" tilecount="%d" '
            'columns="%d"><image source="%s" width="%d" height="%d"/>%s</tileset>'
            % (first, name, TILE, TILE, spacing, margin, TILE_COUNT, TILE_COUNT, image, width, 2 * margin + TILE,
               tiles))


def write_tsx(path, **options):
    with open(path, "w") as out:
        out.write('<?xml version="1.0" encoding="UTF-8"?>\n')
        out.write(tileset_xml(**options).replace("<tileset ", '<tileset version="1.8" tiledversion="1.8.2" ', 1))


def encode(gids, width, encoding):
    """A <data> element of a layer of that width in one of Tiled's encodings."""
    if encoding == "csv":
        rows = [",".join(str(g) for g in gids[i:i + width]) for i in range(0, len(gids), width)]
        return '<data encoding="csv">\n%s\n</data>' % ",\n".join(rows)
    if encoding == "xml":
        return "<data>%s</data>" % "".join('<tile gid="%d"/>' % g if g else "<tile/>" for g in gids)
    raw = struct.pack("<%dI" % len(gids), *gids)
    if encoding == "base64":
        return '<data encoding="base64">%s</data>' % base64.b64encode(raw).decode()
    packed = {"zlib": zlib.compress, "gzip": gzip.compress}[encoding](raw)
    return '<data encoding="base64" compression="%s">%s</data>' % (encoding, base64.b64encode(packed).decode())


def layer_xml(name, gids, width, height, encoding="csv", attributes="", properties=None):
    return '<layer name="%s" width="%d" height="%d"%s>%s%s</layer>' % (
        name, width, height, attributes, properties_xml(properties), encode(gids, width, encoding))


def chunked_layer_xml(name, chunks, properties=None):
    """chunks: {(x, y): 16 x 16 gids}; an infinite map's layer, in CSV."""
    body = "".join('<chunk x="%d" y="%d" width="16" height="16">\n%s\n</chunk>'
                   % (x, y, ",\n".join(",".join(str(g) for g in gids[i:i + 16]) for i in range(0, 256, 16)))
                   for (x, y), gids in chunks.items())
    return '<layer name="%s" width="32" height="32">%s<data encoding="csv">%s</data></layer>' % (
        name, properties_xml(properties), body)


def properties_xml(properties):
    if not properties:
        return ""
    items = []
    for key, value in properties.items():
        if isinstance(value, bool):
            items.append('<property name="%s" type="bool" value="%s"/>' % (key, "true" if value else "false"))
        elif isinstance(value, int):
            items.append('<property name="%s" type="int" value="%d"/>' % (key, value))
        elif isinstance(value, float):
            items.append('<property name="%s" type="float" value="%r"/>' % (key, value))
        else:
            items.append('<property name="%s" value="%s"/>' % (key, value))
    return "<properties>%s</properties>" % "".join(items)


def write_tmx(path, width, height, body, tilesets=None, infinite=False, properties=None, orientation="orthogonal",
              tile_width=TILE, tile_height=TILE):
    tilesets = [tileset_xml(firstgid=1)] if tilesets is None else tilesets
    with open(path, "w") as out:
        out.write('<?xml version="1.0" encoding="UTF-8"?>\n')
        out.write('<map version="1.8" tiledversion="1.8.2" orientation="%s" renderorder="right-down" width="%d" '
                  'height="%d" tilewidth="%d" tileheight="%d" infinite="%d" nextlayerid="50" nextobjectid="50">'
                  % (orientation, width, height, tile_width, tile_height, 1 if infinite else 0))
        out.write(properties_xml(properties))
        out.write("".join(tilesets))
        out.write(body)
        out.write("</map>\n")
    return path


def convert(source, target, *options):
    """Lets the Tiled editor read `source` and write `target` (the format
    follows the extension: .tmx, .tmj/.json)."""
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    env.setdefault("XDG_RUNTIME_DIR", "/tmp")
    fmt = "tmx" if str(target).endswith(".tmx") else "json"
    run = subprocess.run(["tiled", "--export-map", fmt, *options, str(source), str(target)],
                         capture_output=True, text=True, timeout=120, env=env)
    if run.returncode != 0 or not os.path.exists(target):
        raise RuntimeError("tiled could not convert %s: %s%s" % (source, run.stdout, run.stderr))
    return target
