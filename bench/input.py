"""Input and window queries: what one call costs from Python.

Each new query (the mouse, typed text, the window's sizes, the coordinate
conversions) beside a bare pybind11 call of the same shape, built for the
same interpreter with the same flags (bench/bare_call.cpp), and beside the
barest static call there is (nothing in, a bool out), measured in the same
process:
  - wall time per call, best of a few rounds, the calls of each row taking
    turns so that the machine's load falls on all of them alike;
  - instructions per call, counted by valgrind's callgrind around the calls
    alone (made through the C API by the bare module's call_many_times, so
    the interpreter's own loop is left out), which do not wobble.
Then the allocations of the event callbacks (velmora_bench_input). Run under
Xvfb by `make bench`.
"""
import glob
import importlib
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

velmora = importlib.import_module("velmora_py%d%d" % sys.version_info[:2])
bare = importlib.import_module("velmora_bench_bare_py%d%d" % sys.version_info[:2])

HERE = os.path.dirname(os.path.abspath(__file__))
BENCH_DIR = os.environ.get("VELMORA_BENCH_DIR", os.path.join(HERE, "..", "build", "bench"))
CALLS = 200_000
ROUNDS = 7
# Instruction counts: (I(FEW + MANY) - I(FEW)) / MANY cancels what a first
# call costs once.
FEW, MANY = 100, 1_000


# Each row: the query, how to reach it from (app, scene, InputManager), its
# arguments, and the shape of its bare reference.
QUERIES = [
    ("InputManager.is_mouse_down(button)", lambda a, s, im: im.is_mouse_down, "left", "enum in, bool out"),
    ("InputManager.was_mouse_pressed(button)", lambda a, s, im: im.was_mouse_pressed, "left", "enum in, bool out"),
    ("InputManager.was_mouse_released(button)", lambda a, s, im: im.was_mouse_released, "left",
     "enum in, bool out"),
    ("InputManager.is_key_down(Key.Escape)", lambda a, s, im: im.is_key_down, "escape", "enum in, bool out"),
    ("InputManager.is_action_active (a mouse action)", lambda a, s, im: im.is_action_active, "fire",
     "str in, bool out"),
    ("InputManager.get_mouse_pos()", lambda a, s, im: im.get_mouse_pos, "none", "a new two-float value out"),
    ("InputManager.get_mouse_delta()", lambda a, s, im: im.get_mouse_delta, "none", "a new two-float value out"),
    ("InputManager.get_scroll()", lambda a, s, im: im.get_scroll, "none", "a new two-float value out"),
    ("InputManager.get_typed_text() (nothing typed)", lambda a, s, im: im.get_typed_text, "none", "str out"),
    ("Application.get_window_size()", lambda a, s, im: a.get_window_size, "none", "a pair of ints out (method)"),
    ("Application.get_framebuffer_size()", lambda a, s, im: a.get_framebuffer_size, "none",
     "a pair of ints out (method)"),
    ("Application.is_fullscreen()", lambda a, s, im: a.is_fullscreen, "none", "bool out (method)"),
    ("Scene.screen_to_world(x, y)", lambda a, s, im: s.screen_to_world, "xy",
     "two floats in, a two-float value out (method)"),
    ("Scene.world_to_screen(x, y)", lambda a, s, im: s.world_to_screen, "xy",
     "two floats in, a two-float value out (method)"),
]


def setup():
    """The application, and per row of QUERIES: (name, call, args, bare
    call, bare args)."""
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
    shapes = {
        "enum in, bool out": (bare.BareInput.flag, (bare.BareButton.First,)),
        "str in, bool out": (bare.BareInput.named, ("fire",)),
        "a new two-float value out": (bare.BareInput.pair, ()),
        "str out": (bare.BareInput.text, ()),
        "a pair of ints out (method)": (reference.size, ()),
        "bool out (method)": (reference.flag, ()),
        "two floats in, a two-float value out (method)": (reference.convert, (100.0, 50.0)),
    }
    arguments = {"left": (velmora.MouseButton.Left,), "escape": (velmora.Key.Escape,), "fire": ("fire",),
                 "none": (), "xy": (100.0, 50.0)}
    rows = [(name, reach(app, scene, im), arguments[args]) + shapes[shape] for name, reach, args, shape in QUERIES]
    return app, rows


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


def wall_times():
    app, rows = setup()
    print("Velmora input and window queries from Python: ns per call (best of %d rounds of %d calls), each beside"
          " its bare pybind11 reference of the same shape and the barest static call, same process" % (ROUNDS, CALLS))
    print("  %-48s %8s %8s %7s %8s %7s" % ("query", "engine", "bare", "ratio", "barest", "ratio"))
    for (name, call, args, ref_call, ref_args), (_, _, _, shape) in zip(rows, QUERIES):
        engine_ns, shape_ns, barest_ns = best_of((call, args), (ref_call, ref_args), (bare.BareInput.nothing, ()))
        print("  %-48s %8.1f %8.1f %6.2fx %8.1f %6.2fx   (bare: %s)"
              % (name, engine_ns, shape_ns, engine_ns / shape_ns, barest_ns, engine_ns / barest_ns, shape))
    app.quit()


def callgrind_child():
    """Under callgrind: each row's three calls (the query, its bare
    reference, the barest call), FEW and then FEW + MANY times, each batch
    dumped on its own, in this order."""
    app, rows = setup()
    for _, call, args, ref_call, ref_args in rows:
        for f, a in ((call, args), (ref_call, ref_args), (bare.BareInput.nothing, ())):
            for n in (FEW, FEW + MANY):
                bare.call_many_times(f, a, n)
    app.quit()


def instruction_counts():
    if not shutil.which("valgrind"):
        print("instructions: valgrind not found (Debian's valgrind package); skipped")
        return
    with tempfile.TemporaryDirectory() as folder:
        out = os.path.join(folder, "callgrind.out")
        env = dict(os.environ, LP_NUM_THREADS="0")
        subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=" + out,
                        "--toggle-collect=*velmoraBenchCallManyTimes*",
                        # callgrind takes the dump's trigger by its full name only
                        "--dump-after=velmoraBenchCallManyTimes(pybind11::object, pybind11::tuple, int)",
                        sys.executable, os.path.abspath(__file__), "--callgrind-child"],
                       check=True, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        dumps = sorted(glob.glob(out + ".*"), key=lambda path: int(path.rsplit(".", 1)[1]))
        totals = []
        for path in dumps:
            with open(path) as dump:
                found = re.search(r"^(?:totals|summary): (\d+)", dump.read(), re.M)
            totals.append(int(found.group(1)) if found else 0)
    print("Velmora input and window queries: instructions per call (callgrind, the calls alone), each beside its"
          " bare pybind11 reference of the same shape and the barest static call, same run")
    expected = 6 * len(QUERIES)
    if len(totals) < expected:
        print("  (callgrind wrote %d dumps, %d expected; skipped)" % (len(totals), expected))
        return
    print("  %-48s %8s %8s %7s %8s %7s" % ("query", "engine", "bare", "ratio", "barest", "ratio"))
    for i, (name, _, _, _) in enumerate(QUERIES):
        engine, shape, barest = ((totals[6 * i + 2 * k + 1] - totals[6 * i + 2 * k]) / MANY for k in range(3))
        print("  %-48s %8.0f %8.0f %6.2fx %8.0f %6.2fx" % (name, engine, shape, engine / shape, barest,
                                                           engine / barest))


def main():
    if "--callgrind-child" in sys.argv:
        callgrind_child()
        return
    wall_times()
    instruction_counts()
    allocations = os.path.join(BENCH_DIR, "velmora_bench_input")
    if os.path.exists(allocations):
        sys.stdout.flush()
        subprocess.run([allocations], check=True)
    else:
        print("velmora_bench_input not built: %s" % allocations)


if __name__ == "__main__":
    main()
