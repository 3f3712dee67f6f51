"""Many objects in one call: Scene.set_positions, set_rotations, set_colors
and get_positions against the single calls they stand for, and the arrays
and sequences they refuse (each refusal leaving the scene as it was).

Arrays come through the buffer protocol: array.array and memoryview always,
NumPy arrays where NumPy is installed (`make deps` installs it for the tests;
the module itself never needs it)."""
import array
import gc
import math
import random

import pytest

import screen

try:
    import numpy
except ImportError:
    numpy = None

BASIC = "@embed/Shaders/Basic"
needs_numpy = pytest.mark.skipif(numpy is None, reason="NumPy is not installed")
needs_screen = pytest.mark.skipif(not screen.screen_file(), reason="needs the Xvfb screen file")


@pytest.fixture(scope="module")
def app(vm):
    """One window for the whole file (each test works in scenes of its own):
    a process gets about 200 windows with an OpenGL context from GLFW and
    Mesa under Xvfb before GLX stops answering."""
    application = vm.Application("velmora tests", "@embed/Font/Default")
    assert application.init(320, 240) == 0
    yield application
    application.quit()


def spawn(scene, x=0.0, y=0.0, size=2.0):
    return scene.spawn_object(x, y, size, size, BASIC, False, 0)


def positions_of(objects):
    return [(o.pos.x, o.pos.y) for o in objects]


def state_of(objects):
    return [(o.pos.x, o.pos.y, o.rot) for o in objects]


def flat(pairs, code="d"):
    return array.array(code, [v for pair in pairs for v in pair])


# --- the same as the single calls --------------------------------------------

def crowded_world(scene, rng):
    """Auto-colliding movers of two orders, crates they shove, walls, plain
    sprites and two killed objects, packed close enough that moves collide."""
    objects = []
    for i in range(40):
        x, y = rng.uniform(-20, 20), rng.uniform(-20, 20)
        obj = spawn(scene, x, y, 1.5)
        kind = i % 5
        if kind != 4:  # every fifth one has no box at all
            obj.add_collision_box(0, 0, 1.5, 1.5)
        if kind in (0, 1, 2):  # orders 1 (crates), 2 and 3 (movers); kind 3 is a wall
            obj.enable_auto_collides(kind + 1)
        objects.append(obj)
    objects[7].kill()
    objects[21].kill()
    return objects


def test_set_positions_moves_as_move_to_calls_in_order_push_out_included(app):
    """Two identical worlds: one moved by move_to calls, one by set_positions
    with the same list (killed objects and one object twice included); every
    object ends where the other world's does, bit for bit, frame after frame."""
    singles_scene, array_scene = app.make_new_scene(), app.make_new_scene()
    singles = crowded_world(singles_scene, random.Random(5))
    arrays = crowded_world(array_scene, random.Random(5))
    order = random.Random(9).sample(range(40), 40) + [3]
    rng = random.Random(11)
    corrected = 0
    for _ in range(6):
        targets = [(singles[i].pos.x + rng.uniform(-4, 4), singles[i].pos.y + rng.uniform(-4, 4)) for i in order]
        app.set_active_scene(singles_scene)
        for i, (x, y) in zip(order, targets):
            singles[i].move_to(x, y)
        app.render()
        app.set_active_scene(array_scene)
        array_scene.set_positions([arrays[i] for i in order], flat(targets))
        app.render()
        assert positions_of(arrays) == positions_of(singles)
        # The worlds really collided: movers stopped short of where they
        # were sent last.
        last = dict(zip(order, targets))
        corrected += sum(1 for i, (x, y) in last.items()
                         if singles[i].alive and abs(singles[i].pos.x - x) + abs(singles[i].pos.y - y) > 1e-3)
    assert corrected > 0
    assert [o.alive for o in arrays] == [o.alive for o in singles]
    assert positions_of([arrays[7], arrays[21]]) == [(0.0, 0.0)] * 2


def test_the_order_of_the_list_decides_who_moves_last(app):
    """Listed after the mover, the crate's own entry comes after the shove
    the mover gives it and puts it where it was sent; listed before, the
    mover's shove comes last and the crate ends a step past its target."""
    scene = app.make_new_scene()
    mover = spawn(scene, 0, 0)
    mover.add_collision_box(0, 0, 2, 2)
    mover.enable_auto_collides(2)
    crate = spawn(scene, 5, 0)
    crate.add_collision_box(0, 0, 2, 2)
    crate.enable_auto_collides(1)
    scene.set_positions([mover, crate], array.array("f", [2, 0, 8, 0]))  # the mover overlaps the crate at 5 by 1
    assert positions_of([mover, crate]) == [(2.0, 0.0), (8.0, 0.0)]
    scene.set_positions([crate, mover], array.array("f", [7, 0, 4, 0]))
    assert positions_of([mover, crate]) == [(4.0, 0.0), (8.0, 0.0)]  # the crate shoved on by 1


@pytest.mark.parametrize("code", ["f", "d"])
def test_set_rotations_and_float64_rounding_as_the_single_calls(app, code):
    scene = app.make_new_scene()
    objects = [spawn(scene, i, 0) for i in range(5)]
    twins = [spawn(scene, i, 9) for i in range(5)]
    objects[2].kill()
    twins[2].kill()
    angles = [0.1, -30, 1e10, 359.99999999, 0.1]  # 0.1 and 359.99999999 round to single precision
    scene.set_rotations(objects, array.array(code, angles))
    for twin, angle in zip(twins, array.array(code, angles)):
        twin.set_rotation(angle)
    assert [o.rot for o in objects] == [t.rot for t in twins]
    assert objects[0].rot == array.array("f", [0.1])[0]
    # Positions of float64 arrays round like move_to's arguments.
    scene.set_positions(objects, array.array(code, [0.1, 1 / 3] * 5))
    for twin in twins:
        twin.move_to(*array.array(code, [0.1, 1 / 3]))
    assert positions_of(objects) == positions_of(twins)


def test_get_positions_reads_pos_and_zeros_for_killed_objects(app):
    scene = app.make_new_scene()
    objects = [spawn(scene, 1.5 * i, -i) for i in range(4)]
    objects[1].kill()
    out = array.array("d", [7.0] * 8)
    scene.get_positions(objects=objects, out=out)
    assert list(out) == [0.0, 0.0, 0.0, 0.0, 3.0, -2.0, 4.5, -3.0]
    out32 = memoryview(bytearray(32)).cast("f", [4, 2])
    scene.get_positions(objects[::-1], out32)
    assert out32.tolist() == [[4.5, -3.0], [3.0, -2.0], [0.0, 0.0], [0.0, 0.0]]


def test_inactive_scene_changes_nothing_as_single_calls(app):
    scene = app.make_new_scene()
    objects = [spawn(scene, i, 0) for i in range(3)]
    app.set_active_scene(app.make_new_scene())  # `scene` is inactive now
    before = state_of(objects)
    scene.set_positions(objects, flat([(5, 5)] * 3))
    scene.set_rotations(objects, array.array("d", [45] * 3))
    for obj in objects:
        obj.move_to(5, 5)
        obj.set_rotation(45)
    assert state_of(objects) == before
    out = array.array("f", [0] * 6)
    scene.get_positions(objects, out)  # reading works in any scene
    assert list(out) == [0, 0, 1, 0, 2, 0]
    app.set_active_scene(scene)
    scene.set_positions(objects, flat([(5, 5)] * 3))
    assert positions_of(objects) == [(5.0, 5.0)] * 3


def test_accepted_sequences_and_empty_calls(app):
    scene = app.make_new_scene()
    objects = [spawn(scene), spawn(scene)]
    scene.set_positions(tuple(objects), array.array("f", [1, 2, 3, 4]))
    assert positions_of(objects) == [(1.0, 2.0), (3.0, 4.0)]
    scene.set_positions([], array.array("f"))
    scene.set_rotations((), memoryview(array.array("d")))
    scene.get_positions([], array.array("d"))
    assert positions_of(objects) == [(1.0, 2.0), (3.0, 4.0)]


def test_misaligned_buffers_are_read_and_written_whole(app):
    scene = app.make_new_scene()
    objects = [spawn(scene), spawn(scene)]
    raw = bytearray(1 + 4 * 8)
    raw[1:] = array.array("d", [1.5, -2.5, 3.25, 4.0]).tobytes()
    scene.set_positions(objects, memoryview(raw)[1:].cast("d"))
    assert positions_of(objects) == [(1.5, -2.5), (3.25, 4.0)]
    out = bytearray(3 + 4 * 4)
    scene.get_positions(objects, memoryview(out)[3:].cast("f"))
    assert array.array("f", bytes(out[3:])).tolist() == [1.5, -2.5, 3.25, 4.0]


@needs_numpy
def test_numpy_shapes_and_types(app):
    scene = app.make_new_scene()
    objects = [spawn(scene) for _ in range(3)]
    expected = [(1.0, 2.0), (3.0, 4.0), (5.0, 6.0)]
    for positions in (numpy.arange(1, 7, dtype=numpy.float32).reshape(3, 2),
                      numpy.arange(1, 7, dtype=numpy.float64),
                      numpy.arange(1, 7).astype("<f4")):
        scene.set_positions(objects, numpy.zeros((3, 2)))
        scene.set_positions(objects, positions)
        assert positions_of(objects) == expected
    out = numpy.zeros((3, 2), dtype=numpy.float32)
    scene.get_positions(objects, out)
    assert out.tolist() == [list(p) for p in expected]
    column = numpy.zeros((3, 3))[:, 1]  # one column of a bigger array: strided
    scene.set_rotations(objects, numpy.ascontiguousarray(column) + 10)
    assert [o.rot for o in objects] == [10.0] * 3


@needs_numpy
@needs_screen
def test_set_colors_paints_as_set_color(app):
    app.set_clear_color(0, 0, 0, 1)
    scene = app.make_new_scene()
    # Pixel (160 + 1.2 x, 120 - 1.2 y) in the 320 x 240 window.
    objects = [spawn(scene, x, 0, 15) for x in (-60, 0, 60)]
    gone = spawn(scene, 0, 60, 15)
    gone.kill()
    colors = numpy.array([[1, 0, 0, 1], [0, 1, 0, 1], [0, 0, 1, 0.5], [1, 1, 1, 1]], dtype=numpy.float32)
    scene.set_colors(objects + [gone], colors)
    app.render()
    shot = screen.grab()
    got = [shot.pixel(160 + round(1.2 * x), 120) for x in (-60, 0, 60)] + [shot.pixel(160, 48)]
    expected = [(255, 0, 0), (0, 255, 0), (0, 0, 128), (0, 0, 0)]
    assert all(abs(g - e) <= 3 for pixel, want in zip(got, expected) for g, e in zip(pixel, want)), got


# --- refused, changing nothing -----------------------------------------------

def numpy_array(make):
    """A case that needs NumPy: skipped without it."""
    return pytest.param(make, marks=needs_numpy)


def aligned_floats(values, code="f"):
    return memoryview(array.array(code, values))


BAD_ARRAYS = [
    # (method, argument, make(n) -> array, words the message holds)
    ("set_positions", "positions", lambda n: array.array("i", [0] * 2 * n), "float32 or float64"),
    ("set_positions", "positions", lambda n: array.array("d", [0.0] * (2 * n + 1)), "shaped"),
    ("set_positions", "positions", lambda n: array.array("d", [0.0] * (2 * n - 2)), "shaped"),
    ("set_positions", "positions", lambda n: aligned_floats([0.0] * 3 * n).cast("B").cast("f", [n, 3]), "shaped"),
    ("set_positions", "positions", lambda n: aligned_floats([0.0] * 4 * n)[::2], "C-contiguous"),
    ("set_positions", "positions", lambda n: array.array("f", [0.0] * (2 * n - 1) + [math.nan]), "NaN"),
    ("set_positions", "positions", lambda n: array.array("d", [math.inf] + [0.0] * (2 * n - 1)), "infinite"),
    ("set_positions", "positions", lambda n: array.array("d", [0.0] * (2 * n - 1) + [1e39]), "float32's range"),
    ("set_rotations", "angles", lambda n: array.array("d", [1.0] * (n - 1)), "shaped"),
    ("set_rotations", "angles", lambda n: aligned_floats([1.0] * 2 * n, "d").cast("B").cast("d", [n, 2]),
     "shaped"),
    ("set_rotations", "angles", lambda n: array.array("d", [1.0] * (n - 1) + [-math.inf]), "infinite"),
    ("set_rotations", "angles", lambda n: array.array("b", [1] * n), "float32 or float64"),
    ("set_colors", "colors", lambda n: array.array("f", [1.0] * (4 * n - 1)), "shaped"),
    ("set_colors", "colors", lambda n: array.array("f", [1.0] * (4 * n - 1) + [math.nan]), "NaN"),
    numpy_array(("set_positions", "positions", lambda n: numpy.zeros((n, 2), dtype=numpy.float16), "float32")),
    numpy_array(("set_positions", "positions", lambda n: numpy.zeros((n, 2), dtype=">f4"), "float32")),
    numpy_array(("set_positions", "positions", lambda n: numpy.zeros((n, 2), dtype=numpy.int64), "float32")),
    numpy_array(("set_positions", "positions", lambda n: numpy.zeros((n, 2), dtype=numpy.complex64), "float32")),
    numpy_array(("set_positions", "positions", lambda n: numpy.zeros((n, 2, 1)), "shaped")),
    numpy_array(("set_positions", "positions", lambda n: numpy.zeros((n + 1, 2)), "shaped")),
    numpy_array(("set_positions", "positions", lambda n: numpy.zeros((2, n)).T, "C-contiguous")),
    numpy_array(("set_positions", "positions", lambda n: numpy.zeros((n, 4))[:, :2], "C-contiguous")),
    numpy_array(("set_positions", "positions", lambda n: numpy.zeros((2 * n, 2))[::2], "C-contiguous")),
    numpy_array(("set_positions", "positions",
                 lambda n: numpy.where(numpy.arange(2 * n) == 2 * n - 1, numpy.nan, 0.0), "NaN")),
    numpy_array(("set_rotations", "angles", lambda n: numpy.zeros((n, 1)), "shaped")),
    numpy_array(("set_rotations", "angles", lambda n: numpy.zeros(2 * n)[::2], "C-contiguous")),
    numpy_array(("set_colors", "colors", lambda n: numpy.ones((n, 3)), "shaped")),
    numpy_array(("set_colors", "colors", lambda n: numpy.ones((n, 4), dtype=numpy.int32), "float32")),
]


@pytest.mark.parametrize("case", BAD_ARRAYS)
def test_bad_arrays_raise_value_error_naming_the_argument_and_change_nothing(app, case):
    method, argument, make, words = case
    scene = app.make_new_scene()
    objects = [spawn(scene, i, -i) for i in range(3)]
    for obj in objects:
        obj.set_rotation(7)
    before = state_of(objects)
    with pytest.raises(ValueError) as error:
        getattr(scene, method)(objects, make(len(objects)))
    message = str(error.value)
    assert message.startswith(argument) and words in message, message
    assert state_of(objects) == before


def read_only(values):
    values.flags.writeable = False
    return values


OUT_CASES = [
    (lambda n: memoryview(bytes(8 * n)).cast("f"), "read-only"),
    (lambda n: memoryview(array.array("d", [7.0] * 2 * n)).toreadonly(), "read-only"),
    (lambda n: array.array("i", [7] * 2 * n), "float32 or float64"),
    (lambda n: array.array("d", [7.0] * 2 * (n + 1)), "shaped"),
    (lambda n: memoryview(array.array("f", [7.0] * 4 * n))[::2], "C-contiguous"),
    numpy_array((lambda n: numpy.full((n, 2), 7.0)[:, ::-1], "C-contiguous")),
    numpy_array((lambda n: read_only(numpy.full((n, 2), 7.0)), "read-only")),
]


@pytest.mark.parametrize("case", OUT_CASES)
def test_get_positions_refuses_an_out_it_cannot_fill_and_leaves_it(app, case):
    make, words = case
    scene = app.make_new_scene()
    objects = [spawn(scene, 1, 2), spawn(scene, 3, 4)]
    out = make(len(objects))
    before = bytes(memoryview(out).tobytes())
    with pytest.raises(ValueError) as error:
        scene.get_positions(objects, out)
    assert str(error.value).startswith("out") and words in str(error.value), str(error.value)
    assert bytes(memoryview(out).tobytes()) == before


def test_wrong_items_raise_type_error_naming_the_index_and_change_nothing(vm, app):
    scene = app.make_new_scene()
    objects = [spawn(scene, i, 0) for i in range(3)]
    positions = flat([(9, 9)] * 3)
    before = positions_of(objects)

    class Sub(vm.Object):
        pass

    for bad, words in ((3, "objects[2] must be an Object, not int"),
                       (scene.spawn_text_object(0, 0, "t", 8), "objects[2] must be an Object, not"),
                       (Sub.__new__(Sub), "objects[2] is not an Object the engine made")):
        with pytest.raises(TypeError) as error:
            scene.set_positions(objects[:2] + [bad], positions)
        assert str(error.value).startswith(words), str(error.value)
        with pytest.raises(TypeError):
            scene.get_positions(objects[:2] + [bad], array.array("d", [0.0] * 6))
    for not_a_sequence in (iter(objects), 5, {objects[0]}):
        with pytest.raises(TypeError):
            scene.set_positions(not_a_sequence, positions)
    with pytest.raises(TypeError):  # a list is no buffer
        scene.set_positions(objects, [9.0] * 6)
    assert positions_of(objects) == before


def test_objects_of_another_scene_raise_value_error_and_change_nothing(app):
    scene = app.make_new_scene()
    objects = [spawn(scene, i, 0) for i in range(2)]
    other = app.make_new_scene()
    stranger = spawn(other)
    # Scenes 256 apart share the top byte of their ids: this one's first
    # object has the very id of `scene`'s first object.
    for _ in range(254):
        app.make_new_scene()
    twin_scene = app.make_new_scene()
    twin = spawn(twin_scene)
    app.set_active_scene(scene)
    for bad in (stranger, twin):
        with pytest.raises(ValueError) as error:
            scene.set_positions(objects + [bad], flat([(9, 9)] * 3))
        assert str(error.value) == "objects[2] belongs to another scene"
        with pytest.raises(ValueError):
            scene.get_positions(objects + [bad], array.array("d", [0.0] * 6))
        with pytest.raises(ValueError):
            scene.set_rotations([bad], array.array("d", [9.0]))
    assert positions_of(objects) == [(0.0, 0.0), (1.0, 0.0)]
    assert (twin.pos.x, twin.pos.y, twin.rot, stranger.pos.x) == (0.0, 0.0, 0.0, 0.0)


def test_objects_whose_scene_is_gone_belong_to_no_scene(app):
    scene = app.make_new_scene()
    orphan = spawn(scene)
    app.quit()  # the application lets go of its scenes
    del scene
    gc.collect()
    assert app.init(320, 240) == 0
    fresh = app.make_new_scene()
    with pytest.raises(ValueError):
        fresh.set_positions([orphan], array.array("d", [1.0, 1.0]))
