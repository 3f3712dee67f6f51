"""Application: life cycle, clock, clear colour on screen, misuse."""
import os
import subprocess
import sys
import time

import pytest

import screen


def test_clock_is_zero_before_the_first_frame(vm):
    application = vm.Application("clock", "@embed/Font/Default")
    assert (application.get_now(), application.get_delta_time()) == (0.0, 0.0)
    assert application.init(64, 64) == 0
    try:
        assert (application.get_now(), application.get_delta_time()) == (0.0, 0.0)
        application.render()
        # The first delta runs from the clock's origin at init.
        first = application.get_now()
        assert first > 0.0
        assert application.get_delta_time() == first
        time.sleep(0.05)
        application.render()
        assert application.get_now() > first
        assert application.get_delta_time() == pytest.approx(application.get_now() - first)
        assert application.get_delta_time() >= 0.05
    finally:
        application.quit()


def test_quit_is_safe_in_every_state(vm):
    application = vm.Application("quit", "@embed/Font/Default")
    application.quit()  # never initialised
    assert application.init(64, 64) == 0
    application.quit()
    application.quit()


def test_init_again_after_quit(vm):
    application = vm.Application("again", "@embed/Font/Default")
    for _ in range(2):
        assert application.init(64, 64) == 0
        application.render()
        # The clock restarted with GLFW: no negative delta after a re-init.
        assert 0.0 <= application.get_delta_time() <= application.get_now()
        assert application.should_close() is False
        application.quit()


@pytest.mark.parametrize("call", ["render", "should_close"])
def test_frame_calls_outside_the_initialised_state_raise(vm, call):
    application = vm.Application("misuse", "@embed/Font/Default")
    with pytest.raises(RuntimeError, match=r"^\[Application\] %s\(\) needs a successful init\(\)" % call):
        getattr(application, call)()
    assert application.init(64, 64) == 0
    application.quit()
    with pytest.raises(RuntimeError, match=r"^\[Application\] %s\(\)" % call):
        getattr(application, call)()


def test_init_twice_and_a_second_application_raise(vm, app):
    with pytest.raises(RuntimeError, match=r"^\[Application\] init\(\) was already called"):
        app.init(64, 64)
    other = vm.Application("other", "@embed/Font/Default")
    with pytest.raises(RuntimeError, match=r"^\[Application\] Another Application is initialised"):
        other.init(64, 64)
    app.render()  # the first one is untouched


def test_glfw_errors_are_printed_and_window_failure_returns_minus_one(vm, capfd):
    application = vm.Application("bad size", "@embed/Font/Default")
    assert application.init(0, 0) == -1
    err = capfd.readouterr().err
    assert err.startswith("GLFW Error (65540): ")  # GLFW_INVALID_VALUE
    assert err.endswith("\n") and err.count("\n") == 1
    application.quit()
    # Nothing was left open: a real init works afterwards.
    assert application.init(64, 64) == 0
    application.quit()


def test_without_a_display_init_returns_minus_one_silently(vm):
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    code = ("import %s as vm; a = vm.Application('x', 'f'); print(a.init(64, 64)); a.quit()" % vm.__name__)
    result = subprocess.run([sys.executable, "-c", code], env=env, capture_output=True, text=True, timeout=60)
    assert result.returncode == 0, result.stderr
    assert result.stdout.strip() == "-1"
    assert result.stderr == ""


needs_screen = pytest.mark.skipif(not screen.screen_file(), reason="needs the Xvfb screen file")


@needs_screen
def test_clear_colour_reaches_the_screen(app):
    for colour, expected in [((1.0, 0.0, 0.0, 1.0), (255, 0, 0)),
                             ((0.0, 1.0, 0.0, 1.0), (0, 255, 0)),
                             # stored unclamped; OpenGL clamps when clearing
                             ((2.0, -1.0, 0.5, 1.0), (255, 0, 128))]:
        app.set_clear_color(r=colour[0], g=colour[1], b=colour[2], a=colour[3])
        app.render()
        shot = screen.grab()
        for x, y in [(0, 0), (160, 120), (319, 239)]:
            got = shot.pixel(x, y)
            assert all(abs(g - e) <= 1 for g, e in zip(got, expected)), (x, y, got, expected)


@pytest.mark.skipif(not sys.platform.startswith("linux"), reason="the OpenGL library's loading is Linux's")
def test_the_opengl_library_stays_loaded_across_quit(vm):
    """GLFW unloads the OpenGL library at every quit() and loads it again at
    the next init(); its dispatch library takes static thread-local storage
    at each load, and some two hundred loads in a process used it all up
    (OpenGL then failed to start). The engine holds it loaded instead: after
    a quit, the library is still mapped, so the next init does not load it
    again."""
    code = ("import %s as vm\n"
            "a = vm.Application('hold', '@embed/Font/Default')\n"
            "assert a.init(32, 32) == 0\n"
            "a.quit()\n"
            "print(sorted({line.split('/')[-1].strip() for line in open('/proc/self/maps') if 'libGL' in line}))"
            % vm.__name__)
    run = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True, timeout=60)
    assert run.returncode == 0, run.stderr
    assert "libGLdispatch.so.0" in run.stdout or "libGL.so.1" in run.stdout, run.stdout
