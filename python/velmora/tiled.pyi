# Types of velmora.tiled: levels from Tiled maps.
import os
from typing import Any

from velmora import Object, Scene

__all__ = ["load_map", "TiledMap", "TiledLayer", "TiledTileset", "MapObject"]

class MapObject:
    id: int
    name: str
    type: str
    kind: str
    layer: str
    x: float
    y: float
    width: float
    height: float
    rotation: float
    center: tuple[float, float]
    points: list[tuple[float, float]] | None
    text: str | None
    gid: int | None
    properties: dict[str, Any]
    visible: bool
    sprite: Object | None
    wall: Object | None

class TiledLayer:
    name: str
    kind: str
    z: int
    visible: bool
    opacity: float
    tint: tuple[float, float, float]
    offset: tuple[float, float]
    properties: dict[str, Any]
    sprites: list[Object]
    walls: list[Object]
    objects: list[MapObject]
    width: int
    height: int
    def tile_at(self, column: int, row: int) -> int: ...

class TiledTileset:
    name: str
    firstgid: int
    tile_count: int
    tile_width: int
    tile_height: int
    image: str | None
    properties: dict[str, Any]
    tile_properties: dict[int, dict[str, Any]]

class TiledMap:
    path: str
    orientation: str
    infinite: bool
    width: int
    height: int
    tile_width: int
    tile_height: int
    tile_size: float
    origin: tuple[float, float]
    properties: dict[str, Any]
    background_color: tuple[int, int, int, int] | None
    layers: list[TiledLayer]
    tilesets: list[TiledTileset]
    objects: list[MapObject]
    walls: list[Object]
    images: list[str]
    def __init__(self) -> None: ...
    def layer(self, name: str) -> TiledLayer: ...
    def objects_named(self, name: str) -> list[MapObject]: ...
    def objects_of_type(self, type_name: str) -> list[MapObject]: ...
    def tile_properties(self, gid: int) -> dict[str, Any]: ...
    def cell_at(self, x: float, y: float) -> tuple[int, int]: ...
    def cell_center(self, column: int, row: int) -> tuple[float, float]: ...
    def update(self, dt: float) -> None: ...
    def kill(self) -> None: ...

def load_map(scene: Scene, path: str | os.PathLike[str], tile_size: float = 16.0,
             origin: tuple[float, float] = (0.0, 0.0), z_index: int = 0) -> TiledMap: ...
