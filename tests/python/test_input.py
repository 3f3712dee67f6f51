"""Input: Key and InputTrigger, InputManager's surface, and key state and
actions driven by real key events that xdotool sends to the test's Xvfb."""
import gc
import os
import shutil
import subprocess
import time

import pytest

# xdotool types into whatever has the focus: only ever into the private Xvfb
# that scripts/xvfb-run.py starts (it sets VELMORA_SCREEN_FILE), never into a
# developer's desktop.
real_keys = pytest.mark.skipif(
    not os.environ.get("VELMORA_SCREEN_FILE") or not shutil.which("xdotool"),
    reason="needs the private Xvfb of scripts/xvfb-run.py and xdotool")

def test_input_manager_surface(vm):
    im = vm.InputManager
    for name in ("is_key_down", "was_key_pressed", "was_key_released"):
        assert getattr(im, name)(vm.Key.Space) is getattr(im(), name)(key=vm.Key.Space) is False
        with pytest.raises(TypeError):
            getattr(im, name)(32)
    # keys: any sequence of Key members, but not a string and not ints.
    for keys in ((vm.Key.Space, vm.Key.W), [vm.Key.Space], range(0), []):
        im.create_action(name="surface", trigger=vm.Press, keys=keys)
    for keys in ("AW", [32], [vm.Key.A, 1], vm.Key.A):
        with pytest.raises(TypeError):
            im.create_action("surface", vm.Press, keys)
    with pytest.raises(TypeError):
        im.create_action("surface", 0, [vm.Key.A])
    assert im.is_action_active(action="surface") is False

    # Application.input: on the class and on instances, the same object,
    # never owned by Python (dropping it frees nothing).
    app = vm.Application("surface", "@embed/Font/Default")
    first = vm.Application.input
    assert isinstance(first, vm.InputManager) and app.input is first
    del first
    gc.collect()
    assert vm.Application.input.is_key_down(vm.Key.Space) is False
    with pytest.raises(AttributeError):
        app.input = vm.InputManager()


def test_unknown_action_raises_every_time(vm):
    for attempt in range(3):
        with pytest.raises(RuntimeError) as raised:
            vm.InputManager.is_action_active("no such action")
        assert str(raised.value) == "Input action: no such action does not exist."
        vm.InputManager.create_action("another %d" % attempt, vm.Hold, [vm.Key.Space])


class Keyboard:
    """Real key events for the application's window, and frames rendered
    until they arrive (the X server delivers them asynchronously)."""

    def __init__(self, vm, app, title):
        self.vm, self.app, self.held = vm, app, set()
        # Xvfb has no window manager: keyboard focus follows the pointer.
        self.xdotool("search", "--sync", "--name", "^%s$" % title, "mousemove", "--window", "%1", "10", "10")
        self.render_for(0.05)

    @staticmethod
    def xdotool(*args):
        subprocess.run(["xdotool", *args], check=True, timeout=20)

    def down(self, *names):
        self.xdotool("keydown", *names)
        self.held.update(names)

    def up(self, *names):
        self.xdotool("keyup", *names)
        self.held.difference_update(names)

    def render_until(self, condition, seconds=5.0):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            self.app.render()
            if condition():
                return True
        return False

    def render_for(self, seconds, each_frame=lambda: None):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            self.app.render()
            each_frame()

    def release_all(self):
        if self.held:
            self.up(*sorted(self.held))
        self.render_for(0.1)


@pytest.fixture
def keyboard(vm):
    # A title of its own, so that the pointer goes over this very window.
    title = "velmora input keys"
    app = vm.Application(title, "@embed/Font/Default")
    assert app.init(320, 240) == 0
    try:
        board = Keyboard(vm, app, title)
        yield board
        board.release_all()
    finally:
        app.quit()


def states(vm, key):
    im = vm.InputManager
    return im.is_key_down(key), im.was_key_pressed(key), im.was_key_released(key)


def actions(vm, *names):
    return tuple(vm.InputManager.is_action_active(name) for name in names)


@real_keys
def test_press_hold_with_auto_repeat_and_release(vm, keyboard):
    space = vm.Key.Space
    for name, trigger in (("e2e jump", vm.Press), ("e2e run", vm.Hold), ("e2e land", vm.Release)):
        vm.InputManager.create_action(name, trigger, [space])

    keyboard.down("space")
    assert keyboard.render_until(lambda: vm.InputManager.is_key_down(space))
    assert states(vm, space) == (True, True, False)
    assert actions(vm, "e2e jump", "e2e run", "e2e land") == (True, True, False)
    assert keyboard.app.input.was_key_pressed(space) and vm.InputManager().was_key_pressed(key=space)

    # Held past the server's auto-repeat delay, plus one more key press of
    # the held key: the repeats change nothing.
    seen = []
    keyboard.render_for(0.9, lambda: seen.append(states(vm, space) + actions(vm, "e2e jump", "e2e run", "e2e land")))
    keyboard.down("space")
    keyboard.render_for(0.2, lambda: seen.append(states(vm, space) + actions(vm, "e2e jump", "e2e run", "e2e land")))
    assert len(seen) > 2 and set(seen) == {(True, False, False, False, True, False)}

    keyboard.up("space")
    assert keyboard.render_until(lambda: vm.InputManager.was_key_released(space))
    assert states(vm, space) == (False, False, True)
    assert actions(vm, "e2e jump", "e2e run", "e2e land") == (False, False, True)
    keyboard.app.render()
    assert states(vm, space) == (False, False, False)
    assert actions(vm, "e2e jump", "e2e run", "e2e land") == (False, False, False)


@real_keys
def test_press_and_release_within_one_poll(vm, keyboard):
    key = vm.Key.A
    for name, trigger in (("e2e tap press", vm.Press), ("e2e tap hold", vm.Hold), ("e2e tap release", vm.Release)):
        vm.InputManager.create_action(name, trigger, [vm.Key.Num7, key])

    # Both events are sent before the frame polls; should the server hand
    # them over in two polls after all, try again.
    for _ in range(3):
        keyboard.xdotool("key", "a")
        time.sleep(0.2)
        keyboard.app.render()
        if states(vm, key) == (False, True, True):
            break
        keyboard.render_for(0.1)
    assert states(vm, key) == (False, True, True)
    assert actions(vm, "e2e tap press", "e2e tap hold", "e2e tap release") == (True, False, True)
    keyboard.app.render()
    assert states(vm, key) == (False, False, False)
    assert actions(vm, "e2e tap press", "e2e tap hold", "e2e tap release") == (False, False, False)


@real_keys
def test_hold_action_with_two_keys(vm, keyboard):
    im = vm.InputManager
    im.create_action("e2e sideways", vm.Hold, [vm.Key.Left, vm.Key.Right])

    keyboard.down("Left")
    assert keyboard.render_until(lambda: im.is_key_down(vm.Key.Left))
    assert im.is_action_active("e2e sideways")
    keyboard.down("Right")
    assert keyboard.render_until(lambda: im.is_key_down(vm.Key.Right))
    assert im.is_action_active("e2e sideways")

    # Letting go of one key ends the hold although the other is still down,
    # until either is pressed again.
    keyboard.up("Left")
    assert keyboard.render_until(lambda: im.was_key_released(vm.Key.Left))
    assert im.is_key_down(vm.Key.Right) and not im.is_action_active("e2e sideways")
    keyboard.render_for(0.1)
    assert not im.is_action_active("e2e sideways")
    keyboard.down("Left")
    assert keyboard.render_until(lambda: im.is_key_down(vm.Key.Left))
    assert im.is_action_active("e2e sideways")


# X keycodes of the keys in the US Q and A positions.
US_Q_POSITION, US_A_POSITION = "24", "38"


@real_keys
@pytest.mark.parametrize("layout, position, expected", [
    ("fr", US_Q_POSITION, "A"),   # AZERTY: the Q position prints a
    ("fr", US_A_POSITION, "Q"),
    ("ru", US_A_POSITION, None),  # Cyrillic letters drive no member
    ("ru", "space", "Space"),
])
def test_letters_follow_the_real_layout(vm, layout, position, expected):
    members = list(vm.Key.__members__.items())
    held = lambda: [name for name, key in members if vm.InputManager.is_key_down(key)]
    title = "velmora layout %s" % layout
    subprocess.run(["setxkbmap", layout], check=True, timeout=20)
    app = vm.Application(title, "@embed/Font/Default")
    try:
        assert app.init(160, 120) == 0
        keyboard = Keyboard(vm, app, title)
        assert held() == []
        keyboard.down(position)
        try:
            if expected is None:
                # Nothing to wait for: give the event ample time to arrive.
                keyboard.render_for(0.3)
                assert held() == []
            else:
                assert keyboard.render_until(lambda: held() != [])
                assert held() == [expected]
        finally:
            keyboard.release_all()
    finally:
        app.quit()
        subprocess.run(["setxkbmap", "us"], check=True, timeout=20)


# --- Additions: the rest of the keyboard, typed text and the mouse -----------

# Each added key as xdotool names it (X keycodes for the right-hand
# modifiers: by name, xdotool would press the left-hand one with them).
ADDED_KEYS = [("Escape", "Escape"), ("Return", "Enter"), ("Tab", "Tab"), ("BackSpace", "Backspace"),
              ("Insert", "Insert"), ("Delete", "Delete"), ("Prior", "PageUp"), ("Next", "PageDown"),
              ("Home", "Home"), ("End", "End")] + [("F%d" % n, "F%d" % n) for n in range(1, 13)] + [
              ("Control_L", "LeftControl"), ("Alt_L", "LeftAlt"), ("Super_L", "LeftSuper"),
              ("105", "RightControl"), ("108", "RightAlt"), ("134", "RightSuper")]


@real_keys
def test_added_keys_with_real_events(vm, keyboard):
    im = vm.InputManager
    members = list(vm.Key.__members__.items())
    pressed = lambda: [name for name, key in members if im.was_key_pressed(key)]
    im.create_action("e2e menu", vm.Press, [vm.Key.Escape, vm.Key.Enter])
    im.create_action("e2e modifier", vm.Hold, [vm.Key.LeftControl, vm.Key.RightControl])
    for xname, member in ADDED_KEYS:
        key = getattr(vm.Key, member)
        assert getattr(vm, member) is key  # exported like the original members
        keyboard.down(xname)
        assert keyboard.render_until(lambda: im.is_key_down(key)), member
        # Exactly this key, as one press; Escape and Enter drive the action.
        assert pressed() == [member]
        assert states(vm, key) == (True, True, False)
        assert actions(vm, "e2e menu") == (member in ("Escape", "Enter"),)
        assert actions(vm, "e2e modifier") == (member.endswith("Control"),)
        keyboard.app.render()
        assert states(vm, key) == (True, False, False)
        keyboard.up(xname)
        assert keyboard.render_until(lambda: im.was_key_released(key)), member
        assert states(vm, key) == (False, False, True)
        assert actions(vm, "e2e modifier") == (False,)
        # No typed text for any of them: Backspace, Enter and Tab are keys.
        assert im.get_typed_text() == ""


# (layout, X keys struck one after the other, the text the layout types).
# "a+b" holds a while striking b; numbers are X keycodes (positions).
TYPING = [
    ("us", ["shift+z", "a", "space", "9"], "Za 9"),
    ("fr", ["11", "24"], "\u00e9a"),                  # the 2 position prints é, the Q position a
    ("fr", ["34", "26"], "\u00ea"),                   # dead circumflex, then e
    ("de", ["47", "shift+47", "108+26"], "\u00f6\u00d6\u20ac"),  # ö, Ö, AltGr+e: the euro sign
    ("ru", ["43", "44", "shift+45"], "\u0440\u043e\u041b"),      # Cyrillic р, о, Л
]


def strike(keyboard, spec):
    if "+" in spec:
        held, struck = spec.split("+")
        keyboard.down(held)
        keyboard.xdotool("key", struck)
        keyboard.up(held)
    else:
        keyboard.xdotool("key", spec)


@real_keys
@pytest.mark.parametrize("layout, strikes, expected", TYPING)
def test_typed_text_follows_the_layout_and_input_method(vm, layout, strikes, expected):
    im = vm.InputManager
    title = "velmora typing %s" % layout
    # The layout is read when the window system's connection opens.
    subprocess.run(["setxkbmap", layout], check=True, timeout=20)
    app = vm.Application(title, "@embed/Font/Default")
    try:
        assert app.init(160, 120) == 0
        keyboard = Keyboard(vm, app, title)
        assert im.get_typed_text() == ""
        texts = []
        for spec in strikes:
            strike(keyboard, spec)
        # Each poll's text, in order, each gone at the next frame's start.
        assert keyboard.render_until(lambda: texts.append(im.get_typed_text()) or "".join(texts) == expected), texts
        assert isinstance(texts[-1], str) and texts[-1] != ""
        app.render()
        assert im.get_typed_text() == ""
        keyboard.release_all()
    finally:
        app.quit()
        subprocess.run(["setxkbmap", "us"], check=True, timeout=20)


@real_keys
def test_typed_name_arrives_whole_across_polls(vm, keyboard):
    texts = []
    keyboard.xdotool("type", "--delay", "5", "Player One!")
    assert keyboard.render_until(lambda: texts.append(vm.InputManager.get_typed_text())
                                 or "".join(texts) == "Player One!"), texts


class Pointer(Keyboard):
    """Real pointer events for the application's window (at the screen's
    top-left corner: Xvfb has no window manager to move it)."""

    def __init__(self, vm, app, title):
        super().__init__(vm, app, title)
        self.window = subprocess.run(["xdotool", "search", "--name", "^%s$" % title], check=True,
                                     capture_output=True, text=True, timeout=20).stdout.split()[0]
        self.buttons = set()

    def move(self, x, y):
        self.xdotool("mousemove", "--window", self.window, str(x), str(y))

    def press(self, button):
        self.xdotool("mousedown", str(button))
        self.buttons.add(button)

    def release(self, button):
        self.xdotool("mouseup", str(button))
        self.buttons.discard(button)

    def release_all(self):
        for button in sorted(self.buttons):
            self.release(button)
        super().release_all()

    def at(self, x, y):
        pos = self.vm.InputManager.get_mouse_pos()
        return (pos.x, pos.y) == (x, y)


@pytest.fixture
def pointer(vm):
    title = "velmora input mouse"
    app = vm.Application(title, "@embed/Font/Default")
    assert app.init(320, 240) == 0
    try:
        board = Pointer(vm, app, title)
        yield board
        board.release_all()
    finally:
        app.quit()


def buttons_state(vm, button):
    im = vm.InputManager
    return im.is_mouse_down(button), im.was_mouse_pressed(button), im.was_mouse_released(button)


@real_keys
def test_pointer_position_and_movement(vm, pointer):
    im = vm.InputManager
    pointer.move(50, 60)
    assert pointer.render_until(lambda: pointer.at(50, 60))
    pointer.app.render()
    assert (im.get_mouse_delta().x, im.get_mouse_delta().y) == (0.0, 0.0)  # nothing moved in the latest poll

    # Each frame's movement is the change of position in its poll; they add
    # up to the whole way, however the server splits it between polls.
    # Window coordinates: from the top-left corner, y down. (Not the corner
    # pixel itself: GLFW 3.3 on X11 takes a movement that ends exactly on
    # (0, 0) for its own cursor warp and does not report it.)
    path = [(90, 40), (90, 200), (1, 0), (0, 1), (319, 239)]
    last = (50.0, 60.0)
    total = [0.0, 0.0]
    for x, y in path:
        pointer.move(x, y)

        def arrived():
            nonlocal last
            pos, delta = im.get_mouse_pos(), im.get_mouse_delta()
            assert (delta.x, delta.y) == (pos.x - last[0], pos.y - last[1])
            total[0] += delta.x
            total[1] += delta.y
            last = (pos.x, pos.y)
            return last == (x, y)

        assert pointer.render_until(arrived), (x, y)
    assert total == [319.0 - 50.0, 239.0 - 60.0]


# (xdotool button, MouseButton member)
BUTTONS = [(1, "Left"), (2, "Middle"), (3, "Right")]


@real_keys
@pytest.mark.parametrize("xbutton, member", BUTTONS)
def test_button_held_across_frames_and_dragged(vm, pointer, xbutton, member):
    im = vm.InputManager
    button = getattr(vm.MouseButton, member)
    others = [getattr(vm.MouseButton, m) for _, m in BUTTONS if m != member]
    for name, trigger in (("e2e click", vm.Press), ("e2e drag", vm.Hold), ("e2e drop", vm.Release)):
        im.create_mouse_action(name, trigger, [button])
    pointer.move(100, 100)
    assert pointer.render_until(lambda: pointer.at(100, 100))

    pointer.press(xbutton)
    assert pointer.render_until(lambda: im.is_mouse_down(button))
    assert buttons_state(vm, button) == (True, True, False)
    assert actions(vm, "e2e click", "e2e drag", "e2e drop") == (True, True, False)
    assert all(buttons_state(vm, other) == (False, False, False) for other in others)

    # Held while the pointer drags across frames: still down, no new press.
    pointer.move(140, 90)
    seen = []
    assert pointer.render_until(lambda: seen.append(buttons_state(vm, button)) or pointer.at(140, 90))
    assert set(seen) == {(True, False, False)}
    assert actions(vm, "e2e click", "e2e drag", "e2e drop") == (False, True, False)

    pointer.release(xbutton)
    assert pointer.render_until(lambda: im.was_mouse_released(button))
    assert buttons_state(vm, button) == (False, False, True)
    assert actions(vm, "e2e click", "e2e drag", "e2e drop") == (False, False, True)
    pointer.app.render()
    assert buttons_state(vm, button) == (False, False, False)


@real_keys
def test_click_within_one_poll_and_buttons_without_names(vm, pointer):
    im = vm.InputManager
    left = vm.MouseButton.Left
    im.create_mouse_action("e2e tap", vm.Press, [left])
    im.create_mouse_action("e2e tap up", vm.Release, [left])
    pointer.move(30, 30)
    assert pointer.render_until(lambda: pointer.at(30, 30))
    for _ in range(3):
        pointer.xdotool("click", "1")
        time.sleep(0.2)
        pointer.app.render()
        if buttons_state(vm, left) == (False, True, True):
            break
        pointer.render_for(0.1)
    assert buttons_state(vm, left) == (False, True, True)
    assert actions(vm, "e2e tap", "e2e tap up") == (True, True)
    # X buttons 8 and 9 (back and forward: GLFW's buttons 3 and 4) change
    # none of the named buttons.
    for xbutton in ("8", "9"):
        pointer.xdotool("click", xbutton)
    pointer.render_for(0.3, lambda: assert_no_button(vm))


def assert_no_button(vm):
    for member in vm.MouseButton.__members__.values():
        assert buttons_state(vm, member) == (False, False, False)


# (X button, clicks, the wheel offsets they add up to): y positive away from
# the user; x as GLFW reports it.
WHEEL = [("4", 3, (0.0, 3.0)), ("5", 1, (0.0, -1.0)), ("6", 2, (2.0, 0.0)), ("7", 1, (-1.0, 0.0))]


@real_keys
@pytest.mark.parametrize("xbutton, clicks, expected", WHEEL)
def test_wheel_offsets_add_up_and_last_one_frame(vm, pointer, xbutton, clicks, expected):
    im = vm.InputManager
    pointer.move(160, 120)
    assert pointer.render_until(lambda: pointer.at(160, 120))
    pointer.xdotool("click", "--repeat", str(clicks), "--delay", "10", xbutton)
    total = [0.0, 0.0]

    def add():
        scroll = im.get_scroll()
        total[0] += scroll.x
        total[1] += scroll.y
        return tuple(total) == expected

    assert pointer.render_until(add), total
    pointer.render_for(0.2, add)
    assert tuple(total) == expected
    assert (im.get_scroll().x, im.get_scroll().y) == (0.0, 0.0)
    # The wheel is no button.
    assert_no_button(vm)


def test_mouse_members_refuse_what_is_not_a_button(vm):
    im = vm.InputManager
    queries = (im.is_mouse_down, im.was_mouse_pressed, im.was_mouse_released)
    for query in queries:
        assert query(button=vm.MouseButton.Middle) in (True, False)
        for value in (3, 7, -1):
            with pytest.raises(ValueError, match=r"Not a mouse button: %d \(MouseButton has Left 0" % value):
                query(vm.MouseButton(value))
        for wrong in (0, vm.Key.A, vm.Left, "Left", None):
            with pytest.raises(TypeError):
                query(wrong)
    for value in (im.get_mouse_pos(), im.get_mouse_delta(), im.get_scroll()):
        assert isinstance(value, vm.Vec2)
    assert isinstance(im.get_typed_text(), str)

    # create_mouse_action: buttons as any sequence of members (not a string),
    # a trigger and buttons that are members; a refused call creates nothing.
    for buttons in ([vm.MouseButton.Left], (vm.MouseButton.Right, vm.MouseButton.Left), [], range(0)):
        im.create_mouse_action(name="mouse surface", trigger=vm.Hold, buttons=buttons)
    for buttons, error in (("L", TypeError), ([0], TypeError), (vm.MouseButton.Left, TypeError),
                           ([vm.Key.A], TypeError), ([vm.MouseButton(5)], ValueError)):
        with pytest.raises(error):
            im.create_mouse_action("mouse refused", vm.Press, buttons)
    with pytest.raises(ValueError, match=r"Not an input trigger: 9"):
        im.create_mouse_action("mouse refused", vm.InputTrigger(9), [vm.MouseButton.Left])
    with pytest.raises(TypeError):
        im.create_mouse_action("mouse refused", 0, [vm.MouseButton.Left])
    with pytest.raises(RuntimeError, match="Input action: mouse refused does not exist."):
        im.is_action_active("mouse refused")
