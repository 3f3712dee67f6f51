"""Texts as a script sees them: world text objects, UI layers and their
texts, fonts that cannot be opened, and what ends up on screen.

The window is 320 x 240 pixels at the screen's top-left corner; the world is
200 units tall, so one unit is 1.2 pixels and world (0, 0) is pixel (160, 120).
"""
import gc

import pytest

import screen

BASIC = "@embed/Shaders/Basic"
FACE_ERROR = "[Freetype Face] Could not initialize the freetype face"
WIDTH, HEIGHT = 320, 240

on_screen = pytest.mark.skipif(not screen.screen_file(), reason="needs the Xvfb screen file")


def window_pixels(app):
    """Renders one frame and returns the window's pixels, row by row from the top."""
    app.render()
    shot = screen.grab()
    return [[shot.pixel(x, y) for x in range(WIDTH)] for y in range(HEIGHT)]


def ink(pixels, test=lambda p: p[0] > 128 and p[1] > 128 and p[2] > 128):
    """Bounding box (left, top, right, bottom; inclusive) of the pixels that pass test."""
    xs, ys = [], []
    for y, row in enumerate(pixels):
        for x, p in enumerate(row):
            if test(p):
                xs.append(x)
                ys.append(y)
    return (min(xs), min(ys), max(xs), max(ys)) if xs else None


@pytest.fixture
def black(app):
    app.set_clear_color(0, 0, 0, 1)
    return app


# --- API and handles -------------------------------------------------------

def test_text_object_fields(app):
    scene = app.make_new_scene()
    label = scene.spawn_text_object(pos_x=1, pos_y=2, text="Hello", scale=24)
    assert (label.text, label.scale, label.color) == ("Hello", 24.0, (0.0, 0.0, 0.0, 1.0))
    label.set_color(r=1, g=0, b=0, a=0.5)
    label.set_text(text="Bye")
    label.set_scale(scale=12)
    assert (label.text, label.scale, label.color) == ("Bye", 12.0, (1.0, 0.0, 0.0, 0.5))
    # Unlike sprites, text objects change while their scene is inactive.
    app.make_new_scene()
    app.set_active_scene(app.make_new_scene())
    label.set_text("inactive")
    assert label.text == "inactive"
    assert scene.spawn_text_object(0, 0, "second", 10).text == "second"
    with pytest.raises(TypeError):
        scene.spawn_text_object(0, 0, 5, 10)


def test_text_object_handles_after_quit(vm):
    application = vm.Application("texts", "@embed/Font/Default")
    assert application.init(64, 64) == 0
    held = application.make_new_scene()
    dropped = application.make_new_scene()
    in_held = held.spawn_text_object(0, 0, "held", 10)
    in_dropped = dropped.spawn_text_object(0, 0, "dropped", 10)
    del dropped
    application.quit()
    gc.collect()
    # The scene is gone: neutral values, writes ignored.
    assert (in_dropped.text, in_dropped.scale, in_dropped.color) == ("", 0.0, (0.0, 0.0, 0.0, 0.0))
    in_dropped.set_text("x")
    in_dropped.set_scale(3)
    in_dropped.set_color(1, 1, 1, 1)
    # The scene lives on, emptied: its record is gone.
    for read in (lambda: in_held.text, lambda: in_held.scale, lambda: in_held.color,
                 lambda: in_held.set_text("x"), lambda: in_held.set_scale(1),
                 lambda: in_held.set_color(1, 1, 1, 1)):
        with pytest.raises(IndexError):
            read()


def test_ui_text_fields_and_layer_registry(vm, app):
    assert app.get_active_ui() is None
    first = app.make_new_ui()
    assert app.get_active_ui() is first
    second = app.make_new_ui()
    assert app.get_active_ui() is second
    app.set_active_ui(ui=first)
    assert app.get_active_ui() is first

    score = first.add_text(pos_x=5, pos_y=6, text="Score", scale=30, anchor=vm.Anchor.TopRight)
    assert (score.text, score.scale, score.color) == ("Score", 30.0, (0.0, 0.0, 0.0, 1.0))
    score.set_text("Score 10")
    score.set_scale(20)
    score.set_color(0.5, 1, 0, 1)
    assert (score.text, score.scale, score.color) == ("Score 10", 20.0, (0.5, 1.0, 0.0, 1.0))
    with pytest.raises(TypeError):
        first.add_text(0, 0, "x", 10, 0)  # an int is no Anchor

    first.remove_text(score)
    first.remove_text(text=score)  # the second time does nothing
    second.remove_text(score)      # nor does another layer
    assert score.text == "Score 10"  # still readable by whoever holds it


def test_ui_layers_after_quit(vm):
    application = vm.Application("layers", "@embed/Font/Default")
    with pytest.raises(RuntimeError, match=r"^\[Application\] make_new_ui\(\)"):
        application.make_new_ui()
    assert application.init(64, 64) == 0
    layer = application.make_new_ui()
    text = layer.add_text(0, 0, "kept", 10, vm.Center)
    application.quit()
    assert application.get_active_ui() is None
    assert text.text == "kept"
    layer.remove_text(text)  # an emptied layer: nothing happens
    assert application.init(64, 64) == 0
    try:
        with pytest.raises(RuntimeError, match=r"^Invalid UI id provided: 0$"):
            application.set_active_ui(layer)
        assert application.get_active_ui() is None
        # Ids go on after a quit: the new layer is 1, so 0 stays unknown.
        application.make_new_ui()
        with pytest.raises(RuntimeError, match=r"^Invalid UI id provided: 0$"):
            application.set_active_ui(layer)
    finally:
        application.quit()


@pytest.mark.parametrize("font", ["/no/such/font.ttf", "@embed/font/default", "@embed/Font/Default "])
def test_font_that_cannot_be_opened(vm, capfd, font):
    application = vm.Application("fonts", font)
    capfd.readouterr()
    with pytest.raises(RuntimeError) as raised:
        application.init(64, 64)
    assert str(raised.value) == FACE_ERROR
    assert capfd.readouterr().out == "FreeType error code: 1\nFont path was: %s\n" % font
    with pytest.raises(RuntimeError, match=r"^\[Application\] render\(\)"):
        application.render()
    application.quit()
    # The window was released: another application can start.
    other = vm.Application("fonts", "@embed/Fonts/Base")
    assert other.init(64, 64) == 0
    other.quit()


def test_file_that_is_not_a_font(vm, capfd, tmp_path):
    path = tmp_path / "notes.ttf"
    path.write_text("not a font")
    application = vm.Application("fonts", str(path))
    with pytest.raises(RuntimeError, match=r"^\[Freetype Face\]"):
        application.init(64, 64)
    application.quit()
    assert capfd.readouterr().out == "FreeType error code: 2\nFont path was: %s\n" % path


# --- On screen ---------------------------------------------------------------

@on_screen
def test_ui_text_stays_in_its_corner_whatever_the_camera(vm, black):
    scene = black.make_new_scene()
    camera = scene.get_camera()
    layer = black.make_new_ui()
    for anchor in (vm.TopLeft, vm.BottomRight):
        text = layer.add_text(4, 6, "Score 42", 24, anchor)
        text.set_color(1, 1, 1, 1)
        boxes = []
        for move, zoom in [((0, 0), 1), ((60, -40), 1), ((0, 0), 3)]:
            camera.move_to(*move)
            camera.zoom(zoom)
            boxes.append(ink(window_pixels(black)))
        assert boxes[0] == boxes[1] == boxes[2], boxes
        left, top, right, bottom = boxes[0]
        if anchor == vm.TopLeft:
            # Pen at x = 4; the baseline one line below y = 6: the capitals'
            # tops are a little below the offset.
            assert 4 <= left <= 7 and 6 < top < 30 and right < WIDTH // 2
        else:
            # The advance box ends 4 pixels from the right edge; the baseline
            # is 6 pixels above the bottom edge.
            assert WIDTH - 4 - 4 <= right <= WIDTH - 4 and bottom == HEIGHT - 1 - 6 and left > WIDTH // 2
        layer.remove_text(text)
    assert ink(window_pixels(black)) is None  # removed texts are gone the next frame


@on_screen
def test_world_text_follows_the_camera_over_every_object(vm, black):
    scene = black.make_new_scene()
    wall = scene.spawn_object(0, 0, 200, 200, BASIC, False, 100)  # in front of everything
    wall.set_color(1, 0, 0, 1)
    label = scene.spawn_text_object(0, 0, "HH", 48)
    label.set_color(1, 1, 1, 1)
    camera = scene.get_camera()

    left, top, right, bottom = ink(window_pixels(black))
    # Scale 48: one world unit (1.2 pixels) per atlas pixel, from the pen at
    # world (0, 0), the centre of the window.
    assert 160 <= left <= 166 and bottom == pytest.approx(120, abs=1)
    width = right - left
    assert 60 < width < 120

    camera.move(20, 10)
    moved = ink(window_pixels(black))
    assert moved == pytest.approx((left - 24, top + 12, right - 24, bottom + 12), abs=1)

    camera.move_to(0, 0)
    camera.zoom(1.5)
    zoomed = ink(window_pixels(black))
    assert zoomed[2] - zoomed[0] == pytest.approx(1.5 * width, abs=4)

    # Where the text is not, the wall shows.
    pixels = window_pixels(black)
    assert pixels[5][5] == (255, 0, 0)


@on_screen
def test_only_printable_ascii_is_drawn(vm, black):
    layer = black.make_new_ui()
    text = layer.add_text(0, 0, "", 30, vm.Center)
    text.set_color(1, 1, 1, 1)
    assert ink(window_pixels(black)) is None  # the empty string draws nothing
    for drawn, same_as in [("A\nB", "AB"), ("A\tB\x01\x7f", "AB"), ("Caf\u00e9", "Caf"), ("\u00e9\u00e8", "")]:
        text.set_text(same_as)
        expected = window_pixels(black)
        text.set_text(drawn)
        assert window_pixels(black) == expected, repr(drawn)


@on_screen
def test_only_the_active_layer_is_drawn_and_right_anchors_follow_the_width(vm, black):
    shown = black.make_new_ui()
    hidden = black.make_new_ui()
    black.set_active_ui(shown)
    hidden.add_text(0, 0, "hidden", 40, vm.TopLeft).set_color(1, 1, 1, 1)
    assert ink(window_pixels(black)) is None
    text = shown.add_text(0, 0, "II", 40, vm.BottomRight)
    text.set_color(1, 1, 1, 1)
    narrow = ink(window_pixels(black))
    text.set_text("IIIIII")
    wide = ink(window_pixels(black))
    # Same right edge, reaching further left.
    assert wide[2] == pytest.approx(narrow[2], abs=1) and wide[0] < narrow[0] - 20
    black.set_active_ui(hidden)
    left, top, right, bottom = ink(window_pixels(black))
    assert left < 8 and top < 40 and bottom < HEIGHT // 2
