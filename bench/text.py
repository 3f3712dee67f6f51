"""Text benchmark: 200 UI texts of 40 characters, all changed from Python
every frame, plus 200 world labels, in an 800 x 600 window.

Prints the median milliseconds per frame of the Python set_text calls and of
render(), beside two references measured in the same run: render() of an
empty scene and render() of 8 000 sprites. Then runs the engine-only text
benchmark (bench_text.cpp) for the draw calls per frame, which Python cannot
see. Run under Xvfb by `make bench` (Mesa's software renderer: the GPU side
is the CPU here too).
"""
import importlib
import os
import statistics
import subprocess
import sys
import time

velmora = importlib.import_module("velmora_py%d%d" % sys.version_info[:2])

FRAMES = 30
WARMUP = 3
TEXTS = 200
HERE = os.path.dirname(os.path.abspath(__file__))


def forty_characters(index, frame):
    return ("Player %03d score %08d time %06.2f s  " % (index, frame * 37 + index, frame * 0.016))[:40]


def timed_frames(app, before_render=None):
    """Median ms per frame of before_render(frame) and of render() (the
    machine is shared; the median shrugs off a neighbour's burst)."""
    python_times, render_times = [], []
    for frame in range(WARMUP + FRAMES):
        start = time.perf_counter()
        if before_render:
            before_render(frame)
        changed = time.perf_counter()
        app.render()
        rendered = time.perf_counter()
        if frame >= WARMUP:
            python_times.append((changed - start) * 1000)
            render_times.append((rendered - changed) * 1000)
    return statistics.median(python_times), statistics.median(render_times)


def new_app():
    app = velmora.Application("Velmora text bench", "@embed/Font/Default")
    if app.init(800, 600) != 0:
        sys.exit("Could not open a window (is there a display?)")
    app.set_clear_color(0.1, 0.1, 0.2, 1.0)
    return app


def text_frames():
    app = new_app()
    scene = app.make_new_scene()
    for i in range(TEXTS):
        label = scene.spawn_text_object((i % 10) * 25 - 130, (i // 10) * 10 - 95, "label %d" % (1000 + i), 3)
        label.set_color(1.0, 1.0, 0.6, 1.0)
    layer = app.make_new_ui()
    texts = []
    for i in range(TEXTS):
        text = layer.add_text((i % 4) * 200, (i // 4) * 12, forty_characters(i, 0), 8, velmora.TopLeft)
        text.set_color(0.9, 0.9, 0.9, 1.0)
        texts.append(text)

    def change(frame):
        for i, text in enumerate(texts):
            text.set_text(forty_characters(i, frame))

    result = timed_frames(app, change)
    app.quit()
    return result


def sprite_frames(count):
    app = new_app()
    scene = app.make_new_scene()
    for i in range(count):
        sprite = scene.spawn_object((i % 100) / 100 * 260 - 130, (i // 100) / 80 * 190 - 95, 1.5, 1.5,
                                    "@embed/Shaders/Basic", False, 0)
        sprite.set_color(0.5, 0.5, 0.9, 1.0)
    result = timed_frames(app)
    app.quit()
    return result


def main():
    print("Velmora text benchmark, Python %d.%d (800 x 600, %d UI texts of 40 characters changed every frame"
          " + %d world labels; median of %d frames)" % (sys.version_info[:2] + (TEXTS, TEXTS, FRAMES)))
    python_ms, render_ms = text_frames()
    _, empty_ms = sprite_frames(0)
    _, sprites_ms = sprite_frames(8000)
    print("  texts:                  set_text %6.2f ms/frame, render() %7.2f ms/frame" % (python_ms, render_ms))
    print("  reference, empty frame:                          render() %7.2f ms/frame" % empty_ms)
    print("  reference, 8 000 sprites:                        render() %7.2f ms/frame" % sprites_ms)

    engine_bench = os.path.join(os.environ.get("VELMORA_BENCH_DIR", os.path.join(HERE, "..", "build", "bench")),
                                "velmora_bench_text")
    if os.path.exists(engine_bench):
        sys.stdout.flush()
        subprocess.run([engine_bench], check=True)
    else:
        print("  (engine-only text benchmark not found at %s: no draw call counts)" % engine_bench)


if __name__ == "__main__":
    main()
