"""The window and its coordinates.

screen_to_world and world_to_screen are checked against what the screen
shows under the real pointer (xdotool moves it), with the camera moved,
zoomed and following; the round trip over many random cameras; fullscreen,
a resize, the cursor's visibility, the title, and the calls outside the time
between init and quit.

Xvfb has no window manager: the window opens at the screen's top-left
corner without decorations, a resize is made by xdotool (the ConfigureWindow
request a window manager would send on a drag), and fullscreen takes GLFW's
path for a desktop without one (the window is moved and sized over the
monitor itself rather than asked of the manager). Its framebuffer is the
window's size: high-density sizes are covered by the C++ tests.
"""
import ctypes
import math
import random
import shutil
import subprocess
import threading

import pytest

import screen

BASIC = "@embed/Shaders/Basic"
BLACK = (0, 0, 0)
RED = (255, 0, 0)
WHITE = (255, 255, 255)

real_events = pytest.mark.skipif(not screen.screen_file() or not shutil.which("xdotool"),
                                 reason="needs the private Xvfb of scripts/xvfb-run.py and xdotool")


def xdotool(*args):
    return subprocess.run(["xdotool", *args], check=True, capture_output=True, text=True, timeout=20).stdout


class Window:
    """An application with its own window title, its X window id, and real
    pointer movements into it."""

    def __init__(self, vm, title, width=320, height=240):
        self.vm, self.title = vm, title
        self.app = vm.Application(title, "@embed/Font/Default")
        assert self.app.init(width, height) == 0
        self.app.set_clear_color(0, 0, 0, 1)
        self.id = xdotool("search", "--sync", "--name", "^%s$" % title).split()[0]

    def frames(self, count=3):
        for _ in range(count):
            self.app.render()

    def render_until(self, condition, frames=400):
        for _ in range(frames):
            self.app.render()
            if condition():
                return True
        return False

    def point_at(self, x, y):
        """Moves the real pointer to window (x, y) and renders until the
        engine has the event."""
        xdotool("mousemove", "--window", self.id, str(x), str(y))
        im = self.vm.InputManager
        assert self.render_until(lambda: (im.get_mouse_pos().x, im.get_mouse_pos().y) == (x, y)), (x, y)

    def geometry(self):
        out = xdotool("getwindowgeometry", self.id)
        position = out.split("Position: ")[1].split()[0]
        size = out.split("Geometry: ")[1].split()[0]
        return tuple(int(v) for v in position.split(",")), tuple(int(v) for v in size.split("x"))


@pytest.fixture
def window(vm, request):
    win = Window(vm, "velmora window %s" % request.node.name[:40])
    yield win
    win.app.quit()


def close(got, expected, tolerance=3):
    return all(abs(g - e) <= tolerance for g, e in zip(got, expected))


# --- screen_to_world against the pixels under the pointer ---------------------

# (what, camera: position and zoom or a followed object, pointer position)
CAMERAS = [
    ("camera at rest", {"pos": (0, 0), "zoom": 1.0}, (37, 201)),
    ("moved", {"pos": (-60, 25), "zoom": 1.0}, (250, 30)),
    ("moved and zoomed in", {"pos": (13.5, -8), "zoom": 2.5}, (100, 150)),
    ("zoomed out", {"pos": (0, 0), "zoom": 0.5}, (300, 20)),
    ("following an object with an offset", {"follow": (80, -40), "offset": (5, 12), "zoom": 1.5}, (200, 60)),
]


def place_camera(scene, camera):
    cam = scene.get_camera()
    cam.zoom(camera["zoom"])
    if "follow" in camera:
        target = scene.spawn_object(*camera["follow"], 1, 1, BASIC, False, 0)  # transparent
        cam.follow_offset(*camera["offset"])
        # Placed on its goal, the camera follows without gliding.
        cam.move_to(camera["follow"][0] + camera["offset"][0], camera["follow"][1] + camera["offset"][1])
        cam.follow(target)
    else:
        cam.move_to(*camera["pos"])


@real_events
@pytest.mark.parametrize("what, camera, pointer", CAMERAS, ids=[c[0] for c in CAMERAS])
def test_a_sprite_spawned_at_the_converted_point_sits_under_the_pointer(vm, window, what, camera, pointer):
    scene = window.app.make_new_scene()
    place_camera(scene, camera)
    # Xvfb can draw the cursor into the very screen these pixels are read
    # from: hidden over the window, it leaves them to the scene.
    window.app.set_cursor_visible(False)
    window.frames()
    window.point_at(*pointer)
    mouse = vm.InputManager.get_mouse_pos()
    at = scene.screen_to_world(mouse)
    assert at.x == scene.screen_to_world(x=mouse.x, y=mouse.y).x

    # Half extents of exactly 10 pixels: the sprite must cover pixels
    # x - 10 .. x + 9 and y - 10 .. y + 9 (the pixel centres inside it) and
    # not one more on any side.
    units = 10 / (1.2 * camera["zoom"])
    sprite = scene.spawn_object(at.x, at.y, units, units, BASIC, False, 1)
    sprite.set_color(1, 0, 0, 1)
    window.frames(2)
    shot = screen.grab()
    x, y = pointer
    assert close(shot.pixel(x, y), RED), what
    for inside in ((x - 10, y), (x + 9, y), (x, y - 10), (x, y + 9)):
        assert close(shot.pixel(*inside), RED), (what, inside)
    for outside in ((x - 11, y), (x + 10, y), (x, y - 11), (x, y + 10)):
        assert shot.pixel(*outside) == BLACK, (what, outside)

    # And back: the sprite's centre is drawn at the pointer.
    back = scene.world_to_screen(sprite.pos)
    assert (back.x, back.y) == pytest.approx((x, y), abs=1e-3)


@real_events
def test_the_pixel_under_the_pointer_shows_what_lies_at_the_converted_point_while_the_camera_glides(vm, window):
    """A pixel shows what covers the world point at its centre: with a field
    of tiles of distinct colours and the camera gliding after a moving
    object, the tile at screen_to_world(x + 0.5, y + 0.5) is the colour of
    pixel (x, y) in the frame on screen, wherever the pointer is."""
    scene = window.app.make_new_scene()
    tile, columns, rows = 10.0, 40, 30
    colours = {}
    for col in range(columns):
        for row in range(rows):
            colour = (40 + 5 * col, 40 + 7 * row, 255 - 4 * col)
            sprite = scene.spawn_object((col - columns / 2 + 0.5) * tile, (row - rows / 2 + 0.5) * tile,
                                        tile / 2, tile / 2, BASIC, False, 0)
            sprite.set_color(*(c / 255 for c in colour), 1)
            colours[col, row] = colour
    runner = scene.spawn_object(-60, -40, 1, 1, BASIC, False, 0)
    camera = scene.get_camera()
    camera.zoom(1.7)
    camera.follow(runner)
    window.app.set_cursor_visible(False)  # out of the screen's pixels (see above)

    def tile_under(world):
        col = math.floor(world.x / tile + columns / 2)
        row = math.floor(world.y / tile + rows / 2)
        # A centre within a hundredth of a pixel of an edge proves nothing.
        edge = min(abs(world.x / tile - round(world.x / tile)), abs(world.y / tile - round(world.y / tile)))
        return colours.get((col, row)), edge * tile * 1.2 * 1.7 > 0.01

    checked = 0
    for step, pointer in enumerate([(20, 20), (160, 120), (301, 17), (77, 233), (250, 180)]):
        window.point_at(*pointer)
        for _ in range(3):
            runner.move(7, 4)  # the camera is always behind: it glides
            window.app.render()
        assert 0.5 < math.dist((camera.pos_v.x, camera.pos_v.y), (runner.pos.x, runner.pos.y))
        shot = screen.grab()
        mouse = vm.InputManager.get_mouse_pos()
        for dx, dy in ((0, 0), (3, -2), (-5, 4)):
            x, y = int(mouse.x) + dx, int(mouse.y) + dy
            expected, clear = tile_under(scene.screen_to_world(x + 0.5, y + 0.5))
            if expected is None or not clear:
                continue
            assert close(shot.pixel(x, y), expected, 2), (step, x, y, shot.pixel(x, y), expected)
            checked += 1
    assert checked >= 12


# --- the round trip ----------------------------------------------------------

def round_trip_error(scene, x, y):
    world = scene.screen_to_world(x, y)
    back = scene.world_to_screen(world)
    return max(abs(back.x - x), abs(back.y - y)), world


def test_round_trip_for_random_cameras_adds_nothing_to_the_world_points_rounding(vm, window):
    """world_to_screen(screen_to_world(p)) is p within a thousandth of a
    pixel wherever a 32-bit float (the Vec2 the world point comes back in)
    resolves the world that finely; far out at a high zoom, within the
    pixels that half a float step at the world point spans, and no more."""
    rng = random.Random(2024)
    fine, worst_fine = 0, 0.0
    for size in ("windowed", "fullscreen"):
        if size == "fullscreen":
            window.app.set_fullscreen(True)
            window.frames()
        width, height = window.app.get_window_size()
        for _ in range(500):
            scene = window.app.make_new_scene()
            camera = scene.get_camera()
            reach = 10 ** rng.uniform(0, 6)
            camera.move_to(rng.uniform(-reach, reach), rng.uniform(-reach, reach))
            camera.zoom(math.exp(rng.uniform(math.log(0.05), math.log(20))))
            if rng.random() < 0.3:  # and as a scene that is not the active one
                window.app.make_new_scene()
            pixels_per_unit = height / 200 * camera.zoom_v
            for _ in range(4):
                error, world = round_trip_error(scene, rng.uniform(0, width), rng.uniform(0, height))
                # math.ulp is a double's step; a float's is 2**29 times larger.
                half_step = max(math.ulp(abs(world.x)), math.ulp(abs(world.y))) * 2 ** 29 / 2
                spread = half_step * pixels_per_unit
                assert error <= max(1e-3, 1.01 * spread), (error, spread, camera.pos_v.x, camera.zoom_v)
                if spread <= 5e-4:
                    fine += 1
                    worst_fine = max(worst_fine, error)
    assert fine > 1000 and worst_fine <= 1e-3, (fine, worst_fine)


# --- what cannot be converted, and the calls' forms ---------------------------

def test_conversion_arguments_and_cameras_without_an_answer(vm, window):
    scene = window.app.make_new_scene()
    window.frames(1)
    camera = scene.get_camera()
    # Keywords, a Vec2, a tuple.
    centre = scene.screen_to_world(point=vm.Vec2(160, 120))
    assert (centre.x, centre.y) == (0.0, 0.0)
    assert (scene.world_to_screen((0, 0)).x, scene.world_to_screen(x=0, y=0).y) == (160.0, 120.0)

    nan, inf = float("nan"), float("inf")
    for convert in (scene.screen_to_world, scene.world_to_screen):
        for args, message in (((nan, 0), r"x is nan"), ((0, inf), r"y is inf"), ((0, -1e300), r"y is -inf")):
            with pytest.raises(ValueError, match=r"^\[Scene\] \w+\(\): %s, not a finite number" % message):
                convert(*args)
        for args in (("1", 2), (None, 0), ((1, 2, 3),), ()):
            with pytest.raises(TypeError):
                convert(*args)
    camera.zoom(0)
    with pytest.raises(ValueError, match=r"the camera's zoom is 0"):
        scene.screen_to_world(10, 10)
    assert (scene.world_to_screen(55, -70).x, scene.world_to_screen(55, -70).y) == (160.0, 120.0)
    for zoom, pos in ((nan, (0, 0)), (inf, (0, 0)), (1, (nan, 0)), (1, (0, -inf))):
        camera.zoom(zoom)
        camera.move_to(*pos)
        for convert in (scene.screen_to_world, scene.world_to_screen):
            with pytest.raises(ValueError, match=r"the camera's (zoom|x position|y position) is"):
                convert(1, 1)


def test_inactive_scenes_convert_through_their_own_camera_and_held_scenes_after_quit(vm, window):
    first = window.app.make_new_scene()
    first.get_camera().move_to(100, 50)
    first.get_camera().zoom(2)
    second = window.app.make_new_scene()  # now the active one
    window.frames(1)
    corner = first.screen_to_world(0, 0)
    assert (corner.x, corner.y) == pytest.approx((100 - 320 / 240 * 100 / 2, 50 + 100 / 2))
    centre = second.screen_to_world(160, 120)
    assert (centre.x, centre.y) == (0.0, 0.0)
    # Without a window the centre stands for it.
    window.app.quit()
    held = first.screen_to_world(0, 0)
    assert (held.x, held.y) == (100.0, 50.0)
    assert (first.world_to_screen(3, 4).x, first.world_to_screen(3, 4).y) == (0.0, 0.0)


# --- fullscreen, resize, the cursor and the title -----------------------------

def white_pixels(shot, left, top, right, bottom):
    return sum(1 for x in range(left, right, 2) for y in range(top, bottom, 2) if shot.pixel(x, y) == WHITE)


def view_marks(window):
    """A red bar across the top of the world's 200 units, and a white UI
    text in the bottom-right corner."""
    scene = window.app.make_new_scene()
    bar = scene.spawn_object(0, 95, 10, 5, BASIC, False, 0)
    bar.set_color(1, 0, 0, 1)
    ui = window.app.make_new_ui()
    ui.add_text(0, 0, "MMMM", 24, window.vm.Anchor.BottomRight).set_color(1, 1, 1, 1)
    return scene


def check_view(window, scene, offset=(0, 0)):
    """The world 200 units tall, the bar at its top, the text at the
    window's bottom-right corner, and the conversions, for the current size."""
    width, height = window.app.get_window_size()
    assert window.app.get_framebuffer_size() == (width, height)
    window.frames(2)
    shot = screen.grab()
    ox, oy = offset
    per_unit = height / 200
    assert close(shot.pixel(ox + width // 2, oy + int(2 * per_unit)), RED)        # y from 100 down to 90
    assert shot.pixel(ox + width // 2, oy + int(12 * per_unit) + 1) == BLACK
    assert white_pixels(shot, ox + width - 90, oy + height - 25, ox + width, oy + height) > 10
    corner = scene.screen_to_world(width, height)
    assert (corner.x, corner.y) == pytest.approx((100 * width / height, -100), abs=1e-3)


@real_events
def test_fullscreen_and_back(vm, window):
    app = window.app
    scene = view_marks(window)
    xdotool("windowmove", window.id, "40", "30")
    assert window.render_until(lambda: window.geometry()[0] == (40, 30))
    check_view(window, scene, offset=(40, 30))
    assert app.is_fullscreen() is False

    app.set_fullscreen(fullscreen=True)
    assert app.is_fullscreen() is True
    shot = screen.grab()
    monitor = (shot.width, shot.height)
    # Without a window manager the change is made at once.
    assert app.get_window_size() == monitor == app.get_framebuffer_size()
    assert window.geometry() == ((0, 0), monitor)
    check_view(window, scene)
    app.set_fullscreen(True)  # already: nothing changes
    assert window.geometry() == ((0, 0), monitor)

    app.set_fullscreen(False)
    assert app.is_fullscreen() is False
    assert window.render_until(lambda: window.geometry() == ((40, 30), (320, 240)))
    assert app.get_window_size() == (320, 240)
    check_view(window, scene, offset=(40, 30))
    app.set_fullscreen(False)
    assert window.geometry() == ((40, 30), (320, 240))


@real_events
def test_a_resize_is_followed_by_the_view_the_ui_and_the_conversions(vm, window):
    scene = view_marks(window)
    window.frames()
    for width, height in ((480, 200), (200, 400), (320, 240)):
        xdotool("windowsize", window.id, str(width), str(height))
        # The poll that brings the new size is enough for the conversions.
        assert window.render_until(lambda: window.app.get_window_size() == (width, height))
        assert window.app.get_framebuffer_size() == (width, height)
        corner = scene.screen_to_world(0, height)
        assert (corner.x, corner.y) == pytest.approx((-100 * width / height, -100), abs=1e-3)
        check_view(window, scene)


class CursorImage(ctypes.Structure):
    _fields_ = [("x", ctypes.c_short), ("y", ctypes.c_short), ("width", ctypes.c_ushort),
                ("height", ctypes.c_ushort), ("xhot", ctypes.c_ushort), ("yhot", ctypes.c_ushort),
                ("cursor_serial", ctypes.c_ulong), ("pixels", ctypes.POINTER(ctypes.c_ulong)),
                ("atom", ctypes.c_ulong), ("name", ctypes.c_char_p)]


def shown_cursor_pixels():
    """How many pixels of the cursor the X server shows now are not fully
    transparent (XFixes; the screen file has no cursor in it)."""
    x11, xfixes = ctypes.CDLL("libX11.so.6"), ctypes.CDLL("libXfixes.so.3")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    x11.XFree.argtypes = [ctypes.c_void_p]
    xfixes.XFixesQueryVersion.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_int)]
    xfixes.XFixesGetCursorImage.restype = ctypes.POINTER(CursorImage)
    xfixes.XFixesGetCursorImage.argtypes = [ctypes.c_void_p]
    display = x11.XOpenDisplay(None)
    assert display
    try:
        major, minor = ctypes.c_int(5), ctypes.c_int(0)
        assert xfixes.XFixesQueryVersion(display, ctypes.byref(major), ctypes.byref(minor))
        image = xfixes.XFixesGetCursorImage(display)
        cursor = image.contents
        shown = sum(1 for i in range(cursor.width * cursor.height) if cursor.pixels[i] >> 24)
        x11.XFree(image)
        return shown
    finally:
        x11.XCloseDisplay(display)


@real_events
def test_cursor_hidden_over_the_window_only(vm, window):
    window.point_at(100, 100)
    assert shown_cursor_pixels() > 0
    for visible in (False, True, False):
        window.app.set_cursor_visible(visible=visible)
        window.frames(2)
        assert (shown_cursor_pixels() > 0) is visible
    # Hidden over this window, not elsewhere on the screen.
    xdotool("mousemove", "600", "600")
    window.frames(2)
    assert shown_cursor_pixels() > 0
    window.app.set_cursor_visible(True)


@real_events
def test_title_is_set_and_kept_for_the_next_window(vm):
    app = vm.Application("velmora title before", "@embed/Font/Default")
    assert app.init(64, 64) == 0
    try:
        window_id = xdotool("search", "--sync", "--name", "^velmora title before$").split()[0]
        for title in ("Score: 10 \u2014 P\u00e4used", "", "velmora title after"):
            app.set_title(title=title)
            app.render()
            assert xdotool("getwindowname", window_id).rstrip("\n") == title
        with pytest.raises(ValueError, match=r"set_title\(\): the title contains a NUL character"):
            app.set_title("a\0b")
        assert xdotool("getwindowname", window_id).rstrip("\n") == "velmora title after"
        app.quit()
        assert app.init(64, 64) == 0
        assert xdotool("search", "--sync", "--name", "^velmora title after$").split()
    finally:
        app.quit()


# --- outside init..quit and on other threads -----------------------------------

COMMANDS = [("set_cursor_visible", (False,)), ("set_fullscreen", (True,)), ("set_title", ("t",))]
QUERIES = [("get_window_size", (0, 0)), ("get_framebuffer_size", (0, 0)), ("is_fullscreen", False)]


def test_commands_raise_and_queries_read_zero_without_a_window(vm):
    app = vm.Application("velmora no window", "@embed/Font/Default")
    for state in ("before init", "after quit"):
        for name, args in COMMANDS:
            with pytest.raises(RuntimeError, match=r"^\[Application\] %s\(\) needs a successful init\(\)" % name):
                getattr(app, name)(*args)
        for name, zero in QUERIES:
            assert getattr(app, name)() == zero, (state, name)
        if state == "before init":
            assert app.init(100, 80) == 0
            assert app.get_window_size() == (100, 80) == app.get_framebuffer_size()
            app.set_fullscreen(True)
            app.quit()  # fullscreen or not, quit closes the window


def test_commands_refused_and_queries_answered_on_another_thread(vm, window):
    window.frames(1)
    outcome = {}

    def elsewhere():
        for name, args in COMMANDS:
            try:
                getattr(window.app, name)(*args)
                outcome[name] = "ran"
            except RuntimeError as error:
                outcome[name] = str(error)
        for name, _ in QUERIES:
            outcome[name] = getattr(window.app, name)()

    worker = threading.Thread(target=elsewhere)
    worker.start()
    worker.join()
    for name, _ in COMMANDS:
        assert outcome[name] == "[Application] %s() must be called from the thread that called init()." % name
    assert outcome["get_window_size"] == (320, 240) == outcome["get_framebuffer_size"]
    assert outcome["is_fullscreen"] is False
    for name, args in ((n, a) for n, a in COMMANDS if n != "set_title"):
        with pytest.raises(TypeError):
            getattr(window.app, name)("yes")
