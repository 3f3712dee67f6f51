"""Scenes, objects and cameras as a script sees them: handles, defaults,
inactive scenes, errors and keyword arguments."""
import gc
import struct

import pytest

BASIC = "@embed/Shaders/Basic"
TEXTURE = "@embed/Shaders/Texture"


def spawn(scene, x=0.0, y=0.0, size=10.0, shader=BASIC, textured=False, z=0):
    return scene.spawn_object(x, y, size, size, shader, textured, z)


def single(value):
    return struct.unpack("f", struct.pack("f", value))[0]


def test_new_scene_is_active_and_the_same_python_object(app):
    scene = app.make_new_scene()
    assert app.get_active_scene() is scene
    obj = spawn(scene)
    assert obj.alive
    assert scene.get_camera() is scene.get_camera()


def test_spawn_with_keywords_and_the_object_state(vm, app):
    scene = app.make_new_scene()
    obj = scene.spawn_object(pos_x=1.5, pos_y=-2, scale_x=10, scale_y=5,
                             shader_source_path=BASIC, has_texture=False, z_index=3)
    assert (obj.pos.x, obj.pos.y) == (1.5, -2.0)
    assert (obj.scale.x, obj.scale.y) == (1.0, 1.0)
    assert obj.rot == 0.0
    assert obj.pos is not obj.pos  # a copy per read
    before = obj.pos
    obj.move(offset_x=1, offset_y=1)
    assert (before.x, before.y) == (1.5, -2.0)
    assert (obj.pos.x, obj.pos.y) == (2.5, -1.0)
    obj.move_to(pos_x=0.1, pos_y=0)
    assert obj.pos.x == single(0.1)
    obj.rotate(angle=90)
    obj.rotate(90)
    assert obj.rot == 180.0
    obj.set_rotation(angle=-30)
    assert obj.rot == -30.0
    obj.set_color(r=1, g=0, b=0, a=1)


@pytest.mark.parametrize("args, kwargs", [
    ((2, 3), {}),
    ((), {"scale_x": 2, "scale_y": 3}),
    (("VEC",), {}),
    (((2, 3),), {}),
    (([2, 3],), {}),
    ((), {"scale": (2, 3)}),
])
def test_set_scale_overloads(vm, app, args, kwargs):
    obj = spawn(app.make_new_scene())
    args = tuple(vm.Vec2(2, 3) if a == "VEC" else a for a in args)
    obj.set_scale(*args, **kwargs)
    assert (obj.scale.x, obj.scale.y) == (2.0, 3.0)


@pytest.mark.parametrize("bad", [(1, 2, 3), [1], "ab", 5])
def test_set_scale_rejects_what_is_no_pair(app, bad):
    obj = spawn(app.make_new_scene())
    with pytest.raises(TypeError):
        obj.set_scale(bad)


def test_killed_object_reads_defaults_and_ignores_writes(app):
    scene = app.make_new_scene()
    obj = spawn(scene, 4, 4)
    obj.kill()
    assert obj.alive is False
    assert (obj.pos.x, obj.pos.y, obj.rot, obj.scale.x, obj.scale.y) == (0, 0, 0, 0, 0)
    obj.move(1, 1)
    obj.set_scale(2, 2)
    obj.use_texture("@embed/Textures/Default", 0)
    obj.kill()
    assert obj.alive is False
    app.render()


def test_handles_outlive_their_scene_harmlessly(vm):
    application = vm.Application("gone", "@embed/Font/Default")
    assert application.init(64, 64) == 0
    scene = application.make_new_scene()
    obj = spawn(scene, 3, 3)
    camera = scene.get_camera()
    del scene
    application.quit()  # empties every scene
    gc.collect()
    assert obj.alive is False
    assert (obj.pos.x, obj.pos.y) == (0.0, 0.0)
    obj.move(1, 1)
    obj.kill()
    # The camera keeps its scene alive: still usable, no crash.
    camera.move(1, 2)
    assert (camera.pos_v.x, camera.pos_v.y) == (1.0, 2.0)
    del camera
    gc.collect()
    assert obj.alive is False


def test_camera_of_a_dropped_scene_stays_valid(app):
    camera = app.make_new_scene().get_camera()
    app.make_new_scene()  # the first scene is now held by the registry only
    app.quit()            # ... and not even by that
    gc.collect()
    camera.zoom(3)
    camera.follow_offset(1, 2)
    assert camera.zoom_v == 3.0
    assert (camera.follow_offset_v.x, camera.follow_offset_v.y) == (1.0, 2.0)


def test_free_standing_camera(vm):
    camera = vm.Camera()
    assert (camera.pos_v.x, camera.pos_v.y, camera.zoom_v) == (0.0, 0.0, 1.0)
    camera.move(offset_x=2, offset_y=3)
    camera.move(1, 1)
    assert (camera.pos_v.x, camera.pos_v.y) == (3.0, 4.0)
    camera.move_to(pos_x=-1, pos_y=-2)
    camera.zoom(zoom=2)
    assert (camera.pos_v.x, camera.pos_v.y, camera.zoom_v) == (-1.0, -2.0, 2.0)
    assert camera.pos_v is not camera.pos_v


def test_inactive_scene_rules(app):
    first = app.make_new_scene()
    obj = spawn(first, 1, 1)
    second = app.make_new_scene()
    # A newly made scene does not deactivate the old one ...
    obj.move(1, 0)
    assert obj.pos.x == 2.0
    # ... but choosing one marks every other inactive.
    app.set_active_scene(second)
    assert app.get_active_scene() is second
    obj.move(5, 5)
    obj.set_scale(3, 3)
    obj.rotate(10)
    assert (obj.pos.x, obj.pos.y, obj.scale.x, obj.rot) == (2.0, 1.0, 1.0, 0.0)
    late = spawn(first, 7, 7)  # spawning still works
    assert late.alive and late.pos.x == 7.0
    first.get_camera().move(1, 1)  # camera setters too
    assert first.get_camera().pos_v.x == 1.0
    app.render()
    app.set_active_scene(scene=first)
    obj.move(1, 0)
    assert obj.pos.x == 3.0


def test_set_active_scene_with_an_unknown_scene_changes_nothing(vm, app):
    playing = app.make_new_scene()
    # A scene held over a quit is in nobody's registry any more.
    held = app.make_new_scene()
    app.set_active_scene(playing)
    app.quit()
    assert app.get_active_scene() is None
    assert app.init(64, 64) == 0
    fresh = app.make_new_scene()  # id 2: 'held' had id 1
    obj = spawn(fresh)
    with pytest.raises(RuntimeError, match="^Invalid scene id provided: 1$"):
        app.set_active_scene(held)
    assert app.get_active_scene() is fresh
    obj.move(1, 0)  # the playing scene was not frozen
    assert obj.pos.x == 1.0


def test_spawn_errors_reach_python(app):
    scene = app.make_new_scene()
    with pytest.raises(RuntimeError, match="^\\[OpenGL Shader Processing\\] Could not open shader file: nope.shader$"):
        spawn(scene, shader="nope.shader")
    # A lower-case embedded name is just a file name.
    with pytest.raises(RuntimeError, match="Could not open shader file: @embed/Shaders/basic$"):
        spawn(scene, shader="@embed/Shaders/basic")
    assert spawn(scene).alive
    app.render()


def test_scene_calls_outside_the_initialised_state_raise(vm):
    application = vm.Application("early", "@embed/Font/Default")
    with pytest.raises(RuntimeError, match=r"^\[Application\] make_new_scene\(\) needs a successful init\(\)"):
        application.make_new_scene()
    assert application.get_active_scene() is None


def test_wrong_argument_types_are_type_errors(app):
    scene = app.make_new_scene()
    with pytest.raises(TypeError):
        scene.spawn_object(0, 0, 1, 1, BASIC, False)  # z_index missing
    with pytest.raises(TypeError):
        scene.spawn_object(0, 0, 1, 1, 5, False, 0)
    with pytest.raises(TypeError):
        app.set_active_scene(3)
    with pytest.raises(TypeError):
        scene.get_camera().follow(scene)


def test_scene_held_over_quit_refuses_to_make_gl_objects(vm):
    application = vm.Application("held", "@embed/Font/Default")
    assert application.init(64, 64) == 0
    scene = application.make_new_scene()
    obj = spawn(scene, textured=True, shader=TEXTURE)
    application.quit()
    with pytest.raises(RuntimeError, match=r"^\[Material Manager\] No live OpenGL context"):
        spawn(scene)
    obj.use_texture("@embed/Textures/Default", 0)  # dead handle: nothing happens
    # A new period works normally, and the old scene's leftovers stay harmless.
    assert application.init(64, 64) == 0
    fresh = application.make_new_scene()
    spawn(fresh, shader=TEXTURE, textured=True).set_color(1, 1, 1, 1)
    application.render()
    del scene
    gc.collect()
    application.render()
    application.quit()
