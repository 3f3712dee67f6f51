"""Bad input through the public members, as tables of (call, expected).

Each call gets the engine's documented behaviour or a clear Python exception:
never a crash, a hang, an OpenGL error (or any other message) repeated every
frame, or a change to objects it was not aimed at. After every case a few
frames are drawn: whatever the call reports is reported by the first of them,
the later ones must leave stderr silent, and an untouched red sentinel sprite
must still be where it was, as it was, on screen.
"""
import os
import re
import types

import pytest

import screen

BASIC = "@embed/Shaders/Basic"
TEXTURE = "@embed/Shaders/Texture"
NAN = float("nan")
INF = float("inf")
FONT_FILE = os.path.join(os.path.dirname(__file__), "..", "..", "engine", "assets", "Inter-Medium.ttf")

GOOD_VERTEX = """#version 330 core
layout(location = 0) in vec2 position;
layout(location = 2) in vec4 a_Color;
uniform mat4 u_MVP;
out vec4 v_Color;
void main() { v_Color = a_Color; gl_Position = u_MVP * vec4(position, 0.0, 1.0); }
"""
GOOD_FRAGMENT = """#version 330 core
in vec4 v_Color;
uniform vec4 u_Color;
out vec4 color;
void main() { color = v_Color * u_Color; }
"""
# Links, but has no u_Color, which the renderer sets every frame.
NO_COLOR_FRAGMENT = """#version 330 core
in vec4 v_Color;
out vec4 color;
void main() { color = v_Color; }
"""
# Both stages compile; the varying's types disagree, so linking fails.
MISMATCHED_FRAGMENT = """#version 330 core
in vec3 v_Color;
uniform vec4 u_Color;
out vec4 color;
void main() { color = vec4(v_Color, 1.0) * u_Color; }
"""


def shader_text(vertex, fragment):
    return "#shader vertex\n" + vertex + "#shader fragment\n" + fragment


@pytest.fixture(scope="module")
def files(tmp_path_factory):
    """Broken and odd files, by name."""
    root = tmp_path_factory.mktemp("bad_input")
    paths = types.SimpleNamespace(dir=str(root), missing=str(root / "missing.file"))

    def put(name, data):
        path = root / name
        path.write_bytes(data if isinstance(data, bytes) else data.encode())
        setattr(paths, name.replace(".", "_"), str(path))

    put("empty.shader", b"")
    put("binary.shader", bytes(range(256)) * 4)
    put("syntax.shader", shader_text(GOOD_VERTEX, "#version 330 core\nvoid main() { nonsense = 1; }\n"))
    put("vertex_only.shader", "#shader vertex\n" + GOOD_VERTEX)
    put("link.shader", shader_text(GOOD_VERTEX, MISMATCHED_FRAGMENT))
    put("good.shader", shader_text(GOOD_VERTEX, GOOD_FRAGMENT))
    put("no_color.shader", shader_text(GOOD_VERTEX, NO_COLOR_FRAGMENT))
    green = root / "green.png"
    screen.write_png(str(green), 4, 4, [bytes((0, 200, 0)) * 4] * 4)
    paths.green_png = str(green)
    whole = green.read_bytes()
    put("empty.png", b"")
    put("truncated.png", whole[: len(whole) // 2])
    put("corrupt.png", whole[:16] + bytes(200))
    put("text.png", "not an image")
    # Wider than any OpenGL implementation's largest texture.
    screen.write_png(str(root / "wide.png"), 40000, 1, [bytes(3 * 40000)])
    paths.wide_png = str(root / "wide.png")
    with open(FONT_FILE, "rb") as font:
        put("truncated.ttf", font.read(4096))
    put("empty.ttf", b"")
    os.mkdir(root / "folder.png")
    paths.folder = str(root / "folder.png")
    paths.long = str(root / ("x" * 5000 + ".png"))
    return paths


class World:
    """An initialised application with one of everything, and a sentinel."""

    def __init__(self, vm, app):
        self.vm, self.app = vm, app
        app.set_clear_color(0, 0, 0, 1)
        self.scene = app.make_new_scene()
        self.sentinel = self.spawn(-110, 80, 5, 5)
        self.sentinel.set_color(1, 0, 0, 1)
        self.obj = self.spawn(0, 0, 10, 10)
        self.obj.set_color(0, 1, 0, 1)
        self.obj.add_collision_box(0, 0, 10, 10)
        self.wall = self.spawn(30, 0, 5, 50)
        self.wall.add_collision_box(0, 0, 5, 50)
        self.tex = self.spawn(-40, -40, 10, 10, TEXTURE, True)
        self.camera = self.scene.get_camera()
        self.ui = app.make_new_ui()
        self.text = self.ui.add_text(5, 5, "Score", 12, vm.BottomRight)
        self.label = self.scene.spawn_text_object(0, 30, "label", 12)

    def spawn(self, x=0, y=0, sx=10, sy=10, shader=BASIC, textured=False, z=0):
        return self.scene.spawn_object(x, y, sx, sy, shader, textured, z)

    def sentinel_state(self):
        s = self.sentinel
        return (s.alive, s.pos.x, s.pos.y, s.rot, s.scale.x, s.scale.y)


# (case id, call on a World and the files, expected: None when the call
# returns normally, else the exception type; then an optional pattern that
# the call or its first frame must print on stderr, once).
CASES = [
    # --- spawn_object ------------------------------------------------------
    ("spawn NaN position", lambda w, f: w.spawn(NAN, NAN), None),
    ("spawn infinite position", lambda w, f: w.spawn(INF, -INF), None),
    ("spawn huge size", lambda w, f: w.spawn(0, 0, 3e38, 3e38), None),
    ("spawn infinite size", lambda w, f: w.spawn(0, 0, INF, INF), None),
    ("spawn negative size", lambda w, f: w.spawn(0, 0, -10, -10), None),
    ("spawn NaN size", lambda w, f: w.spawn(0, 0, NAN, 1), None),
    ("spawn largest z", lambda w, f: w.spawn(z=2**31 - 1), None),
    ("spawn z beyond int32", lambda w, f: w.spawn(z=2**31), TypeError),
    ("spawn None position", lambda w, f: w.spawn(None, 0), TypeError),
    ("spawn str size", lambda w, f: w.spawn(0, 0, "10", 10), TypeError),
    ("spawn None shader", lambda w, f: w.spawn(shader=None), TypeError),
    ("spawn empty shader path", lambda w, f: w.spawn(shader=""), RuntimeError),
    ("spawn missing shader", lambda w, f: w.spawn(shader=f.missing), RuntimeError),
    ("spawn folder as shader", lambda w, f: w.spawn(shader=f.dir), RuntimeError),
    ("spawn very long shader path", lambda w, f: w.spawn(shader=f.long), RuntimeError),
    ("spawn shader path with NUL", lambda w, f: w.spawn(shader=f.good_shader + "\0.txt"), RuntimeError),
    ("spawn shader path not UTF-8", lambda w, f: w.spawn(shader="bad\udcff"), TypeError),
    ("spawn empty shader file", lambda w, f: w.spawn(shader=f.empty_shader), None,
     r"\[OpenGL Shader Linking\]"),
    ("spawn binary shader file", lambda w, f: w.spawn(shader=f.binary_shader), None,
     r"\[OpenGL Shader Linking\]"),
    ("spawn shader with a syntax error", lambda w, f: w.spawn(shader=f.syntax_shader), None,
     r"Fragment shader compilation failed(.|\n)*\[OpenGL Shader Linking\]"),
    ("spawn shader without fragment stage", lambda w, f: w.spawn(shader=f.vertex_only_shader), None,
     r"\[OpenGL Shader Linking\]"),
    ("spawn shader that fails to link", lambda w, f: w.spawn(shader=f.link_shader), None,
     r"\[OpenGL Shader Linking\] .*link\.shader: the program could not be linked"),
    # The renderer sets u_Texture and u_Color every frame: a program without
    # one says so once, in exactly one line.
    ("spawn Basic with a texture", lambda w, f: w.spawn(textured=True), None,
     r"\A\[OpenGL Shader Uniform\]\(@embed/Shaders/Basic\) : Uniform 'u_Texture' not found\.\n\Z"),
    ("spawn own shader without u_Color", lambda w, f: w.spawn(shader=f.no_color_shader), None,
     r"\A\[OpenGL Shader Uniform\]\(/\S*/no_color\.shader\) : Uniform 'u_Color' not found\.\n\Z"),
    # --- Object ------------------------------------------------------------
    ("move by NaN", lambda w, f: w.obj.move(NAN, NAN), None),
    ("move by infinity", lambda w, f: w.obj.move(INF, -INF), None),
    ("move_to NaN", lambda w, f: w.obj.move_to(NAN, 0), None),
    ("move_to huge", lambda w, f: w.obj.move_to(3e38, -3e38), None),
    ("rotate by NaN", lambda w, f: w.obj.rotate(NAN), None),
    ("set_rotation infinite", lambda w, f: w.obj.set_rotation(INF), None),
    ("set_scale NaN", lambda w, f: w.obj.set_scale(NAN, NAN), None),
    ("set_scale negative", lambda w, f: w.obj.set_scale(-5, -5), None),
    ("set_scale infinite pair", lambda w, f: w.obj.set_scale((INF, 1)), None),
    ("set_scale str", lambda w, f: w.obj.set_scale("ab"), TypeError),
    ("set_scale None", lambda w, f: w.obj.set_scale(None), TypeError),
    ("set_color NaN and huge", lambda w, f: w.obj.set_color(NAN, 1e38, -INF, INF), None),
    ("set_color missing argument", lambda w, f: w.obj.set_color(1, 1, 1), TypeError),
    ("move wrong type", lambda w, f: w.obj.move("1", 0), TypeError),
    ("add box NaN", lambda w, f: w.obj.add_collision_box(NAN, 0, NAN, 1), None),
    ("add box infinite", lambda w, f: w.wall.add_collision_box(0, 0, INF, INF), None),
    ("add box negative", lambda w, f: w.obj.add_collision_box(0, 0, -5, -5), None),
    ("is_colliding after a NaN box",
     lambda w, f: (w.obj.add_collision_box(0, 0, NAN, NAN), w.app.render(), w.obj.is_colliding()), None),
    ("collides_with None", lambda w, f: w.obj.collides_with(None), TypeError),
    ("auto-collide step of NaN",
     lambda w, f: (w.obj.enable_auto_collides(1), w.obj.move(NAN, 0), w.obj.move(1, 0)), None),
    ("auto-collide into an infinite box",
     lambda w, f: (w.wall.add_collision_box(0, 0, INF, INF), w.obj.enable_auto_collides(1), w.obj.move(1, 1)), None),
    ("auto-collide into a huge box",
     lambda w, f: (w.wall.add_collision_box(0, 0, 3e38, 3e38), w.obj.enable_auto_collides(5),
                   w.wall.enable_auto_collides(1), w.obj.move(1, 1)), None),
    ("auto-collide order out of int32", lambda w, f: w.obj.enable_auto_collides(2**40), TypeError),
    # --- use_texture -------------------------------------------------------
    # Files that cannot be used as textures: BAD_TEXTURES below.
    ("texture empty path", lambda w, f: w.tex.use_texture("", 1), None),
    ("texture slot 1000", lambda w, f: w.tex.use_texture(f.green_png, 1000), RuntimeError),
    ("texture slot -1", lambda w, f: w.tex.use_texture(f.green_png, -1), RuntimeError),
    ("texture slot beyond int32", lambda w, f: w.tex.use_texture(f.green_png, 2**31), TypeError),
    ("texture slot None", lambda w, f: w.tex.use_texture(f.green_png, None), TypeError),
    ("texture slot 1000 on a plain object", lambda w, f: w.obj.use_texture(f.green_png, 1000), RuntimeError),
    # --- Camera ------------------------------------------------------------
    ("zoom 0", lambda w, f: w.camera.zoom(0), None),
    ("zoom negative", lambda w, f: w.camera.zoom(-2), None),
    ("zoom NaN", lambda w, f: w.camera.zoom(NAN), None),
    ("zoom infinite", lambda w, f: w.camera.zoom(INF), None),
    ("camera move_to NaN", lambda w, f: w.camera.move_to(NAN, INF), None),
    ("camera follows an object at NaN",
     lambda w, f: (w.obj.move_to(NAN, NAN), w.camera.follow(w.obj)), None),
    ("camera follow_offset infinite", lambda w, f: (w.camera.follow(w.obj), w.camera.follow_offset(INF, NAN)), None),
    ("camera follow None", lambda w, f: w.camera.follow(None), TypeError),
    # --- Texts -------------------------------------------------------------
    ("world text empty", lambda w, f: w.scene.spawn_text_object(0, 0, "", 12), None),
    ("world text with NUL and UTF-8", lambda w, f: w.scene.spawn_text_object(0, 0, "a\0b\u00e9\U0001F600", 12), None),
    ("world text very long", lambda w, f: w.scene.spawn_text_object(0, 0, "W" * 100000, 12), None),
    ("world text NaN position and scale", lambda w, f: w.scene.spawn_text_object(NAN, INF, "x", NAN), None),
    ("world text huge and negative scale",
     lambda w, f: (w.scene.spawn_text_object(0, 0, "x", 3e38), w.scene.spawn_text_object(0, 0, "x", -40)), None),
    ("world text not UTF-8", lambda w, f: w.scene.spawn_text_object(0, 0, "\udcff", 12), TypeError),
    ("world text None", lambda w, f: w.scene.spawn_text_object(0, 0, None, 12), TypeError),
    ("set_text bytes that are not UTF-8", lambda w, f: w.label.set_text(b"\xff\xfe"), None),
    ("set_text None", lambda w, f: w.label.set_text(None), TypeError),
    ("label set_scale infinite", lambda w, f: w.label.set_scale(INF), None),
    ("label set_color NaN", lambda w, f: w.label.set_color(NAN, NAN, NAN, NAN), None),
    ("UI text NaN offsets and scale", lambda w, f: w.ui.add_text(NAN, INF, "x", NAN, w.vm.Center), None),
    ("UI text huge scale", lambda w, f: w.ui.add_text(0, 0, "x", 3e38, w.vm.TopLeft), None),
    ("UI text very long", lambda w, f: w.ui.add_text(0, 0, "\u00e9" * 50000, 12, w.vm.TopLeft), None),
    ("UI text unknown anchor value", lambda w, f: w.ui.add_text(0, 0, "x", 12, w.vm.Anchor(99)), None),
    ("UI text int anchor", lambda w, f: w.ui.add_text(0, 0, "x", 12, 0), TypeError),
    ("UI set_text with NUL", lambda w, f: w.text.set_text("a\0b"), None),
    ("UI set_scale negative", lambda w, f: w.text.set_scale(-12), None),
    ("remove_text None", lambda w, f: w.ui.remove_text(None), TypeError),
    # --- Application -------------------------------------------------------
    ("clear colour NaN", lambda w, f: w.app.set_clear_color(NAN, INF, -1, 2), None),
    ("set_active_scene None", lambda w, f: w.app.set_active_scene(None), TypeError),
    ("set_active_scene a layer", lambda w, f: w.app.set_active_scene(w.ui), TypeError),
    ("set_active_ui a scene", lambda w, f: w.app.set_active_ui(w.scene), TypeError),
    ("init while initialised", lambda w, f: w.app.init(64, 64), RuntimeError),
    # --- Input -------------------------------------------------------------
    ("key that is no member", lambda w, f: w.vm.InputManager.is_key_down(w.vm.Key(9999)), None),
    ("key as int", lambda w, f: w.vm.InputManager.is_key_down(65), TypeError),
    ("action with an empty name and no keys",
     lambda w, f: (w.vm.InputManager.create_action("", w.vm.Press, []), w.vm.InputManager.is_action_active("")),
     None),
    ("action with None among the keys",
     lambda w, f: w.vm.InputManager.create_action("a", w.vm.Press, [w.vm.Key.A, None]), TypeError),
    ("action with a trigger that is no member",
     lambda w, f: (w.vm.InputManager.create_action("odd", w.vm.InputTrigger(7), [w.vm.Key.A]),
                   w.vm.InputManager.is_action_active("odd")), None),
    ("action name with NUL never created", lambda w, f: w.vm.InputManager.is_action_active("\0"), RuntimeError),
]


def sentinel_on_screen():
    shot = screen.grab()
    # World (-110, 80) is pixel (28, 24) in the 320 x 240 window.
    return shot.pixel(28, 24)


@pytest.mark.parametrize("case", CASES, ids=[case[0] for case in CASES])
def test_bad_input(vm, app, files, capfd, case):
    name, call, expected = case[:3]
    report = case[3] if len(case) > 3 else None
    world = World(vm, app)
    app.render()
    before = world.sentinel_state()
    assert capfd.readouterr().err == ""

    if expected is None:
        call(world, files)
    else:
        with pytest.raises(expected):
            call(world, files)
    app.render()
    first = capfd.readouterr().err
    if report:
        assert len(re.findall(report, first)) == 1, first
        assert len(re.findall(r"\[OpenGL Shader Linking\]|\[OpenGL Error\]", first)) <= 1, first
    else:
        assert first == ""

    # Nothing repeats: the frames after the first report print nothing.
    for _ in range(3):
        app.render()
    assert capfd.readouterr().err == ""
    assert world.sentinel_state() == before
    if screen.screen_file() and "zoom" not in name and "camera" not in name:
        assert sentinel_on_screen() == (255, 0, 0)


# (case id, the path handed to use_texture, the reason the report gives).
BAD_TEXTURES = [
    ("missing file", lambda f: f.missing, "no such file"),
    ("folder", lambda f: f.folder, "not a regular file"),
    ("empty file", lambda f: f.empty_png, "the file is empty"),
    ("text file", lambda f: f.text_png,
     "not a picture this engine decodes (PNG, JPEG, BMP, GIF, TGA, PSD, HDR, PIC or PNM)"),
    # Cut after its header: the decoder reads zeros, which it gives no words.
    ("truncated PNG", lambda f: f.truncated_png, "corrupt or unsupported picture"),
    ("PNG with a zeroed header", lambda f: f.corrupt_png,
     "corrupt or unsupported picture (decoder: 1/2/4/8/16-bit only)"),
    # Wider than the decoder takes (16384), and than OpenGL would take.
    ("too large", lambda f: f.wide_png, "too large to decode (at most 16384 pixels a side)"),
    ("very long path", lambda f: f.long, "cannot be opened (File name too long)"),
    # Printed up to the NUL byte.
    ("path with NUL", lambda f: f.green_png + "\0.x", "the path contains a NUL byte"),
]


@pytest.mark.parametrize("case", BAD_TEXTURES, ids=[case[0] for case in BAD_TEXTURES])
def test_unreadable_texture_is_reported_once_and_draws_black(vm, app, files, capfd, case):
    """A texture file that cannot be used says so in one line naming the path
    and the reason, once however many objects and frames use it; nothing is
    raised, its objects draw black and everything else draws as before."""
    name, path_of, reason = case
    world = World(vm, app)
    app.set_clear_color(0, 0, 1, 1)
    app.render()
    assert capfd.readouterr().err == ""
    path = path_of(files)

    world.tex.use_texture(path, 1)
    other = world.spawn(40, -40, 10, 10, TEXTURE, True)
    other.use_texture(path, 2)
    for _ in range(4):
        app.render()
    world.tex.use_texture(path, 1)
    app.render()

    shown = path.split("\0")[0]
    line = '[Texture] Could not load "%s": %s. Drawn with an empty texture (black) instead.\n' % (shown, reason)
    assert capfd.readouterr().err == line
    if screen.screen_file():
        shot = screen.grab()
        assert sentinel_on_screen() == (255, 0, 0)
        # Inside both textured objects (their top-left quarters would be the
        # checkerboard's magenta), and the background beside them.
        assert shot.pixel(106, 162) == (0, 0, 0)
        assert shot.pixel(202, 162) == (0, 0, 0)
        assert shot.pixel(160, 162) == (0, 0, 255)


def test_failed_program_draws_nothing_and_others_still_draw(vm, app, files, capfd):
    """Objects of a program that did not link are left out; the same path is
    not built (nor reported) again for the next object."""
    if not screen.screen_file():
        pytest.skip("needs the Xvfb screen file")
    world = World(vm, app)
    broken = [world.spawn(0, -60, 20, 20, files.link_shader) for _ in range(2)]
    for obj in broken:
        obj.set_color(1, 1, 1, 1)
    good = world.spawn(60, -60, 10, 10, files.good_shader)
    good.set_color(0, 0, 1, 1)
    for _ in range(3):
        app.render()
    err = capfd.readouterr().err
    assert err.count("[OpenGL Shader Linking]") == 1, err
    shot = screen.grab()
    # World (0, -60) is pixel (160, 192), (60, -60) is (232, 192).
    assert shot.pixel(160, 192) == (0, 0, 0)
    assert shot.pixel(232, 192) == (0, 0, 255)


def test_texture_slot_rejected_before_anything_changes(vm, app, files):
    world = World(vm, app)
    world.tex.use_texture(files.green_png, 2)
    with pytest.raises(RuntimeError, match=r"^\[Material Manager\] Texture slot 1000 is outside the 0\.\.\d+ units"):
        world.tex.use_texture(files.missing, 1000)
    app.render()
    if screen.screen_file():
        # Still the green texture: the refused call changed nothing.
        assert screen.grab().pixel(round(160 - 1.2 * 40), round(120 + 1.2 * 40)) == (0, 200, 0)


def test_text_that_is_not_utf8_is_kept_and_drawn(vm, app):
    world = World(vm, app)
    world.label.set_text(b"ok\xff")
    app.render()
    # Read back it is no str: Python says so rather than guessing.
    with pytest.raises(UnicodeDecodeError):
        world.label.text


@pytest.mark.parametrize("font, message", [
    ("", r"^\[Freetype Face\]"),
    ("folder", r"^\[Freetype Face\]"),
    ("empty_ttf", r"^\[Freetype Face\]"),
    ("truncated_ttf", r"^\[Freetype Face\]|^\[TextRenderer\]"),
    ("nul", r"^\[Freetype Face\]"),
    ("long", r"^\[Freetype Face\]"),
])
def test_fonts_that_cannot_be_used(vm, files, capfd, font, message):
    path = {"": "", "nul": FONT_FILE + "\0.txt"}[font] if font in ("", "nul") else getattr(files, font)
    application = vm.Application("fonts", path)
    try:
        with pytest.raises(RuntimeError, match=message):
            application.init(64, 64)
        with pytest.raises(RuntimeError):
            application.render()
    finally:
        application.quit()
    capfd.readouterr()


@pytest.mark.parametrize("size, works", [
    ((0, 0), False), ((-5, 10), False), ((1, 1), True), ((20000, 20000), None),
])
def test_window_sizes(vm, capfd, size, works):
    application = vm.Application("sizes", "@embed/Font/Default")
    try:
        result = application.init(*size)
        assert result in (0, -1)
        if works is not None:
            assert (result == 0) == works
        if result == 0:
            application.render()
    finally:
        application.quit()
    err = capfd.readouterr().err
    if works is False:
        # Reported like any window GLFW refuses (a negative size would trip
        # GLFW's own assertion and abort the interpreter).
        assert "GLFW Error (65540): Invalid window size %dx%d" % size in err, err


def test_wrong_types_for_application(vm):
    for args in [(None, "@embed/Font/Default"), ("x", None), ("x",), ("x", "y", "z")]:
        with pytest.raises(TypeError):
            vm.Application(*args)
    application = vm.Application("x\0y", "@embed/Font/Default")
    try:
        for bad in [(None, 10), (1.5, 10), (2**31, 10), (10,)]:
            with pytest.raises(TypeError):
                application.init(*bad)
    finally:
        application.quit()


def test_every_record_that_is_gone_is_named_in_its_index_error(vm):
    """Each keyed lookup a script can reach that finds no record raises
    IndexError naming the component, the object and what is missing."""
    application = vm.Application("records", "@embed/Font/Default")
    assert application.init(64, 64) == 0
    scene = application.make_new_scene()                      # scene 0
    never_boxed = scene.spawn_object(0, 0, 2, 2, BASIC, False, 0)   # id 1
    killed = scene.spawn_object(0, 0, 2, 2, BASIC, False, 0)        # id 2
    killed.add_collision_box(0, 0, 2, 2)
    killed.kill()
    label = scene.spawn_text_object(0, 0, "label", 10)              # text id 1
    later = application.make_new_scene()                      # scene 1
    later_label = later.spawn_text_object(0, 0, "later", 10)        # text id 16777217
    application.quit()  # the scenes live on in this script, emptied

    box = "[Collision Manager] Object %d has no collision box"
    text = "[Scene] Text object %d has no text record (its scene was cleared)"
    cases = [
        (never_boxed.is_colliding, box % 1),
        (killed.is_colliding, box % 2),
        (lambda: label.text, text % 1),
        (lambda: label.scale, text % 1),
        (lambda: label.color, text % 1),
        (lambda: label.set_text("x"), text % 1),
        (lambda: label.set_scale(2), text % 1),
        (lambda: label.set_color(1, 1, 1, 1), text % 1),
        (lambda: later_label.text, text % 16777217),
    ]
    for call, message in cases:
        with pytest.raises(IndexError) as error:
            call()
        assert str(error.value) == message
