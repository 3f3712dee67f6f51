"""Type-checked by mypy, never run: a game script sees the engine's own types
through `import velmora`, whichever interpreter the checker targets."""
from typing import assert_type

import velmora

app = velmora.Application("game", "@embed/Font/Default")
assert_type(app.init(800, 600), int)
assert_type(app.get_delta_time(), float)
scene = app.make_new_scene()
assert_type(scene, velmora.Scene)
player = scene.spawn_object(0, 0, 10, 10, "@embed/Shaders/Basic", False, 1)
assert_type(player, velmora.Object)
assert_type(player.is_colliding(), list[velmora.Hit])
assert_type(velmora.Vec2(1, 2).x, float)
assert_type(velmora.Left, velmora.Direction)
assert_type(velmora.Key.Left, velmora.Key)
assert_type(velmora.TopLeft, velmora.Anchor)

# Sound (additions).
audio = velmora.Application.audio
assert_type(app.audio, velmora.Audio)
jump = audio.load_sound("jump.wav")
assert_type(jump, velmora.Sound)
assert_type(jump.duration, float)
voice = jump.play(volume=0.5, pan=-1.0, loop=True)
assert_type(voice, velmora.Voice)
assert_type(voice.playing, bool)
audio.play_music("theme.ogg", loop=False)
assert_type(audio.music_playing, bool)
