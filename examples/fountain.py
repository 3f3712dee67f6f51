"""Velmora example: a fountain of 50 000 sparks, every one moved, turned and
recoloured every frame with three calls.

The sparks live in NumPy arrays (position, velocity, age, spin); each frame
NumPy advances them all, and three calls hand the results to the engine:
Scene.set_positions, Scene.set_rotations and Scene.set_colors, one array
each, instead of 150 000 calls of move_to, set_rotation and set_color. A
spark that lands bounces once off the basin; one that has burnt out starts
again at the nozzle, so the same 50 000 sprites play forever.

Runs until the window is closed, or for --frames frames with a fixed time
step (reproducible). --screenshot PATH saves a PNG of the last frame (under
the Xvfb of scripts/xvfb-run.py). The last line printed is a summary with the
mean frame time and where it went. Needs NumPy (`pip install numpy`); the
engine itself does not.
"""
import argparse
import os
import sys
import time

try:
    import numpy
except ImportError:
    sys.exit("This example needs NumPy: pip install numpy")

import velmora

HERE = os.path.dirname(os.path.abspath(__file__))
WIDTH, HEIGHT = 800, 600
BASIC = "@embed/Shaders/Basic"
SPARKS = 50_000
GRAVITY = 60.0                 # world units per second squared
NOZZLE = (0.0, -78.0)
GROUND = -84.0                 # the basin's rim: sparks bounce here once
BASIN_HALF_WIDTH = 110.0       # sparks that miss the basin fall on out of view
HALF_SIZE = 0.7                # a spark's half extent
WARM_UP = 3.0                  # seconds played before the first frame, so it starts in full flow


class Fountain:
    """The sparks' state, one NumPy row per spark, and their sprites."""

    def __init__(self, scene, count, rng):
        self.scene, self.rng = scene, rng
        self.sprites = [scene.spawn_object(NOZZLE[0], NOZZLE[1], HALF_SIZE, HALF_SIZE, BASIC, False, 1)
                        for _ in range(count)]
        self.pos = numpy.empty((count, 2), dtype=numpy.float32)
        self.vel = numpy.empty((count, 2), dtype=numpy.float32)
        self.age = numpy.empty(count, dtype=numpy.float32)
        self.life = numpy.empty(count, dtype=numpy.float32)
        self.spin = numpy.empty(count, dtype=numpy.float32)
        self.bounced = numpy.zeros(count, dtype=bool)
        self.angles = numpy.empty(count, dtype=numpy.float32)
        self.colors = numpy.empty((count, 4), dtype=numpy.float32)
        self.relight(numpy.ones(count, dtype=bool))
        # Staggered, so that they do not all leave the nozzle at once.
        self.age[:] = rng.uniform(0.0, 1.0, count) * self.life - WARM_UP
        step = 1 / 30
        for _ in range(int(WARM_UP / step)):
            self.advance(step)

    def relight(self, which):
        """Sparks that burnt out start again at the nozzle."""
        n = int(which.sum())
        self.pos[which] = NOZZLE
        self.vel[which, 0] = self.rng.normal(0.0, 18.0, n)
        self.vel[which, 1] = numpy.clip(self.rng.normal(96.0, 8.0, n), 70.0, 115.0)
        self.age[which] = 0.0
        self.life[which] = self.rng.uniform(1.8, 3.4, n)
        self.spin[which] = self.rng.uniform(-540.0, 540.0, n)
        self.bounced[which] = False

    def advance(self, dt):
        """Gravity, one bounce off the basin, burning out."""
        dt = numpy.float32(dt)
        self.vel[:, 1] -= numpy.float32(GRAVITY) * dt
        self.pos += self.vel * dt
        self.age += dt
        over_basin = numpy.abs(self.pos[:, 0]) < BASIN_HALF_WIDTH
        landing = (self.pos[:, 1] < GROUND) & (self.vel[:, 1] < 0) & (self.age > 0) & over_basin
        first = landing & ~self.bounced
        self.pos[landing, 1] = GROUND
        self.vel[first] *= numpy.float32([0.5, -0.15])
        self.bounced |= landing
        # A spark that lands a second time is spent.
        self.relight((self.age > self.life) | (landing & ~first))

    def colour(self):
        """White hot at the nozzle, then yellow, orange and a fading red."""
        heat = numpy.clip(self.age / self.life, 0.0, 1.0)
        self.colors[:, 0] = 1.0
        self.colors[:, 1] = numpy.clip(1.0 - 1.2 * heat, 0.1, 1.0)
        self.colors[:, 2] = numpy.clip(0.8 - 3.0 * heat, 0.0, 1.0)
        self.colors[:, 3] = numpy.where(self.age > 0, 0.9 * (1.0 - heat * heat), 0.0)
        numpy.multiply(self.age, self.spin, out=self.angles)

    def hand_over(self):
        """The three calls that move, turn and recolour every spark."""
        self.scene.set_positions(self.sprites, self.pos)
        self.scene.set_rotations(self.sprites, self.angles)
        self.scene.set_colors(self.sprites, self.colors)


def build_scene(app):
    app.set_clear_color(0.04, 0.03, 0.08, 1.0)
    scene = app.make_new_scene()
    basin = scene.spawn_object(0, GROUND - 6, BASIN_HALF_WIDTH, 6, BASIC, False, 0)
    basin.set_color(0.25, 0.22, 0.3, 1.0)
    nozzle = scene.spawn_object(NOZZLE[0], NOZZLE[1] - 3, 2.5, 5, BASIC, False, 2)
    nozzle.set_color(0.55, 0.5, 0.6, 1.0)
    return scene


def save_screenshot(path):
    sys.path.insert(0, os.path.join(HERE, "..", "scripts"))
    import screen

    return screen.save(path, WIDTH, HEIGHT)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--frames", type=int, default=0, help="stop after this many frames (0: run until closed)")
    parser.add_argument("--sparks", type=int, default=SPARKS, help="how many sparks (default %d)" % SPARKS)
    parser.add_argument("--screenshot", help="save a PNG of the last frame here (needs the Xvfb screen file)")
    args = parser.parse_args()
    if args.screenshot and not os.environ.get("VELMORA_SCREEN_FILE"):
        sys.exit("--screenshot needs the Xvfb screen of scripts/xvfb-run.py")

    app = velmora.Application("Velmora fountain", "@embed/Font/Default")
    if app.init(WIDTH, HEIGHT) != 0:
        sys.exit("Could not open a window (is there a display?)")
    scene = build_scene(app)
    fountain = Fountain(scene, args.sparks, numpy.random.default_rng(7))
    hud = app.make_new_ui()
    label = hud.add_text(12, 12, "", 14, velmora.Anchor.TopLeft)
    label.set_color(0.9, 0.9, 1.0, 1.0)

    frame, highest = 0, -1e9
    spent = {"numpy": 0.0, "calls": 0.0, "render": 0.0}
    while not app.should_close() and (args.frames == 0 or frame < args.frames):
        dt = 1 / 60 if args.frames else min(app.get_delta_time(), 0.05)
        start = time.perf_counter()
        fountain.advance(dt)
        fountain.colour()
        computed = time.perf_counter()
        fountain.hand_over()
        handed = time.perf_counter()
        app.render()
        rendered = time.perf_counter()
        spent["numpy"] += computed - start
        spent["calls"] += handed - computed
        spent["render"] += rendered - handed
        highest = max(highest, float(fountain.pos[:, 1].max()))
        frame += 1
        if frame % 30 == 0:
            label.set_text("%d sparks, 3 calls a frame: %.1f ms per frame (the calls %.2f ms)"
                           % (args.sparks, sum(spent.values()) / frame * 1000, spent["calls"] / frame * 1000))

    if args.screenshot:
        print("screenshot:", save_screenshot(args.screenshot), flush=True)
    # What the engine holds is what was handed over, read back in one call.
    held = numpy.empty_like(fountain.pos)
    scene.get_positions(fountain.sprites, held)
    same = bool(numpy.array_equal(held, fountain.pos))
    per_frame = {key: value / max(frame, 1) * 1000 for key, value in spent.items()}
    print("summary: frames %d, sparks %d, %.2f ms per frame (NumPy %.2f ms, set_positions + set_rotations +"
          " set_colors %.2f ms, render %.2f ms), highest spark at y = %.1f, positions read back %s"
          % (frame, args.sparks, sum(per_frame.values()), per_frame["numpy"], per_frame["calls"],
             per_frame["render"], highest, "match" if same else "DIFFER"), flush=True)
    app.quit()


if __name__ == "__main__":
    main()
