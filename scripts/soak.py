"""Soak: many thousands of frames of play that churns everything a game
churns, printing the process's resident memory as it goes.

Every frame objects with collision boxes are spawned, moved (the swarm drifts
over a large area, so the collision grid keeps meeting new cells), pushed
out of each other, asked for their hits, and killed again; UI texts come and
go; world labels change their text. Every few hundred frames the active
scene and UI layer switch, while the script keeps playing in the scene that
is not drawn. What is alive stays about the same all along, so memory must
stay flat once warmed up.

Run through `make soak` (under Xvfb), or directly:
    python3 scripts/soak.py [--frames N] [--tolerance-mb M]
Exit code 0 when the growth after warm-up stays within the tolerance.
"""
import argparse
import gc
import importlib
import math
import random
import sys
import time

BASIC = "@embed/Shaders/Basic"
TEXTURE = "@embed/Shaders/Texture"


def rss_kib():
    with open("/proc/self/status") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


def heap_kib():
    """Bytes the C allocator has handed out and not had back (glibc's
    mallinfo2), in KiB; None where that is not available. Unlike the
    resident size it does not move with fragmentation or lazily returned
    pages, so a table that keeps growing shows here first."""
    try:
        import ctypes

        class MallInfo2(ctypes.Structure):
            _fields_ = [(name, ctypes.c_size_t) for name in (
                "arena", "ordblks", "smblks", "hblks", "hblkhd", "usmblks", "fsmblks", "uordblks",
                "fordblks", "keepcost")]

        libc = ctypes.CDLL(None)
        libc.mallinfo2.restype = MallInfo2
        info = libc.mallinfo2()
        return (info.uordblks + info.hblkhd) // 1024
    except (AttributeError, OSError):
        return None


class Play:
    """One scene's churn: a drifting swarm with a cap on what is alive."""

    def __init__(self, vm, scene, seed, alive_cap):
        self.vm = vm
        self.scene = scene
        self.rng = random.Random(seed)
        self.alive_cap = alive_cap
        self.objects = []
        self.labels = [scene.spawn_text_object(0, 0, "label", 10) for _ in range(8)]
        self.frame = 0
        self.camera = scene.get_camera()

    @staticmethod
    def centre(frame):
        # A wide circle, one lap every 6 000 frames through thousands of
        # cells, drifting sideways so that no lap retraces the last.
        angle = frame * 2 * math.pi / 6000
        return 4000 * math.cos(angle) + 0.5 * frame, 4000 * math.sin(angle)

    def step(self, spawns):
        rng = self.rng
        cx, cy = self.centre(self.frame)
        for _ in range(spawns):
            textured = rng.random() < 0.3
            obj = self.scene.spawn_object(cx + rng.uniform(-150, 150), cy + rng.uniform(-100, 100),
                                          rng.uniform(2, 6), rng.uniform(2, 6),
                                          TEXTURE if textured else BASIC, textured, rng.randrange(3))
            obj.set_color(rng.random(), rng.random(), rng.random(), 1.0)
            obj.add_collision_box(0, 0, 4, 4)
            if rng.random() < 0.3:
                obj.enable_auto_collides(rng.randrange(3))
            self.objects.append(obj)
        # Oldest first, plus a few at random.
        while len(self.objects) > self.alive_cap:
            self.objects.pop(0).kill()
        for _ in range(spawns // 2):
            if self.objects:
                self.objects.pop(rng.randrange(len(self.objects))).kill()

        nx, ny = self.centre(self.frame + 1)
        dx, dy = nx - cx, ny - cy
        for obj in self.objects:
            obj.move(dx + rng.uniform(-1.5, 1.5), dy + rng.uniform(-1.5, 1.5))
            obj.rotate(3)
        for obj in rng.sample(self.objects, min(20, len(self.objects))):
            obj.is_colliding()
            obj.is_colliding()
        if self.objects and self.frame % 50 == 0:
            self.camera.follow(self.objects[-1])
        for i, label in enumerate(self.labels):
            label.set_text("frame %d / %d" % (self.frame, i))
        self.frame += 1


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--frames", type=int, default=20000)
    parser.add_argument("--warmup", type=int, default=3000)
    parser.add_argument("--every", type=int, default=1000, help="print memory every N frames")
    parser.add_argument("--tolerance-mb", type=float, default=4.0)
    parser.add_argument("--alive", type=int, default=300, help="objects alive per scene")
    args = parser.parse_args()

    vm = importlib.import_module("velmora_py%d%d" % sys.version_info[:2])
    app = vm.Application("soak", "@embed/Font/Default")
    if app.init(320, 240) != 0:
        sys.exit("soak: no window (run it under scripts/xvfb-run.py)")
    plays = [Play(vm, app.make_new_scene(), seed, args.alive) for seed in (1, 2)]
    layers = [app.make_new_ui(), app.make_new_ui()]
    ui_texts = [[], []]
    app.set_active_scene(plays[0].scene)
    active = 0

    print("soak: %d frames, %d objects alive per scene, memory every %d frames" %
          (args.frames, args.alive, args.every), flush=True)
    start = time.perf_counter()
    baseline = heap_baseline = heap = None
    samples = []
    for frame in range(1, args.frames + 1):
        if frame % 400 == 0:
            active = 1 - active
            app.set_active_scene(plays[active].scene)
        if frame % 150 == 0:
            app.set_active_ui(layers[frame // 150 % 2])
        plays[active].step(12)
        plays[1 - active].step(4)  # play goes on in the scene that is not drawn
        for layer, texts in zip(layers, ui_texts):
            texts.append(layer.add_text(4, 4 + len(texts) % 10 * 12, "t%d" % frame, 10, vm.TopLeft))
            while len(texts) > 40:
                layer.remove_text(texts.pop(0))
        app.render()

        if frame == args.warmup:
            gc.collect()
            baseline = rss_kib()
            heap_baseline = heap_kib()
        if frame % args.every == 0:
            gc.collect()
            rss = rss_kib()
            heap = heap_kib()
            samples.append(rss)
            print("frame %6d  rss %8.1f MB  heap in use %s  (%.0f frames/s)" %
                  (frame, rss / 1024, "%7.1f MB" % (heap / 1024) if heap is not None else "n/a",
                   frame / (time.perf_counter() - start)), flush=True)
    app.quit()

    final = samples[-1] if samples else rss_kib()
    if baseline is None:
        print("soak: too few frames to judge (warm-up is %d)" % args.warmup)
        return 0
    growth_mb = (final - baseline) / 1024
    if heap is not None and heap_baseline is not None:
        print("soak: heap in use after warm-up %.1f MB, at the end %.1f MB: %+.2f MB" %
              (heap_baseline / 1024, heap / 1024, (heap - heap_baseline) / 1024))
    peak_mb = (max(samples) - baseline) / 1024
    verdict = growth_mb <= args.tolerance_mb and peak_mb <= 2 * args.tolerance_mb
    print("soak: after warm-up (frame %d) %.1f MB, at the end %.1f MB: growth %+.1f MB, peak %+.1f MB (tolerance %.1f MB)"
          % (args.warmup, baseline / 1024, final / 1024, growth_mb, peak_mb, args.tolerance_mb))
    print("soak: %s" % ("PASS: memory stays flat" if verdict else "FAIL: memory grows with play time"))
    return 0 if verdict else 1


if __name__ == "__main__":
    sys.exit(main())
