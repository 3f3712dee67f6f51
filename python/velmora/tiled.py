"""Levels from the Tiled map editor: `load_map(scene, path)` reads a TMX or
JSON map (through pytiled-parser) and spawns it into a scene, one sprite per
tile showing its region of the tile set, with collision boxes from the map,
the objects of its object layers for the script to find, and animated tiles
that `TiledMap.update(dt)` advances.

World units: one map tile is `tile_size` units wide (16 by default), pixels
scale evenly (a 16 x 8 pixel tile of a 16-unit map is 16 x 8 units), y grows
upwards and the map's top-left corner lies at `origin`.
"""
import array
import bisect
import math
import os
import pathlib
import struct

import pytiled_parser
from pytiled_parser import tiled_object as _shapes
from pytiled_parser.layer import ImageLayer, LayerGroup, ObjectLayer, TileLayer

__all__ = ["load_map", "TiledMap", "TiledLayer", "TiledTileset", "MapObject"]

_TEXTURE_SHADER = "@embed/Shaders/Texture"
_BOX_SHADER = "@embed/Shaders/Basic"  # uncoloured: a box-only wall draws nothing
# Layers with an opacity or a tint colour: the sprite's colour multiplies the texture.
_LAYER_SHADER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "TiledLayer.shader")
_FLIP_H = 0x80000000
_FLIP_V = 0x40000000
_FLIP_D = 0x20000000
_GID_MASK = 0x0FFFFFFF  # the fourth flag bit (hexagonal rotation) is dropped too


class MapObject:
    """One object of an object layer, in world units (y up).

    `kind` is "point", "rectangle", "ellipse", "polygon", "polyline", "tile"
    or "text". `x`, `y` is the object's anchor as Tiled places it (the
    top-left corner of a rectangle, ellipse or text, the bottom-left corner of
    a tile object, the point itself, a polygon's first reference point);
    `center` the middle of its shape; `rotation` degrees counter-clockwise (as
    the engine turns objects; Tiled shows them clockwise). `points` are the
    world points of a polygon or polyline. `sprite` is the spawned sprite of
    a tile object, `wall` the box-only wall a rectangle became."""

    __slots__ = ("id", "name", "type", "kind", "layer", "x", "y", "width", "height", "rotation", "center",
                 "points", "text", "gid", "properties", "visible", "sprite", "wall")

    def __repr__(self):
        return "MapObject(id=%d, name=%r, type=%r, kind=%r, x=%g, y=%g, width=%g, height=%g)" % (
            self.id, self.name, self.type, self.kind, self.x, self.y, self.width, self.height)


class TiledLayer:
    """A layer as loaded: `kind` is "tiles", "objects" or "image"; `z` the z
    index its sprites were spawned at; `sprites` the engine objects that draw
    it (none for a hidden layer), `walls` those that carry its boxes, `objects`
    its MapObjects. `visible`, `opacity`, `tint` (r, g, b of 0..1) and
    `offset` (world units) include
    those of the groups it sits in; `name` is the group path joined by "/"."""

    __slots__ = ("name", "kind", "z", "visible", "opacity", "tint", "offset", "properties", "sprites", "walls",
                 "objects", "width", "height", "_cells")

    def __repr__(self):
        return "TiledLayer(name=%r, kind=%r, z=%d, sprites=%d)" % (self.name, self.kind, self.z, len(self.sprites))

    def tile_at(self, column, row):
        """The global tile id (flip flags cleared) at a cell of a tile layer, 0 for none."""
        if self._cells is None:
            raise ValueError("layer %r is not a tile layer" % self.name)
        for left, top, width, height, gids in self._cells:
            if left <= column < left + width and top <= row < top + height:
                return gids[(row - top) * width + column - left] & _GID_MASK
        return 0


class TiledTileset:
    """A tile set of the map: `name`, `firstgid`, `tile_count`, `tile_width`,
    `tile_height` (pixels), `image` (the image path of a one-image set, else
    None), `properties` and `tile_properties` (local tile id -> dict)."""

    __slots__ = ("name", "firstgid", "tile_count", "tile_width", "tile_height", "image", "properties",
                 "tile_properties", "_source")

    def __repr__(self):
        return "TiledTileset(name=%r, firstgid=%d, tile_count=%d)" % (self.name, self.firstgid, self.tile_count)


class _TileLook:
    """How one global id (flip flags included) is drawn: texture, region,
    rotation, half extents and the centre's offset from its cell, boxes."""

    __slots__ = ("texture", "region", "rotation", "half_w", "half_h", "dx", "dy", "boxes", "frames",
                 "full_box", "flips")


class _Animation:
    __slots__ = ("frames", "frames_end", "total", "current", "sprites")


class TiledMap:
    """A map loaded into a scene (see `load_map`)."""

    def __init__(self):
        self.path = ""
        self.orientation = "orthogonal"
        self.infinite = False
        self.width = self.height = 0
        self.tile_width = self.tile_height = 0
        self.tile_size = 16.0
        self.origin = (0.0, 0.0)
        self.properties = {}
        self.background_color = None
        self.layers = []
        self.tilesets = []
        self.objects = []
        self.walls = []
        self.images = []
        self._scene = None
        self._spawned = []
        self._animations = []
        self._clock = 0.0

    def __repr__(self):
        return "TiledMap(%r, %d x %d tiles, %d layers)" % (self.path, self.width, self.height, len(self.layers))

    def layer(self, name):
        """The layer of that name (a layer in a group: "group/name")."""
        for layer in self.layers:
            if layer.name == name:
                return layer
        raise KeyError("map %s has no layer named %r" % (self.path, name))

    def objects_named(self, name):
        """Every object of the map's object layers with that name, in map order."""
        return [obj for obj in self.objects if obj.name == name]

    def objects_of_type(self, type_name):
        """Every object whose type (Tiled's class) is `type_name`, in map order."""
        return [obj for obj in self.objects if obj.type == type_name]

    def tile_properties(self, gid):
        """The custom properties of a global tile id (flip flags allowed), {} for none."""
        gid &= _GID_MASK
        for tileset in reversed(self.tilesets):
            if gid >= tileset.firstgid:
                return tileset.tile_properties.get(gid - tileset.firstgid, {})
        return {}

    def cell_at(self, x, y):
        """The (column, row) of the map cell under a world point."""
        step = self.tile_size
        scale = step / self.tile_width
        return (math.floor((x - self.origin[0]) / step),
                math.floor((self.origin[1] - y) / (self.tile_height * scale)))

    def cell_center(self, column, row):
        """The world point at the middle of a map cell."""
        scale = self.tile_size / self.tile_width
        return (self.origin[0] + (column + 0.5) * self.tile_size,
                self.origin[1] - (row + 0.5) * self.tile_height * scale)

    def update(self, dt):
        """Advances the animated tiles by dt seconds: a tile whose frame
        changes shows its new region (nothing else about it changes)."""
        if not self._animations:
            return
        if not math.isfinite(dt) or dt < 0:
            raise ValueError("dt must be a finite number of seconds, not below 0 (got %r)" % (dt,))
        self._clock += dt
        now = self._clock * 1000.0
        for animation in self._animations:
            moment = now % animation.total
            index = bisect.bisect_right(animation.frames_end, moment)
            if index >= len(animation.frames):
                index = len(animation.frames) - 1
            if index == animation.current:
                continue
            animation.current = index
            texture, region = animation.frames[index]
            for sprite in animation.sprites:
                if texture is not None:
                    sprite.use_texture(texture, 0)
                sprite.set_region(*region)

    def kill(self):
        """Removes everything the map spawned from its scene."""
        for layer in self.layers:
            for sprite in layer.sprites:
                sprite.kill()
            for sprite in layer.walls:
                sprite.kill()
        for sprite in self._spawned:
            sprite.kill()
        self._spawned = []
        self._animations = []


def _props(properties):
    """Tiled's properties as a plain dict: colours become (r, g, b, a)
    tuples of 0..255, files their path as a string."""
    out = {}
    for key, value in (properties or {}).items():
        if isinstance(value, pytiled_parser.Color):
            value = (value.red, value.green, value.blue, value.alpha)
        elif isinstance(value, os.PathLike):
            value = os.fspath(value)
        out[key] = value
    return out


def _image_size(path):
    """Width and height of a PNG, GIF, BMP or JPEG from its header."""
    with open(path, "rb") as source:
        head = source.read(32)
        if head[:8] == b"\x89PNG\r\n\x1a\n":
            return struct.unpack(">II", head[16:24])
        if head[:6] in (b"GIF87a", b"GIF89a"):
            return struct.unpack("<HH", head[6:10])
        if head[:2] == b"BM":
            width, height = struct.unpack("<ii", head[18:26])
            return width, abs(height)
        if head[:2] == b"\xff\xd8":
            source.seek(2)
            while True:
                marker = source.read(4)
                if len(marker) < 4 or marker[0] != 0xFF:
                    break
                length = struct.unpack(">H", marker[2:4])[0]
                if marker[1] in (0xC0, 0xC1, 0xC2, 0xC3, 0xC5, 0xC6, 0xC7, 0xC9, 0xCA, 0xCB, 0xCD, 0xCE, 0xCF):
                    height, width = struct.unpack(">xHH", source.read(5))
                    return width, height
                source.seek(length - 2, 1)
    raise ValueError("not a PNG, GIF, BMP or JPEG picture")


class _Loader:
    def __init__(self, scene, path, tile_size, origin, z_index):
        self.scene = scene
        self.path = os.fspath(path)
        self.tile_size = float(tile_size)
        self.origin = (float(origin[0]), float(origin[1]))
        self.z_index = int(z_index)
        self.looks = {}
        self.image_checked = {}
        self.map_dir = os.path.dirname(os.path.abspath(self.path))

    def resolve(self, path):
        """An image path as the engine should read it: relative ones are
        relative to the map (the parser resolves those of external sets)."""
        path = os.fspath(path)
        return os.path.normpath(path if os.path.isabs(path) else os.path.join(self.map_dir, path))

    def fail(self, error_type, what):
        return error_type("Tiled map %s: %s" % (self.path, what))

    # -- reading ---------------------------------------------------------

    def parse(self):
        if not os.path.isfile(self.path):
            raise self.fail(RuntimeError, "no such file" if not os.path.exists(self.path) else "not a regular file")
        try:
            parsed = pytiled_parser.parse_map(pathlib.Path(self.path))
        except FileNotFoundError as error:
            raise self.fail(RuntimeError, "a file it refers to is missing: %s" % (error.filename or error)) from error
        except (OSError, UnicodeError) as error:
            raise self.fail(RuntimeError, "cannot be read (%s)" % error) from error
        except Exception as error:  # the parser's own errors: broken XML or JSON, a missing attribute
            raise self.fail(ValueError, "not a map this loader reads (%s: %s)" % (type(error).__name__, error)) from error
        if parsed.orientation != "orthogonal":
            raise self.fail(ValueError, "%s maps are not supported (only orthogonal ones)" % parsed.orientation)
        return parsed

    def image(self, path, whose):
        """The checked, absolute path of an image a tile set or layer uses."""
        full = self.resolve(path)
        if full not in self.image_checked:
            if not os.path.isfile(full):
                raise self.fail(RuntimeError, "%s uses the image %s, which does not exist" % (whose, full))
            try:
                size = _image_size(full)
            except (OSError, ValueError, struct.error) as error:
                raise self.fail(RuntimeError, "%s uses the image %s, which cannot be read (%s)"
                                % (whose, full, error)) from error
            self.image_checked[full] = size
        return full

    def read_tilesets(self, parsed, tmap):
        self.sets = []
        for firstgid in sorted(parsed.tilesets):
            source = parsed.tilesets[firstgid]
            tileset = TiledTileset()
            tileset.name = source.name
            tileset.firstgid = firstgid
            tileset.tile_count = source.tile_count
            tileset.tile_width = source.tile_width
            tileset.tile_height = source.tile_height
            tileset.properties = _props(source.properties)
            tileset.tile_properties = {tile_id: _props(tile.properties)
                                       for tile_id, tile in (source.tiles or {}).items() if tile.properties}
            tileset.image = None
            if source.image is not None:
                tileset.image = self.image(source.image, "tile set %r" % source.name)
                if tileset.image not in tmap.images:
                    tmap.images.append(tileset.image)
            else:
                for tile in (source.tiles or {}).values():
                    if tile.image is not None:
                        full = self.image(tile.image, "tile %d of tile set %r" % (tile.id, source.name))
                        if full not in tmap.images:
                            tmap.images.append(full)
            tileset._source = source
            self.sets.append(tileset)
        tmap.tilesets = self.sets
        self.firstgids = [tileset.firstgid for tileset in self.sets]

    def tile_image(self, tileset, local_id):
        """Texture, unflipped region and pixel size of one tile."""
        source = tileset._source
        if source.image is not None:
            columns = source.columns or 1
            if local_id >= max(source.tile_count, 1) and source.tile_count:
                return None
            column, row = local_id % columns, local_id // columns
            x = source.margin + column * (source.tile_width + source.spacing)
            y = source.margin + row * (source.tile_height + source.spacing)
            return tileset.image, (x, y, source.tile_width, source.tile_height), (source.tile_width, source.tile_height)
        tile = (source.tiles or {}).get(local_id)
        if tile is None or tile.image is None:
            return None
        texture = self.resolve(tile.image)
        width, height = self.image_checked[texture]
        return texture, (0, 0, width, height), (width, height)

    def look(self, gid, tmap):
        """How a global id (flags included) is drawn; built once per id."""
        look = self.looks.get(gid)
        if look is not None:
            return look
        bare = gid & _GID_MASK
        index = bisect.bisect_right(self.firstgids, bare) - 1
        if index < 0:
            raise self.fail(ValueError, "tile id %d belongs to no tile set" % bare)
        tileset = self.sets[index]
        local_id = bare - tileset.firstgid
        found = self.tile_image(tileset, local_id)
        if found is None:
            raise self.fail(ValueError, "tile id %d is not a tile of tile set %r" % (bare, tileset.name))
        texture, region, (width, height) = found
        source = tileset._source
        h, v, d = bool(gid & _FLIP_H), bool(gid & _FLIP_V), bool(gid & _FLIP_D)
        if source.tile_render_size == "grid":
            width, height = tmap.tile_width, tmap.tile_height
        look = _TileLook()
        look.texture = texture
        # Swapping the axes (the diagonal flag) is a quarter turn clockwise
        # of the image mirrored top to bottom; the horizontal and vertical
        # flags after it then mirror the turned image's other axis.
        mirror_x, mirror_y = (v, not h) if d else (h, v)
        look.flips = (mirror_x, mirror_y)
        look.region = self.flipped(region, mirror_x, mirror_y)
        look.rotation = -90.0 if d else 0.0
        scale = self.scale
        look.half_w, look.half_h = width * scale / 2, height * scale / 2
        shown_w, shown_h = (height, width) if d else (width, height)
        offset = source.tile_offset
        ox, oy = (offset.x, offset.y) if offset is not None else (0, 0)
        # Tiles sit on their cell's bottom-left corner (taller tiles rise above it).
        look.dx = (ox + shown_w / 2) * scale
        look.dy = -(tmap.tile_height + oy - shown_h / 2) * scale
        tile = (source.tiles or {}).get(local_id)
        look.boxes = []
        if tile is not None and isinstance(tile.objects, ObjectLayer):
            for shape in tile.objects.tiled_objects:
                if type(shape) is not _shapes.Rectangle or shape.size.width <= 0 or shape.size.height <= 0:
                    continue
                cx = shape.coordinates.x + shape.size.width / 2 - width / 2
                cy = shape.coordinates.y + shape.size.height / 2 - height / 2
                bw, bh = shape.size.width / 2, shape.size.height / 2
                if d:
                    cx, cy, bw, bh = cy, cx, bh, bw
                if h:
                    cx = -cx
                if v:
                    cy = -cy
                look.boxes.append((cx * scale, -cy * scale, bw * scale, bh * scale))
        look.full_box = bool(tileset.tile_properties.get(local_id, {}).get("collides") is True)
        look.frames = None
        if tile is not None and tile.animation:
            frames = []
            for frame in tile.animation:
                found = self.tile_image(tileset, frame.tile_id)
                if found is None:
                    raise self.fail(ValueError, "the animation of tile %d of tile set %r shows tile %d, which it "
                                    "does not have" % (local_id, tileset.name, frame.tile_id))
                frames.append((found[0], self.flipped(found[1], mirror_x, mirror_y), max(int(frame.duration), 0)))
            if sum(frame[2] for frame in frames) > 0:
                look.frames = frames
        self.looks[gid] = look
        return look

    @staticmethod
    def flipped(region, mirror_x, mirror_y):
        """A region mirrored: the engine keeps the rectangle, a negative size mirrors it."""
        x, y, width, height = region
        return (x, y, -width if mirror_x else width, -height if mirror_y else height)

    # -- spawning --------------------------------------------------------

    def load(self):
        parsed = self.parse()
        tmap = TiledMap()
        tmap.path = self.path
        tmap.orientation = parsed.orientation
        tmap.infinite = bool(parsed.infinite)
        tmap.width, tmap.height = parsed.map_size.width, parsed.map_size.height
        tmap.tile_width, tmap.tile_height = parsed.tile_size.width, parsed.tile_size.height
        if tmap.tile_width <= 0 or tmap.tile_height <= 0:
            raise self.fail(ValueError, "its tiles have no size (%d x %d)" % (tmap.tile_width, tmap.tile_height))
        tmap.tile_size = self.tile_size
        tmap.origin = self.origin
        tmap.properties = _props(parsed.properties)
        color = parsed.background_color
        tmap.background_color = None if color is None else (color.red, color.green, color.blue, color.alpha)
        tmap._scene = self.scene
        self.scale = self.tile_size / tmap.tile_width
        self.read_tilesets(parsed, tmap)
        self.plan = []
        self.flatten(parsed.layers, "", 0.0, 0.0, 1.0, (1.0, 1.0, 1.0), True, tmap)
        # Everything is read and checked; from here on a failure takes back
        # what was spawned.
        self.check_scene()
        try:
            self.spawn(tmap)
        except (ValueError, RuntimeError) as error:
            # The engine's own refusals (a region outside a tile set image
            # smaller than the set says) name the map too.
            tmap.kill()
            raise type(error)("Tiled map %s: %s" % (self.path, error)) from error
        except BaseException:
            tmap.kill()
            raise
        return tmap

    def check_scene(self):
        probe = self.scene.spawn_object(0, 0, 1, 1, _BOX_SHADER, False, 0)
        probe.set_rotation(1.0)
        turned = probe.rot == 1.0
        probe.kill()
        if not turned:
            raise self.fail(RuntimeError, "the scene is not the active one (a scene that is not active ignores "
                            "turns; make it active before loading)")

    def flatten(self, layers, prefix, off_x, off_y, opacity, tint, visible, tmap):
        for layer in layers:
            name = prefix + layer.name
            lx = off_x + (layer.offset.x if layer.offset else 0)
            ly = off_y + (layer.offset.y if layer.offset else 0)
            alpha = opacity * (1.0 if layer.opacity is None else layer.opacity)
            shown = visible and layer.visible is not False
            colour = layer.tint_color
            if colour is not None:
                tint = (tint[0] * colour.red / 255, tint[1] * colour.green / 255, tint[2] * colour.blue / 255)
            if isinstance(layer, LayerGroup):
                self.flatten(layer.layers or [], name + "/", lx, ly, alpha, tint, shown, tmap)
                continue
            entry = TiledLayer()
            entry.name = name
            entry.z = self.z_index + len(self.plan)
            entry.visible = shown
            entry.opacity = alpha
            entry.tint = tint
            entry.offset = (lx * self.scale, -ly * self.scale)
            entry.properties = _props(layer.properties)
            entry.sprites, entry.walls, entry.objects, entry._cells = [], [], [], None
            entry.width = entry.height = 0
            order = entry.properties.get("collision_order", tmap.properties.get("collision_order"))
            whole = isinstance(order, (int, float)) and not isinstance(order, bool) and math.isfinite(order) \
                and order == int(order)
            if order is not None and not whole:
                raise self.fail(ValueError, "layer %r: collision_order must be a whole number, not %r" % (name, order))
            order = None if order is None else int(order)
            if isinstance(layer, TileLayer):
                entry.kind = "tiles"
                cells = self.read_cells(layer, name)
                entry._cells = cells
                entry.width = layer.size.width if layer.size else tmap.width
                entry.height = layer.size.height if layer.size else tmap.height
                used = set()
                for chunk in cells:
                    used.update(chunk[4])
                used.discard(0)
                looks = {gid: self.look(gid, tmap) for gid in used}
                self.plan.append((entry, self.spawn_tiles, (cells, looks, lx, ly, order)))
            elif isinstance(layer, ObjectLayer):
                entry.kind = "objects"
                for shape in layer.tiled_objects:
                    if isinstance(shape, _shapes.Tile):
                        self.look(shape.gid, tmap)
                self.plan.append((entry, self.spawn_objects, (layer, lx, ly, order)))
            elif isinstance(layer, ImageLayer):
                entry.kind = "image"
                image = self.image(layer.image, "image layer %r" % name)
                if image not in tmap.images:
                    tmap.images.append(image)
                self.plan.append((entry, self.spawn_image, (image, lx, ly)))
            else:
                continue
            tmap.layers.append(entry)

    def read_cells(self, layer, name):
        """The tile layer's cells as (left, top, width, height, gids): one
        block for a finite layer, one per chunk of an infinite one, each
        with its global ids (flags included) row by row in a compact array."""
        blocks = []
        sources = ([(int(chunk.coordinates.x), int(chunk.coordinates.y), chunk.data) for chunk in layer.chunks]
                   if layer.chunks else [(0, 0, layer.data)] if layer.data else [])
        for left, top, rows in sources:
            width = max((len(values) for values in rows), default=0)
            gids = array.array("I")
            for values in rows:
                gids.extend(values)
                if len(values) < width:
                    gids.extend([0] * (width - len(values)))
            blocks.append((left, top, width, len(rows), gids))
        return blocks

    @staticmethod
    def shading(entry):
        """The shader and colour of a layer's sprites: plain unless the layer
        (or a group it is in) has an opacity below 1 or a tint colour."""
        if entry.opacity >= 1.0 and entry.tint == (1.0, 1.0, 1.0):
            return _TEXTURE_SHADER, None
        return _LAYER_SHADER, entry.tint + (max(entry.opacity, 0.0),)

    def spawn(self, tmap):
        for entry, spawner, arguments in self.plan:
            spawner(tmap, entry, *arguments)

    def spawn_tiles(self, tmap, entry, blocks, looks, lx, ly, order):
        spawn = self.scene.spawn_object
        sprites = entry.sprites
        keep = sprites.append
        scale = self.scale
        step_x, step_y = tmap.tile_width * scale, tmap.tile_height * scale
        base_x = self.origin[0] + lx * scale
        base_y = self.origin[1] - ly * scale
        z = entry.z
        collides = entry.properties.get("collides") is True
        drawn = entry.visible
        shader, colour = self.shading(entry)
        animations = {}
        # Most tiles only need a sprite with a texture and a region: those
        # take the short path, one tuple unpacked per tile.
        plain = drawn and not collides and colour is None
        fast = {gid: (look.half_w, look.half_h, look.dx, look.dy, look.texture, look.region,
                      not (look.rotation or look.boxes or look.full_box or look.frames is not None))
                for gid, look in looks.items()}
        for left, top, width, height, gids in blocks:
            index = 0
            for row in range(top, top + height):
                row_y = base_y - row * step_y
                for column in range(left, left + width):
                    gid = gids[index]
                    index += 1
                    if not gid:
                        continue
                    half_w, half_h, dx, dy, texture, region, simple = fast[gid]
                    if simple and plain:
                        sprite = spawn(base_x + column * step_x + dx, row_y + dy, half_w, half_h, shader, True, z)
                        keep(sprite)
                        sprite.use_texture(texture, 0)
                        sprite.set_region(*region)
                        continue
                    self.spawn_tile(tmap, entry, looks[gid], base_x + column * step_x + dx, row_y + dy, shader,
                                    colour, collides, order, animations, gid)
        self.add_animations(tmap, looks, animations)

    def spawn_tile(self, tmap, entry, look, x, y, shader, colour, collides, order, animations, gid):
        """One tile that is turned, tinted, animated or has boxes."""
        full = collides or look.full_box
        boxes = look.boxes
        if entry.visible:
            sprite = self.scene.spawn_object(x, y, look.half_w, look.half_h, shader, True, entry.z)
            entry.sprites.append(sprite)
            sprite.use_texture(look.texture, 0)
            sprite.set_region(*look.region)
            if look.rotation:
                sprite.set_rotation(look.rotation)
            if colour is not None:
                sprite.set_color(*colour)
            if look.frames is not None:
                animations.setdefault(gid, []).append(sprite)
        elif full or boxes:
            sprite = self.scene.spawn_object(x, y, look.half_w, look.half_h, _BOX_SHADER, False, entry.z)
            entry.walls.append(sprite)
        else:
            return
        if not (full or boxes):
            return
        if full:
            sprite.add_collision_box(0, 0, *((look.half_h, look.half_w) if look.rotation else
                                             (look.half_w, look.half_h)))
        else:
            for box in boxes:
                sprite.add_collision_box(*box)
        if order is not None:
            sprite.enable_auto_collides(order)
        if entry.visible:
            entry.walls.append(sprite)
        tmap.walls.append(sprite)

    def add_animations(self, tmap, looks, animations):
        for gid, sprites in animations.items():
            frames = looks[gid].frames
            animation = _Animation()
            animation.frames = [(texture, region) for texture, region, _ in frames]
            ends, total = [], 0
            for _, _, duration in frames:
                total += duration
                ends.append(total)
            animation.frames_end = ends
            animation.total = total
            animation.current = 0
            animation.sprites = sprites
            # Two map layers showing the same animated tile share one clock,
            # as Tiled plays them.
            for other in tmap._animations:
                if other.frames == animation.frames and other.frames_end == ends:
                    other.sprites.extend(sprites)
                    break
            else:
                tmap._animations.append(animation)
            if frames[0][0] != looks[gid].texture:
                for sprite in sprites:
                    sprite.use_texture(frames[0][0], 0)
            for sprite in sprites:
                sprite.set_region(*animation.frames[0][1])

    def world(self, px, py):
        return self.origin[0] + px * self.scale, self.origin[1] - py * self.scale

    def spawn_objects(self, tmap, entry, layer, lx, ly, order):
        scale = self.scale
        layer_walls = entry.properties.get("collides") is True
        for shape in layer.tiled_objects:
            obj = MapObject()
            obj.id = shape.id
            obj.name = shape.name or ""
            obj.type = shape.class_ or ""
            obj.layer = entry.name
            obj.properties = _props(shape.properties)
            obj.visible = bool(shape.visible)
            px, py = shape.coordinates.x + lx, shape.coordinates.y + ly
            obj.x, obj.y = self.world(px, py)
            width, height = shape.size.width, shape.size.height
            obj.width, obj.height = width * scale, height * scale
            angle = float(shape.rotation or 0.0)
            obj.rotation = -angle
            obj.points, obj.text, obj.gid, obj.sprite, obj.wall = None, None, None, None, None
            cos, sin = math.cos(math.radians(angle)), math.sin(math.radians(angle))

            def turned(dx, dy):  # a pixel offset from the anchor, turned as Tiled turns the object
                return self.world(px + dx * cos - dy * sin, py + dx * sin + dy * cos)

            kind = type(shape)
            if kind is _shapes.Point:
                obj.kind = "point"
                obj.center = (obj.x, obj.y)
            elif kind in (_shapes.Polygon, _shapes.Polyline):
                obj.kind = "polygon" if kind is _shapes.Polygon else "polyline"
                obj.points = [turned(point.x, point.y) for point in shape.points]
                xs, ys = [p[0] for p in obj.points], [p[1] for p in obj.points]
                obj.center = ((min(xs) + max(xs)) / 2, (min(ys) + max(ys)) / 2) if xs else (obj.x, obj.y)
            elif kind is _shapes.Tile:
                obj.kind = "tile"
                obj.gid = shape.gid & _GID_MASK
                obj.center = turned(width / 2, -height / 2)
            else:
                obj.kind = {_shapes.Ellipse: "ellipse", _shapes.Text: "text"}.get(kind, "rectangle")
                if kind is _shapes.Text:
                    obj.text = shape.text
                obj.center = turned(width / 2, height / 2)
            if obj.kind == "tile" and entry.visible and obj.visible:
                look = self.look(shape.gid, tmap)
                # A tile object is stretched to the object's size.
                source_w, source_h = (look.half_w * 2, look.half_h * 2)
                fit_x = obj.width / source_w if source_w else 1.0
                fit_y = obj.height / source_h if source_h else 1.0
                shader, colour = self.shading(entry)
                sprite = self.scene.spawn_object(obj.center[0], obj.center[1], look.half_w * fit_x,
                                                 look.half_h * fit_y, shader, True, entry.z)
                tmap._spawned.append(sprite)
                if colour is not None:
                    sprite.set_color(*colour)
                sprite.use_texture(look.texture, 0)
                sprite.set_region(*look.region)
                if look.rotation or obj.rotation:
                    sprite.set_rotation(look.rotation + obj.rotation)
                obj.sprite = sprite
                entry.sprites.append(sprite)
                if look.frames is not None:
                    self.add_animations(tmap, {shape.gid: look}, {shape.gid: [sprite]})
            wall = obj.kind == "rectangle" and (layer_walls or obj.properties.get("collides") is True)
            if wall and obj.width > 0 and obj.height > 0:
                # Boxes do not turn: a turned rectangle gives the box around its middle, unturned.
                cx, cy = obj.center
                sprite = self.scene.spawn_object(cx, cy, obj.width / 2, obj.height / 2, _BOX_SHADER, False, entry.z)
                tmap._spawned.append(sprite)
                sprite.add_collision_box(0, 0, obj.width / 2, obj.height / 2)
                if order is not None:
                    sprite.enable_auto_collides(order)
                obj.wall = sprite
                entry.walls.append(sprite)
                tmap.walls.append(sprite)
            entry.objects.append(obj)
            tmap.objects.append(obj)

    def spawn_image(self, tmap, entry, image, lx, ly):
        if not entry.visible:
            return
        width, height = self.image_checked[image]
        x, y = self.world(lx + width / 2, ly + height / 2)
        shader, colour = self.shading(entry)
        sprite = self.scene.spawn_object(x, y, width * self.scale / 2, height * self.scale / 2, shader, True, entry.z)
        tmap._spawned.append(sprite)
        if colour is not None:
            sprite.set_color(*colour)
        sprite.use_texture(image, 0)
        entry.sprites.append(sprite)


def load_map(scene, path, tile_size=16.0, origin=(0.0, 0.0), z_index=0):
    """Loads a Tiled map (TMX or JSON, orthogonal) into `scene`, which must be
    the active scene, and returns a TiledMap.

    tile_size: world units of one map tile's width (pixels scale evenly);
    origin: the world point of the map's top-left corner; z_index: the z
    index of the first layer, each later layer one above.

    Raises RuntimeError (a missing or unreadable map, tile set or image; a
    scene that is not active) or ValueError (a broken file, an orientation
    other than orthogonal, a tile id no tile set has), naming the file and
    what was wrong; nothing of the map is left in the scene then. A scene
    that is no Scene raises TypeError, bad arguments ValueError."""
    if not callable(getattr(scene, "spawn_object", None)):
        raise TypeError("scene must be a velmora Scene, not %s" % type(scene).__name__)
    if not isinstance(tile_size, (int, float)) or isinstance(tile_size, bool) or not math.isfinite(tile_size) \
            or tile_size <= 0:
        raise ValueError("tile_size must be a finite number above 0, not %r" % (tile_size,))
    try:
        ox, oy = origin
        ox, oy = float(ox), float(oy)
    except (TypeError, ValueError):
        raise ValueError("origin must be a pair of numbers, not %r" % (origin,)) from None
    if not (math.isfinite(ox) and math.isfinite(oy)):
        raise ValueError("origin must be finite, not %r" % (origin,))
    if not isinstance(z_index, int) or isinstance(z_index, bool):
        raise ValueError("z_index must be an int, not %r" % (z_index,))
    if not isinstance(path, (str, os.PathLike)):
        raise ValueError("path must be a str or a path, not %r" % (path,))
    return _Loader(scene, path, tile_size, (ox, oy), z_index).load()
