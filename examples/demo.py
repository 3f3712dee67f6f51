"""Velmora demo: a window whose clear colour cycles through the hues.

Runs until the window is closed, or for --frames frames. With --screenshots DIR
(used under Xvfb, where nobody watches) it saves PNGs of the screen there and
prints their paths.
"""
import argparse
import colorsys
import importlib
import os
import sys

velmora = importlib.import_module("velmora_py%d%d" % sys.version_info[:2])

WIDTH, HEIGHT = 800, 600


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--frames", type=int, default=0, help="stop after this many frames (0: run until closed)")
    parser.add_argument("--screenshots", help="directory for PNG screenshots (needs the Xvfb screen file)")
    args = parser.parse_args()

    app = velmora.Application("Velmora demo", "@embed/Font/Default")
    if app.init(WIDTH, HEIGHT) != 0:
        sys.exit("Could not open a window (is there a display?)")

    shots = screenshot_frames(args.frames) if args.screenshots else set()
    frame = 0
    while not app.should_close() and (args.frames == 0 or frame < args.frames):
        hue = (app.get_now() * 0.1) % 1.0
        app.set_clear_color(*colorsys.hsv_to_rgb(hue, 0.6, 0.9), 1.0)
        app.render()
        frame += 1
        if frame % 60 == 0:
            print("frame %d: now %.3f s, delta %.4f s" % (frame, app.get_now(), app.get_delta_time()))
        if frame in shots:
            print("screenshot:", save_screenshot(args.screenshots, frame))
    app.quit()


def screenshot_frames(frames):
    last = frames if frames else 120
    return {1, last // 2, last}


def save_screenshot(directory, frame):
    sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "scripts"))
    import screen

    os.makedirs(directory, exist_ok=True)
    path = os.path.abspath(os.path.join(directory, "demo-frame-%04d.png" % frame))
    screen.grab().save_png(path, WIDTH, HEIGHT)
    return path


if __name__ == "__main__":
    main()
