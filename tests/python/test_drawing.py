"""What the player sees: sprites, textures, z-order, transforms and the
camera, read back from the Xvfb screen.

The window is 320 x 240 pixels at the screen's top-left corner; the world is
200 units tall, so one unit is 1.2 pixels and world (0, 0) is pixel (160, 120).
"""
import math
import time

import pytest

import screen

pytestmark = pytest.mark.skipif(not screen.screen_file(), reason="needs the Xvfb screen file")

BASIC = "@embed/Shaders/Basic"
TEXTURE = "@embed/Shaders/Texture"
BLACK = (0, 0, 0)
RED = (255, 0, 0)
BLUE = (0, 0, 255)
MAGENTA = (253, 0, 253)


def to_pixel(x, y, camera=(0.0, 0.0), zoom=1.0):
    return (round(160 + 1.2 * zoom * (x - camera[0])), round(120 - 1.2 * zoom * (y - camera[1])))


def look(app, *points, **view):
    app.render()
    shot = screen.grab()
    return [shot.pixel(*to_pixel(x, y, **view)) for x, y in points]


def close(got, expected, tolerance=3):
    return all(abs(g - e) <= tolerance for g, e in zip(got, expected))


@pytest.fixture
def scene(app):
    app.set_clear_color(0, 0, 0, 1)
    return app.make_new_scene()


def test_basic_object_is_invisible_until_coloured(app, scene):
    obj = scene.spawn_object(0, 0, 20, 20, BASIC, False, 0)
    assert look(app, (0, 0)) == [BLACK]
    obj.set_color(1, 0, 0, 1)
    inside, outside = look(app, (0, 0), (30, 0))
    assert close(inside, RED) and outside == BLACK
    obj.set_color(0, 0, 1, 0.5)  # alpha blends over the clear colour
    assert close(look(app, (0, 0))[0], (0, 0, 128))


def test_default_texture_checkerboard_and_tint(app, scene):
    obj = scene.spawn_object(0, 0, 50, 50, TEXTURE, True, 0)
    quarters = [(-25, 25), (25, 25), (-25, -25), (25, -25)]  # TL, TR, BL, BR
    got = look(app, *quarters)
    assert [close(p, e, 4) for p, e in zip(got, [MAGENTA, BLACK, BLACK, MAGENTA])] == [True] * 4, got
    # Alpha is the tint strength: full green tint shows the luminance in green.
    obj.set_color(0, 1, 0, 1)
    luminance = (0.299 * 253 + 0.114 * 253) / 255
    tinted = look(app, (-25, 25))[0]
    assert close(tinted, (0, round(255 * luminance), 0), 4), tinted
    obj.set_color(0, 1, 0, 0.5)  # half way between texture and tint
    half = look(app, (-25, 25))[0]
    assert close(half, (126, round(255 * luminance / 2), 126), 4), half


def test_lower_z_is_drawn_underneath(app, scene):
    for first_z, second_z, expected in [(1, 0, RED), (0, 1, BLUE)]:
        red = scene.spawn_object(0, 0, 20, 20, BASIC, False, first_z)
        blue = scene.spawn_object(10, 0, 20, 20, BASIC, False, second_z)
        red.set_color(1, 0, 0, 1)
        blue.set_color(0, 0, 1, 1)
        overlap, red_only, blue_only = look(app, (5, 0), (-15, 0), (25, 0))
        assert close(overlap, expected) and close(red_only, RED) and close(blue_only, BLUE)
        red.kill()
        blue.kill()
    assert look(app, (5, 0)) == [BLACK]


def test_rotation_and_scale(app, scene):
    bar = scene.spawn_object(0, 0, 50, 5, BASIC, False, 0)
    bar.set_color(1, 0, 0, 1)
    assert [close(p, RED) for p in look(app, (40, 0), (0, 40))] == [True, False]
    bar.set_rotation(90)
    assert [close(p, RED) for p in look(app, (40, 0), (0, 40))] == [False, True]
    bar.set_rotation(0)
    bar.set_scale(1, 4)  # now 50 x 20 half extents
    assert [close(p, RED) for p in look(app, (0, 15), (0, 25))] == [True, False]


def test_camera_move_and_zoom(app, scene):
    obj = scene.spawn_object(50, 0, 5, 5, BASIC, False, 0)
    obj.set_color(1, 0, 0, 1)
    camera = scene.get_camera()
    camera.move(50, 0)
    assert close(look(app, (50, 0), camera=(50, 0))[0], RED)
    app.render()
    assert close(screen.grab().pixel(160, 120), RED)  # centre of the window
    camera.move_to(0, 0)
    camera.zoom(2)
    app.render()
    shot = screen.grab()
    x, y = to_pixel(50, 0, zoom=2)
    assert x == 280 and close(shot.pixel(x, y), RED)
    assert shot.pixel(*to_pixel(50, 0)) == BLACK  # not where zoom 1 would put it
    # Half extents of 5 units are 12 pixels at zoom 2.
    assert close(shot.pixel(x + 10, y), RED) and shot.pixel(x + 14, y) == BLACK


def test_camera_follows_with_frame_rate_independent_smoothing(app, scene):
    target = scene.spawn_object(100, 0, 5, 5, BASIC, False, 0)
    target.set_color(1, 0, 0, 1)
    camera = scene.get_camera()
    camera.follow(target)
    app.render()  # the first frame's delta counts from init
    expected = camera.pos_v.x
    assert 0 < expected < 100
    for _ in range(5):
        app.render()
        dt = app.get_delta_time()
        expected += (1 - math.exp(-5 * dt)) * (100 - expected)
        assert camera.pos_v.x == pytest.approx(expected, rel=1e-4, abs=1e-3)
    # It gets there in the end (about 1.8 s of frames from 100 units away to
    # 0.01), and the sprite is then in the middle.
    deadline = time.monotonic() + 10
    while abs(camera.pos_v.x - 100) >= 0.01 and time.monotonic() < deadline:
        app.render()
    assert camera.pos_v.x == pytest.approx(100, abs=0.01)
    app.render()
    assert close(screen.grab().pixel(160, 120), RED)
    target.kill()
    app.render()
    stop = camera.pos_v.x
    app.render()
    assert camera.pos_v.x == stop


def test_use_texture(app, scene, tmp_path):
    green = str(tmp_path / "green.png")
    screen.write_png(green, 4, 4, [bytes((0, 200, 0)) * 4] * 4)
    textured = scene.spawn_object(-40, 0, 20, 20, TEXTURE, True, 0)
    plain = scene.spawn_object(40, 0, 20, 20, BASIC, False, 0)
    plain.set_color(1, 0, 0, 1)
    textured.use_texture(texture_source_path=green, slot=0)
    plain.use_texture(green, 0)  # untextured: the path is stored, nothing shows
    left, right = look(app, (-40, 0), (40, 0))
    assert close(left, (0, 200, 0)) and close(right, RED), (left, right)
    # An unreadable file gives an empty texture, which samples as opaque black.
    textured.use_texture(str(tmp_path / "missing.png"), 1)
    app.set_clear_color(0, 0, 1, 1)
    assert look(app, (-40, 0), (-70, 0)) == [BLACK, BLUE]
