"""Velmora demo: coloured and textured sprites on several z-levels, spinning
and pulsing, and a camera that follows a wandering sprite and breathes in and
out (zoom), over a slowly changing clear colour. A label in the middle of the
world moves and zooms with the camera; a frame counter stays in the window's
top-left corner.

Runs until the window is closed, or for --frames frames. With --screenshots DIR
(used under Xvfb, where nobody watches) it saves PNGs of the screen there and
prints their paths.
"""
import argparse
import colorsys
import importlib
import math
import os
import sys

velmora = importlib.import_module("velmora_py%d%d" % sys.version_info[:2])

WIDTH, HEIGHT = 800, 600
BASIC = "@embed/Shaders/Basic"
TEXTURE = "@embed/Shaders/Texture"


def build_world(scene):
    """A field of tiles underneath, spinning crates in the middle, a wanderer on top."""
    tiles = []
    for row in range(-4, 5):
        for col in range(-7, 8):
            tile = scene.spawn_object(col * 40.0, row * 40.0, 18, 18, BASIC, False, -1)
            hue = ((row + col) % 6) / 6.0
            tile.set_color(*colorsys.hsv_to_rgb(hue, 0.35, 0.35), 1.0)
            tiles.append(tile)
    crates = []
    for i in range(8):
        angle = i * math.tau / 8
        crate = scene.spawn_object(90 * math.cos(angle), 90 * math.sin(angle), 14, 14, TEXTURE, True, 0)
        # Alpha is the tint strength: from the plain checkerboard to fully tinted.
        crate.set_color(*colorsys.hsv_to_rgb(i / 8, 0.8, 1.0), i / 7)
        crates.append(crate)
    wanderer = scene.spawn_object(0, 0, 8, 8, BASIC, False, 2)
    wanderer.set_color(1.0, 0.95, 0.3, 1.0)
    return tiles, crates, wanderer


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--frames", type=int, default=0, help="stop after this many frames (0: run until closed)")
    parser.add_argument("--screenshots", help="directory for PNG screenshots (needs the Xvfb screen file)")
    args = parser.parse_args()

    app = velmora.Application("Velmora demo", "@embed/Font/Default")
    if app.init(WIDTH, HEIGHT) != 0:
        sys.exit("Could not open a window (is there a display?)")

    scene = app.make_new_scene()
    tiles, crates, wanderer = build_world(scene)
    camera = scene.get_camera()
    camera.follow(wanderer)
    label = scene.spawn_text_object(-27, -4, "Velmora", 16)
    label.set_color(1.0, 1.0, 1.0, 1.0)
    hud = app.make_new_ui()
    counter = hud.add_text(12, 12, "frame 0", 20, velmora.TopLeft)
    counter.set_color(1.0, 1.0, 1.0, 0.9)

    shots = screenshot_frames(args.frames) if args.screenshots else set()
    frame = 0
    t = 0.0
    while not app.should_close() and (args.frames == 0 or frame < args.frames):
        # A fixed step keeps screenshots reproducible; real play would use get_delta_time().
        t += 1 / 60
        hue = (t * 0.05) % 1.0
        app.set_clear_color(*colorsys.hsv_to_rgb(hue, 0.5, 0.25), 1.0)
        wanderer.move_to(120 * math.sin(t * 0.7), 60 * math.sin(t * 1.3))
        counter.set_text("frame %d" % frame)
        for i, crate in enumerate(crates):
            crate.rotate(1.5 + i * 0.3)
            pulse = 1.0 + 0.3 * math.sin(t * 2 + i)
            crate.set_scale(pulse, pulse)
        camera.zoom(0.9 + 0.3 * math.sin(t * 0.5))
        app.render()
        frame += 1
        if frame % 60 == 0:
            print("frame %d: now %.3f s, delta %.4f s, camera (%.1f, %.1f) zoom %.2f"
                  % (frame, app.get_now(), app.get_delta_time(), camera.pos_v.x, camera.pos_v.y, camera.zoom_v))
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
