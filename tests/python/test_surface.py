"""The module's whole surface, walked as tables: the fifteen types in their
order, every class's members in theirs with their kind and keyword names,
the four enums, read-only properties, closed classes, constructors, holders,
copies versus references, and the exception translation."""
import gc
import operator
import pickle
import re

import pytest

from conftest import MODULE_NAME

TYPES = ["Vec2", "Key", "Direction", "Anchor", "AABB", "Hit", "InputTrigger", "Camera", "Object", "Scene",
         "TextObject", "Text", "InputManager", "UIManager", "Application"]

# Per class, its members in registration order: (name, kind, parameter lists).
# Kinds: "init" (constructor), "prop" (read-only property), "static prop",
# "method", "static" (static method). A member with several parameter lists is
# overloaded, in that order.
XY = ["x", "y"]
RGBA = ["r", "g", "b", "a"]
MEMBERS = {
    "Vec2": [("__init__", "init", [XY, ["arg0"]]), ("x", "prop", None), ("y", "prop", None)],
    "AABB": [("pos", "prop", None), ("width", "prop", None), ("height", "prop", None)],
    "Hit": [("A", "prop", None), ("B", "prop", None), ("collision", "prop", None), ("direction", "prop", None),
            ("__bool__", "method", [[]])],
    "Camera": [("__init__", "init", [[]]), ("zoom_v", "prop", None), ("follow_offset_v", "prop", None),
               ("pos_v", "prop", None), ("move", "method", [["offset_x", "offset_y"]]),
               ("move_to", "method", [["pos_x", "pos_y"]]), ("zoom", "method", [["zoom"]]),
               ("follow", "method", [["object"]]), ("follow_offset", "method", [["offset_x", "offset_y"]])],
    "Object": [("scale", "prop", None), ("pos", "prop", None), ("rot", "prop", None), ("alive", "prop", None),
               ("use_texture", "method", [["texture_source_path", "slot"]]), ("set_color", "method", [RGBA]),
               ("add_collision_box", "method", [["pos_x", "pos_y", "size_x", "size_y"]]),
               ("collides_with", "method", [["other"]]), ("is_colliding", "method", [[]]),
               ("enable_auto_collides", "method", [["order"]]), ("move", "method", [["offset_x", "offset_y"]]),
               ("move_to", "method", [["pos_x", "pos_y"]]), ("rotate", "method", [["angle"]]),
               ("set_rotation", "method", [["angle"]]),
               ("set_scale", "method", [["scale_x", "scale_y"], ["scale"]]), ("kill", "method", [[]])],
    "Scene": [("spawn_object", "method", [["pos_x", "pos_y", "scale_x", "scale_y", "shader_source_path",
                                           "has_texture", "z_index"]]),
              ("spawn_text_object", "method", [["pos_x", "pos_y", "text", "scale"]]),
              ("get_camera", "method", [[]])],
    "TextObject": [("text", "prop", None), ("scale", "prop", None), ("color", "prop", None),
                   ("set_text", "method", [["text"]]), ("set_scale", "method", [["scale"]]),
                   ("set_color", "method", [RGBA])],
    "InputManager": [("__init__", "init", [[]]), ("is_key_down", "static", [["key"]]),
                     ("was_key_pressed", "static", [["key"]]), ("was_key_released", "static", [["key"]]),
                     ("create_action", "static", [["name", "trigger", "keys"]]),
                     ("is_action_active", "static", [["action"]])],
    "UIManager": [("add_text", "method", [["pos_x", "pos_y", "text", "scale", "anchor"]]),
                  ("remove_text", "method", [["text"]])],
    "Application": [("input", "static prop", None), ("__init__", "init", [["name", "font"]]),
                    ("init", "method", [["win_width", "win_height"]]), ("should_close", "method", [[]]),
                    ("quit", "method", [[]]), ("get_now", "method", [[]]), ("get_delta_time", "method", [[]]),
                    ("make_new_scene", "method", [[]]), ("set_active_scene", "method", [["scene"]]),
                    ("get_active_scene", "method", [[]]), ("make_new_ui", "method", [[]]),
                    ("set_active_ui", "method", [["ui"]]), ("get_active_ui", "method", [[]]),
                    ("render", "method", [[]]), ("set_clear_color", "method", [RGBA])],
}
MEMBERS["Text"] = MEMBERS["TextObject"]

# Additions beside the specified surface: new types after the fifteen, new
# members after each class's own, new Key members after RightShift.
ADDED_TYPES = ["MouseButton", "Voice", "Sound", "Audio"]
# Shapes: the same four calls on Scene and UIManager.
SHAPES = [("draw_line", "method", [["x1", "y1", "x2", "y2", "width", "r", "g", "b", "a"]]),
          ("draw_rect", "method", [["x", "y", "half_width", "half_height", "r", "g", "b", "a", "outline", "rotation"]]),
          ("draw_circle", "method", [["x", "y", "radius", "r", "g", "b", "a", "outline", "segments"]]),
          ("draw_polygon", "method", [["points", "r", "g", "b", "a", "outline"]])]
ADDED_MEMBERS = {
    "InputManager": [("get_typed_text", "static", [[]]), ("is_mouse_down", "static", [["button"]]),
                     ("was_mouse_pressed", "static", [["button"]]), ("was_mouse_released", "static", [["button"]]),
                     ("get_mouse_pos", "static", [[]]), ("get_mouse_delta", "static", [[]]),
                     ("get_scroll", "static", [[]]),
                     ("create_mouse_action", "static", [["name", "trigger", "buttons"]])],
    "Scene": [("screen_to_world", "method", [XY, ["point"]]), ("world_to_screen", "method", [XY, ["point"]]),
              # many objects in one call
              ("set_positions", "method", [["objects", "positions"]]),
              ("set_rotations", "method", [["objects", "angles"]]),
              ("set_colors", "method", [["objects", "colors"]]),
              ("get_positions", "method", [["objects", "out"]])] + SHAPES,
    "UIManager": SHAPES,
    "Application": [("set_cursor_visible", "method", [["visible"]]), ("get_window_size", "method", [[]]),
                    ("get_framebuffer_size", "method", [[]]), ("set_fullscreen", "method", [["fullscreen"]]),
                    ("is_fullscreen", "method", [[]]), ("set_title", "method", [["title"]]),
                    ("audio", "static prop", None),
                    # textures: size and filtering
                    ("get_texture_size", "method", [["path"]]),
                    ("set_texture_filter", "method", [["path", "smooth"]])],
    # regions of a texture
    "Object": [("set_region", "method", [["x", "y", "width", "height"]]), ("region", "prop", None)],
}
for _cls_name, _added in ADDED_MEMBERS.items():
    MEMBERS[_cls_name] = MEMBERS[_cls_name] + _added
# Sound: classes of their own.
MEMBERS["Voice"] = [("playing", "prop", None), ("stop", "method", [[]]), ("set_volume", "method", [["volume"]]),
                    ("set_pitch", "method", [["pitch"]]), ("set_pan", "method", [["pan"]])]
MEMBERS["Sound"] = [("duration", "prop", None), ("channels", "prop", None), ("sample_rate", "prop", None),
                    ("play", "method", [["volume", "pitch", "pan", "loop"]])]
MEMBERS["Audio"] = [("load_sound", "method", [["path"]]), ("play_music", "method", [["path", "volume", "loop"]]),
                    ("stop_music", "method", [[]]), ("pause_music", "method", [[]]), ("resume_music", "method", [[]]),
                    ("music_playing", "prop", None), ("set_music_volume", "method", [["volume"]]),
                    ("set_master_volume", "method", [["volume"]]), ("has_device", "prop", None)]
# Additions may have defaults.
ADDITION_DEFAULTS = {("Sound", "play"): ["volume", "pitch", "pan", "loop"], ("Audio", "play_music"): ["volume", "loop"]}
for _layer in ("Scene", "UIManager"):
    ADDITION_DEFAULTS.update({(_layer, "draw_rect"): ["outline", "rotation"],
                              (_layer, "draw_circle"): ["outline", "segments"],
                              (_layer, "draw_polygon"): ["outline"]})

KEYS = ([("Space", 32)] + [("Num%d" % i, 48 + i) for i in range(10)]
        + [(chr(c), c) for c in range(ord("A"), ord("Z") + 1)]
        + [("Right", 262), ("Left", 263), ("Down", 264), ("Up", 265), ("LeftShift", 340), ("RightShift", 344)]
        # Additions.
        + [("Escape", 256), ("Enter", 257), ("Tab", 258), ("Backspace", 259), ("Insert", 260), ("Delete", 261),
           ("PageUp", 266), ("PageDown", 267), ("Home", 268), ("End", 269)]
        + [("F%d" % n, 289 + n) for n in range(1, 13)]
        + [("LeftControl", 341), ("LeftAlt", 342), ("LeftSuper", 343), ("RightControl", 345), ("RightAlt", 346),
           ("RightSuper", 347)])
# name -> (scoped, members in registration order)
ENUMS = {
    "Key": (True, KEYS),
    "Direction": (False, [("Top", 0), ("Bottom", 1), ("Right", 2), ("Left", 3)]),
    "Anchor": (True, [("TopLeft", 0), ("BottomLeft", 2), ("TopRight", 1), ("BottomRight", 3), ("Center", 4)]),
    "InputTrigger": (False, [("Press", 0), ("Hold", 1), ("Release", 2)]),
    # Addition, not exported into the module.
    "MouseButton": (True, [("Left", 0), ("Right", 1), ("Middle", 2)]),
}
# Exported in this order: a later enum wins a shared module name.
EXPORT_ORDER = ["Key", "Direction", "Anchor", "InputTrigger"]

CONSTRUCTIBLE = {"Vec2": (), "Camera": (), "InputManager": (), "Application": ("t", "@embed/Font/Default")}


def signatures(doc, name):
    """The parameter lists of every signature `name(...)` in a pybind11 doc
    string, as lists of (parameter name, has a default), self left out."""
    found = []
    for match in re.finditer(r"(?m)^(?:\d+\. )?%s\((.*)\) -> " % re.escape(name), doc):
        params, depth, current = [], 0, ""
        for ch in match.group(1):
            if ch in "([":
                depth += 1
            elif ch in ")]":
                depth -= 1
            if ch == "," and depth == 0:
                params.append(current.strip())
                current = ""
            else:
                current += ch
        if current.strip():
            params.append(current.strip())
        found.append([(p.split(":")[0].strip(), "=" in p) for p in params if not p.startswith("self")])
    return found


def test_module_holds_the_fifteen_types_in_order_and_nothing_callable_else(vm):
    assert vm.__doc__ == "Python bindings for the Velmora engine"
    assert vm.__name__ == MODULE_NAME
    assert [name for name, value in vars(vm).items() if isinstance(value, type)] == TYPES + ADDED_TYPES
    for name, value in vars(vm).items():
        if not name.startswith("_") and not isinstance(value, type):
            assert hasattr(type(value), "__members__"), name  # an exported enum member


@pytest.mark.parametrize("cls_name", sorted(MEMBERS))
def test_members_in_order_with_their_kind_and_keyword_names(vm, cls_name):
    cls = getattr(vm, cls_name)
    expected = MEMBERS[cls_name]
    # Every class dict starts with an __init__ (the binding library's refusal
    # where there is no constructor), so the constructor's place is not seen.
    own = [name for name in vars(cls) if not name.startswith("_") or name == "__bool__"]
    assert own == [name for name, kind, _ in expected if kind != "init"]
    for name, kind, param_lists in expected:
        member = vars(cls)[name]
        if kind == "prop":
            assert isinstance(member, property) and member.fset is None, name
            continue
        if kind == "static prop":
            assert type(member).__name__ == "pybind11_static_property", name
            continue
        if kind == "static":
            assert isinstance(member, staticmethod), name
            member = getattr(cls, name)
        assert "::" not in member.__doc__, name  # every type named as Python knows it
        found = signatures(member.__doc__, name)
        assert [[p for p, _ in params] for params in found] == param_lists, name
        # No defaults anywhere but Vec2(x=0.0, y=0.0) (and the additions').
        defaults = [p for params in found for p, has_default in params if has_default]
        expected_defaults = XY if (cls_name, name) == ("Vec2", "__init__") else []
        assert defaults == ADDITION_DEFAULTS.get((cls_name, name), expected_defaults), name


@pytest.fixture
def instances(vm, app):
    """One instance of every class, as a script gets it."""
    scene = app.make_new_scene()
    wall = scene.spawn_object(0, 0, 5, 5, "@embed/Shaders/Basic", False, 0)
    wall.add_collision_box(0, 0, 5, 5)
    hit = wall.is_colliding()[0]
    ui = app.make_new_ui()
    return {"Vec2": vm.Vec2(), "AABB": hit.A, "Hit": hit, "Camera": scene.get_camera(), "Object": wall,
            "Scene": scene, "TextObject": scene.spawn_text_object(0, 0, "t", 10),
            "Text": ui.add_text(0, 0, "t", 10, vm.Anchor.TopLeft), "InputManager": vm.InputManager(),
            "UIManager": ui, "Application": app}


def test_properties_are_read_only_and_classes_closed(vm, instances):
    for cls_name, instance in instances.items():
        assert type(instance) is getattr(vm, cls_name)
        for name, kind, _ in MEMBERS[cls_name]:
            if kind in ("prop", "static prop"):
                with pytest.raises(AttributeError):
                    setattr(instance, name, getattr(instance, name))
        with pytest.raises(AttributeError):
            instance.something_new = 1


@pytest.mark.parametrize("cls_name", [name for name in MEMBERS])
def test_only_four_classes_can_be_constructed(vm, cls_name):
    cls = getattr(vm, cls_name)
    if cls_name in CONSTRUCTIBLE:
        assert isinstance(cls(*CONSTRUCTIBLE[cls_name]), cls)
    else:
        with pytest.raises(TypeError):
            cls()
    # An instance made without __init__ would have no engine object behind
    # it: __new__ alone refuses (and copy.copy with it).
    with pytest.raises(TypeError, match=r"__new__\(\) cannot make a usable"):
        cls.__new__(cls)


@pytest.mark.parametrize("enum_name", EXPORT_ORDER + ["MouseButton"])
def test_enums(vm, enum_name):
    enum = getattr(vm, enum_name)
    scoped, members = ENUMS[enum_name]
    assert [(name, member.value) for name, member in enum.__members__.items()] == members
    for name, value in members:
        member = getattr(enum, name)
        assert member.name == name and int(member) == value and operator.index(member) == value
        assert enum(value) == member and hash(member) == value
        assert str(member) == "%s.%s" % (enum_name, name)
        assert repr(member) == "<%s.%s: %d>" % (enum_name, name, value)
        assert pickle.loads(pickle.dumps(member)) == member
        # Scoped enums never equal a plain int; unscoped ones do.
        assert (member == value) is (not scoped) and (member != value) is scoped
    assert enum(1000).name == "???"
    first = getattr(enum, members[0][0])
    for operation in (operator.lt, operator.le, operator.gt, operator.ge, operator.or_, operator.and_):
        with pytest.raises(TypeError):
            operation(first, first)


def test_exported_names_belong_to_the_last_enum_that_exports_them(vm):
    winner = {}
    for enum_name in EXPORT_ORDER:
        for name, _ in ENUMS[enum_name][1]:
            winner[name] = enum_name
    for name, enum_name in winner.items():
        assert getattr(vm, name) is getattr(getattr(vm, enum_name), name), name
    assert vm.Left is vm.Direction.Left and vm.Left is not vm.Key.Left
    assert vm.Right is vm.Direction.Right
    # MouseButton exports nothing: its names stay the other enums' or none.
    assert not hasattr(vm, "Middle")
    for name, _ in ENUMS["MouseButton"][1]:
        assert getattr(vm, name, None) is not getattr(vm.MouseButton, name)


def test_holders_copies_and_references(vm, app):
    scene = app.make_new_scene()
    assert app.get_active_scene() is scene
    ui = app.make_new_ui()
    assert app.get_active_ui() is ui
    assert scene.get_camera() is scene.get_camera()

    # Values are copies: a Vec2 read earlier does not change afterwards.
    obj = scene.spawn_object(1, 2, 5, 5, "@embed/Shaders/Basic", False, 0)
    pos = obj.pos
    assert obj.pos is not pos
    obj.move(10, 10)
    assert (pos.x, pos.y) == (1.0, 2.0) and obj.pos.x == 11.0

    # Fields of value objects are references that keep their parent alive.
    obj.add_collision_box(0, 0, 5, 5)
    other = scene.spawn_object(14, 12, 5, 5, "@embed/Shaders/Basic", False, 0)
    other.add_collision_box(0, 0, 5, 5)
    app.render()
    hit = obj.is_colliding()[0]
    assert hit.collision
    box, centre = hit.A, hit.A.pos
    del hit
    gc.collect()
    assert (box.width, centre.x, centre.y) == (5.0, 11.0, 12.0)


def test_exception_translation(vm, app):
    scene = app.make_new_scene()
    text = scene.spawn_text_object(0, 0, "t", 10)
    other = vm.Application("other", "@embed/Font/Default")
    with pytest.raises(RuntimeError, match="Invalid scene id provided: 0"):
        other.set_active_scene(scene)
    # A record that is gone while its scene lives: IndexError.
    app.quit()
    with pytest.raises(IndexError):
        text.text
