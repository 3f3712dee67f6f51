"""Game-patterns benchmark: what a frame costs when a little changes in a
big level.

N still sprites sit far off screen (culled every frame, as most of a large
level is), and each pattern changes a little per frame, as games do:
  still    nothing changes;
  churn    bullets: 100 spawned in view and the 100 oldest killed;
  animate  100 sprites in view switch texture with use_texture, between two
           images, as a flip-book animation does;
  hud      2 000 UI texts over the level, 50 of them changed.
Prints, per N, the median milliseconds per frame (Python calls + render())
of each pattern, and each pattern's extra cost over `still`. Within each
pattern's run, frames with the change alternate with frames without it, so
the change's own cost is also measured against frames of the same process
(the steadier figure on a shared machine). The last lines compare the extra
costs at the two sizes: a frame should cost what changed, so the ratio
should stay near 1 however large the level is.
Run under Xvfb by `make bench` (Mesa's software renderer: the GPU side is
the CPU here too).
"""
import collections
import importlib
import os
import statistics
import sys
import time

velmora = importlib.import_module("velmora_py%d%d" % sys.version_info[:2])

SIZES = [int(n) for n in sys.argv[1:]] or [10_000, 100_000]
FRAMES = 120
WARMUP = 6
CHANGES = 100
HUD_TEXTS = 2_000
HUD_CHANGES = 50
BASIC = "@embed/Shaders/Basic"
TEXTURED = "@embed/Shaders/Texture"
ASSETS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "examples", "assets")
FRAME_IMAGES = [os.path.join(ASSETS, "crate.png"), os.path.join(ASSETS, "gem.png")]


def new_level(still):
    """An application whose scene holds `still` sprites far off screen."""
    app = velmora.Application("Velmora patterns bench", "@embed/Font/Default")
    if app.init(800, 600) != 0:
        sys.exit("Could not open a window (is there a display?)")
    app.set_clear_color(0.1, 0.1, 0.2, 1.0)
    scene = app.make_new_scene()
    for i in range(still):
        sprite = scene.spawn_object(5_000 + (i % 300) * 4, 5_000 + (i // 300) * 4, 1.5, 1.5, BASIC, False, 0)
        sprite.set_color(0.5, 0.5, 0.9, 1.0)
    return app, scene


def median_frame_ms(app, change):
    """Median ms of the frames with the change, and of the frames between
    them without it."""
    changed, plain = [], []
    for frame in range(WARMUP + 2 * FRAMES):
        start = time.perf_counter()
        if frame % 2:
            change(frame // 2)
        app.render()
        if frame >= WARMUP:
            (changed if frame % 2 else plain).append((time.perf_counter() - start) * 1000)
    return statistics.median(changed), statistics.median(plain)


def still(still_count):
    app, _ = new_level(still_count)
    ms, _ = median_frame_ms(app, lambda frame: None)
    app.quit()
    return ms


def churn(still_count):
    app, scene = new_level(still_count)
    bullets = collections.deque()

    def change(frame):
        for i in range(CHANGES):
            bullet = scene.spawn_object(-120 + i * 2.4, -90 + (frame % 60) * 3, 1, 1, BASIC, False, 0)
            bullet.set_color(1.0, 0.9, 0.2, 1.0)
            bullets.append(bullet)
        # Each bullet lives ten frames.
        while len(bullets) > CHANGES * 10:
            bullets.popleft().kill()

    ms = median_frame_ms(app, change)
    app.quit()
    return ms


def animate(still_count):
    app, scene = new_level(still_count)
    walkers = []
    for i in range(CHANGES):
        walker = scene.spawn_object(-120 + (i % 20) * 12, -80 + (i // 20) * 30, 5, 5, TEXTURED, True, 0)
        walker.use_texture(FRAME_IMAGES[0], 1)
        walkers.append(walker)

    def change(frame):
        image = FRAME_IMAGES[frame % 2]
        for walker in walkers:
            walker.use_texture(image, 1)

    ms = median_frame_ms(app, change)
    app.quit()
    return ms


def hud(still_count):
    app, _ = new_level(still_count)
    layer = app.make_new_ui()
    texts = []
    for i in range(HUD_TEXTS):
        text = layer.add_text((i % 8) * 100, (i // 8) * 2.4, "hp %d" % i, 6, velmora.TopLeft)
        text.set_color(1.0, 1.0, 1.0, 1.0)
        texts.append(text)

    def change(frame):
        for i in range(HUD_CHANGES):
            index = (frame * HUD_CHANGES + i) % HUD_TEXTS
            texts[index].set_text("hp %d" % (frame * 7 + i))

    ms = median_frame_ms(app, change)
    app.quit()
    return ms


PATTERNS = [("churn", churn), ("animate", animate), ("hud", hud)]


def main():
    print("Velmora game-patterns benchmark, Python %d.%d (N still sprites off screen; median of %d frames,"
          " ms per frame of Python calls + render())" % (sys.version_info[:2] + (FRAMES,)))
    extra, own = {}, {}
    for size in SIZES:
        base = still(size)
        print("  N = %7d: still %7.2f ms" % (size, base))
        for name, pattern in PATTERNS:
            ms, between = pattern(size)
            extra[(name, size)] = ms - base
            own[(name, size)] = ms - between
            print("  N = %7d: %-7s %7.2f ms, extra over still %6.2f ms; the change's own cost %6.2f ms"
                  " (frames without it, same run: %.2f ms)" % (size, name, ms, ms - base, ms - between, between))
    if len(SIZES) == 2:
        small, large = SIZES
        for name, _ in PATTERNS:
            print("  %-7s extra at %d / extra at %d: %.2f; the change's own cost: %.2f" % (
                name, large, small, extra[(name, large)] / max(extra[(name, small)], 1e-3),
                own[(name, large)] / max(own[(name, small)], 1e-3)))


if __name__ == "__main__":
    main()
