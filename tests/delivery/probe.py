"""Run by the delivery tests with an installed engine, from a folder outside
the source tree: imports velmora as a game script would, draws a red square
on a blue background in a 320 x 240 window, and tells which module it got.
It keeps the window open until a line arrives on stdin, so that the test can
read the screen. It also plays a tenth of a second of sound (a WAV it writes
itself), heard or silent, and tells how long the sound was."""
import sys
import wave

import velmora

print("module", velmora.Application.__module__, flush=True)
print("package", velmora.__file__, flush=True)
app = velmora.Application("velmora probe", "@embed/Font/Default")
if app.init(320, 240) != 0:
    sys.exit("no window")
app.set_clear_color(0, 0, 1, 1)
scene = app.make_new_scene()
square = scene.spawn_object(0, 0, 20, 20, "@embed/Shaders/Basic", False, 0)
square.set_color(1, 0, 0, 1)
hud = app.make_new_ui()
hud.add_text(10, 10, "probe", 24, velmora.TopLeft).set_color(1, 1, 1, 1)
for _ in range(3):
    app.render()
with wave.open("probe.wav", "wb") as out:
    out.setnchannels(1)
    out.setsampwidth(2)
    out.setframerate(8000)
    out.writeframes(b"\0\0" * 800)
sound = velmora.Application.audio.load_sound("probe.wav")
sound.play(volume=0.0)
print("sound", sound.duration, flush=True)
print("drawn", flush=True)
sys.stdin.readline()
app.quit()
