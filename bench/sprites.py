"""Sprite benchmark: N sprites, all moved from Python every frame, all drawn.

Prints, per N, the mean milliseconds per frame spent in the Python moves and
in render(), and render()'s cost per sprite; then the cost of one call of
Object.move, Object.move_to, Scene.spawn_object and Object.kill beside a
bare pybind11 call of the same shape (two floats; seven arguments returning
a new shared-held object; no arguments), measured in the same process. Run
under Xvfb by `make bench` (Mesa's software renderer: the GPU side is the
CPU here too).
"""
import importlib
import math
import sys
import time

velmora = importlib.import_module("velmora_py%d%d" % sys.version_info[:2])
bare = importlib.import_module("velmora_bench_bare_py%d%d" % sys.version_info[:2])

COUNTS = [int(n) for n in sys.argv[1:]] or [1_000, 10_000, 100_000]
FRAMES = 30
WARMUP = 3


def run(count):
    app = velmora.Application("Velmora sprite bench", "@embed/Font/Default")
    if app.init(800, 600) != 0:
        sys.exit("Could not open a window (is there a display?)")
    scene = app.make_new_scene()
    side = math.ceil(math.sqrt(count))
    sprites = []
    for i in range(count):
        # All inside the view, so nothing is culled.
        x = (i % side) / side * 260 - 130
        y = (i // side) / side * 190 - 95
        sprite = scene.spawn_object(x, y, 1.5, 1.5, "@embed/Shaders/Basic", False, i % 3)
        sprite.set_color(0.2 + 0.8 * (i % 7) / 6, 0.5, 0.9, 1.0)
        sprites.append(sprite)

    move_total = render_total = 0.0
    for frame in range(WARMUP + FRAMES):
        step = 0.05 if frame % 2 else -0.05
        start = time.perf_counter()
        for sprite in sprites:
            sprite.move(step, step)
        moved = time.perf_counter()
        app.render()
        rendered = time.perf_counter()
        if frame >= WARMUP:
            move_total += moved - start
            render_total += rendered - moved
    app.quit()
    move_ms = move_total / FRAMES * 1000
    render_ms = render_total / FRAMES * 1000
    print("%8d sprites: moves %8.2f ms/frame, render() %8.2f ms/frame, render() per sprite %6.3f us"
          % (count, move_ms, render_ms, render_ms * 1000 / count))


def per_call_ns(method, calls=200_000, repeats=5):
    """Best of a few timings of one bound method called with two floats."""
    best = float("inf")
    for _ in range(repeats):
        start = time.perf_counter()
        for _ in range(calls):
            method(0.5, -0.5)
        best = min(best, time.perf_counter() - start)
    return best / calls * 1e9


def calls():
    app = velmora.Application("Velmora call bench", "@embed/Font/Default")
    if app.init(320, 240) != 0:
        sys.exit("Could not open a window (is there a display?)")
    scene = app.make_new_scene()
    for _ in range(10_000):  # a populated scene, as in a game
        scene.spawn_object(0, 0, 1, 1, "@embed/Shaders/Basic", False, 0)
    sprite = scene.spawn_object(0, 0, 1, 1, "@embed/Shaders/Basic", False, 0)
    reference = bare.Bare()
    ref_ns = per_call_ns(reference.move)
    move_ns = per_call_ns(sprite.move)
    move_to_ns = per_call_ns(sprite.move_to)
    print("calls: Object.move %.0f ns, Object.move_to %.0f ns, bare pybind11 method (two floats) %.0f ns;"
          " ratios %.2f and %.2f" % (move_ns, move_to_ns, ref_ns, move_ns / ref_ns, move_to_ns / ref_ns))

    # Spawning and killing, interleaved with the reference so that both see
    # the same machine; best of a few rounds each.
    spawn_ns, bare_spawn_ns, kill_ns, bare_kill_ns = [], [], [], []
    basic = "@embed/Shaders/Basic"
    for _ in range(5):
        count = 20_000
        start = time.perf_counter()
        spawned = [scene.spawn_object(1.0, 2.0, 3.0, 4.0, basic, False, 0) for _ in range(count)]
        spawn_ns.append((time.perf_counter() - start) / count * 1e9)
        start = time.perf_counter()
        made = [bare.spawn(1.0, 2.0, 3.0, 4.0, basic, False, 0) for _ in range(count)]
        bare_spawn_ns.append((time.perf_counter() - start) / count * 1e9)
        start = time.perf_counter()
        for sprite in spawned:
            sprite.kill()
        kill_ns.append((time.perf_counter() - start) / count * 1e9)
        start = time.perf_counter()
        for thing in made:
            thing.kill()
        bare_kill_ns.append((time.perf_counter() - start) / count * 1e9)
        app.render()
    app.quit()
    print("calls: Scene.spawn_object %.0f ns, bare pybind11 function (seven arguments, new shared object) %.0f ns;"
          " ratio %.2f" % (min(spawn_ns), min(bare_spawn_ns), min(spawn_ns) / min(bare_spawn_ns)))
    print("calls: Object.kill %.0f ns, bare pybind11 method (no arguments) %.0f ns; ratio %.2f"
          % (min(kill_ns), min(bare_kill_ns), min(kill_ns) / min(bare_kill_ns)))


def main():
    print("Velmora sprite benchmark (%d frames each, Python %d.%d)" % ((FRAMES,) + sys.version_info[:2]))
    for count in COUNTS:
        run(count)
    calls()


if __name__ == "__main__":
    main()
