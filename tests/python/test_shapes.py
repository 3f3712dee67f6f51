"""Lines, rectangles, circles and polygons (Scene and UIManager draw_*), as
the player sees them on the Xvfb screen: where they cover, in what order
they are drawn against sprites, world texts and UI texts, and that they last
one frame.

The window is 320 x 240 pixels; the world is 200 units tall, so one unit is
1.2 pixels and world (0, 0) is pixel (160, 120). UI shapes are in
framebuffer pixels from the bottom-left corner.
"""
import pytest

import screen

pytestmark = pytest.mark.skipif(not screen.screen_file(), reason="needs the Xvfb screen file")

BLACK = (0, 0, 0)
RED = (255, 0, 0)
GREEN = (0, 255, 0)
BLUE = (0, 0, 255)
WHITE = (255, 255, 255)


def to_pixel(x, y):
    return (round(160 + 1.2 * x), round(120 - 1.2 * y))


def close(got, expected, tolerance=3):
    return all(abs(g - e) <= tolerance for g, e in zip(got, expected))


@pytest.fixture
def scene(app):
    app.set_clear_color(0, 0, 0, 1)
    return app.make_new_scene()


def frame(app):
    app.render()
    return screen.grab()


RED_RGBA = (1, 0, 0, 1)

# (what to draw, world points inside, world points outside)
WORLD_CASES = {
    "filled rect": (lambda s: s.draw_rect(0, 0, 20, 10, *RED_RGBA),
                    [(0, 0), (18, 8), (-18, -8)], [(23, 0), (0, 13)]),
    "rotated rect": (lambda s: s.draw_rect(0, 0, 30, 5, *RED_RGBA, rotation=90),
                     [(0, 27), (0, -27)], [(27, 0), (-27, 0)]),
    "outlined rect": (lambda s: s.draw_rect(0, 0, 40, 30, *RED_RGBA, outline=5),
                      [(37.5, 0), (-37.5, 10), (0, 27.5), (10, -27.5)], [(0, 0), (32, 0), (0, 22), (43, 0)]),
    "thick line": (lambda s: s.draw_line(-50, 0, 50, 0, 10, *RED_RGBA),
                   [(0, 4), (0, -4), (-48, 0), (48, 0)], [(0, 6.5), (0, -6.5), (-53, 0), (53, 0)]),
    "diagonal line": (lambda s: s.draw_line(-30, -30, 30, 30, 4, *RED_RGBA),
                      [(0, 0), (20, 20), (-25, -25)], [(5, -5), (34, 34)]),
    "circle": (lambda s: s.draw_circle(0, 0, 50, *RED_RGBA),
               [(47, 0), (0, -47), (-33, 33)], [(53, 0), (0, 53), (37, 37)]),
    "ring": (lambda s: s.draw_circle(0, 0, 50, *RED_RGBA, outline=8),
             [(46, 0), (0, -46), (-30, -30)], [(0, 0), (38, 0), (54, 0)]),
    "few-sided circle": (lambda s: s.draw_circle(0, 0, 50, *RED_RGBA, segments=4),
                         [(45, 0), (0, 45)], [(30, 30), (-30, -30)]),
    # An L: its notch (top right) stays empty, whichever way it is wound.
    "concave polygon": (lambda s: s.draw_polygon([(-40, -40), (40, -40), (40, 0), (0, 0), (0, 40), (-40, 40)],
                                                 *RED_RGBA),
                        [(-20, 20), (20, -20), (-20, -20), (35, -5)], [(20, 20), (5, 5), (35, 35)]),
    "clockwise polygon": (lambda s: s.draw_polygon([(-40, -40), (-40, 40), (0, 40), (0, 0), (40, 0), (40, -40)],
                                                   *RED_RGBA),
                          [(-20, 20), (20, -20)], [(20, 20), (5, 5)]),
    "outlined polygon": (lambda s: s.draw_polygon([(-40, -40), (40, -40), (40, 40), (-40, 40)], *RED_RGBA,
                                                  outline=6),
                         [(-37, 0), (37, 0), (0, 37)], [(0, 0), (-30, 0), (0, 44)]),
}


@pytest.mark.parametrize("name", list(WORLD_CASES))
def test_world_shapes_cover_what_they_should(app, scene, name):
    draw, inside, outside = WORLD_CASES[name]
    draw(scene)
    shot = frame(app)
    for point in inside:
        assert close(shot.pixel(*to_pixel(*point)), RED), (name, point, shot.pixel(*to_pixel(*point)))
    for point in outside:
        assert shot.pixel(*to_pixel(*point)) == BLACK, (name, point)


def test_circle_radius_on_screen_follows_the_camera(app, scene):
    camera = scene.get_camera()
    camera.zoom(2)
    camera.move_to(10, 0)
    scene.draw_circle(10, 0, 40, *RED_RGBA)
    shot = frame(app)
    # 40 units at zoom 2 are 96 pixels from the window's centre.
    for dx, expected in [(93, RED), (-93, RED), (99, BLACK), (-99, BLACK)]:
        got = shot.pixel(160 + dx, 120)
        assert close(got, expected), (dx, got)
    assert close(shot.pixel(160, 120 - 93), RED) and shot.pixel(160, 120 - 99) == BLACK


def test_shapes_last_one_frame_and_come_in_call_order(app, scene):
    scene.draw_rect(0, 0, 20, 20, 1, 0, 0, 1)
    scene.draw_rect(0, 0, 10, 10, 0, 0, 1, 1)   # later: over the red one
    scene.draw_rect(0, 0, 5, 5, 0, 1, 0, 0.5)   # half-transparent green over blue
    shot = frame(app)
    assert close(shot.pixel(*to_pixel(15, 0)), RED)
    assert close(shot.pixel(*to_pixel(8, 0)), BLUE)
    assert close(shot.pixel(*to_pixel(0, 0)), (0, 128, 128), 4)
    assert frame(app).pixel(*to_pixel(15, 0)) == BLACK


def test_shapes_of_an_inactive_scene_or_layer_are_not_drawn_later(app, scene):
    scene.draw_rect(0, 0, 20, 20, *RED_RGBA)
    ui = app.make_new_ui()
    ui.draw_rect(20, 20, 10, 10, *RED_RGBA)
    other_ui = app.make_new_ui()  # now the active layer
    app.set_active_scene(app.make_new_scene())
    shot = frame(app)
    assert shot.pixel(*to_pixel(0, 0)) == BLACK and shot.pixel(20, 240 - 21) == BLACK
    app.set_active_scene(scene)
    app.set_active_ui(ui)
    shot = frame(app)
    assert shot.pixel(*to_pixel(0, 0)) == BLACK and shot.pixel(20, 240 - 21) == BLACK
    assert other_ui is not ui


def test_ui_shapes_are_in_framebuffer_pixels_from_the_bottom_left(app, scene):
    ui = app.make_new_ui()
    ui.draw_rect(30, 20, 10, 5, *RED_RGBA)           # x 20..40, y 15..25 from the bottom
    ui.draw_line(100, 100, 200, 100, 4, 0, 1, 0, 1)  # y 98..102
    ui.draw_circle(250, 200, 20, 0, 0, 1, 1)
    ui.draw_polygon([(0, 239), (20, 239), (0, 219)], 1, 1, 1, 1)
    shot = frame(app)

    def at(x, y):  # framebuffer pixel centre (x + 0.5, y + 0.5) from the bottom-left
        return shot.pixel(x, 239 - y)

    assert close(at(21, 16), RED) and close(at(38, 23), RED)
    assert at(18, 20) == BLACK and at(30, 27) == BLACK
    assert close(at(150, 100), GREEN) and at(150, 104) == BLACK
    assert close(at(250, 218), BLUE) and at(250, 222) == BLACK
    assert close(at(2, 237), WHITE) and at(18, 225) == BLACK


def texts_region(shot, left, top, right, bottom):
    return {shot.pixel(x, y) for x in range(left, right) for y in range(top, bottom)}


def test_draw_order_sprites_world_texts_shapes_ui_shapes_ui_texts(app, scene, vm):
    """From the bottom: sprites, world texts, world shapes, UI shapes, UI texts."""
    sprite = scene.spawn_object(0, 0, 60, 60, "@embed/Shaders/Basic", False, 10)
    sprite.set_color(1, 0, 0, 1)
    label = scene.spawn_text_object(-50, -20, "WWWW", 40)
    label.set_color(1, 1, 1, 1)
    ui = app.make_new_ui()
    ui_text = ui.add_text(10, 10, "WWWW", 40, vm.Anchor.BottomLeft)
    ui_text.set_color(1, 1, 1, 1)
    # Without shapes: the world label shows white on the red sprite.
    shot = frame(app)
    world_area = (160 - 60, 120 - 40, 160 + 60, 120 + 40)
    assert WHITE in texts_region(shot, *world_area)
    ui_area = (5, 240 - 70, 150, 240 - 5)
    assert WHITE in texts_region(shot, *ui_area)
    # A world shape covers the sprite and the world text; a UI shape covers
    # the world shape; the UI text stays on top of the UI shape.
    scene.draw_rect(0, 0, 70, 70, 0, 0, 1, 1)
    ui.draw_rect(80, 40, 78, 38, 0, 1, 0, 1)
    shot = frame(app)
    assert texts_region(shot, *world_area) == {BLUE}
    ui_colours = texts_region(shot, *ui_area)
    assert GREEN in ui_colours and WHITE in ui_colours


@pytest.mark.parametrize("call, named", [
    (lambda s: s.draw_line(float("nan"), 0, 1, 1, 1, 1, 1, 1, 1), "x1"),
    (lambda s: s.draw_line(0, 0, 1, 1, -1, 1, 1, 1, 1), "width"),
    (lambda s: s.draw_line(0, 0, 1, 1, 1, 1, 1, 1, float("inf")), "a"),
    (lambda s: s.draw_rect(0, 0, -1, 1, 1, 1, 1, 1), "half_width"),
    (lambda s: s.draw_rect(0, 0, 1, 1, 1, 1, 1, 1, outline=-2), "outline"),
    (lambda s: s.draw_rect(0, 0, 1, 1, 1, 1, 1, 1, rotation=float("nan")), "rotation"),
    (lambda s: s.draw_circle(0, 0, -5, 1, 1, 1, 1), "radius"),
    (lambda s: s.draw_circle(0, 0, 5, 1, 1, 1, 1, segments=2), "segments"),
    (lambda s: s.draw_polygon([(0, 0), (1, 1)], 1, 1, 1, 1), "points"),
    (lambda s: s.draw_polygon([(0, 0)] * 1_000_001, 1, 1, 1, 1), "points"),
    (lambda s: s.draw_polygon([(0, 0), (1, float("nan")), (0, 1)], 1, 1, 1, 1), r"points\[1\]"),
    (lambda s: s.draw_polygon([(0, 0), (1, 0, 2), (0, 1)], 1, 1, 1, 1), r"points\[1\]"),
    (lambda s: s.draw_polygon([(0, 0), (1, 0), (0, 1)], 1, float("nan"), 1, 1), "g"),
])
@pytest.mark.parametrize("layer", ["scene", "ui"])
def test_bad_input_raises_value_error_naming_the_argument_and_draws_nothing(app, scene, call, named, layer):
    target = scene if layer == "scene" else app.make_new_ui()
    centre = (0, 0) if layer == "scene" else (160, 120)  # the window's centre in either layer's units
    target.draw_rect(*centre, 30, 30, *RED_RGBA)
    with pytest.raises(ValueError, match=r"\b%s " % named):
        call(target)
    # The shape drawn before the refused call is still drawn.
    assert close(frame(app).pixel(160, 120), RED)


@pytest.mark.parametrize("points", ["abc", 5, [(0, 0), "xy", (1, 1)], [(0, 0), ("a", 1), (1, 1)]])
def test_points_of_the_wrong_type_raise_type_error(app, scene, points):
    with pytest.raises(TypeError, match="points"):
        scene.draw_polygon(points, 1, 1, 1, 1)


def test_points_may_be_vec2s_or_any_pairs(app, scene, vm):
    import array
    scene.draw_polygon([vm.Vec2(-10, -10), [10, -10], (10.0, 10), array.array("f", [-10, 10])], *RED_RGBA)
    assert close(frame(app).pixel(*to_pixel(0, 0)), RED)
