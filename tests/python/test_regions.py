"""Rectangles of an image: Object.set_region and .region, texture sizes and
filtering, and velmora.SpriteSheet, as the player sees them on the Xvfb
screen.

The window is 320 x 240 pixels; the world is 200 units tall, so one unit is
1.2 pixels and world (0, 0) is pixel (160, 120). Every texel of the sheets
made here has a colour of its own: red counts its column, green its row.
"""
import pytest

import screen

pytestmark = pytest.mark.skipif(not screen.screen_file(), reason="needs the Xvfb screen file")

TEXTURE = "@embed/Shaders/Texture"
BACKGROUND = (0, 0, 0)


def texel_colour(x, y):
    return (8 * x + 4, 16 * y + 8, 200)


def which_texel(colour):
    """The texel (column, row) a colour of texel_colour names, or None."""
    r, g, b = colour
    if abs(b - 200) > 3:
        return None
    x, y = round((r - 4) / 8), round((g - 8) / 16)
    if abs(8 * x + 4 - r) > 2 or abs(16 * y + 8 - g) > 2:
        return None
    return x, y


def make_sheet(path, width=32, height=16):
    """An image of width x height texels, each of its own colour: by default
    a sheet of 4 x 2 tiles of 8 x 8."""
    rows = [b"".join(bytes(texel_colour(x, y)) for x in range(width)) for y in range(height)]
    screen.write_png(str(path), width, height, rows)
    return str(path)


def to_pixel(x, y, camera=(0.0, 0.0), zoom=1.0):
    return (round(160 + 1.2 * zoom * (x - camera[0])), round(120 - 1.2 * zoom * (y - camera[1])))


@pytest.fixture
def scene(app):
    app.set_clear_color(0, 0, 0, 1)
    return app.make_new_scene()


@pytest.fixture
def sheet(tmp_path):
    return make_sheet(tmp_path / "sheet.png")


def textured(scene, path, half, x=0.0, y=0.0):
    obj = scene.spawn_object(x, y, half, half, TEXTURE, True, 0)
    obj.use_texture(path, 1)
    return obj


def cells_seen(app, half, columns, rows):
    """The texel seen at the centre of each of columns x rows equal cells of
    a sprite of half extents `half` at the origin, row by row from the top."""
    app.render()
    shot = screen.grab()
    seen = []
    for j in range(rows):
        for i in range(columns):
            x = -half + (i + 0.5) * 2 * half / columns
            y = half - (j + 0.5) * 2 * half / rows
            seen.append(which_texel(shot.pixel(*to_pixel(x, y))))
    return seen


def test_texture_size_reads_the_image_once_and_names_unreadable_paths(app, tmp_path, sheet, capfd):
    assert app.get_texture_size(sheet) == (32, 16)
    assert app.get_texture_size(sheet) == (32, 16)
    assert app.get_texture_size("@embed/Textures/Default") == (500, 500)
    missing = str(tmp_path / "missing.png")
    with pytest.raises(RuntimeError, match="missing.png"):
        app.get_texture_size(missing)
    not_an_image = tmp_path / "notes.png"
    not_an_image.write_text("hello")
    with pytest.raises(RuntimeError, match="notes.png"):
        app.get_texture_size(str(not_an_image))
    capfd.readouterr()
    # The cache is the one drawing reads: using the texture now reads nothing
    # (a removed file would otherwise draw black and say so).
    import os
    os.remove(sheet)
    scene = app.make_new_scene()
    obj = textured(scene, sheet, 40)
    obj.set_region(8, 0, 8, 8)
    assert obj.region == (8, 0, 8, 8)
    app.render()
    assert "Could not load" not in capfd.readouterr().err


def test_texture_calls_need_an_initialised_application(vm):
    app = vm.Application("regions", "@embed/Font/Default")
    for call in (lambda: app.get_texture_size("x.png"), lambda: app.set_texture_filter("x.png", False)):
        with pytest.raises(RuntimeError, match="init"):
            call()


@pytest.mark.parametrize("region, expected", [
    # region (x, y, w, h) -> the texel at each cell of a 4 x 2 grid over the sprite
    ((0, 0, 4, 2), [(0, 0), (1, 0), (2, 0), (3, 0), (0, 1), (1, 1), (2, 1), (3, 1)]),
    ((28, 14, 4, 2), [(28, 14), (29, 14), (30, 14), (31, 14), (28, 15), (29, 15), (30, 15), (31, 15)]),
    # mirrored: the same rectangle, left and right (or top and bottom) swapped
    ((8, 8, -4, 2), [(11, 8), (10, 8), (9, 8), (8, 8), (11, 9), (10, 9), (9, 9), (8, 9)]),
    ((8, 8, 4, -2), [(8, 9), (9, 9), (10, 9), (11, 9), (8, 8), (9, 8), (10, 8), (11, 8)]),
    ((8, 8, -4, -2), [(11, 9), (10, 9), (9, 9), (8, 9), (11, 8), (10, 8), (9, 8), (8, 8)]),
])
@pytest.mark.parametrize("smooth", [False, True])
def test_region_shows_exactly_its_texels_corners_included(app, scene, sheet, region, expected, smooth):
    app.set_texture_filter(sheet, smooth)
    obj = textured(scene, sheet, 60)
    obj.set_region(*region)
    assert obj.region == region
    # Cell centres are texel centres: linear filtering samples them exactly too.
    assert cells_seen(app, 60, 4, 2) == expected


def test_use_texture_resets_the_region_and_regions_keep_their_batch(app, scene, sheet, tmp_path):
    obj = textured(scene, sheet, 60)
    assert obj.region == (0, 0, 32, 16)
    obj.set_region(4, 4, 2, 2)
    other = make_sheet(tmp_path / "other.png", 8, 4)
    obj.use_texture(other, 1)
    assert obj.region == (0, 0, 8, 4)
    assert cells_seen(app, 60, 8, 4) == [(x, y) for y in range(4) for x in range(8)]
    untextured = scene.spawn_object(0, 0, 5, 5, "@embed/Shaders/Basic", False, 0)
    assert untextured.region == (0, 0, 0, 0)
    untextured.set_region(1, 2, 3, 4)  # kept, though nothing is drawn from it
    assert untextured.region == (1, 2, 3, 4)
    obj.kill()
    assert obj.region == (0, 0, 0, 0)
    obj.set_region(0, 0, 1, 1)  # a dead handle ignores writes


@pytest.mark.parametrize("args, named", [
    ((float("nan"), 0, 8, 8), "x"),
    ((0, float("inf"), 8, 8), "y"),
    ((0, 0, float("nan"), 8), "width"),
    ((0, 0, 8, float("-inf")), "height"),
    ((0, 0, 0, 8), "width"),
    ((0, 0, 8, 0), "height"),
    ((-1, 0, 8, 8), "x"),
    ((28, 0, 8, 8), "width"),
    ((28, 0, -8, 8), "width"),
    ((0, 10, 8, 8), "height"),
    ((0, -0.5, 8, 8), "y"),
])
def test_bad_regions_raise_value_error_naming_the_argument_and_change_nothing(app, scene, sheet, args, named):
    obj = textured(scene, sheet, 10)
    obj.set_region(8, 0, 8, 8)
    with pytest.raises(ValueError, match=r"\b%s\b" % named):
        obj.set_region(*args)
    assert obj.region == (8, 0, 8, 8)


@pytest.mark.parametrize("zoom_camera", [(0.0, 0.0), (0.37, 0.61), (-0.13, 0.29), (0.5, -0.5), (0.71, 0.05)])
def test_nearest_region_at_8x_never_shows_a_neighbouring_texel(app, scene, sheet, zoom_camera):
    """An 8 x 8 tile in the middle of the sheet, 8 screen pixels per texel,
    under fractional camera positions: every pixel of the sprite is one of the
    tile's 64 texels, and each of them shows."""
    app.set_texture_filter(sheet, False)
    half = 8 * 8 / 1.2 / 2  # 64 pixels wide at zoom 1
    obj = textured(scene, sheet, half, 0.0, 0.0)
    obj.set_region(8, 8, 8, 8)
    camera = scene.get_camera()
    camera.move_to(*zoom_camera)
    app.render()
    shot = screen.grab()
    left, top = to_pixel(-half, half, zoom_camera)
    right, bottom = to_pixel(half, -half, zoom_camera)
    tile = {(x, y) for x in range(8, 16) for y in range(8, 16)}
    seen = set()
    for py in range(top - 2, bottom + 3):
        for px in range(left - 2, right + 3):
            colour = shot.pixel(px, py)
            if colour == BACKGROUND:
                continue
            texel = which_texel(colour)
            assert texel in tile, ((px, py), colour, texel)
            seen.add(texel)
    assert seen == tile


def test_filter_applies_to_every_sprite_of_the_texture_now_and_later(app, scene, tmp_path):
    # A 2 x 1 image, black and white, stretched: linear filtering blends in
    # the middle, nearest does not.
    path = str(tmp_path / "two.png")
    screen.write_png(path, 2, 1, [bytes((0, 0, 0, 255, 255, 255))])
    before = textured(scene, path, 50, -50, 0)
    app.set_texture_filter(path, False)
    after = textured(scene, path, 50, 50, 0)

    def middles():
        app.render()
        shot = screen.grab()
        return [shot.pixel(*to_pixel(x, 0)) for x in (-52, 48)]

    # Just left of each sprite's middle: the black texel under nearest, a grey under linear.
    for colour in middles():
        assert colour == (0, 0, 0) or max(colour) <= 2, colour
    app.set_texture_filter(path, True)
    for colour in middles():
        assert 20 < colour[0] < 235, colour
    assert before.alive and after.alive


def test_sheet_regions_by_frame_index(app, scene, sheet):
    import velmora
    frames = velmora.SpriteSheet(sheet, 8, 8)
    assert frames.count == len(frames) == 8
    assert frames.columns == 4 and frames.rows == 2
    assert [frames.region(i) for i in (0, 1, 3, 4, 7)] == [
        (0, 0, 8, 8), (8, 0, 8, 8), (24, 0, 8, 8), (0, 8, 8, 8), (24, 8, 8, 8)]
    assert frames.region(-1) == frames.region(7)
    with pytest.raises(IndexError, match="8"):
        frames.region(8)
    spaced = velmora.SpriteSheet(sheet, 6, 6, margin=1, spacing=2)
    # 1 + 4 * 6 + 3 * 2 = 31 <= 32 - 1 across, 1 + 2 * 6 + 2 = 15 <= 16 - 1 down
    assert (spaced.columns, spaced.rows) == (4, 2)
    assert spaced.region(5) == (9, 9, 6, 6)


@pytest.mark.parametrize("args, named", [
    ((0, 8), "frame_width"), ((8, -1), "frame_height"), ((8, 8, -1), "margin"), ((8, 8, 0, -2), "spacing"),
    ((33, 8), "frame_width"), ((8, 8, 16), "margin"), ((8.5, 8), "frame_width"),
])
def test_sheet_rejects_bad_grids(app, sheet, args, named):
    import velmora
    with pytest.raises(ValueError, match=named):
        velmora.SpriteSheet(sheet, *args)


def test_sheet_animation_steps_through_the_frames(app, scene, sheet):
    import velmora
    frames = velmora.SpriteSheet(sheet, 8, 8)
    obj = scene.spawn_object(0, 0, 40, 40, TEXTURE, True, 0)
    for frame in (0, 5, 2, 7):
        frames.apply(obj, frame)
        assert obj.region == frames.region(frame)
        column, row = frame % 4, frame // 4
        seen = cells_seen(app, 40, 8, 8)
        assert seen == [(8 * column + x, 8 * row + y) for y in range(8) for x in range(8)], frame
