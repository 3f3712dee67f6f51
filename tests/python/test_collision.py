"""Collision as a script sees it: boxes, hit records and their lifetimes,
contacts across frames, push-out, and a walk into a wall frame by frame."""
import gc
import sys

import pytest

BASIC = "@embed/Shaders/Basic"


def body(scene, x, y, hw, hh, order=None):
    """A sprite with one box covering it, optionally auto-colliding."""
    obj = scene.spawn_object(x, y, hw, hh, BASIC, False, 0)
    obj.add_collision_box(0, 0, hw, hh)
    if order is not None:
        obj.enable_auto_collides(order)
    return obj


def test_hit_fields_are_read_only_and_truthiness_is_collision(vm, app):
    scene = app.make_new_scene()
    a = body(scene, 0, 0, 2, 2)
    b = body(scene, 3, 1, 2, 2)
    lonely = body(scene, 100, 0, 1, 1)
    app.render()
    hit, = a.is_colliding()
    assert hit and hit.collision is True
    assert hit.direction == vm.Left and isinstance(hit.direction, vm.Direction)
    assert (hit.A.pos.x, hit.A.pos.y, hit.A.width, hit.A.height) == (0.0, 0.0, 2.0, 2.0)
    assert (hit.B.pos.x, hit.B.pos.y) == (3.0, 1.0)
    miss, = lonely.is_colliding()
    assert not miss and miss.collision is False and miss.direction == vm.Top
    assert (miss.A.width, miss.B.pos.x) == (0.0, 0.0)
    for target, name in ((hit, "collision"), (hit, "direction"), (hit, "A"), (hit.A, "width"), (hit.A, "pos")):
        with pytest.raises(AttributeError):
            setattr(target, name, 1)
    assert b.collides_with(a) and a.collides_with(other=b)
    assert not a.collides_with(lonely)


def test_fields_keep_their_hit_alive(app):
    scene = app.make_new_scene()
    a = body(scene, 0, 0, 2, 2)
    body(scene, 0, 3, 2, 2)
    app.render()
    hit = a.is_colliding()[0]
    held = sys.getrefcount(hit)
    box = hit.B
    assert sys.getrefcount(hit) == held + 1   # the box holds its hit
    held = sys.getrefcount(box)
    pos = box.pos
    assert sys.getrefcount(box) == held + 1   # and the position its box
    del hit, box, pos
    pos = a.is_colliding()[0].B.pos   # the hit itself is dropped at once
    box = a.is_colliding()[0].A
    gc.collect()
    garbage = [a.is_colliding() for _ in range(50)]  # reuse freed memory, if any
    assert (pos.x, pos.y) == (0.0, 3.0)
    assert (box.width, box.height, box.pos.y) == (2.0, 2.0, 0.0)
    del garbage


def test_collision_errors_and_dead_handles(vm, app):
    scene = app.make_new_scene()
    a = body(scene, 0, 0, 2, 2)
    bare = scene.spawn_object(0, 0, 2, 2, BASIC, False, 0)
    with pytest.raises(RuntimeError) as error:
        a.collides_with(bare)
    assert str(error.value) == ("[Collision Manager] Cannot check for collision between the two objects, "
                                "at least one has no collision bounds")
    with pytest.raises(IndexError):
        bare.is_colliding()
    other_scene = app.make_new_scene()
    stranger = body(other_scene, 0, 0, 2, 2)
    assert a.collides_with(stranger) is False
    stranger.kill()
    with pytest.raises(IndexError):  # killed, but its scene lives
        stranger.is_colliding()
    assert a.collides_with(stranger) is False

    # Once the scene itself is gone, the handle answers with one empty hit.
    del scene, other_scene
    app.quit()
    gc.collect()
    hits = a.is_colliding()
    assert len(hits) == 1 and not hits[0] and hits[0].direction == vm.Top
    a.add_collision_box(0, 0, 1, 1)
    a.enable_auto_collides(1)
    assert a.collides_with(a) is False


def test_asking_an_object_without_boxes_names_it(app):
    # A fresh application's first scene is 0 and its objects count from 1;
    # the second scene's first object is (1 << 24) | 1.
    scene = app.make_new_scene()
    bare = scene.spawn_object(0, 0, 2, 2, BASIC, False, 0)           # id 1
    ordered = scene.spawn_object(0, 0, 2, 2, BASIC, False, 0)        # id 2
    ordered.enable_auto_collides(1)
    killed = body(scene, 0, 0, 2, 2)                                 # id 3
    killed.kill()
    other = app.make_new_scene()
    stranger = other.spawn_object(0, 0, 2, 2, BASIC, False, 0)       # id 16777217
    for obj, object_id in ((bare, 1), (ordered, 2), (killed, 3), (stranger, 16777217)):
        with pytest.raises(IndexError) as error:
            obj.is_colliding()
        assert str(error.value) == "[Collision Manager] Object %d has no collision box" % object_id


def test_a_negative_half_extent_counts_by_its_size(app):
    scene = app.make_new_scene()
    flipped = scene.spawn_object(11, 0, 3, 2, BASIC, False, 0)
    flipped.add_collision_box(0, 0, -3, -2)        # straddles a cell border at x = 12
    player = body(scene, 15.5, 0, 2, 2, order=1)
    app.render()
    hit, = player.is_colliding()
    assert hit and (hit.B.width, hit.B.height) == (3.0, 2.0)
    player.move(-0.5, 0)                           # 1 deep: pushed back out
    assert player.pos.x == 16.0


def test_contacts_accumulate_within_a_frame_and_reset_with_the_next(app):
    scene = app.make_new_scene()
    player = body(scene, 0, 0, 5, 5)
    body(scene, 10, 0, 5, 5)
    body(scene, 0, -10, 5, 5)
    app.render()
    first = player.is_colliding()
    assert len(first) == 2 and all(first)
    assert len(player.is_colliding()) == 4
    app.render()
    assert len(player.is_colliding()) == 2


def test_push_out_with_orders(app):
    scene = app.make_new_scene()
    heavy = body(scene, 0, 0, 5, 5, order=2)
    light = body(scene, 11, 0, 5, 5, order=1)
    heavy.move(4, 0)                         # shoves the lighter one
    assert (heavy.pos.x, light.pos.x) == (4.0, 14.0)
    light.move(offset_x=-3, offset_y=0)      # cannot shove the heavier one back
    assert (heavy.pos.x, light.pos.x) == (4.0, 14.0)
    light.enable_auto_collides(order=2)      # equal orders block each other
    heavy.move_to(pos_x=6, pos_y=0)
    assert (heavy.pos.x, light.pos.x) == (4.0, 14.0)
    heavy.move(0, 0)
    assert heavy.pos.x == 4.0


def test_walking_into_a_wall_frame_by_frame_ends_exactly_touching(vm, app):
    scene = app.make_new_scene()
    player = body(scene, -40, 0, 5, 5, order=1)
    wall = scene.spawn_object(30, 0, 3, 50, BASIC, False, 0)
    wall.add_collision_box(pos_x=0, pos_y=0, size_x=3, size_y=50)
    xs = []
    for _ in range(40):
        player.move(2.7, 0.1)
        app.render()
        xs.append(player.pos.x)
    # It walked until the wall stopped it, never into it.
    assert xs[0] > -40 and max(xs) == xs[-1]
    assert player.pos.x + 5 == wall.pos.x - 3
    assert wall.pos.x == 30
    hit, = player.is_colliding()
    assert hit and hit.direction == vm.Left
    assert player.collides_with(wall)
