"""Moving-sprites benchmark: every sprite moved from Python every frame, then
render(), beside the same frames with no Python at all.

The floor is bench/bench_moving.cpp (velmora_bench_moving): the same window,
the same sprites, every one moved through the engine in C++ (Object::moveTo)
each frame, then render(). Its frames (in its own process, one window at a
time) take turns with the Python frames, a few of each kind at a time, so
that the machine's other work weighs on all of them alike.

Prints, per N:
  - median ms per frame: the floor, the frames written with
    Scene.set_positions from a NumPy array, and with one move_to per sprite,
    and each as a fraction of the floor's speed (floor ms / frame ms: 1.0
    means as fast as C++);
    and the same ratios of the best frames of each kind (the frames least
    disturbed by the machine's other work);
and at 100 000 sprites, ns per moved sprite right after a frame (best of the
rounds): Scene.set_positions (the whole call), a move_to per sprite from
Python, and beside them the C++ loops of the same run: Object::moveTo per
handle (what a C++ game writes), Scene::moveObject per id (the engine's move
without the handle) and Scene::moveObjectsTo (the loop under set_positions). With valgrind, callgrind's instruction counts of
the same (they do not wobble with the machine's load): per moved sprite, and
per frame at 10 000 sprites, rasterising included.
Run under Xvfb by `make bench`.
"""
import importlib
import math
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

velmora = importlib.import_module("velmora_py%d%d" % sys.version_info[:2])
try:
    import numpy
except ImportError:  # the benchmark is about NumPy arrays: `make deps` installs it
    numpy = None

HERE = os.path.dirname(os.path.abspath(__file__))
FLOOR = os.path.join(os.environ.get("VELMORA_BENCH_DIR", os.path.join(HERE, "..", "build", "bench")),
                     "velmora_bench_moving")
COUNTS = [int(n) for n in sys.argv[1:]] or [10_000, 100_000]
FRAMES = 30
ROUNDS = 3
WARMUP = 3
CALL_COUNT = 100_000
CALL_ROUNDS = 9
COUNTED = 20_000
COUNTED_FRAMES = [10_000]  # frames under callgrind: 100 000 sprites would take most of an hour
BASIC = "@embed/Shaders/Basic"


def new_level(count):
    """The floor's level: a grid filling the view, three z levels, coloured."""
    app = velmora.Application("Velmora moving bench", "@embed/Font/Default")
    if app.init(800, 600) != 0:
        sys.exit("Could not open a window (is there a display?)")
    scene = app.make_new_scene()
    side = math.ceil(math.sqrt(count))
    sprites, base = [], []
    for i in range(count):
        x = numpy.float32((i % side) / side * 260 - 130)
        y = numpy.float32((i // side) / side * 190 - 95)
        sprite = scene.spawn_object(x, y, 1.5, 1.5, BASIC, False, i % 3)
        sprite.set_color(0.2 + 0.8 * (i % 7) / 6, 0.5, 0.9, 1.0)
        sprites.append(sprite)
        base.append((x, y))
    return app, scene, sprites, numpy.array(base, dtype=numpy.float32)


def offset_of(frame):
    """Frames alternate between the base positions and a step off them."""
    return numpy.float32(0.05 if frame % 2 else 0.0)


def with_set_positions(scene, sprites, base, frame, positions):
    numpy.add(base, offset_of(frame), out=positions)
    scene.set_positions(sprites, positions)


def with_move_to(scene, sprites, columns, frame):
    offset = float(offset_of(frame))
    for sprite, x, y in zip(sprites, *columns):
        sprite.move_to(x + offset, y + offset)


def run_floor(*args):
    result = subprocess.run([FLOOR] + [str(a) for a in args], check=True, capture_output=True, text=True)
    return result.stdout.split()


def frames(count):
    """The three kinds of frames in turn, a few at a time, one window at a
    time: the floor's (its own process), then one application moving with
    set_positions and with a move_to per sprite. Medians per kind over all
    rounds, so that the machine's other work weighs on all three alike."""
    times = {"floor": [], "set_positions": [], "move_to": []}
    moves = {"floor": [], "set_positions": [], "move_to": []}
    per_round = FRAMES // ROUNDS
    for _ in range(ROUNDS):
        words = run_floor("frames", count, per_round)
        for i in range(0, len(words), 3):
            times["floor"].append(float(words[i + 1]))
            moves["floor"].append(float(words[i + 2]))
        app, scene, sprites, base = new_level(count)
        positions = numpy.empty_like(base)
        columns = base[:, 0].tolist(), base[:, 1].tolist()
        for kind, move in (("set_positions", lambda frame: with_set_positions(scene, sprites, base, frame, positions)),
                           ("move_to", lambda frame: with_move_to(scene, sprites, columns, frame))):
            for frame in range(WARMUP + per_round):
                start = time.perf_counter()
                move(frame)
                moved = time.perf_counter()
                app.render()
                if frame >= WARMUP:
                    times[kind].append((time.perf_counter() - start) * 1000)
                    moves[kind].append((moved - start) * 1000)
        app.quit()
    ms = {kind: statistics.median(values) for kind, values in times.items()}
    mv = {kind: statistics.median(values) for kind, values in moves.items()}
    best = {kind: min(values) for kind, values in times.items()}
    print("%8d sprites: floor (C++) %7.2f ms/frame (moves %.2f ms); set_positions %7.2f ms/frame (moves %.2f ms),"
          " %.2fx the floor; move_to %7.2f ms/frame (moves %.2f ms), %.2fx the floor; best frames: %.2fx and %.2fx"
          % (count, ms["floor"], mv["floor"], ms["set_positions"], mv["set_positions"],
             ms["floor"] / ms["set_positions"], ms["move_to"], mv["move_to"], ms["floor"] / ms["move_to"],
             best["floor"] / best["set_positions"], best["floor"] / best["move_to"]))


def calls():
    """ns per moved sprite from Python, right after a frame as in play, beside
    the C++ loops of the same run (run before and after); best of the rounds
    on each side, the figure least disturbed by the machine's other work."""
    before = [float(v) for v in run_floor("moves", CALL_COUNT, CALL_ROUNDS)[2:]]
    app, scene, sprites, base = new_level(CALL_COUNT)
    app.render()
    positions = numpy.empty_like(base)
    array_ns, single_ns = [], []
    for round_ in range(CALL_ROUNDS):
        numpy.add(base, numpy.float32(0.01 * (2 * round_ + 1)), out=positions)
        app.render()
        start = time.perf_counter()
        scene.set_positions(sprites, positions)
        array_ns.append((time.perf_counter() - start) / CALL_COUNT * 1e9)
        xs, ys = (base + numpy.float32(0.01 * (2 * round_ + 2))).T.tolist()
        app.render()
        start = time.perf_counter()
        for sprite, x, y in zip(sprites, xs, ys):
            sprite.move_to(x, y)
        single_ns.append((time.perf_counter() - start) / CALL_COUNT * 1e9)
    app.quit()
    after = [float(v) for v in run_floor("moves", CALL_COUNT, CALL_ROUNDS)[2:]]
    handle, by_id, by_array = (min(a, b) for a, b in zip(before, after))
    array = min(array_ns)
    print("%8d sprites, ns per moved sprite right after a frame (best of %d): set_positions %.1f, move_to from"
          " Python %.1f; C++ loops of the same run: Object::moveTo %.1f, Scene::moveObject %.1f,"
          " Scene::moveObjectsTo %.1f; set_positions / Object::moveTo %.2f, / Scene::moveObject %.2f"
          % (CALL_COUNT, CALL_ROUNDS, array, min(single_ns), handle, by_id, by_array, array / handle,
             array / by_id))


COUNTING_SCRIPT = """
import importlib, math, sys, numpy
velmora = importlib.import_module("velmora_py%d%d" % sys.version_info[:2])
count, frames, kind = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
app = velmora.Application("Velmora moving bench", "@embed/Font/Default")
assert app.init(800, 600) == 0
scene = app.make_new_scene()
side = math.ceil(math.sqrt(count))
sprites, base = [], []
for i in range(count):
    x = numpy.float32((i % side) / side * 260 - 130)
    y = numpy.float32((i // side) / side * 190 - 95)
    sprite = scene.spawn_object(x, y, 1.5, 1.5, "@embed/Shaders/Basic", False, i % 3)
    sprite.set_color(0.2 + 0.8 * (i % 7) / 6, 0.5, 0.9, 1.0)
    sprites.append(sprite)
    base.append((x, y))
base = numpy.array(base, dtype=numpy.float32)
positions = numpy.empty_like(base)
xs, ys = base[:, 0].tolist(), base[:, 1].tolist()
for frame in range(3 + frames):
    offset = numpy.float32(0.05 if frame % 2 else 0.0)
    if kind == "set_positions":
        numpy.add(base, offset, out=positions)
        scene.set_positions(sprites, positions)
    else:
        step = float(offset)
        for sprite, x, y in zip(sprites, xs, ys):
            sprite.move_to(x + step, y + step)
    app.render()
app.quit()
"""


def counted(command, functions=(), env=None):
    """Instructions executed over one run, or within any of `functions`."""
    with tempfile.TemporaryDirectory() as folder:
        out = os.path.join(folder, "callgrind.out")
        toggles = ["--toggle-collect=*" + function + "*" for function in functions]
        subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=" + out] + toggles + command,
                       check=True, env=dict(env or os.environ, LP_NUM_THREADS="0"),
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        listing = subprocess.run(["callgrind_annotate", "--auto=no", out],
                                 check=True, capture_output=True, text=True).stdout
    return int(re.search(r"([\d,]+) \([ \d.]+%\)\s+PROGRAM TOTALS", listing).group(1).replace(",", ""))


def per_frame(command):
    """Instructions of one frame, rasterising included: a run with more
    frames less a run with fewer, so that start-up and spawning cancel out."""
    few, many = 1, 3
    return (counted(command(many)) - counted(command(few))) / (many - few)


def instructions():
    if not shutil.which("valgrind") or not shutil.which("callgrind_annotate"):
        print("instructions: valgrind not found (Debian's valgrind package); skipped")
        return
    with tempfile.NamedTemporaryFile("w", suffix=".py", delete=False) as script:
        script.write(COUNTING_SCRIPT)
    try:
        rounds = 3  # the script plays 3 frames more than it is asked for
        python = counted([sys.executable, script.name, str(COUNTED), str(rounds), "set_positions"],
                         ["setFromArray"]) / (3 + rounds) / COUNTED
        floor = [counted([FLOOR, "moves", str(COUNTED), str(rounds)], [name]) / rounds / COUNTED
                 for name in ("moveByHandles", "moveByIds", "moveByArray")]
        print("%8d sprites, instructions per moved sprite (callgrind): set_positions %.0f; C++ loops:"
              " Object::moveTo %.0f, Scene::moveObject %.0f, Scene::moveObjectsTo %.0f; set_positions /"
              " Object::moveTo %.2f, / Scene::moveObject %.2f"
              % ((COUNTED, python) + tuple(floor) + (python / floor[0], python / floor[1])))
        for count in COUNTED_FRAMES:
            floor = per_frame(lambda frames: [FLOOR, "frames", str(count), str(frames)])
            array, single = (per_frame(lambda frames: [sys.executable, script.name, str(count), str(frames), kind])
                             for kind in ("set_positions", "move_to"))
            print("%8d sprites, instructions per frame, rasterising included (callgrind): floor (C++) %.3g;"
                  " set_positions %.3g, %.2fx the floor; move_to %.3g, %.2fx the floor"
                  % (count, floor, array, floor / array, single, floor / single))
    finally:
        os.unlink(script.name)


def main():
    if numpy is None:
        print("moving: NumPy not installed (make deps installs it); skipped")
        return
    if not os.path.exists(FLOOR):
        sys.exit("not built: %s" % FLOOR)
    print("Velmora moving-sprites benchmark, Python %d.%d (every sprite moved every frame, then render();"
          " median of %d frames)" % (sys.version_info[:2] + (FRAMES,)))
    for count in COUNTS:
        frames(count)
    calls()
    instructions()


if __name__ == "__main__":
    main()
