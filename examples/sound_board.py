"""Velmora sound board: the engine's sound, key by key.

1 to 4 play the demo's effects (a chime, a bump, a scrape, a whoosh) where
Left and Right put them (pan) and as high as Up and Down set them (pitch);
L starts and stops a loop; M pauses and resumes the music, N switches to the
other piece; Q and E turn the master volume down and up; Space stops every
voice. The screen shows what plays: a square for each voice, as far left or
right as it is panned and as high as its pitch. Sound needs no window: the
board opens one only to show itself and read the keys.

Runs until the window is closed, or with --frames N for N frames playing a
fixed script of presses by itself at 60 frames a second (no keyboard
needed: make test runs it so under Xvfb, on a private sound server). With --screenshot PATH (under that
Xvfb) it saves the screen as a PNG. The last line printed is a summary.
"""
import argparse
import os
import sys
import time

import velmora

Key = velmora.Key
HERE = os.path.dirname(os.path.abspath(__file__))
ASSETS = os.path.join(HERE, "assets")
WIDTH, HEIGHT = 640, 360
EFFECTS = ("gem", "bump", "scrape", "whoosh")
THEMES = ("yard-theme.wav", "vault-theme.wav")
# The scripted run: frame -> key pressed on that frame.
SCRIPT = {6: Key.Left, 7: Key.Left, 8: Key.Num1, 24: Key.Right, 25: Key.Right, 26: Key.Num1,
          42: Key.Right, 43: Key.Right, 44: Key.Num1, 60: Key.Down, 61: Key.Num2, 62: Key.Left, 63: Key.Num3,
          64: Key.Up, 65: Key.Up, 66: Key.Left, 67: Key.Num1, 84: Key.L, 120: Key.L, 126: Key.M, 144: Key.M,
          150: Key.N, 162: Key.Q, 163: Key.Num4, 180: Key.E, 186: Key.Space}
FRAME_TIME = 1 / 60


class Board:
    def __init__(self, app):
        self.audio = app.audio   # the process's Audio, with or without a window
        self.sounds = [self.audio.load_sound(os.path.join(ASSETS, name + ".wav")) for name in EFFECTS]
        self.voices = []          # [voice, its square] of every voice started, to show and stop them
        self.loop = None
        self.pan, self.pitch, self.master = 0.0, 1.0, 1.0
        self.theme, self.paused = 0, False
        self.played = self.loops = self.switches = self.pauses = 0
        self.audio.play_music(os.path.join(ASSETS, THEMES[self.theme]), volume=0.5)

        self.scene = app.make_new_scene()
        floor = self.scene.spawn_object(0, -60, 140, 1, "@embed/Shaders/Basic", False, 0)
        floor.set_color(0.3, 0.3, 0.4, 1.0)
        ui = app.make_new_ui()
        title = ui.add_text(16, 14, "Velmora sound board", 24, velmora.TopLeft)
        title.set_color(1.0, 0.9, 0.5, 1.0)
        lines = ["1-4  chime, bump, scrape, whoosh", "Left/Right  pan     Up/Down  pitch",
                 "L  loop on/off     M  pause music     N  other music", "Q/E  master volume     Space  stop voices"]
        for i, line in enumerate(lines):
            ui.add_text(16, 60 + 24 * i, line, 14, velmora.TopLeft).set_color(0.85, 0.9, 1.0, 1.0)
        self.state = ui.add_text(16, 44, "", 16, velmora.BottomLeft)
        self.state.set_color(0.6, 1.0, 0.6, 1.0)
        self.settings = ui.add_text(16, 16, "", 16, velmora.BottomLeft)
        self.settings.set_color(0.6, 1.0, 0.6, 1.0)

    def press(self, key):
        """What a key does; returns what it did, in words."""
        if key in (Key.Num1, Key.Num2, Key.Num3, Key.Num4):
            index = int(key) - int(Key.Num1)
            voice = self.sounds[index].play(pan=self.pan, pitch=self.pitch)
            square = self.scene.spawn_object(self.pan * 120, -50 + 30 * self.pitch + 6 * index, 4, 4,
                                             "@embed/Shaders/Basic", False, 1)
            square.set_color(*((1.0, 0.85, 0.3, 1.0), (1.0, 0.4, 0.3, 1.0), (0.6, 0.8, 1.0, 1.0),
                               (0.7, 1.0, 0.6, 1.0))[index])
            self.voices.append([voice, square])
            self.played += 1
            return "%s at pan %+.1f, pitch %.2f" % (EFFECTS[index], self.pan, self.pitch)
        if key in (Key.Left, Key.Right):
            self.pan = max(-1.0, min(1.0, self.pan + (0.5 if key == Key.Right else -0.5)))
            return "pan %+.1f" % self.pan
        if key in (Key.Up, Key.Down):
            self.pitch = max(0.5, min(2.0, self.pitch * (1.25 if key == Key.Up else 0.8)))
            return "pitch %.2f" % self.pitch
        if key == Key.L:
            if self.loop and self.loop.playing:
                self.loop.stop()
                return "loop stopped"
            self.loop = self.sounds[2].play(volume=0.6, pitch=0.5, pan=self.pan, loop=True)
            self.loops += 1
            return "loop started"
        if key == Key.M:
            self.paused = not self.paused
            (self.audio.pause_music if self.paused else self.audio.resume_music)()
            self.pauses += self.paused
            return "music paused" if self.paused else "music resumed"
        if key == Key.N:
            self.theme = 1 - self.theme
            self.audio.play_music(os.path.join(ASSETS, THEMES[self.theme]), volume=0.5)
            self.paused = False
            self.switches += 1
            return "music: " + THEMES[self.theme]
        if key in (Key.Q, Key.E):
            self.master = max(0.0, min(1.0, self.master + (0.25 if key == Key.E else -0.25)))
            self.audio.set_master_volume(self.master)
            return "master volume %.2f" % self.master
        if key == Key.Space:
            for voice in [voice for voice, _ in self.voices] + [self.loop]:
                if voice:
                    voice.stop()
            return "voices stopped"
        return None

    def show(self):
        for voice, square in self.voices:
            if not voice.playing:
                square.kill()
        self.voices = [entry for entry in self.voices if entry[0].playing]
        music = "playing" if self.audio.music_playing else ("paused" if self.paused else "stopped")
        self.state.set_text("voices %d   loop %s   music %s%s" % (
            len(self.voices), "on" if self.loop and self.loop.playing else "off", music,
            "" if self.audio.has_device else "   (no sound output: silent)"))
        self.settings.set_text("pan %+.1f   pitch %.2f   master volume %.2f" % (self.pan, self.pitch, self.master))


KEYS = (Key.Num1, Key.Num2, Key.Num3, Key.Num4, Key.Left, Key.Right, Key.Up, Key.Down, Key.L, Key.M, Key.N, Key.Q,
        Key.E, Key.Space)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--frames", type=int, default=0, help="play the script for this many frames, then stop")
    parser.add_argument("--screenshot", help="save the screen as a PNG at the end (needs the Xvfb screen file)")
    args = parser.parse_args()

    app = velmora.Application("Velmora sound board", "@embed/Font/Default")
    if app.init(WIDTH, HEIGHT) != 0:
        sys.exit("Could not open a window (is there a display?)")
    app.set_clear_color(0.08, 0.07, 0.12, 1.0)
    board = Board(app)
    inp = app.input
    frame = 0
    shot_taken = False
    next_frame = time.perf_counter()
    while not app.should_close() and (args.frames == 0 or frame < args.frames):
        if args.frames:
            # The script keeps to 60 frames a second, as a display would pace
            # it (a virtual screen does not).
            next_frame += FRAME_TIME
            time.sleep(max(0.0, next_frame - time.perf_counter()))
        pressed = [SCRIPT[frame]] if args.frames and frame in SCRIPT else [k for k in KEYS if inp.was_key_pressed(k)]
        for key in pressed:
            did = board.press(key)
            if did:
                print("frame %d: %s" % (frame, did), flush=True)
        board.show()
        app.render()
        frame += 1
        # The screenshot while three voices sound (or at the end).
        if args.screenshot and not shot_taken and (len(board.voices) >= 3 or frame == args.frames):
            sys.path.insert(0, os.path.join(HERE, "..", "scripts"))
            import screen
            screen.grab().save_png(args.screenshot, WIDTH, HEIGHT)
            print("screenshot:", os.path.abspath(args.screenshot), flush=True)
            shot_taken = True
    app.quit()
    # The window is gone; the sound is not (quit() leaves it): the music
    # stops here, before the interpreter ends.
    board.audio.stop_music()
    print("summary: frames %d, effects %d, loops %d, music switches %d, pauses %d, sound %s"
          % (frame, board.played, board.loops, board.switches, board.pauses,
             "heard" if board.audio.has_device else "silent"), flush=True)


if __name__ == "__main__":
    main()
