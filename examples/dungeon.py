"""Velmora example: a level made in the Tiled map editor, played.

examples/levels/dungeon.tmx was saved by Tiled (examples/make_level.py draws
its tile set and lets the editor write the map). One call loads it:
velmora.tiled.load_map spawns a sprite per tile showing its region of the
tile set, gives the walls layer (property `collides`) and the water and
crate tiles (a tile property, a collision rectangle) their boxes, turns the
hidden "blockers" layer's rectangle into a box-only wall, and lists the
objects of the "spawns" layer. The script then asks the map where the player
starts (the point named "player"), where the coins lie (type "pickup") and
where the exit is (type "trigger"); water and coins are animated by
`tiled_map.update(dt)`.

Arrows or WASD walk; the camera follows. --autoplay walks a fixed route
(into the west wall first, where the player stops at its face, then through
three doors to the exit, picking up coins on the way) with a fixed time step
and quits at the exit. --screenshot PATH saves a PNG of the last frame (under
the Xvfb of scripts/xvfb-run.py). The last line printed is a summary.
"""
import argparse
import os
import sys

import velmora
from velmora import Key
from velmora.tiled import load_map

HERE = os.path.dirname(os.path.abspath(__file__))
LEVEL = os.path.join(HERE, "levels", "dungeon.tmx")
WIDTH, HEIGHT = 800, 600
TILE = 16.0            # world units per map tile
SPEED = 90.0           # world units per second
HALF = 6.0             # the player's half extent (its box is a little smaller than a tile)
PLAYER_TILE = (0, 16, 16, 16)  # the player's region of the tile set (tile 8: the second row's first)

# The autoplay route, in map cells: the first leg walks into the west wall.
ROUTE = [(-3, 2), (20, 2), (20, 4), (27, 4), (35, 2), (32, 4), (32, 8), (31, 9), (36, 9), (36, 12), (35, 12)]
LEG_FRAMES = 900       # a leg that takes longer than this is stuck


def take_screenshot(path, scene, player):
    """Saves what the window shows; returns where the player is drawn."""
    sys.path.insert(0, os.path.join(HERE, "..", "scripts"))
    import screen
    path = screen.save(path, WIDTH, HEIGHT)
    where = scene.world_to_screen(player.pos.x, player.pos.y)
    print("screenshot: %s, the player at pixel (%d, %d)" % (path, where.x, where.y), flush=True)
    return where


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--autoplay", action="store_true", help="walk the fixed route and quit at the exit")
    parser.add_argument("--screenshot", help="save a PNG of the last frame here (needs the Xvfb screen file)")
    parser.add_argument("--shot-at", type=int, default=0, help="take the screenshot at this frame, not the last")
    args = parser.parse_args()
    if args.screenshot and not os.environ.get("VELMORA_SCREEN_FILE"):
        sys.exit("--screenshot needs the Xvfb screen of scripts/xvfb-run.py")

    app = velmora.Application("Velmora dungeon", "@embed/Font/Default")
    if app.init(WIDTH, HEIGHT) != 0:
        sys.exit("Could not open a window (is there a display?)")
    app.set_clear_color(0.05, 0.04, 0.06, 1.0)
    scene = app.make_new_scene()
    tmap = load_map(scene, LEVEL, tile_size=TILE, origin=(0.0, 0.0))
    for image in tmap.images:
        app.set_texture_filter(image, False)  # pixel art: crisp under zoom

    start = tmap.objects_named("player")[0]
    player = scene.spawn_object(start.x, start.y, HALF, HALF, "@embed/Shaders/Texture", True, 10)
    player.use_texture(tmap.tilesets[0].image, 0)
    player.set_region(*PLAYER_TILE)
    player.add_collision_box(0, 0, HALF, HALF)
    player.enable_auto_collides(1)
    camera = scene.get_camera()
    camera.zoom(1.3)
    if not args.autoplay:
        camera.follow(player)  # eases after the player at the frames' real pace

    coins = {coin.id: coin for coin in tmap.objects_of_type("pickup")}
    exit_area = tmap.objects_of_type("trigger")[0]
    score = 0

    hud = app.make_new_ui()
    title = hud.add_text(14, 12, tmap.properties.get("title", ""), 18, velmora.Anchor.TopLeft)
    title.set_color(1.0, 0.92, 0.6, 1.0)
    status = hud.add_text(14, 12, "", 14, velmora.Anchor.TopRight)
    status.set_color(0.85, 0.9, 1.0, 1.0)

    inp = app.input
    for name, keys in (("left", [Key.Left, Key.A]), ("right", [Key.Right, Key.D]),
                       ("up", [Key.Up, Key.W]), ("down", [Key.Down, Key.S])):
        inp.create_action(name, velmora.Hold, keys)

    route = [tmap.cell_center(column, row) for column, row in ROUTE]
    shot = None
    leg, leg_frames, frames, stopped_at_wall, done, at_exit = 0, 0, 0, None, False, False
    wall_face = tmap.cell_center(0, 0)[0] + TILE / 2  # the west wall's east face
    while not app.should_close() and not done:
        dt = 1 / 60 if args.autoplay else min(app.get_delta_time(), 0.05)
        if args.autoplay:
            target_x, target_y = route[leg]
            dx, dy = target_x - player.pos.x, target_y - player.pos.y
            step = SPEED * dt
            distance = (dx * dx + dy * dy) ** 0.5
            leg_frames += 1
            blocked_leg = leg == 0 and leg_frames > 45  # long enough to reach the wall and lean on it
            if distance <= step or blocked_leg:
                if leg == 0:
                    stopped_at_wall = player.pos.x
                leg, leg_frames = leg + 1, 0
                if leg == len(route):
                    done = True
            elif leg_frames > LEG_FRAMES:
                sys.exit("stuck on leg %d at (%.1f, %.1f)" % (leg, player.pos.x, player.pos.y))
            else:
                player.move(dx / distance * step, dy / distance * step)
        else:
            mx = inp.is_action_active("right") - inp.is_action_active("left")
            my = inp.is_action_active("up") - inp.is_action_active("down")
            player.move(mx * SPEED * dt, my * SPEED * dt)

        px, py = player.pos.x, player.pos.y
        for coin_id, coin in list(coins.items()):
            cx, cy = coin.center
            if abs(cx - px) < HALF + coin.width / 2 and abs(cy - py) < HALF + coin.height / 2:
                coin.sprite.kill()
                score += coin.properties.get("value", 1)
                del coins[coin_id]
        ex, ey = exit_area.center
        at_exit = abs(ex - px) <= exit_area.width / 2 and abs(ey - py) <= exit_area.height / 2
        if at_exit and not args.autoplay:
            done = True
        if args.autoplay:
            # The autopilot's frames come as fast as the machine allows: a
            # camera easing by real time would trail it by chance. It stays
            # on the player instead, so every run shows the same frames.
            camera.move_to(player.pos.x, player.pos.y)
        tmap.update(dt)
        status.set_text("coins %d   %s" % (score, "the exit!" if at_exit else "find the stairs"))
        app.render()
        frames += 1
        if args.screenshot and frames == args.shot_at:
            shot = take_screenshot(args.screenshot, scene, player)

    if args.screenshot and shot is None:
        shot = take_screenshot(args.screenshot, scene, player)
    tiles = sum(len(layer.sprites) for layer in tmap.layers if layer.kind == "tiles")
    print("summary: frames %d, tiles %d, walls %d, objects %d, coins %d of %d, score %d, stopped at the wall at"
          " x = %s (its face at x = %.1f), at the exit %s, player at (%.1f, %.1f)"
          % (frames, tiles, len(tmap.walls), len(tmap.objects), len(tmap.objects_of_type("pickup")) - len(coins),
             len(tmap.objects_of_type("pickup")), score,
             "%.3f" % stopped_at_wall if stopped_at_wall is not None else "-", wall_face,
             "yes" if at_exit else "no", player.pos.x, player.pos.y), flush=True)
    app.quit()


if __name__ == "__main__":
    main()
