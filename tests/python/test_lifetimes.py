"""Lifetimes: handles that outlive what they point at, applications dropped or
restarted under a script's feet, and the interpreter leaving in every state.
Nothing here may crash; a use that cannot mean anything any more reads
neutral values, does nothing, or raises a Python exception."""
import gc
import subprocess
import sys
import textwrap
import types

import pytest

BASIC = "@embed/Shaders/Basic"


def populate(app, vm):
    """Everything a script can hold, with collision and a frame drawn."""
    scene = app.make_new_scene()
    objs = [scene.spawn_object(10 * i, 0, 5, 5, BASIC, i % 2 == 0, 0) for i in range(4)]
    for obj in objs:
        obj.add_collision_box(0, 0, 5, 5)
        obj.set_color(1, 1, 1, 1)
    objs[0].enable_auto_collides(1)
    camera = scene.get_camera()
    camera.follow(objs[1])
    label = scene.spawn_text_object(0, 20, "label", 12)
    ui = app.make_new_ui()
    text = ui.add_text(4, 4, "hud", 12, vm.TopLeft)
    app.render()
    objs[0].move(6, 0)
    hits = objs[0].is_colliding()
    return types.SimpleNamespace(scene=scene, objs=objs, camera=camera, label=label, ui=ui, text=text, hits=hits)


def exercise(h, vm, other=None):
    """Every member of every handle; returns what was read. Calls that may
    legitimately refuse raise RuntimeError or IndexError, nothing else."""
    out = []

    def attempt(fn):
        try:
            out.append(fn())
        except (RuntimeError, IndexError) as error:
            out.append(type(error))

    for obj in h.objs:
        for fn in (lambda: (obj.pos.x, obj.pos.y, obj.rot, obj.scale.x, obj.alive),
                   lambda: obj.move(1, 1), lambda: obj.move_to(2, 2), lambda: obj.rotate(5),
                   lambda: obj.set_rotation(1), lambda: obj.set_scale(2, 2), lambda: obj.set_scale((1, 1)),
                   lambda: obj.set_color(1, 0, 0, 1), lambda: obj.use_texture("@embed/Textures/Default", 1),
                   lambda: obj.add_collision_box(0, 0, 1, 1), lambda: obj.enable_auto_collides(2),
                   lambda: [bool(hit) for hit in obj.is_colliding()],
                   lambda: obj.collides_with(h.objs[0]), lambda: obj.kill(), lambda: obj.kill()):
            attempt(fn)
    for fn in (lambda: h.camera.move(1, 1), lambda: h.camera.zoom(2), lambda: h.camera.follow(h.objs[2]),
               lambda: h.camera.follow_offset(1, 1), lambda: (h.camera.pos_v.x, h.camera.zoom_v),
               lambda: h.scene.spawn_object(0, 0, 1, 1, BASIC, False, 0),
               lambda: h.scene.spawn_text_object(0, 0, "x", 1), lambda: h.scene.get_camera().zoom_v,
               lambda: (h.label.text, h.label.scale, h.label.color), lambda: h.label.set_text("y"),
               lambda: h.label.set_scale(3), lambda: h.label.set_color(1, 1, 1, 1),
               lambda: (h.text.text, h.text.scale, h.text.color), lambda: h.text.set_text("z"),
               lambda: h.text.set_scale(2), lambda: h.text.set_color(0, 0, 0, 1),
               lambda: h.ui.add_text(0, 0, "n", 10, vm.Center), lambda: h.ui.remove_text(h.text),
               lambda: h.ui.remove_text(h.text),
               lambda: [(hit.A.pos.x, hit.B.width, hit.direction, hit.collision) for hit in h.hits]):
        attempt(fn)
    if other is not None:
        attempt(lambda: other.set_active_scene(h.scene))
        attempt(lambda: other.set_active_ui(h.ui))
    return out


def test_handles_after_quit_and_after_the_application_is_dropped(vm):
    app = vm.Application("lifetimes", "@embed/Font/Default")
    assert app.init(160, 120) == 0
    held = populate(app, vm)
    app.quit()
    after_quit = exercise(held, vm)
    # Objects are no longer alive; the emptied scene has no text records
    # (IndexError) and refuses to spawn (RuntimeError).
    assert not any(obj.alive for obj in held.objs)
    assert RuntimeError in after_quit and IndexError in after_quit

    assert app.init(160, 120) == 0
    held = populate(app, vm)
    del app
    gc.collect()
    # The destructor quit: the same calls refuse as after an explicit quit.
    refusals = lambda results: [r for r in results if isinstance(r, type)]
    assert refusals(exercise(held, vm)) == refusals(after_quit)


def test_handles_after_kill_and_after_their_scene_is_dropped(vm, app):
    held = populate(app, vm)
    held.objs[1].kill()
    app.render()
    # The camera stopped following the dead object and stays put.
    pos = held.camera.pos_v
    app.render()
    assert (held.camera.pos_v.x, held.camera.pos_v.y) == (pos.x, pos.y)
    with pytest.raises(IndexError):
        held.objs[1].is_colliding()
    assert held.objs[0].collides_with(held.objs[1]) is False

    second = app.make_new_scene()  # the first stays registered, inactive
    exercise(held, vm)
    app.set_active_scene(second)
    app.render()

    # A scene the script made, dropped by the registry through quit, then by
    # the script: cameras, hits and AABB fields keep what they need alive.
    camera, hits = held.camera, held.hits
    boxes = [hit.A for hit in hits]
    corner = boxes[0].pos
    del held, hits, boxes
    gc.collect()
    camera.zoom(3)
    assert camera.zoom_v == 3.0
    assert isinstance(corner.x, float)


def test_init_after_quit_many_times_with_old_handles_in_between(vm):
    app = vm.Application("again", "@embed/Font/Default")
    kept = []
    for round_ in range(4):
        assert app.init(96, 64) == 0
        held = populate(app, vm)
        for old in kept:
            # Handles of earlier rounds stay dead whatever the new round holds.
            assert not any(obj.alive for obj in old.objs)
            exercise(old, vm, other=app)
        app.render()
        kept.append(held)
        app.quit()
    assert all(not obj.alive for held in kept for obj in held.objs)


def test_scene_of_another_application(vm):
    first = vm.Application("first", "@embed/Font/Default")
    assert first.init(64, 64) == 0
    foreign = [first.make_new_scene() for _ in range(3)]
    foreign_ui = first.make_new_ui()
    first.quit()
    second = vm.Application("second", "@embed/Font/Default")
    assert second.init(64, 64) == 0
    try:
        own = second.make_new_scene()
        # Only the id travels: id 0 is registered here, ids 1 and 2 are not.
        second.set_active_scene(foreign[0])
        assert second.get_active_scene() is own
        for scene in foreign[1:]:
            with pytest.raises(RuntimeError, match=r"^Invalid scene id provided: [12]$"):
                second.set_active_scene(scene)
        with pytest.raises(RuntimeError, match=r"^Invalid UI id provided: 0$"):
            second.set_active_ui(foreign_ui)
        second.set_active_scene(own)
        second.render()
    finally:
        second.quit()
    del first
    gc.collect()


PRELUDE = """
import sys
sys.path[:0] = {path!r}
import {module} as vm
BASIC = "@embed/Shaders/Basic"
def world(app):
    scene = app.make_new_scene()
    obj = scene.spawn_object(0, 0, 5, 5, BASIC, True, 0)
    obj.add_collision_box(0, 0, 5, 5)
    other = scene.spawn_object(3, 0, 5, 5, BASIC, False, 0)
    other.add_collision_box(0, 0, 5, 5)
    app.render()
    hits = obj.is_colliding()
    ui = app.make_new_ui()
    return [scene, obj, other, hits, hits[0].A, hits[0].A.pos, scene.get_camera(),
            scene.spawn_text_object(0, 0, "t", 10), ui, ui.add_text(0, 0, "u", 10, vm.TopLeft)]
"""

EXIT_STATES = {
    "imported only": "",
    "constructed, never initialised": "app = vm.Application('x', '@embed/Font/Default')",
    "initialised, nothing made": "app = vm.Application('x', '@embed/Font/Default'); app.init(64, 64)",
    "initialised with a world held in globals": """
        app = vm.Application('x', '@embed/Font/Default'); app.init(64, 64)
        held = world(app)""",
    "world held, application dropped first": """
        app = vm.Application('x', '@embed/Font/Default'); app.init(64, 64)
        held = world(app)
        del app""",
    "after quit with handles": """
        app = vm.Application('x', '@embed/Font/Default'); app.init(64, 64)
        held = world(app); app.quit()""",
    "application and world in a reference cycle": """
        app = vm.Application('x', '@embed/Font/Default'); app.init(64, 64)
        cycle = [app, world(app)]; cycle.append(cycle); del app""",
    "failed init (bad font)": """
        app = vm.Application('x', '/no/such/font.ttf')
        try:
            app.init(64, 64)
        except RuntimeError:
            pass""",
    "only handles left, held by an object's class": """
        class Keeper: pass
        app = vm.Application('x', '@embed/Font/Default'); app.init(64, 64)
        Keeper.held = world(app); Keeper.app = app; del app""",
    "quit refused on another thread": """
        import threading
        app = vm.Application('x', '@embed/Font/Default'); app.init(64, 64)
        held = world(app)
        worker = threading.Thread(target=lambda: app.quit()); worker.start(); worker.join()""",
    "collected on another thread, its window left open": """
        import threading
        holder = [vm.Application('x', '@embed/Font/Default')]; holder[0].init(64, 64)
        held = world(holder[0])
        worker = threading.Thread(target=holder.pop); worker.start(); worker.join()""",
    "sys.exit inside the frame loop": """
        app = vm.Application('x', '@embed/Font/Default'); app.init(64, 64)
        held = world(app)
        for frame in range(10):
            app.render()
            if frame == 3:
                sys.exit(0)""",
}


@pytest.mark.parametrize("state", list(EXIT_STATES), ids=list(EXIT_STATES))
def test_interpreter_exit(vm, state):
    script = PRELUDE.format(path=sys.path, module=vm.__name__) + textwrap.dedent(EXIT_STATES[state])
    result = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True, timeout=120)
    assert result.returncode == 0, (result.returncode, result.stdout, result.stderr)
    assert "[OpenGL Error]" not in result.stderr, result.stderr


def test_uncaught_exception_while_initialised_exits_cleanly(vm):
    script = PRELUDE.format(path=sys.path, module=vm.__name__) + textwrap.dedent("""
        app = vm.Application('x', '@embed/Font/Default'); app.init(64, 64)
        held = world(app)
        raise ValueError("the game broke")""")
    result = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True, timeout=120)
    assert result.returncode == 1, (result.returncode, result.stderr)
    assert result.stderr.rstrip().endswith("ValueError: the game broke"), result.stderr


def test_calls_from_another_thread(vm, app, capfd):
    """The context is current on the thread that called init: what needs it
    is refused elsewhere, and nothing shared is built broken meanwhile."""
    import threading
    scene = app.make_new_scene()
    obj = scene.spawn_object(0, 0, 5, 5, BASIC, False, 0)
    outcome = {}

    def elsewhere():
        for name, call in [("render", app.render), ("should_close", app.should_close),
                           ("make_new_scene", app.make_new_scene),
                           ("spawn", lambda: scene.spawn_object(0, 0, 5, 5, "@embed/Shaders/Texture", True, 0)),
                           ("use_texture", lambda: obj.use_texture("@embed/Textures/Default", 1)),
                           ("move", lambda: obj.move(1, 0))]:
            try:
                call()
                outcome[name] = None
            except Exception as error:  # noqa: BLE001 - the type is what is checked
                outcome[name] = type(error)

    worker = threading.Thread(target=elsewhere)
    worker.start()
    worker.join()
    assert outcome == {"render": RuntimeError, "should_close": RuntimeError, "make_new_scene": RuntimeError,
                       "spawn": RuntimeError, "use_texture": RuntimeError, "move": None}
    # Back on the right thread the textured program builds and links.
    scene.spawn_object(20, 0, 5, 5, "@embed/Shaders/Texture", True, 0)
    app.render()
    assert obj.pos.x == 1.0
    assert capfd.readouterr().err == ""


QUIT_ELSEWHERE = "[Application] quit() must be called from the thread that called init()."
STRANDED = ("[Application] Collected on a thread other than the one that called init(): its scenes, UI layers "
            "and world were released without OpenGL or GLFW calls; the window stays open until init() is "
            "called again on that thread or the process ends.\n")


UNIFORM_WARNING = "[OpenGL Shader Uniform](@embed/Shaders/Basic) : Uniform 'u_Texture' not found.\n"


def on_another_thread(call):
    """Runs call on a new thread; returns its error text, or None."""
    import threading
    outcome = []

    def run():
        try:
            call()
            outcome.append(None)
        except RuntimeError as error:
            outcome.append(str(error))

    worker = threading.Thread(target=run)
    worker.start()
    worker.join()
    return outcome[0]


def test_quit_from_another_thread_is_refused_and_changes_nothing(vm, app, capfd):
    """Shutting down is OpenGL and GLFW work, which belongs to the thread that
    called init: elsewhere quit() raises and the game goes on untouched."""
    held = populate(app, vm)
    assert on_another_thread(app.quit) == QUIT_ELSEWHERE
    assert all(obj.alive for obj in held.objs[1:]) and held.label.text == "label"
    assert app.get_active_scene() is held.scene and app.get_active_ui() is held.ui
    held.scene.spawn_object(20, 0, 5, 5, "@embed/Shaders/Texture", True, 0)
    app.render()
    assert not app.should_close()
    app.quit()
    assert not any(obj.alive for obj in held.objs)
    # With the window closed there is nothing to refuse, on any thread.
    assert on_another_thread(app.quit) is None
    # populate() gives Basic objects a texture: that warning, once, and no other.
    assert capfd.readouterr().err == UNIFORM_WARNING


def test_application_collected_on_another_thread(vm):
    """The destructor runs on whichever thread drops the last reference. There
    it releases the world without an OpenGL or GLFW call and says so once;
    the window waits for the next init on the init thread (init elsewhere is
    refused meanwhile), and the interpreter exits cleanly."""
    script = PRELUDE.format(path=sys.path, module=vm.__name__) + textwrap.dedent("""
        import gc, threading
        def elsewhere(call):
            errors = []
            def run():
                try:
                    call()
                except RuntimeError as error:
                    errors.append(str(error))
            worker = threading.Thread(target=run)
            worker.start()
            worker.join()
            return errors
        holder = [vm.Application('x', '@embed/Font/Default')]
        assert holder[0].init(64, 64) == 0
        held = world(holder[0])
        assert elsewhere(lambda: (holder.pop(), gc.collect())) == []
        sys.stderr.flush()
        print("alive after:", held[1].alive, held[2].alive, held[0].get_camera().zoom_v)
        try:
            held[0].spawn_object(0, 0, 1, 1, BASIC, False, 0)
        except RuntimeError:
            print("spawn refused")
        later = vm.Application('y', '@embed/Font/Default')
        print("init elsewhere:", elsewhere(lambda: later.init(64, 64)))
        assert later.init(64, 64) == 0
        later.make_new_scene().spawn_object(0, 0, 5, 5, "@embed/Shaders/Texture", True, 0)
        later.render()
        later.quit()
        print("later application done")""")
    result = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True, timeout=120)
    assert result.returncode == 0, (result.returncode, result.stdout, result.stderr)
    # world() gives a Basic object a texture: that warning, then the one line.
    assert result.stderr == UNIFORM_WARNING + STRANDED
    assert result.stdout.splitlines() == [
        "alive after: False False 1.0",
        "spawn refused",
        "init elsewhere: ['[Application] init() must be called from the thread that called init() before: "
        "the window of an Application collected on another thread is still open there.']",
        "later application done",
    ]
