"""Levels from Tiled maps: maps written here, converted by the Tiled editor
itself to its other format, loaded both ways and checked against what the
Xvfb screen shows, the objects the map lists and the boxes the engine pushes
a player out of.

The window is 320 x 240 pixels, the world 200 units tall (1.2 pixels a unit,
world (0, 0) at pixel (160, 120)). The maps' tiles are 8 pixels a side and
are loaded 40 units a side with the map's top-left corner at (-80, 60): a
4 x 3 map fills x -80..80, y 60..-60.
"""
import math

import pytest

import screen
import tiled_maps as tm
from tiled_maps import BLUE, CYAN, GREEN, GREY, MAGENTA, RED, WHITE, YELLOW

pytestmark = [pytest.mark.skipif(not screen.screen_file(), reason="needs the Xvfb screen of scripts/xvfb-run.py"),
              pytest.mark.skipif(not tm.tiled_available(), reason="needs the Tiled editor (Debian's tiled)")]

BLACK = (0, 0, 0)
UNIT = 40.0
ORIGIN = (-80.0, 60.0)


@pytest.fixture
def tiled():
    from velmora import tiled as module
    return module


@pytest.fixture
def scene(app):
    app.set_clear_color(0, 0, 0, 1)
    return app.make_new_scene()


def to_pixel(x, y):
    return round(160 + 1.2 * x), round(120 - 1.2 * y)


def quarter(column, row, which):
    """World point in the middle of a quarter (0 TL, 1 TR, 2 BL, 3 BR) of a cell."""
    return (ORIGIN[0] + column * UNIT + (10 if which in (0, 2) else 30),
            ORIGIN[1] - row * UNIT - (10 if which in (0, 1) else 30))


def centre(column, row):
    return ORIGIN[0] + (column + 0.5) * UNIT, ORIGIN[1] - (row + 0.5) * UNIT


def look(app, tmap, *points):
    for image in tmap.images:
        app.set_texture_filter(image, False)
    app.render()
    shot = screen.grab()
    return [shot.pixel(*to_pixel(x, y)) for x, y in points]


def close(got, expected, tolerance=6):
    return all(abs(g - e) <= tolerance for g, e in zip(got, expected))


def both_formats(path):
    """The map as written (TMX) and as the editor converts it (JSON)."""
    return [path, tm.convert(path, str(path).replace(".tmx", ".tmj"))]


def load(tiled, scene, path, **options):
    options.setdefault("tile_size", UNIT)
    options.setdefault("origin", ORIGIN)
    return tiled.load_map(scene, str(path), **options)


def write(tmp_path, name, width, height, body, **options):
    tm.write_tileset_image(str(tmp_path / "tiles.png"))
    return tm.write_tmx(str(tmp_path / name), width, height, body, **options)


# -- drawing -------------------------------------------------------------

@pytest.mark.parametrize("encoding", ["csv", "base64", "zlib", "gzip"])
def test_every_encoding_draws_each_tile_at_its_cell(tiled, app, scene, tmp_path, encoding):
    gids = [1, 2, 3, 4,
            5, 0, 2, 0,
            0, 0, 0, 3]
    path = write(tmp_path, "level.tmx", 4, 3, tm.layer_xml("ground", gids, 4, 3, encoding))
    expected = {(1, 0): YELLOW, (2, 0): CYAN, (3, 0): MAGENTA, (0, 1): GREY, (1, 1): BLACK, (2, 1): YELLOW,
                (3, 2): CYAN, (0, 2): BLACK}
    for source in both_formats(path):
        tmap = load(tiled, scene, source)
        layer = tmap.layer("ground")
        assert (tmap.width, tmap.height, layer.kind, len(layer.sprites)) == (4, 3, "tiles", 7)
        assert layer.tile_at(2, 1) == 2 and layer.tile_at(1, 1) == 0
        cells = list(expected)
        got = look(app, tmap, *[quarter(0, 0, q) for q in range(4)], *[centre(*cell) for cell in cells])
        assert [close(p, e) for p, e in zip(got[:4], tm.QUARTERS)] == [True] * 4, (source, got[:4])
        assert [close(p, expected[c]) for p, c in zip(got[4:], cells)] == [True] * len(cells), (source, got[4:])
        assert layer.sprites[0].region == (0, 0, 8, 8)
        tmap.kill()
        assert not any(sprite.alive for sprite in layer.sprites)


FLIPS = [  # flags of tile 1 (the one in quarters) and the quarters it then shows: TL, TR, BL, BR
    (0, (RED, GREEN, BLUE, WHITE)),
    (tm.FLIP_H, (GREEN, RED, WHITE, BLUE)),
    (tm.FLIP_V, (BLUE, WHITE, RED, GREEN)),
    (tm.FLIP_H | tm.FLIP_V, (WHITE, BLUE, GREEN, RED)),  # half a turn
    (tm.FLIP_D, (RED, BLUE, GREEN, WHITE)),  # mirrored across the top-left to bottom-right diagonal
    (tm.FLIP_D | tm.FLIP_H, (BLUE, RED, WHITE, GREEN)),  # a quarter turn clockwise
    (tm.FLIP_D | tm.FLIP_V, (GREEN, WHITE, RED, BLUE)),  # a quarter turn anticlockwise
    (tm.FLIP_D | tm.FLIP_H | tm.FLIP_V, (WHITE, GREEN, BLUE, RED)),  # mirrored across the other diagonal
]


def test_flipped_and_turned_tiles_show_as_in_the_editor(tiled, app, scene, tmp_path):
    gids = [1 | flags for flags, _ in FLIPS]
    path = write(tmp_path, "flips.tmx", 4, 2, tm.layer_xml("flips", gids, 4, 2, "base64"))
    for source in both_formats(path):
        tmap = load(tiled, scene, source)
        for index, (flags, expected) in enumerate(FLIPS):
            column, row = index % 4, index // 4
            got = look(app, tmap, *[quarter(column, row, q) for q in range(4)])
            assert [close(p, e) for p, e in zip(got, expected)] == [True] * 4, (source, hex(flags), got)
        tmap.kill()


def test_external_tileset_with_margin_and_spacing_and_an_image_collection(tiled, app, scene, tmp_path):
    tm.write_tileset_image(str(tmp_path / "spaced.png"), margin=2, spacing=1)
    tm.write_tsx(str(tmp_path / "spaced.tsx"), image="spaced.png", name="spaced", margin=2, spacing=1,
                 tiles='<tile id="2"><properties><property name="kind" value="water"/></properties></tile>')
    for name, colour in (("a.png", YELLOW), ("b.png", GREEN)):
        tm.write_plain_image(str(tmp_path / name), colour, 8, 16)  # taller than a cell: rises above it
    collection = ('<tileset firstgid="100" name="props" tilewidth="8" tileheight="16" tilecount="2" columns="0">'
                  '<grid orientation="orthogonal" width="1" height="1"/>'
                  '<tile id="0"><image width="8" height="16" source="a.png"/></tile>'
                  '<tile id="1"><image width="8" height="16" source="b.png"/></tile></tileset>')
    gids = [1, 3, 0, 0,
            0, 0, 0, 0,
            0, 100, 101, 0]
    path = tm.write_tmx(str(tmp_path / "sets.tmx"), 4, 3, tm.layer_xml("ground", gids, 4, 3),
                        tilesets=[tm.tileset_xml(firstgid=1, source="spaced.tsx"), collection])
    for source in both_formats(path):
        tmap = load(tiled, scene, source)
        # (The editor numbers the sets' global ids afresh, so "props" need not stay at 100.)
        assert [s.name for s in tmap.tilesets] == ["spaced", "props"] and tmap.tilesets[0].firstgid == 1
        assert tmap.layer("ground").tile_at(1, 2) == tmap.tilesets[1].firstgid
        assert tmap.tile_properties(3) == {"kind": "water"} and tmap.tile_properties(1) == {}
        got = look(app, tmap, *[quarter(0, 0, q) for q in range(4)], centre(1, 0),
                   centre(1, 2), centre(1, 1), centre(2, 2), centre(2, 1), centre(3, 1))
        assert [close(p, e) for p, e in zip(got[:4], tm.QUARTERS)] == [True] * 4, got
        # The collection's tiles are 16 pixels tall: they cover their cell and the one above.
        assert [close(p, e) for p, e in zip(got[4:], (CYAN, YELLOW, YELLOW, GREEN, GREEN, BLACK))] == [True] * 6, got
        tmap.kill()


def test_infinite_map_chunks_land_on_their_cells(tiled, app, scene, tmp_path):
    left = [0] * 256
    left[15] = 2  # chunk (-16, 0): its top-right cell is map cell (-1, 0)
    right = [0] * 256
    right[0], right[17] = 3, 1  # cells (0, 0) and (1, 1)
    body = tm.chunked_layer_xml("ground", {(-16, 0): left, (0, 0): right})
    path = write(tmp_path, "endless.tmx", 32, 32, body, infinite=True)
    for source in both_formats(path):
        tmap = load(tiled, scene, source, origin=(-40.0, 60.0))
        assert tmap.infinite and len(tmap.layer("ground").sprites) == 3
        got = look(app, tmap, (-60, 40), (-20, 40), (10, 10), (20, 40), (-60, 0))
        assert [close(p, e) for p, e in zip(got, (YELLOW, CYAN, tm.QUARTERS[0], BLACK, BLACK))] == [True] * 5, got
        tmap.kill()


def test_layers_keep_their_order_offsets_visibility_and_opacity(tiled, app, scene, tmp_path):
    full = [2] * 12  # yellow everywhere
    body = (tm.layer_xml("below", full, 4, 3)
            + tm.layer_xml("above", [0, 4, 0, 0] + [0] * 8, 4, 3)  # magenta over cell (1, 0)
            + tm.layer_xml("hidden", [3] * 12, 4, 3, attributes=' visible="0"')
            + '<group name="moved" offsetx="8" offsety="8">'
            + tm.layer_xml("shifted", [0] * 4 + [5, 0, 0, 0] + [0] * 4, 4, 3)  # grey at (0, 1), drawn at (1, 2)
            + "</group>"
            + tm.layer_xml("faint", [0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4], 4, 3, attributes=' opacity="0.5"')
            + tm.layer_xml("tinted", [0, 0, 1, 0] + [0] * 8, 4, 3, attributes=' tintcolor="#ffff00"'))
    path = write(tmp_path, "layers.tmx", 4, 3, body)
    for source in both_formats(path):
        tmap = load(tiled, scene, source, z_index=3)
        names = [layer.name for layer in tmap.layers]
        assert names == ["below", "above", "hidden", "moved/shifted", "faint", "tinted"]
        assert [layer.z for layer in tmap.layers] == [3, 4, 5, 6, 7, 8]
        assert tmap.layer("hidden").sprites == [] and not tmap.layer("hidden").visible
        assert tmap.layer("moved/shifted").offset == (UNIT, -UNIT)
        assert tmap.layer("faint").opacity == 0.5
        got = look(app, tmap, centre(0, 0), centre(1, 0), centre(1, 2), centre(0, 1), centre(3, 2),
                   quarter(2, 0, 0), quarter(2, 0, 2), quarter(2, 0, 3))
        assert [close(p, e) for p, e in zip(got[:4], (YELLOW, MAGENTA, GREY, YELLOW))] == [True] * 4, got
        # Half of magenta over yellow.
        assert close(got[4], (255, 128, 128), 10), got[4]
        # Tinted yellow: red stays, blue goes black, white turns yellow.
        assert [close(p, e) for p, e in zip(got[5:], (RED, BLACK, YELLOW))] == [True] * 3, got[5:]
        tmap.kill()


def test_tile_offset_of_a_tile_set_moves_its_tiles(tiled, app, scene, tmp_path):
    shifted = tm.tileset_xml(firstgid=1).replace("><image", '><tileoffset x="8" y="8"/><image', 1)
    path = write(tmp_path, "offset.tmx", 4, 3, tm.layer_xml("g", [2, 0, 0, 0] + [0] * 8, 4, 3), tilesets=[shifted])
    for source in both_formats(path):
        tmap = load(tiled, scene, source)
        got = look(app, tmap, centre(0, 0), centre(1, 1), centre(1, 0))
        assert [close(p, e) for p, e in zip(got, (BLACK, YELLOW, BLACK))] == [True] * 3, (source, got)
        tmap.kill()


def test_image_layer_is_drawn_at_its_offset(tiled, app, scene, tmp_path):
    tm.write_plain_image(str(tmp_path / "sky.png"), CYAN, 16, 8)
    body = ('<imagelayer name="sky" offsetx="8" offsety="8"><image source="sky.png" width="16" height="8"/>'
            '</imagelayer>')
    path = write(tmp_path, "sky.tmx", 4, 3, body)
    for source in both_formats(path):
        tmap = load(tiled, scene, source)
        assert tmap.layer("sky").kind == "image" and len(tmap.layer("sky").sprites) == 1
        got = look(app, tmap, centre(1, 1), centre(2, 1), centre(0, 1), centre(3, 1), centre(1, 0))
        assert [close(p, e) for p, e in zip(got, (CYAN, CYAN, BLACK, BLACK, BLACK))] == [True] * 5, got
        tmap.kill()


def test_animated_tiles_change_region_with_update(tiled, app, scene, tmp_path):
    animated = ('<tile id="2"><animation><frame tileid="2" duration="100"/><frame tileid="3" duration="50"/>'
                '</animation></tile>')
    gids = [3, 3 | tm.FLIP_H, 2, 0] + [0] * 8
    buoy = '<objectgroup name="buoys"><object id="1" name="buoy" gid="3" x="24" y="8" width="8" height="8"/></objectgroup>'
    path = write(tmp_path, "anim.tmx", 4, 3, tm.layer_xml("water", gids, 4, 3) + buoy,
                 tilesets=[tm.tileset_xml(firstgid=1, tiles=animated)])
    for source in both_formats(path):
        tmap = load(tiled, scene, source)
        sprites = tmap.layer("water").sprites + [tmap.objects_named("buoy")[0].sprite]
        steps = [(0.0, CYAN, (16, 0, 8, 8)), (0.09, CYAN, (16, 0, 8, 8)), (0.02, MAGENTA, (24, 0, 8, 8)),
                 (0.05, CYAN, (16, 0, 8, 8)), (0.15 * 20 + 0.11, MAGENTA, (24, 0, 8, 8))]
        for dt, colour, region in steps:
            tmap.update(dt)
            got = look(app, tmap, centre(0, 0), centre(1, 0), centre(2, 0), centre(3, 0))
            assert close(got[0], colour) and close(got[1], colour) and close(got[2], YELLOW), (source, dt, got)
            assert close(got[3], colour), (source, dt, got)  # a tile object of the same tile, on the same clock
            assert sprites[0].region == region and sprites[3].region == region
            mirrored = (region[0], 0, -8, 8)
            assert sprites[1].region == mirrored
        with pytest.raises(ValueError, match="dt"):
            tmap.update(float("nan"))
        tmap.kill()


# -- objects, boxes and properties -----------------------------------------

OBJECTS = ('<objectgroup name="things" offsetx="0" offsety="0">'
           '<properties><property name="purpose" value="spawns"/></properties>'
           '<object id="1" name="spawn" type="start" x="4" y="4"><point/>'
           '<properties><property name="facing" value="left"/><property name="lives" type="int" value="3"/>'
           '<property name="speed" type="float" value="1.5"/><property name="boss" type="bool" value="true"/>'
           '<property name="tint" type="color" value="#ff102030"/></properties></object>'
           '<object id="2" name="spawn" type="start" x="28" y="12"><point/></object>'
           '<object id="3" name="door" type="trigger" x="8" y="8" width="16" height="8"/>'
           '<object id="4" name="pond" x="0" y="16" width="8" height="8"><ellipse/></object>'
           '<object id="5" name="path" x="8" y="16"><polygon points="0,0 8,0 8,8"/></object>'
           '<object id="6" name="rope" x="16" y="16"><polyline points="0,0 8,8"/></object>'
           '<object id="7" name="crate" gid="2" x="24" y="24" width="8" height="8"/>'
           '<object id="8" name="sign" x="0" y="0" width="16" height="8"><text>Hello</text></object>'
           '<object id="9" name="turned" x="0" y="0" width="8" height="4" rotation="90"/>'
           '</objectgroup>')

# name, kind, type, anchor (x, y), (width, height), centre, in world units:
# pixel (px, py) is world (-80 + 5 px, 60 - 5 py).
OBJECT_CASES = [
    (1, "spawn", "point", "start", (-60, 40), (0, 0), (-60, 40)),
    (2, "spawn", "point", "start", (60, 0), (0, 0), (60, 0)),
    (3, "door", "rectangle", "trigger", (-40, 20), (80, 40), (0, 0)),
    (4, "pond", "ellipse", "", (-80, -20), (40, 40), (-60, -40)),
    (5, "path", "polygon", "", (-40, -20), (0, 0), (-20, -40)),
    (6, "rope", "polyline", "", (0, -20), (0, 0), (20, -40)),
    (7, "crate", "tile", "", (40, -60), (40, 40), (60, -40)),
    (8, "sign", "text", "", (-80, 60), (80, 40), (-40, 40)),
    (9, "turned", "rectangle", "", (-80, 60), (40, 20), (-90, 40)),
]


def test_objects_of_every_kind_with_names_types_and_properties(tiled, app, scene, tmp_path):
    path = write(tmp_path, "objects.tmx", 4, 3, OBJECTS, properties={"gravity": 9.5, "title": "Cave"})
    for source in both_formats(path):
        tmap = load(tiled, scene, source)
        assert tmap.properties == {"gravity": 9.5, "title": "Cave"}
        assert tmap.layer("things").properties == {"purpose": "spawns"}
        by_id = {obj.id: obj for obj in tmap.objects}
        for oid, name, kind, type_name, anchor, size, middle in OBJECT_CASES:
            obj = by_id[oid]
            assert (obj.name, obj.kind, obj.type) == (name, kind, type_name), (source, obj)
            assert (obj.x, obj.y) == pytest.approx(anchor) and (obj.width, obj.height) == pytest.approx(size), obj
            assert obj.center == pytest.approx(middle, abs=1e-4), (source, obj, obj.center)
        assert [o.id for o in tmap.objects_named("spawn")] == [1, 2]
        assert [o.id for o in tmap.objects_of_type("trigger")] == [3] and tmap.objects_named("nobody") == []
        assert by_id[1].properties == {"facing": "left", "lives": 3, "speed": 1.5, "boss": True,
                                       "tint": (0x10, 0x20, 0x30, 0xff)}
        assert [c for point in by_id[5].points for c in point] == pytest.approx([-40, -20, 0, -20, 0, -60])
        assert by_id[8].text == "Hello" and by_id[9].rotation == -90
        assert by_id[7].sprite is not None and by_id[7].sprite.region == (8, 0, 8, 8)
        got = look(app, tmap, (60, -40), (20, -40))
        assert close(got[0], YELLOW) and close(got[1], BLACK), got  # the tile object is drawn; shapes are not
        tmap.kill()


def player_at(scene, x, y, order=1):
    player = scene.spawn_object(x, y, 5, 5, "@embed/Shaders/Basic", False, 9)
    player.add_collision_box(0, 0, 5, 5)
    player.enable_auto_collides(order)
    return player


def walk(app, player, dx, dy, steps):
    for _ in range(steps):
        player.move(dx, dy)
        app.render()


WALL_CASES = [
    # what the map gives boxes to, where the wall's face is for a player walking right along y = 40
    ("collides layer", tm.layer_xml("walls", [0, 2, 0, 0] + [0] * 8, 4, 3, properties={"collides": True}), "", -40),
    ("tile collision rectangle", tm.layer_xml("walls", [0, 2, 0, 0] + [0] * 8, 4, 3),
     '<tile id="1"><objectgroup><object id="1" x="4" y="0" width="4" height="8"/></objectgroup></tile>', -20),
    ("rectangle turned by a flip", tm.layer_xml("walls", [0, 2 | tm.FLIP_H, 0, 0] + [0] * 8, 4, 3),
     '<tile id="1"><objectgroup><object id="1" x="4" y="0" width="4" height="8"/></objectgroup></tile>', -40),
    ("tile property collides", tm.layer_xml("walls", [0, 2, 0, 0] + [0] * 8, 4, 3),
     '<tile id="1"><properties><property name="collides" type="bool" value="true"/></properties></tile>', -40),
    ("object layer rectangle", '<objectgroup name="walls"><properties><property name="collides" type="bool" '
     'value="true"/></properties><object id="1" x="12" y="0" width="4" height="8"/></objectgroup>', "", -20),
    ("hidden collides layer", tm.layer_xml("walls", [0, 2, 0, 0] + [0] * 8, 4, 3, attributes=' visible="0"',
                                           properties={"collides": True}), "", -40),
]


@pytest.mark.parametrize("name, body, tiles, face", WALL_CASES, ids=[case[0] for case in WALL_CASES])
def test_a_player_walking_into_a_wall_stops_at_its_face(tiled, app, scene, tmp_path, name, body, tiles, face):
    path = write(tmp_path, "walls.tmx", 4, 3, body, tilesets=[tm.tileset_xml(firstgid=1, tiles=tiles)])
    for source in both_formats(path):
        tmap = load(tiled, scene, source)
        assert len(tmap.walls) == 1 and tmap.layer("walls").walls == tmap.walls
        player = player_at(scene, -70, 40)
        walk(app, player, 1.0, 0, 60)
        assert player.pos.x == pytest.approx(face - 5, abs=1e-3), (source, player.pos.x)
        assert player.collides_with(tmap.walls[0])
        player.kill()
        tmap.kill()


def test_collision_order_lets_a_heavier_player_shove_walls(tiled, app, scene, tmp_path):
    body = tm.layer_xml("crates", [0, 2, 0, 0] + [0] * 8, 4, 3, properties={"collides": True, "collision_order": 1})
    path = write(tmp_path, "crates.tmx", 4, 3, body)
    for source in both_formats(path):
        tmap = load(tiled, scene, source)
        crate = tmap.walls[0]
        player = player_at(scene, -70, 40, order=5)
        walk(app, player, 1.0, 0, 30)
        assert player.pos.x == pytest.approx(-40, abs=1e-3)  # walked on, through where the crate stood
        assert crate.pos.x == pytest.approx(-15, abs=1e-3)  # shoved ahead of it, touching
        player.kill()
        tmap.kill()


# -- errors --------------------------------------------------------------

class CountingScene:
    """A scene that remembers what was spawned through it and can fail
    after a number of spawns, as a full scene or a bad tile would."""

    def __init__(self, scene, fail_after=None):
        self._scene = scene
        self.spawned = []
        self.fail_after = fail_after

    def spawn_object(self, *arguments):
        if self.fail_after is not None and len(self.spawned) >= self.fail_after:
            raise RuntimeError("the scene is full")
        obj = self._scene.spawn_object(*arguments)
        self.spawned.append(obj)
        return obj


def isometric(tmp_path):
    return write(tmp_path, "iso.tmx", 2, 2, tm.layer_xml("g", [1, 1, 1, 1], 2, 2), orientation="isometric")


def hexagonal(tmp_path):
    return write(tmp_path, "hex.tmx", 2, 2, tm.layer_xml("g", [1, 1, 1, 1], 2, 2), orientation="hexagonal")


def missing_tileset(tmp_path):
    return write(tmp_path, "m.tmx", 2, 2, tm.layer_xml("g", [1, 1, 1, 1], 2, 2),
                 tilesets=[tm.tileset_xml(firstgid=1, source="gone.tsx")])


def missing_image(tmp_path):
    return write(tmp_path, "m.tmx", 2, 2, tm.layer_xml("g", [1, 1, 1, 1], 2, 2),
                 tilesets=[tm.tileset_xml(firstgid=1, image="nowhere.png")])


def missing_layer_image(tmp_path):
    return write(tmp_path, "m.tmx", 2, 2, '<imagelayer name="sky"><image source="sky.png"/></imagelayer>')


def broken_xml(tmp_path):
    path = write(tmp_path, "m.tmx", 2, 2, tm.layer_xml("g", [1, 1, 1, 1], 2, 2))
    with open(path) as text:
        cut = text.read()[:-40]
    with open(path, "w") as out:
        out.write(cut)
    return path


def broken_json(tmp_path):
    path = tmp_path / "m.tmj"
    path.write_text('{"orientation": "orthogonal", "layers": [')
    return str(path)


def unknown_tile(tmp_path):
    return write(tmp_path, "m.tmx", 2, 2, tm.layer_xml("g", [1, 1, 1, 99], 2, 2))


def xml_tiles(tmp_path):
    return write(tmp_path, "m.tmx", 2, 2, tm.layer_xml("g", [1, 1, 1, 1], 2, 2, "xml"))


def zstd_tiles(tmp_path):
    layer = '<layer name="g" width="2" height="2"><data encoding="base64" compression="zstd">AAAA</data></layer>'
    return write(tmp_path, "m.tmx", 2, 2, layer)


def fractional_order(tmp_path):
    return write(tmp_path, "m.tmx", 2, 2, tm.layer_xml("g", [1, 1, 1, 1], 2, 2, properties={"collision_order": 1.5}))


def image_smaller_than_its_set(tmp_path):
    path = write(tmp_path, "m.tmx", 2, 2, tm.layer_xml("g", [1, 2, 3, 4], 2, 2))
    tm.write_plain_image(str(tmp_path / "tiles.png"), RED, 16, 8)  # two tiles wide, not five
    return path


ERROR_CASES = [
    ("missing map", lambda tmp_path: str(tmp_path / "nothing.tmx"), RuntimeError, "nothing.tmx: no such file"),
    ("a folder", lambda tmp_path: str(tmp_path), RuntimeError, "not a regular file"),
    ("isometric", isometric, ValueError, "isometric maps are not supported"),
    ("hexagonal", hexagonal, ValueError, "hexagonal maps are not supported"),
    ("missing tile set", missing_tileset, RuntimeError, "missing: .*gone.tsx"),
    ("missing tile set image", missing_image, RuntimeError, "tile set 'tiles' uses the image .*nowhere.png"),
    ("missing image layer image", missing_layer_image, RuntimeError, "image layer 'sky' uses the image .*sky.png"),
    ("broken XML", broken_xml, ValueError, "m.tmx: not a map this loader reads"),
    ("broken JSON", broken_json, ValueError, "m.tmj: not a map this loader reads"),
    ("tile of no tile set", unknown_tile, ValueError, "tile id 99 is not a tile of tile set 'tiles'"),
    ("one XML element per tile", xml_tiles, ValueError, "m.tmx: not a map this loader reads"),
    ("zstd compression", zstd_tiles, ValueError, "m.tmx: not a map this loader reads"),
    ("tile set image smaller than the set", image_smaller_than_its_set, ValueError,
     "m.tmx: .*set_region.*reach outside the image"),
    ("collision_order of 1.5", fractional_order, ValueError, "layer 'g': collision_order must be a whole number"),
]


@pytest.mark.parametrize("name, make, error, message", ERROR_CASES, ids=[case[0] for case in ERROR_CASES])
def test_errors_name_the_file_and_leave_nothing(tiled, app, scene, tmp_path, name, make, error, message):
    path = make(tmp_path)
    counting = CountingScene(scene)
    with pytest.raises(error, match=message) as caught:
        tiled.load_map(counting, path)
    assert "Tiled map %s" % path in str(caught.value)
    assert not any(obj.alive for obj in counting.spawned)


def test_a_failure_while_spawning_takes_back_everything(tiled, app, scene, tmp_path):
    body = tm.layer_xml("g", [1] * 12, 4, 3, properties={"collides": True}) + OBJECTS
    path = write(tmp_path, "full.tmx", 4, 3, body)
    for fail_after in (1, 5, 13):  # the probe, a tile, the tile object
        counting = CountingScene(scene, fail_after)
        with pytest.raises(RuntimeError, match="the scene is full"):
            tiled.load_map(counting, path)
        assert len(counting.spawned) == fail_after and not any(obj.alive for obj in counting.spawned)


def test_a_scene_that_is_not_active_is_refused(tiled, app, scene, tmp_path):
    path = write(tmp_path, "m.tmx", 2, 2, tm.layer_xml("g", [1, 1, 1, 1], 2, 2))
    app.set_active_scene(app.make_new_scene())
    counting = CountingScene(scene)
    with pytest.raises(RuntimeError, match="not the active one"):
        tiled.load_map(counting, path)
    assert not any(obj.alive for obj in counting.spawned)


@pytest.mark.parametrize("options, message", [
    ({"tile_size": 0}, "tile_size"), ({"tile_size": math.nan}, "tile_size"), ({"tile_size": "big"}, "tile_size"),
    ({"origin": (1,)}, "origin"), ({"origin": (0, math.inf)}, "origin"), ({"z_index": 1.5}, "z_index"),
])
def test_bad_arguments(tiled, app, scene, tmp_path, options, message):
    path = write(tmp_path, "m.tmx", 2, 2, tm.layer_xml("g", [1, 1, 1, 1], 2, 2))
    with pytest.raises(ValueError, match=message):
        tiled.load_map(scene, path, **options)


def test_a_scene_is_needed(tiled, tmp_path):
    path = write(tmp_path, "m.tmx", 2, 2, tm.layer_xml("g", [1, 1, 1, 1], 2, 2))
    with pytest.raises(TypeError, match="scene must be a velmora Scene, not str"):
        tiled.load_map("level one", path)
