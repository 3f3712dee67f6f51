"""Velmora demo game: walk a little robot through two walled rooms, shove
crates about and collect every gem, to the sound of chimes, bumps, scraping
crates and a music loop for each room (silent where there is no sound
output).

Arrows or WASD walk, E and Q zoom in and out, Space switches between the two
rooms (each keeps its own state while the other is shown). The camera follows
the player; the score and the frame time are on a UI layer; signs in the world
are world texts.

Runs until the window is closed, or for --frames frames (then with a fixed
time step, so that a run is reproducible). --autopilot plays a fixed route by
sending real key events with xdotool: use it only on a private X server such as
the Xvfb of scripts/xvfb-run.py, since xdotool types into whatever has the
focus. With --screenshots DIR (under that Xvfb) it saves PNGs of the screen at
a few moments and prints their paths. The last line printed is a summary.
"""
import argparse
import collections
import math
import os
import shutil
import subprocess
import sys

import velmora

Key = velmora.Key

HERE = os.path.dirname(os.path.abspath(__file__))
ASSETS = os.path.join(HERE, "assets")
TITLE = "Velmora demo"
WIDTH, HEIGHT = 800, 600
BASIC = "@embed/Shaders/Basic"
TEXTURE = "@embed/Shaders/Texture"

TILE = 16.0         # world units per map cell
SPEED = 80.0        # player speed, world units per second
MAX_STEP = 3.0      # longest single move: shorter than any box is deep, so nothing is tunnelled through
TOUCH = 1e-3        # overlaps below this count as touching
ZOOM_START, ZOOM_MIN, ZOOM_MAX = 1.3, 0.6, 3.0

# Sprite layers, bottom to top.
Z_FLOOR, Z_SHADOW, Z_SOLID, Z_GEM, Z_OUTLINE, Z_PLAYER, Z_FACE, Z_CANOPY, Z_LEAVES = -3, -2, 0, 1, 2, 3, 4, 5, 6

# Map legend: # wall, C crate, * gem, T tree, P player start, anything else floor.
YARD_MAP = """
######################
#.........#.....T....#
#.P..*..*.#..*.......#
#....T....#......*...#
#........C.....####..#
#..........*...#..#..#
#####.######...#*.#..#
#.........#.......#..#
#..*...T..#..C.......#
#.........#.......*..#
#....*....#..T.......#
######################
"""

VAULT_MAP = """
##################
#................#
#..*..#....#..*..#
#.....#.T..#.....#
#..P..#....#..C..#
#.....######.....#
#..*..........*..#
##################
"""

Theme = collections.namedtuple("Theme", "clear floor floor_alt wall gems player")

YARD = Theme(clear=(0.10, 0.16, 0.10), floor=(0.55, 0.75, 0.45, 0.75), floor_alt=(0.50, 0.70, 0.42, 0.75),
             wall=(0.85, 0.45, 0.30, 0.8), gems=((0.3, 0.9, 1.0), (1.0, 0.35, 0.55), (0.5, 1.0, 0.4)),
             player=(1.0, 0.78, 0.2, 1.0))
VAULT = Theme(clear=(0.06, 0.04, 0.12), floor=(0.45, 0.38, 0.70, 0.85), floor_alt=(0.40, 0.34, 0.64, 0.85),
              wall=(0.45, 0.55, 0.95, 0.85), gems=((1.0, 0.8, 0.2), (1.0, 0.4, 1.0)),
              player=(0.35, 1.0, 0.8, 1.0))


def overlapping(a, b):
    """Whether two boxes (x, y, half width, half height) overlap by more than a touch."""
    return (a[2] + b[2] - abs(a[0] - b[0]) > TOUCH) and (a[3] + b[3] - abs(a[1] - b[1]) > TOUCH)


def spot(pos):
    """A key for a box centre, stable against float noise."""
    return round(pos.x * 4), round(pos.y * 4)


class Level:
    """One room: a scene built from a map, its player, crates, gems and signs."""

    PLAYER_HALF = 6.0
    CRATE_HALF = 7.0
    GEM_HALF = 5.0

    def __init__(self, app, name, layout, theme, signs):
        self.name, self.theme = name, theme
        self.scene = app.make_new_scene()
        self.solids = []     # fixed boxes: walls and tree trunks
        self.crates = []
        self.gems = {}       # spot of the box centre -> gem object
        self.floaters = []   # "+1" texts fading out: [text object, age]
        self.start = (0.0, 0.0)
        for row, line in enumerate(layout.strip("\n").split("\n")):
            for col, cell in enumerate(line):
                self._build(cell, col * TILE, -row * TILE, (row + col) % 2)
        self._spawn_player(*self.start)
        for col, row, text, size, colour in signs:
            sign = self.scene.spawn_text_object(col * TILE, -row * TILE, text, size)
            sign.set_color(*colour)
        self.gem_count = len(self.gems)
        columns = max(len(line) for line in layout.strip("\n").split("\n"))
        self.middle, self.half_width = (columns - 1) * TILE / 2, (columns - 1) * TILE / 2
        self.crate_starts = [(crate.pos.x, crate.pos.y) for crate in self.crates]
        self.camera = self.scene.get_camera()
        self.camera.move_to(*self.start)
        self.camera.follow(self.player)

    def _sprite(self, x, y, half_x, half_y, z, colour, texture=None):
        obj = self.scene.spawn_object(x, y, half_x, half_y, TEXTURE if texture else BASIC, bool(texture), z)
        if texture:
            obj.use_texture(os.path.join(ASSETS, texture), 1)
        obj.set_color(*colour)
        return obj

    def _build(self, cell, x, y, odd):
        theme = self.theme
        if cell == "#":
            self._sprite(x + 2.5, y - 2.5, 8, 8, Z_SHADOW, (0.0, 0.0, 0.0, 0.35))
            wall = self._sprite(x, y, 8, 8, Z_SOLID, theme.wall, "brick.png")
            wall.add_collision_box(0, 0, 8, 8)
            self.solids.append((x, y, 8.0, 8.0))
            return
        self._sprite(x, y, 8, 8, Z_FLOOR, theme.floor_alt if odd else theme.floor, "floor.png")
        if cell == "P":
            self.start = (x, y)
        elif cell == "C":
            crate = self._sprite(x, y, self.CRATE_HALF, self.CRATE_HALF, Z_SOLID, (1, 1, 1, 0), "crate.png")
            crate.add_collision_box(0, 0, self.CRATE_HALF, self.CRATE_HALF)
            crate.enable_auto_collides(0)  # below the player's order: the player shoves it
            self.crates.append(crate)
        elif cell == "*":
            tint = theme.gems[len(self.gems) % len(theme.gems)]
            gem = self._sprite(x, y, 7, 7, Z_GEM, tint + (1.0,), "gem.png")
            gem.add_collision_box(0, 0, self.GEM_HALF, self.GEM_HALF)
            self.gems[spot(gem.pos)] = gem
        elif cell == "T":
            trunk = self._sprite(x, y - 3, 2.5, 5, Z_SOLID, (0.45, 0.28, 0.12, 1.0))
            trunk.add_collision_box(0, 0, 2.5, 5)
            self.solids.append((x, y - 3, 2.5, 5.0))
            # A square and the same square turned by 45 degrees make a round-ish crown.
            for turn in (0.0, 45.0):
                self._sprite(x, y + 8, 10, 10, Z_CANOPY, (0.12, 0.42, 0.16, 1.0)).set_rotation(turn)
            self._sprite(x - 3, y + 11, 5, 5, Z_LEAVES, (0.45, 0.80, 0.35, 0.45)).set_rotation(45.0)

    def _spawn_player(self, x, y):
        half = self.PLAYER_HALF
        self.outline = self._sprite(x, y, half + 1, half + 1, Z_OUTLINE, (0.1, 0.08, 0.05, 1.0))
        self.player = self._sprite(x, y, half, half, Z_PLAYER, self.theme.player)
        self.player.add_collision_box(0, 0, half, half)
        self.player.enable_auto_collides(1)
        self.eyes = [self._sprite(x, y, 1.3, 1.8, Z_FACE, (0.1, 0.08, 0.05, 1.0)) for _ in range(2)]
        self.facing = (1.0, 0.0)

    # -- play --------------------------------------------------------------

    def walk(self, dx, dy):
        """Walks the player in short steps; returns the distance covered."""
        before = self.player.pos
        steps = max(1, math.ceil(max(abs(dx), abs(dy)) / MAX_STEP))
        for _ in range(steps):
            if dx:
                self._step(dx / steps, 0.0)
            if dy:
                self._step(0.0, dy / steps)
        if dx or dy:
            self.facing = (dx, dy)
        after = self.player.pos
        self._dress_player(after)
        return math.hypot(after.x - before.x, after.y - before.y)

    def _step(self, dx, dy):
        # The engine pushes the player out of walls and shoves a crate out of
        # the player's way; a crate shoved into a wall, a tree, a gem or another
        # crate is the game's business: then the whole step is taken back.
        player_before = self.player.pos
        crates_before = [crate.pos for crate in self.crates]
        self.player.move(dx, dy)
        if any(self._crate_blocked(i) for i in range(len(self.crates))):
            # The player first: its move pushes a crate that overlaps a wall
            # back out of it; then every crate is put back where it was.
            self.player.move_to(player_before.x, player_before.y)
            for crate, pos in zip(self.crates, crates_before):
                crate.move_to(pos.x, pos.y)

    def _box(self, obj, half):
        pos = obj.pos
        return (pos.x, pos.y, half, half)

    def _crate_blocked(self, index):
        box = self._box(self.crates[index], self.CRATE_HALF)
        others = [self._box(self.player, self.PLAYER_HALF)]
        others += [self._box(c, self.CRATE_HALF) for i, c in enumerate(self.crates) if i != index]
        others += [self._box(g, self.GEM_HALF) for g in self.gems.values()]
        return any(overlapping(box, other) for other in self.solids + others)

    def _dress_player(self, pos):
        self.outline.move_to(pos.x, pos.y)
        fx, fy = self.facing
        length = math.hypot(fx, fy) or 1.0
        look_x, look_y = 2.0 * fx / length, 1.5 * fy / length
        for eye, side in zip(self.eyes, (-1, 1)):
            eye.move_to(pos.x + side * 2.6 + look_x, pos.y + 1.5 + look_y)

    def collect(self):
        """Gems the player touches (found with is_colliding) are taken; returns how many."""
        taken = 0
        for hit in self.player.is_colliding():
            gem = self.gems.pop(spot(hit.B.pos), None) if hit else None
            if gem is None:
                continue
            pos = gem.pos
            gem.kill()
            floater = self.scene.spawn_text_object(pos.x - 4, pos.y + 6, "+1", 7)
            floater.set_color(1.0, 1.0, 0.6, 1.0)
            self.floaters.append([floater, 0.0])
            taken += 1
        return taken

    def crate_travel(self):
        return sum(math.hypot(c.pos.x - s[0], c.pos.y - s[1]) for c, s in zip(self.crates, self.crate_starts))

    def pan(self):
        """Where the player stands across the room, from -1 (left wall) to 1."""
        return (self.player.pos.x - self.middle) / self.half_width

    def animate(self, t, dt):
        for i, gem in enumerate(self.gems.values()):
            pulse = 1.0 + 0.12 * math.sin(t * 4.0 + i)
            gem.set_scale(pulse, pulse)
            gem.set_rotation(12.0 * math.sin(t * 2.0 + i * 0.7))
        for floater in self.floaters:
            text, age = floater
            floater[1] = age = age + dt
            if age < 1.0:
                text.set_color(1.0, 1.0, 0.6, 1.0 - age)
            elif text.text:
                text.set_text("")
        self.floaters = [f for f in self.floaters if f[1] < 1.0]


class Sounds:
    """The game's sounds on the process's Audio: effects panned to where the
    player is in the room, and a music loop per room that replaces the other
    when the room changes."""

    THEMES = ("yard-theme.wav", "vault-theme.wav")

    def __init__(self, audio):
        self.audio = audio
        load = lambda name: audio.load_sound(os.path.join(ASSETS, name + ".wav"))
        self.gem, self.bump, self.scrape, self.whoosh = (load(n) for n in ("gem", "bump", "scrape", "whoosh"))
        self.played = 0
        self.scraping = None   # the scrape of a crate being shoved, while it sounds
        self.bumped = False    # against a wall since the last step that went somewhere

    def effect(self, sound, pan=0.0, volume=1.0, pitch=1.0):
        self.played += 1
        return sound.play(volume=volume, pitch=pitch, pan=max(-1.0, min(1.0, pan)))

    def music(self, room):
        self.audio.play_music(os.path.join(ASSETS, self.THEMES[room]), volume=0.45)

    def update(self, pan, trying, walked, shoved, taken, score):
        for i in range(taken):
            # Each gem a little higher than the one before.
            self.effect(self.gem, pan, pitch=1.0 + 0.06 * ((score - i) % 6))
        if trying and walked < 0.01:
            if not self.bumped:
                self.effect(self.bump, pan, volume=0.8)
            self.bumped = True
        elif walked > 0.01:
            self.bumped = False
        if shoved and not (self.scraping and self.scraping.playing):
            self.scraping = self.effect(self.scrape, pan, volume=0.7, pitch=0.9 + 0.2 * (score % 3) / 2)


class Game:
    """The two rooms, the controls, the score and the HUD."""

    def __init__(self, app):
        self.app = app
        white = (1.0, 1.0, 1.0, 0.9)
        self.levels = [
            Level(app, "The Yard", YARD_MAP, YARD, [
                (1.3, 1.4, "The Yard", 7, white),
                (7.6, 3.6, "Shove me!", 5, (1.0, 0.9, 0.6, 1.0)),
                (11.2, 7.3, "Space: to the Vault", 4.5, white),
            ]),
            Level(app, "The Vault", VAULT_MAP, VAULT, [
                (1.3, 1.4, "The Vault", 7, (0.8, 0.85, 1.0, 0.9)),
                (5.2, 6.4, "Space: back to the Yard", 4.5, white),
            ]),
        ]
        self.total = sum(level.gem_count for level in self.levels)
        self.score = 0
        self.zoom = ZOOM_START
        self.walked = 0.0
        self.switches = 0
        self.frame_times = collections.deque(maxlen=30)

        inp = app.input
        for name, keys in (("left", [Key.Left, Key.A]), ("right", [Key.Right, Key.D]),
                           ("up", [Key.Up, Key.W]), ("down", [Key.Down, Key.S]),
                           ("zoom in", [Key.E]), ("zoom out", [Key.Q])):
            inp.create_action(name, velmora.Hold, keys)
        inp.create_action("switch room", velmora.Press, [Key.Space])
        self.input = inp

        self.hud = app.make_new_ui()
        self.score_text = self.hud.add_text(16, 14, "", 26, velmora.TopLeft)
        self.score_text.set_color(1.0, 0.92, 0.45, 1.0)
        self.room_text = self.hud.add_text(16, 56, "", 16, velmora.TopLeft)
        self.room_text.set_color(1.0, 1.0, 1.0, 0.85)
        self.time_text = self.hud.add_text(16, 14, "", 16, velmora.TopRight)
        self.time_text.set_color(0.7, 1.0, 0.7, 1.0)
        help_text = self.hud.add_text(16, 12, "Arrows/WASD walk   E/Q zoom   Space: other room", 14, velmora.BottomLeft)
        help_text.set_color(1.0, 1.0, 1.0, 0.75)
        self.sounds = Sounds(app.audio)
        self.enter(0)

    @property
    def level(self):
        return self.levels[self.current]

    def enter(self, index):
        self.current = index
        self.sounds.music(index)
        self.app.set_active_scene(self.level.scene)
        self.app.set_clear_color(*self.level.theme.clear, 1.0)
        self.room_text.set_text("%s: %d of %d gems left" % (self.level.name, len(self.level.gems), self.level.gem_count))

    def update(self, t, dt):
        inp, level = self.input, self.level
        if inp.is_action_active("switch room"):
            self.switches += 1
            self.sounds.effect(self.sounds.whoosh, volume=0.8)
            self.enter(1 - self.current)
            print("room: %s" % self.level.name, flush=True)
            level = self.level

        if inp.is_action_active("zoom in"):
            self.zoom = min(ZOOM_MAX, self.zoom * math.exp(1.5 * dt))
        if inp.is_action_active("zoom out"):
            self.zoom = max(ZOOM_MIN, self.zoom * math.exp(-1.5 * dt))
        level.camera.zoom(self.zoom)

        x = inp.is_action_active("right") - inp.is_action_active("left")
        y = inp.is_action_active("up") - inp.is_action_active("down")
        norm = math.hypot(x, y) or 1.0
        crates_before = level.crate_travel()
        walked = level.walk(x / norm * SPEED * dt, y / norm * SPEED * dt)
        self.walked += walked

        taken = level.collect()
        self.sounds.update(level.pan(), bool(x or y), walked, level.crate_travel() > crates_before + 1e-3, taken,
                           self.score + taken)
        if taken:
            self.score += taken
            print("gem: score %d of %d" % (self.score, self.total), flush=True)
            self.room_text.set_text("%s: %d of %d gems left" % (level.name, len(level.gems), level.gem_count))
        self.score_text.set_text("Score %d / %d" % (self.score, self.total)
                                 + ("   All gems found!" if self.score == self.total else ""))
        level.animate(t, dt)

        self.frame_times.append(self.app.get_delta_time())
        average = sum(self.frame_times) / len(self.frame_times)
        if average > 0:
            self.time_text.set_text("%.1f ms  (%.0f fps)" % (average * 1000, 1 / average))

    def crate_travel(self):
        return sum(level.crate_travel() for level in self.levels)


# The engine's keys for the xdotool key names the autopilot uses.
KEY_OF = {"Right": Key.Right, "Left": Key.Left, "Up": Key.Up, "Down": Key.Down,
          "e": Key.E, "q": Key.Q, "space": Key.Space}


class Autopilot:
    """Plays a fixed route with real key events, as a player at the keyboard
    would: xdotool sends them to the X server, and the game sees them once a
    frame's event poll has picked them up. step() is called once per frame and
    returns the name of a screenshot to take after that frame, or None."""

    WAIT_LIMIT = 300  # frames to wait for a key event before giving up

    def __init__(self, game):
        if not os.environ.get("VELMORA_SCREEN_FILE"):
            sys.exit("--autopilot types real keys: it runs only under the private Xvfb of scripts/xvfb-run.py")
        if not shutil.which("xdotool"):
            sys.exit("--autopilot needs xdotool (make deps installs it)")
        self.game = game
        self.held = []
        self.done = False
        self.frame = 0
        # Without a window manager the keyboard focus follows the pointer.
        self.xdotool("search", "--sync", "--name", "^%s$" % TITLE, "mousemove", "--window", "%1", "20", "20")
        self.route = self._route()

    @staticmethod
    def xdotool(*args):
        subprocess.run(["xdotool", *args], check=True, timeout=20)

    def step(self):
        self.frame += 1
        return next(self.route, None)

    def close(self):
        self.route.close()

    def _route(self):
        game = self.game
        yard, vault = game.levels
        try:
            yield from self._frames(10)
            # Along the top corridor, picking up the gems on the way, into the wall.
            yield from self._hold(["Right"], self._still(yard))
            pos = yard.player.pos
            print("autopilot: stopped by the wall at x = %.2f (the wall's face is at x = %.2f)"
                  % (pos.x + Level.PLAYER_HALF, 10 * TILE - 8), flush=True)
            yield "wall"
            # Down onto the crate, shoving it until it meets the wall below.
            crate = yard.crates[0]
            yield from self._hold(["Down"], self._still(yard))
            print("autopilot: the crate went from y = %.2f to y = %.2f and stopped at y = %.2f"
                  " (the wall's face is at y = %.2f)"
                  % (yard.crate_starts[0][1], crate.pos.y, crate.pos.y - Level.CRATE_HALF, -6 * TILE + 8), flush=True)
            yield "crate"
            yield from self._hold(["e"], lambda: game.zoom >= 2.4)
            yield from self._hold(["q"], lambda: game.zoom <= 1.0)
            yield from self._hold(["e"], lambda: game.zoom >= ZOOM_START)
            # Into the vault, up to its top wall past a gem, and back.
            yield from self._tap("space", lambda: game.level is vault)
            yield from self._frames(30)
            # Up past a gem to the wall, along it, and down onto the vault's
            # crate, which stops at the gem beyond it.
            yield from self._hold(["Up"], self._still(vault))
            yield from self._hold(["Right"], lambda: vault.player.pos.x > 14 * TILE)
            yield from self._hold(["Down"], self._still(vault))
            yield "vault"
            yield from self._tap("space", lambda: game.level is yard)
            yield from self._hold(["Right"], lambda: game.level.player.pos.x > 11.5 * TILE)
            yield from self._hold(["Down"], self._still(yard))
            yield from self._frames(30)
            yield "yard"
            print("autopilot: route done after %d frames" % self.frame, flush=True)
            self.done = True
        finally:
            if self.held:
                self.xdotool("keyup", *self.held)

    def _frames(self, count):
        for _ in range(count):
            yield None

    def _wait(self, condition, what):
        for _ in range(self.WAIT_LIMIT):
            if condition():
                return
            yield None
        raise RuntimeError("autopilot: gave up waiting for %s" % what)

    def _hold(self, keys, until, limit=900):
        """Holds keys until the condition holds (or for at most limit frames), then lets go."""
        down = lambda: all(velmora.InputManager.is_key_down(KEY_OF[k]) for k in keys)
        self.xdotool("keydown", *keys)
        self.held = list(keys)
        yield from self._wait(down, "%s to go down" % "+".join(keys))
        for _ in range(limit):
            if until():
                break
            yield None
        self.xdotool("keyup", *keys)
        self.held = []
        yield from self._wait(lambda: not any(velmora.InputManager.is_key_down(KEY_OF[k]) for k in keys),
                              "%s to come up" % "+".join(keys))

    def _tap(self, key, happened):
        self.xdotool("key", key)
        yield from self._wait(happened, "a tap of %s to take effect" % key)

    def _still(self, level):
        """A condition that holds once the player has not moved for 8 frames."""
        state = {"pos": None, "frames": 0}

        def check():
            pos = level.player.pos
            pos = (pos.x, pos.y)
            state["frames"] = state["frames"] + 1 if pos == state["pos"] else 0
            state["pos"] = pos
            return state["frames"] >= 8
        return check


def save_screenshot(directory, name, index):
    sys.path.insert(0, os.path.join(HERE, "..", "scripts"))
    import screen

    return screen.save(os.path.join(directory, "demo-%d-%s.png" % (index, name)), WIDTH, HEIGHT)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--frames", type=int, default=0, help="stop after this many frames (0: run until closed)")
    parser.add_argument("--autopilot", action="store_true", help="play a fixed route with xdotool key events")
    parser.add_argument("--screenshots", help="directory for PNG screenshots (needs the Xvfb screen file)")
    args = parser.parse_args()
    if args.screenshots and not os.environ.get("VELMORA_SCREEN_FILE"):
        sys.exit("--screenshots needs the Xvfb screen of scripts/xvfb-run.py")

    app = velmora.Application(TITLE, "@embed/Font/Default")
    if app.init(WIDTH, HEIGHT) != 0:
        sys.exit("Could not open a window (is there a display?)")
    game = Game(app)
    if args.screenshots:
        print("screenshots go to", os.path.abspath(args.screenshots), flush=True)
    pilot = Autopilot(game) if args.autopilot else None

    frame, t, shots = 0, 0.0, 0
    try:
        while not app.should_close() and (args.frames == 0 or frame < args.frames):
            shot = pilot.step() if pilot else None
            # A fixed step for counted runs keeps them reproducible; play uses
            # the real frame time, capped so that a hitch is no leap.
            dt = 1 / 60 if args.frames else min(app.get_delta_time(), 0.05)
            t += dt
            game.update(t, dt)
            app.render()
            frame += 1
            if shot and args.screenshots:
                shots += 1
                print("screenshot:", save_screenshot(args.screenshots, shot, shots), flush=True)
        if pilot and not pilot.done:
            print("autopilot: the frames ran out before the end of the route", flush=True)
    finally:
        if pilot:
            pilot.close()
    audio = app.audio
    print("sound: %s, %d effects played, music %s" % ("heard" if audio.has_device else "silent (no output device)",
                                                       game.sounds.played,
                                                       "playing" if audio.music_playing else "stopped"), flush=True)
    pos = game.level.player.pos
    print("summary: frames %d, score %d of %d, walked %.1f, crates moved %.1f, room switches %d, room %s, player at (%.1f, %.1f)"
          % (frame, game.score, game.total, game.walked, game.crate_travel(), game.switches,
             game.level.name.replace(" ", "-"), pos.x, pos.y), flush=True)
    app.quit()


if __name__ == "__main__":
    main()
