"""Velmora example: pixel art from a sprite sheet and a tile set, and a
health bar drawn with shapes.

A little knight walks back and forth over a meadow. His four walking frames
are regions of one sheet (velmora.SpriteSheet), shown with nearest filtering
so the 16 x 16 pixels stay crisp at any zoom; walking left shows the same
frames mirrored (a region of negative width). The ground is cut from an 8 x 8
tile set, one sprite per tile, all in one batch. Above him, a health bar (a
filled and an outlined rectangle) and a flat polygon for his shadow are shapes,
drawn anew every frame; a UI panel in the corner is shapes too.

The images are drawn by this script into a temporary folder at start. Runs
until the window is closed, or for --frames frames with a fixed time step.
--screenshot PATH saves a PNG of the last frame (under the Xvfb of
scripts/xvfb-run.py). The last line printed is a summary.
"""
import argparse
import math
import os
import sys
import tempfile

import velmora
from make_assets import write_rgba_png  # the demo's PNG writer, beside this script

HERE = os.path.dirname(os.path.abspath(__file__))
WIDTH, HEIGHT = 800, 600
TEXTURE = "@embed/Shaders/Texture"
TILE = 8              # tile set: 8 x 8 pixel tiles, 4 across, 2 down
FRAME = 16            # knight: 16 x 16 pixel frames, 4 across
ZOOM = 2.0            # one world unit (one texel) is 3 x 2 = 6 screen pixels
GROUND_Y = -20.0      # the top of the ground
SHADOW_ANGLES = [2 * math.pi * i / 24 for i in range(24)]


CLEAR = (0, 0, 0, 0)
KNIGHT_COLOURS = {".": CLEAR, "h": (200, 205, 215, 255), "d": (90, 95, 110, 255), "s": (240, 200, 160, 255),
                  "b": (60, 90, 200, 255), "l": (70, 50, 40, 255), "y": (250, 210, 60, 255)}
# One walking pose; the frames move the legs.
KNIGHT_TOP = ["......hhhh......", ".....hhhhhh.....", ".....hdhhdh.....", ".....hssssh.....",
              "......ssss......", "....bbbbbbbb....", "...bbbbyybbbb...", "...bsbbyybbsb...",
              "...s.bbbbbb.s...", ".....bbbbbb....."]
KNIGHT_LEGS = [
    ["......l..l......", "......l..l......", "......l..l......", ".....ll..ll.....", "................",
     "................"],
    [".....l....l.....", "....l......l....", "....l......l....", "...ll......ll...", "................",
     "................"],
    ["......l..l......", "......l..l......", "......l..l......", ".....ll..ll.....", "................",
     "................"],
    ["......ll........", "......l.l.......", ".....l...l......", "....ll...ll.....", "................",
     "................"],
]


def knight_sheet(path):
    rows = []
    for y in range(FRAME):
        row = []
        for frame in range(4):
            art = KNIGHT_TOP + KNIGHT_LEGS[frame]
            row.extend(KNIGHT_COLOURS[c] for c in art[y])
        rows.append(row)
    write_rgba_png(path, rows)


def tile_set(path):
    """Grass, grass with flowers, dirt, stone; water, sand, brick, dark grass."""
    def tile(kind, x, y):
        noise = ((x * 7 + y * 13 + kind * 5) * 37) % 11
        if kind == 0:
            return (40 + noise * 3, 140 + noise * 4, 50, 255)
        if kind == 1:
            return (250, 240, 90, 255) if (x, y) in ((2, 2), (5, 5), (6, 1)) else (40 + noise * 3, 150, 50, 255)
        if kind == 2:
            return (120 + noise * 3, 80 + noise * 2, 50, 255)
        if kind == 3:
            return (130 + noise * 4,) * 3 + (255,)
        if kind == 4:
            return (40, 90 + noise * 3, 200, 255)
        if kind == 5:
            return (220, 200 + noise, 140, 255)
        if kind == 6:
            return (170, 60, 50, 255) if (y % 4 != 3 and (x + 4 * (y // 4 % 2)) % 8 != 0) else (200, 190, 180, 255)
        return (30, 100 + noise * 2, 40, 255)
    rows = [[tile((ty // TILE) * 4 + tx // TILE, tx % TILE, ty % TILE) for tx in range(4 * TILE)]
            for ty in range(2 * TILE)]
    write_rgba_png(path, rows)


def build(app, folder):
    knight_path = os.path.join(folder, "knight.png")
    tiles_path = os.path.join(folder, "tiles.png")
    knight_sheet(knight_path)
    tile_set(tiles_path)
    for path in (knight_path, tiles_path):
        app.set_texture_filter(path, False)  # nearest: crisp pixels

    scene = app.make_new_scene()
    scene.get_camera().zoom(ZOOM)
    tiles = velmora.SpriteSheet(tiles_path, TILE, TILE)
    # The meadow: a row of dirt under rows of grass, one sprite per tile
    # (every tile a region of the same image: one batch).
    half = TILE / 2
    for column in range(-9, 9):
        for row in range(4):
            x, y = column * TILE + half, GROUND_Y - half - row * TILE
            tile = scene.spawn_object(x, y, half, half, TEXTURE, True, 0)
            kind = ((1 if column % 3 == 0 else 0), 2, 3, 7)[row]
            tiles.apply(tile, kind)
    # A floating brick ledge over a pond of water tiles.
    for column in range(-6, -2):
        tiles.apply(scene.spawn_object(column * TILE + half, 18 + half, half, half, TEXTURE, True, 0), 6)
    for column in range(4, 7):
        tiles.apply(scene.spawn_object(column * TILE + half, GROUND_Y - half, half, half, TEXTURE, True, 1), 4)

    frames = velmora.SpriteSheet(knight_path, FRAME, FRAME)
    knight = scene.spawn_object(0, GROUND_Y + FRAME / 2, FRAME / 2, FRAME / 2, TEXTURE, True, 2)
    frames.apply(knight, 0)

    ui = app.make_new_ui()
    app.set_active_ui(ui)
    label = ui.add_text(24, 28, "pixel art", 20, velmora.TopLeft)
    label.set_color(1, 1, 1, 1)
    return scene, ui, knight, frames


def save_screenshot(path):
    sys.path.insert(0, os.path.join(HERE, "..", "scripts"))
    import screen

    return screen.save(path, WIDTH, HEIGHT)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--frames", type=int, default=0, help="stop after this many frames (0: run until closed)")
    parser.add_argument("--screenshot", help="save a PNG of the last frame here (needs the Xvfb screen file)")
    args = parser.parse_args()
    if args.screenshot and not os.environ.get("VELMORA_SCREEN_FILE"):
        sys.exit("--screenshot needs the Xvfb screen of scripts/xvfb-run.py")

    app = velmora.Application("Velmora pixel art", "@embed/Font/Default")
    if app.init(WIDTH, HEIGHT) != 0:
        sys.exit("Could not open a window (is there a display?)")
    app.set_clear_color(0.55, 0.75, 0.95, 1.0)
    with tempfile.TemporaryDirectory() as folder:
        scene, ui, knight, frames = build(app, folder)
        time, x, direction, frame = 0.0, 0.0, 1.0, 0
        shown = set()
        while not app.should_close() and (args.frames == 0 or frame < args.frames):
            dt = 1 / 60 if args.frames else min(app.get_delta_time(), 0.05)
            time += dt
            x += direction * 20 * dt
            if abs(x) > 24:
                direction = -direction
                x = math.copysign(24, x)
            knight.move_to(x, knight.pos.y)
            step = int(time * 8) % frames.count
            region = frames.region(step)
            if direction < 0:  # walking left: the same frame mirrored
                region = (region[0], region[1], -region[2], region[3])
            knight.set_region(*region)
            shown.add(step)

            # Shapes, anew every frame: his shadow, his health bar, a UI panel.
            health = 0.5 + 0.5 * math.cos(time * 0.7) ** 2
            head = knight.pos.y + FRAME / 2 + 3
            scene.draw_polygon([(x + 6 * math.cos(a), GROUND_Y - 1 + 1.5 * math.sin(a)) for a in SHADOW_ANGLES],
                               0, 0, 0, 0.3)
            scene.draw_rect(x, head, 9, 1.2, 0.15, 0.1, 0.1, 1)
            scene.draw_rect(x - 9 + 9 * health, head, 9 * health, 1.2, 1 - health, health, 0.2, 1)
            scene.draw_rect(x, head, 9.5, 1.7, 1, 1, 1, 1, outline=0.5)
            ui.draw_rect(110, HEIGHT - 40, 100, 28, 0.1, 0.1, 0.2, 0.7)
            ui.draw_rect(110, HEIGHT - 40, 100, 28, 1, 0.85, 0.3, 1, outline=3)
            ui.draw_polygon([(20, 20), (60, 20), (60, 35), (40, 28), (20, 35)], 0.9, 0.3, 0.3, 1)
            app.render()
            frame += 1
        if args.screenshot:
            print("screenshot:", save_screenshot(args.screenshot), flush=True)
        print("summary: frames %d, knight frames shown %d of %d, knight at x = %.1f, region %s, tile sprites %d"
              % (frame, len(shown), frames.count, knight.pos.x, tuple(knight.region), 18 * 4 + 7), flush=True)
    app.quit()


if __name__ == "__main__":
    main()
