"""Collision benchmark from Python: M auto-colliding movers among S box-only
walls at constant density (the level grows with S, a mover's neighbourhood
does not). Per frame and mover: one move() (with push-out) and one
is_colliding().

Prints, per (M, S), the median milliseconds per frame of the Python loop,
beside a reference from the same run: the same number of bare binding calls
(a move() and an `alive` read of a sprite without collision). The difference
is roughly the engine's share; `make bench` also runs the engine-only figure
(velmora_bench_collision). render() is timed apart: it draws the whole level.
"""
import importlib
import math
import random
import statistics
import sys
import time

velmora = importlib.import_module("velmora_py%d%d" % sys.version_info[:2])

MOVERS = 1_000
WALLS = [int(n) for n in sys.argv[1:]] or [10_000, 100_000]
SPACING = 20.0
FRAMES = 30
WARMUP = 3
BASIC = "@embed/Shaders/Basic"


def run(movers, walls):
    app = velmora.Application("Velmora collision bench", "@embed/Font/Default")
    if app.init(800, 600) != 0:
        sys.exit("Could not open a window (is there a display?)")
    scene = app.make_new_scene()
    rng = random.Random(7)
    side = math.ceil(math.sqrt(movers + walls))
    sites = list(range(side * side))
    rng.shuffle(sites)

    def site_pos(site):
        return (site % side) * SPACING, (site // side) * SPACING

    for site in sites[:walls]:
        x, y = site_pos(site)
        hw, hh = 2 + 3 * rng.random(), 2 + 3 * rng.random()
        wall = scene.spawn_object(x, y, hw, hh, BASIC, False, 0)
        wall.add_collision_box(0, 0, hw, hh)
    bodies, plain = [], []
    for site in sites[walls:walls + movers]:
        x, y = site_pos(site)
        mover = scene.spawn_object(x, y, 2, 2, BASIC, False, 1)
        mover.add_collision_box(0, 0, 2, 2)
        mover.enable_auto_collides(1)
        angle = rng.random() * 2 * math.pi
        bodies.append([mover, 0.6 * math.cos(angle), 0.6 * math.sin(angle)])
        plain.append(scene.spawn_object(x, y, 2, 2, BASIC, False, 1))  # no boxes
    scene.get_camera().follow(bodies[0][0])

    loop_ms, bare_ms, render_ms = [], [], []
    contacts = 0
    for frame in range(WARMUP + FRAMES):
        if frame % 40 == 39:
            for body in bodies:
                body[1], body[2] = -body[2], body[1]
        start = time.perf_counter()
        for mover, vx, vy in bodies:
            mover.move(vx, vy)
            hits = mover.is_colliding()
        looped = time.perf_counter()
        for sprite in plain:
            sprite.move(0.0, 0.0)
            sprite.alive
        bare = time.perf_counter()
        app.render()
        rendered = time.perf_counter()
        contacts += len(hits) if hits[0] else 0
        if frame >= WARMUP:
            loop_ms.append((looped - start) * 1000)
            bare_ms.append((bare - looped) * 1000)
            render_ms.append((rendered - bare) * 1000)
    app.quit()
    loop, ref = statistics.median(loop_ms), statistics.median(bare_ms)
    print("M %5d, S %6d: Python loop (move + is_colliding per mover) %6.2f ms/frame | reference, same run: "
          "%d bare calls %6.2f ms/frame -> engine share ~%5.2f ms | render() %6.2f ms/frame (draws the level)"
          % (movers, walls, loop, 2 * movers, ref, loop - ref, statistics.median(render_ms)))
    return loop


def main():
    print("Velmora collision benchmark from Python (%d frames each, medians, Python %d.%d)"
          % ((FRAMES,) + sys.version_info[:2]))
    loops = [run(MOVERS, walls) for walls in WALLS]
    if len(loops) > 1:
        print("Python loop at S %d / at S %d: %.2f" % (WALLS[-1], WALLS[0], loops[-1] / loops[0]))


if __name__ == "__main__":
    main()
