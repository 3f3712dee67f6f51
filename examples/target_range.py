"""Velmora target range: aim with the mouse and shoot the drifting targets
before the clock runs out, then type your name for the high-score table.

Move the mouse to aim (the crosshair sits on the world point under the
pointer, wherever the view is panned and zoomed); the left button or Space
shoots; hold the right button to steady the aim (the view zooms in); the
wheel zooms; WASD or the arrows pan the view. Escape pauses and resumes,
Enter restarts, F11 switches fullscreen on and off. When a round ends, type
a name (Backspace erases) and press Enter to put it on the table; Enter
again starts the next round.

Runs until the window is closed, or for --frames frames (then with a fixed
time step, so that a run is reproducible). --round sets a round's seconds.
--autopilot plays a round and the start of the next with real mouse and key
events sent by xdotool, then stops: use it only
on a private X server such as the Xvfb of scripts/xvfb-run.py, since xdotool
types into whatever has the focus. With --screenshot PATH (under that Xvfb)
the screen is saved as a PNG while the autopilot takes aim. The last line
printed is a summary.
"""
import argparse
import math
import os
import random
import shutil
import subprocess
import sys

import velmora

Key = velmora.Key
MouseButton = velmora.MouseButton
Anchor = velmora.Anchor
Input = velmora.InputManager

HERE = os.path.dirname(os.path.abspath(__file__))
GEM = os.path.join(HERE, "assets", "gem.png")
TITLE = "Velmora target range"
WIDTH, HEIGHT = 800, 600
BASIC = "@embed/Shaders/Basic"
TEXTURE = "@embed/Shaders/Texture"

RANGE_HALF_WIDTH, RANGE_HALF_HEIGHT = 260.0, 110.0
LANES = [(55.0, 26.0, (1.0, 0.45, 0.35)), (0.0, -38.0, (0.35, 0.85, 1.0)), (-55.0, 48.0, (0.6, 1.0, 0.4))]
TARGETS_PER_LANE = 3
PAN_SPEED = 140.0             # world units per second at zoom 1
ZOOM_MIN, ZOOM_MAX, ZOOM_STEP = 0.8, 3.0, 1.15
STEADY_ZOOM = 1.6             # while the right button is held
NAME_LIMIT = 12
TABLE_SIZE = 5

Z_BACK, Z_LANE, Z_TARGET, Z_CROSSHAIR = -2, -1, 0, 5


class Target:
    def __init__(self, scene, lane, x, rng):
        y, speed, colour = lane
        self.half = rng.uniform(8.0, 13.0)
        self.speed = speed * rng.uniform(0.8, 1.25)
        self.points = int(10 + abs(self.speed) / 4 + (13 - self.half) * 4)
        self.sprite = scene.spawn_object(x, y + rng.uniform(-8, 8), self.half, self.half, TEXTURE, True, Z_TARGET)
        self.sprite.use_texture(GEM, 1)
        self.sprite.set_color(*colour, 0.85)

    @property
    def pos(self):
        return self.sprite.pos

    def contains(self, point):
        pos = self.sprite.pos
        return abs(point.x - pos.x) <= self.half and abs(point.y - pos.y) <= self.half

    def update(self, dt):
        self.sprite.move(self.speed * dt, 0)
        pos = self.sprite.pos
        if abs(pos.x) > RANGE_HALF_WIDTH + self.half:  # off the range: in again on the other side
            self.sprite.move_to(-math.copysign(RANGE_HALF_WIDTH + self.half, pos.x), pos.y)


class Game:
    """States: "play", "paused", "name" (typing the name after a round) and
    "scores" (the table, until Enter starts the next round)."""

    def __init__(self, app, round_seconds, seed=1):
        self.app, self.round_seconds = app, round_seconds
        self.rng = random.Random(seed)
        self.scene = app.make_new_scene()
        self.camera = self.scene.get_camera()
        app.set_clear_color(0.05, 0.06, 0.09, 1.0)
        self._build_range()
        self._build_hud()
        Input.create_action("pause", velmora.Press, [Key.Escape])
        Input.create_action("restart", velmora.Press, [Key.Enter])
        Input.create_action("shoot", velmora.Press, [Key.Space])
        Input.create_mouse_action("shoot", velmora.Press, [MouseButton.Left])
        Input.create_mouse_action("steady", velmora.Hold, [MouseButton.Right])
        self.high_scores = []   # (score, name), best first
        self.rounds = 0
        self.paused_frames = 0
        self.restart()

    # --- building ---------------------------------------------------------------

    def _build_range(self):
        back = self.scene.spawn_object(0, 0, RANGE_HALF_WIDTH + 40, RANGE_HALF_HEIGHT, BASIC, False, Z_BACK)
        back.set_color(0.12, 0.13, 0.2, 1.0)
        for y, _, colour in LANES:
            lane = self.scene.spawn_object(0, y - 16, RANGE_HALF_WIDTH + 40, 1.0, BASIC, False, Z_LANE)
            lane.set_color(*colour, 0.35)
        # A crosshair: four bars around the aim point and a dot on it.
        self.crosshair = []
        for dx, dy, hx, hy in ((-7, 0, 3, 0.6), (7, 0, 3, 0.6), (0, -7, 0.6, 3), (0, 7, 0.6, 3), (0, 0, 0.8, 0.8)):
            bar = self.scene.spawn_object(0, 0, hx, hy, BASIC, False, Z_CROSSHAIR)
            bar.set_color(1.0, 1.0, 1.0, 0.95)
            self.crosshair.append((bar, dx, dy))
        self.floaters = []      # "+N" texts fading out: [text object, age]

    def _build_hud(self):
        self.hud = self.app.make_new_ui()
        add = self.hud.add_text
        self.score_text = add(16, 12, "", 26, Anchor.TopLeft)
        self.time_text = add(16, 12, "", 26, Anchor.TopRight)
        self.stats_text = add(16, 12, "", 18, Anchor.BottomLeft)
        self.help_text = add(16, 12, "Esc pause  Enter restart  F11 fullscreen", 14, Anchor.BottomRight)
        self.message = add(0, 40, "", 30, Anchor.Center)
        self.detail = add(0, -10, "", 20, Anchor.Center)
        self.table = [add(0, -50 - 30 * i, "", 20, Anchor.Center) for i in range(TABLE_SIZE)]
        for text in (self.score_text, self.time_text, self.message, self.detail, *self.table):
            text.set_color(1.0, 0.95, 0.8, 1.0)
        for text in (self.stats_text, self.help_text):
            text.set_color(0.7, 0.75, 0.9, 1.0)

    def restart(self):
        for target in getattr(self, "targets", []):
            target.sprite.kill()
        self.targets = []
        for lane in LANES:
            for i in range(TARGETS_PER_LANE):
                x = -RANGE_HALF_WIDTH + (i + self.rng.random() * 0.6) * 2 * RANGE_HALF_WIDTH / TARGETS_PER_LANE
                self.targets.append(Target(self.scene, lane, x, self.rng))
        self.score = self.shots = self.hits = 0
        self.time_left = float(self.round_seconds)
        self.base_zoom = 1.0
        self.camera.move_to(0, 0)
        self.camera.zoom(1.0)
        self.name = ""
        self.rounds += 1
        self._set_state("play")
        self._title()

    # --- per frame ----------------------------------------------------------------

    def update(self, dt):
        if Input.was_key_pressed(Key.F11):
            self.app.set_fullscreen(not self.app.is_fullscreen())
        if self.state == "play":
            self._play(dt)
        elif self.state == "paused":
            self.paused_frames += 1
            if Input.is_action_active("pause"):
                self._set_state("play")
            elif Input.is_action_active("restart"):
                self.restart()
        elif self.state == "name":
            self._type_name()
        elif self.state == "scores" and Input.is_action_active("restart"):
            self.restart()
        self._fade_floaters(dt)
        self._show()

    def _play(self, dt):
        if Input.is_action_active("pause"):
            self._set_state("paused")
            return
        if Input.is_action_active("restart"):
            self.restart()
            return
        # The view: panned with the keys, zoomed with the wheel and while the
        # right button steadies the aim.
        pan = PAN_SPEED * dt / self.camera.zoom_v
        step_x = (Input.is_key_down(Key.D) or Input.is_key_down(Key.Right)) - (
            Input.is_key_down(Key.A) or Input.is_key_down(Key.Left))
        step_y = (Input.is_key_down(Key.W) or Input.is_key_down(Key.Up)) - (
            Input.is_key_down(Key.S) or Input.is_key_down(Key.Down))
        pos = self.camera.pos_v
        self.camera.move_to(max(-RANGE_HALF_WIDTH, min(RANGE_HALF_WIDTH, pos.x + step_x * pan)),
                            max(-RANGE_HALF_HEIGHT, min(RANGE_HALF_HEIGHT, pos.y + step_y * pan)))
        wheel = Input.get_scroll().y
        if wheel:
            self.base_zoom = max(ZOOM_MIN, min(ZOOM_MAX, self.base_zoom * ZOOM_STEP ** wheel))
        self.camera.zoom(self.base_zoom * (STEADY_ZOOM if Input.is_action_active("steady") else 1.0))

        for target in self.targets:
            target.update(dt)
        # The crosshair on the world point under the pointer, through the
        # camera as it now stands: where the next frame draws it.
        aim = self.aim()
        zoom = self.camera.zoom_v
        for bar, dx, dy in self.crosshair:  # the same size on screen at any zoom
            bar.move_to(aim.x + dx / zoom, aim.y + dy / zoom)
            bar.set_scale(1 / zoom, 1 / zoom)
        if Input.is_action_active("shoot"):
            self._shoot(aim)

        self.time_left = max(0.0, self.time_left - dt)
        if self.time_left == 0.0:
            self._set_state("name")

    def aim(self):
        return self.scene.screen_to_world(Input.get_mouse_pos())

    def _shoot(self, aim):
        self.shots += 1
        hit = next((t for t in self.targets if t.contains(aim)), None)
        if hit is None:
            return
        self.hits += 1
        self.score += hit.points
        floater = self.scene.spawn_text_object(hit.pos.x - 6, hit.pos.y + hit.half + 2, "+%d" % hit.points, 7)
        floater.set_color(1.0, 0.95, 0.5, 1.0)
        self.floaters.append([floater, 0.0])
        # The target bursts and a new one enters its lane from the far side.
        lane = next(lane for lane in LANES if abs(lane[0] - hit.pos.y) < 20)
        self.targets.remove(hit)
        hit.sprite.kill()
        self.targets.append(Target(self.scene, lane, -math.copysign(RANGE_HALF_WIDTH, lane[1]), self.rng))
        self._title()

    def _type_name(self):
        # Backspace and Enter arrive as keys, the characters as typed text.
        if Input.was_key_pressed(Key.Backspace):
            self.name = self.name[:-1]
        self.name = (self.name + Input.get_typed_text())[:NAME_LIMIT]
        if Input.is_action_active("restart"):
            self.high_scores.append((self.score, self.name.strip() or "Anonymous"))
            self.high_scores.sort(key=lambda entry: -entry[0])
            del self.high_scores[TABLE_SIZE:]
            self._set_state("scores")

    def _fade_floaters(self, dt):
        for floater in self.floaters:
            floater[1] += dt
            floater[0].set_color(1.0, 0.95, 0.5, max(0.0, 1.0 - floater[1] / 0.8))
            if floater[1] > 0.8:
                floater[0].set_text("")  # text objects stay; an empty one costs nothing
        self.floaters = [f for f in self.floaters if f[1] <= 0.8]

    def _set_state(self, state):
        self.state = state
        playing = state == "play"
        # The crosshair replaces the system cursor while playing.
        self.app.set_cursor_visible(not playing)
        for bar, _, _ in self.crosshair:
            bar.set_color(1.0, 1.0, 1.0, 0.95 if playing else 0.0)

    def _title(self):
        self.app.set_title("%s - %d points" % (TITLE, self.score))

    def _show(self):
        self.score_text.set_text("Score %d" % self.score)
        self.time_text.set_text("Time %4.1f" % self.time_left)
        self.stats_text.set_text("hits %d / shots %d   zoom %.2f" % (self.hits, self.shots, self.camera.zoom_v))
        message, detail, lines = "", "", []
        if self.state == "paused":
            message, detail = "Paused", "Escape resumes, Enter restarts"
        elif self.state == "name":
            message = "Time! %d points" % self.score
            detail = "Your name: %s_   (Enter)" % self.name
        elif self.state == "scores":
            message, detail = "High scores", "Enter plays again"
            lines = ["%d. %-12s %5d" % (i + 1, name, score) for i, (score, name) in enumerate(self.high_scores)]
        self.message.set_text(message)
        self.detail.set_text(detail)
        for i, text in enumerate(self.table):
            text.set_text(lines[i] if i < len(lines) else "")


class Autopilot:
    """Plays with real events, as a player at the mouse and keyboard would:
    xdotool sends them to the X server, and the game sees them once a frame's
    event poll has picked them up. step() runs once per frame and returns
    "aim" on the frame to take the screenshot after."""

    WAIT_LIMIT = 300  # frames to wait for an event before giving up

    def __init__(self, game):
        if not os.environ.get("VELMORA_SCREEN_FILE"):
            sys.exit("--autopilot sends real events: it runs only under the private Xvfb of scripts/xvfb-run.py")
        if not shutil.which("xdotool"):
            sys.exit("--autopilot needs xdotool (make deps installs it)")
        self.game = game
        self.window = self.xdotool("search", "--sync", "--name", "^%s" % TITLE).split()[0]
        self.done = False
        self.held = []
        self.report = {}
        self.route = self._route()

    @staticmethod
    def xdotool(*args):
        return subprocess.run(["xdotool", *args], check=True, capture_output=True, text=True, timeout=20).stdout

    def step(self):
        return next(self.route, None)

    def close(self):
        self.route.close()
        for button in self.held:
            self.xdotool("mouseup", button)

    def _route(self):
        game = self.game
        yield from self._point(WIDTH // 2, HEIGHT // 2)
        yield from self._frames(5)
        # Three targets, each aimed at where it will be a few frames on.
        hits = 0
        for shot_number in range(3):
            hits += yield from self._shoot_nearest(screenshot=shot_number == 1)
        self.report["first hits"] = hits
        # A shot at the empty sky above the lanes.
        before = game.hits
        yield from self._click_at_world(0, 90)
        self.report["miss"] = game.hits == before
        # The wheel zooms in, the keys pan, the right button steadies.
        zoom = game.camera.zoom_v
        self.xdotool("click", "--repeat", "3", "--delay", "30", "4")
        yield from self._wait(lambda: game.camera.zoom_v > zoom * 1.5, "the wheel to zoom in")
        self.report["wheel zoom"] = game.base_zoom
        self.xdotool("keydown", "d")
        yield from self._frames(25)
        self.xdotool("keyup", "d")
        yield from self._wait(lambda: not Input.is_key_down(Key.D), "d to come up")
        self.report["panned to"] = game.camera.pos_v.x
        self.xdotool("mousedown", "3")
        self.held.append("3")
        yield from self._wait(lambda: Input.is_mouse_down(MouseButton.Right), "the right button")
        yield None  # the frame that sees the button held zooms
        self.report["steady zoom"] = game.camera.zoom_v
        # Through the panned, zoomed view.
        self.report["zoomed hit"] = yield from self._shoot_nearest()
        self.xdotool("mouseup", "3")
        self.held.remove("3")
        yield from self._wait(lambda: not Input.is_mouse_down(MouseButton.Right), "the right button to come up")

        # Escape pauses: the clock and the targets stop, clicks do not shoot.
        self.xdotool("key", "Escape")
        yield from self._wait(lambda: game.state == "paused", "Escape to pause")
        clock, shots, where = game.time_left, game.shots, [(t.pos.x, t.pos.y) for t in game.targets]
        self.xdotool("click", "1")
        yield from self._frames(30)
        self.report["frozen while paused"] = (game.time_left == clock and game.shots == shots
                                              and where == [(t.pos.x, t.pos.y) for t in game.targets])
        self.xdotool("key", "Escape")
        yield from self._wait(lambda: game.state == "play", "Escape to resume")

        # Keep shooting until the round runs out, then type a name (with a
        # slip put right by Backspace) and press Enter.
        while game.state == "play":
            yield from self._shoot_nearest()
        yield from self._wait(lambda: game.state == "name", "the round to end")
        self.xdotool("type", "--delay", "20", "Adx")
        yield from self._wait(lambda: game.name == "Adx", "the name to arrive")
        self.xdotool("key", "BackSpace")
        yield from self._wait(lambda: game.name == "Ad", "Backspace")
        self.xdotool("type", "a")
        yield from self._wait(lambda: game.name == "Ada", "the last letter")
        self.xdotool("key", "Return")
        yield from self._wait(lambda: game.state == "scores", "Enter to confirm the name")
        self.report["table"] = list(game.high_scores)
        yield from self._frames(20)
        self.xdotool("key", "Return")
        yield from self._wait(lambda: game.state == "play", "Enter to restart")
        self.report["restarted"] = (game.score, game.shots, game.time_left, game.rounds)
        yield from self._frames(10)
        self.done = True

    def _frames(self, count):
        for _ in range(count):
            yield None

    def _wait(self, condition, what):
        for _ in range(self.WAIT_LIMIT):
            if condition():
                return
            yield None
        raise RuntimeError("autopilot: gave up waiting for %s" % what)

    def _point(self, x, y):
        x, y = int(round(x)), int(round(y))
        self.xdotool("mousemove", "--window", self.window, str(x), str(y))
        pos = lambda: (Input.get_mouse_pos().x, Input.get_mouse_pos().y) == (x, y)
        yield from self._wait(pos, "the pointer to reach (%d, %d)" % (x, y))

    def _click_at_world(self, x, y):
        screen = self.game.scene.world_to_screen(x, y)
        yield from self._point(screen.x, screen.y)
        yield from self._click()

    def _click(self):
        shots = self.game.shots
        self.xdotool("click", "1")
        yield from self._wait(lambda: self.game.shots > shots or self.game.state != "play", "the click")

    def _shoot_nearest(self, screenshot=False):
        """Aims at the visible target nearest the view's centre, a few frames
        ahead of it, and shoots; true for a hit."""
        game = self.game
        centre = game.camera.pos_v
        half_w = 200 * WIDTH / HEIGHT / 2 / game.camera.zoom_v - 15
        half_h = 100 / game.camera.zoom_v - 15
        visible = [t for t in game.targets
                   if abs(t.pos.x + t.speed / 6 - centre.x) < half_w and abs(t.pos.y - centre.y) < half_h]
        if not visible:
            yield None
            return False
        target = min(visible, key=lambda t: math.hypot(t.pos.x - centre.x, t.pos.y - centre.y))
        lead = 4 / 60  # the frames the pointer's event takes to arrive
        screen = game.scene.world_to_screen(target.pos.x + target.speed * lead, target.pos.y)
        yield from self._point(screen.x, screen.y)
        if screenshot:
            yield "aim"
        hits = game.hits
        yield from self._click()
        return game.hits > hits


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--frames", type=int, default=0, help="stop after this many frames (0: run until closed)")
    parser.add_argument("--round", type=float, default=30.0, help="seconds per round")
    parser.add_argument("--autopilot", action="store_true", help="play with xdotool mouse and key events")
    parser.add_argument("--screenshot", help="PNG to save while the autopilot aims (needs the Xvfb screen file)")
    args = parser.parse_args()
    if args.screenshot and not os.environ.get("VELMORA_SCREEN_FILE"):
        sys.exit("--screenshot needs the Xvfb screen of scripts/xvfb-run.py")

    app = velmora.Application(TITLE, "@embed/Font/Default")
    if app.init(WIDTH, HEIGHT) != 0:
        sys.exit("Could not open a window (is there a display?)")
    game = Game(app, args.round)
    pilot = Autopilot(game) if args.autopilot else None
    frame = 0
    try:
        while not app.should_close() and (args.frames == 0 or frame < args.frames) and not (pilot and pilot.done):
            moment = pilot.step() if pilot else None
            # A fixed step for counted runs keeps them reproducible; play uses
            # the real frame time, capped so that a hitch is no leap.
            dt = 1 / 60 if args.frames else min(app.get_delta_time(), 0.05)
            game.update(dt)
            app.render()
            frame += 1
            if moment == "aim" and args.screenshot:
                sys.path.insert(0, os.path.join(HERE, "..", "scripts"))
                import screen
                screen.grab().save_png(os.path.abspath(args.screenshot), WIDTH, HEIGHT)
                print("screenshot:", os.path.abspath(args.screenshot), flush=True)
        if pilot:
            for name, value in pilot.report.items():
                print("autopilot: %s: %s" % (name, value), flush=True)
            if not pilot.done:
                print("autopilot: the frames ran out before the end of the route", flush=True)
    finally:
        if pilot:
            pilot.close()
    table = ", ".join("%s %d" % (name, score) for score, name in game.high_scores) or "none"
    print("summary: frames %d, rounds %d, state %s, score %d, shots %d, hits %d, paused frames %d, high scores: %s"
          % (frame, game.rounds, game.state, game.score, game.shots, game.hits, game.paused_frames, table),
          flush=True)
    app.quit()


if __name__ == "__main__":
    main()
