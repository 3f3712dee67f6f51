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
