"""Input and window queries: what one call costs from Python.

Each new query (the mouse, typed text, the window's sizes, the coordinate
conversions) beside a bare pybind11 call of the same shape, built for the
same interpreter with the same flags (bench/bare_call.cpp), and beside the
barest static call there is (nothing in, a bool out), measured in the same
process, the calls of each pair taking turns so that the machine's load
falls on both alike. Then the allocations of the event callbacks
(velmora_bench_input). Run under Xvfb by `make bench`.
"""
import importlib
import os
import subprocess
import sys
import time

velmora = importlib.import_module("velmora_py%d%d" % sys.version_info[:2])
bare = importlib.import_module("velmora_bench_bare_py%d%d" % sys.version_info[:2])

HERE = os.path.dirname(os.path.abspath(__file__))
BENCH_DIR = os.environ.get("VELMORA_BENCH_DIR", os.path.join(HERE, "..", "build", "bench"))
CALLS = 200_000
ROUNDS = 7


def timed(call, args):
    start = time.perf_counter()
    for _ in range(CALLS):
        call(*args)
    return (time.perf_counter() - start) / CALLS * 1e9


def best_of(*pairs):
    """The best of a few timings of each (call, args), taking turns."""
    best = [float("inf")] * len(pairs)
    for _ in range(ROUNDS):
        for i, (call, args) in enumerate(pairs):
            best[i] = min(best[i], timed(call, args))
    return best


def main():
    app = velmora.Application("Velmora input bench", "@embed/Font/Default")
    if app.init(320, 240) != 0:
        sys.exit("Could not open a window (is there a display?)")
    scene = app.make_new_scene()
    for _ in range(1_000):  # a populated scene, as in a game
        scene.spawn_object(0, 0, 1, 1, "@embed/Shaders/Basic", False, 0)
    im = velmora.InputManager
    im.create_mouse_action("fire", velmora.Press, [velmora.MouseButton.Left])
    im.create_action("fire", velmora.Press, [velmora.Key.Space])
    app.render()

    reference = bare.Bare()
    first = bare.BareButton.First
    shapes = {
        "enum in, bool out": (bare.BareInput.flag, (first,)),
        "str in, bool out": (bare.BareInput.named, ("fire",)),
        "a new two-float value out": (bare.BareInput.pair, ()),
        "str out": (bare.BareInput.text, ()),
        "a pair of ints out (method)": (reference.size, ()),
        "bool out (method)": (reference.flag, ()),
        "two floats in, a two-float value out (method)": (reference.convert, (100.0, 50.0)),
    }
    left = velmora.MouseButton.Left
    queries = [
        ("InputManager.is_mouse_down(button)", im.is_mouse_down, (left,), "enum in, bool out"),
        ("InputManager.was_mouse_pressed(button)", im.was_mouse_pressed, (left,), "enum in, bool out"),
        ("InputManager.was_mouse_released(button)", im.was_mouse_released, (left,), "enum in, bool out"),
        ("InputManager.is_key_down(Key.Escape)", im.is_key_down, (velmora.Key.Escape,), "enum in, bool out"),
        ("InputManager.is_action_active (a mouse action)", im.is_action_active, ("fire",), "str in, bool out"),
        ("InputManager.get_mouse_pos()", im.get_mouse_pos, (), "a new two-float value out"),
        ("InputManager.get_mouse_delta()", im.get_mouse_delta, (), "a new two-float value out"),
        ("InputManager.get_scroll()", im.get_scroll, (), "a new two-float value out"),
        ("InputManager.get_typed_text() (nothing typed)", im.get_typed_text, (), "str out"),
        ("Application.get_window_size()", app.get_window_size, (), "a pair of ints out (method)"),
        ("Application.get_framebuffer_size()", app.get_framebuffer_size, (), "a pair of ints out (method)"),
        ("Application.is_fullscreen()", app.is_fullscreen, (), "bool out (method)"),
        ("Scene.screen_to_world(x, y)", scene.screen_to_world, (100.0, 50.0),
         "two floats in, a two-float value out (method)"),
        ("Scene.world_to_screen(x, y)", scene.world_to_screen, (10.0, -20.0),
         "two floats in, a two-float value out (method)"),
    ]
    print("Velmora input and window queries from Python (ns per call, best of %d rounds of %d calls;"
          " each beside its bare pybind11 reference of the same shape and the barest static call,"
          " same process)" % (ROUNDS, CALLS))
    print("  %-48s %8s %8s %7s %8s %7s" % ("query", "engine", "bare", "ratio", "barest", "ratio"))
    for name, call, args, shape in queries:
        ref_call, ref_args = shapes[shape]
        engine_ns, shape_ns, barest_ns = best_of((call, args), (ref_call, ref_args), (bare.BareInput.nothing, ()))
        print("  %-48s %8.1f %8.1f %6.2fx %8.1f %6.2fx   (bare: %s)"
              % (name, engine_ns, shape_ns, engine_ns / shape_ns, barest_ns, engine_ns / barest_ns, shape))
    app.quit()

    allocations = os.path.join(BENCH_DIR, "velmora_bench_input")
    if os.path.exists(allocations):
        sys.stdout.flush()
        subprocess.run([allocations], check=True)
    else:
        print("velmora_bench_input not built: %s" % allocations)


if __name__ == "__main__":
    main()
