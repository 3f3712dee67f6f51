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

# Additions: the mouse, typed text, window coordinates and window control.
assert_type(velmora.Escape, velmora.Key)
assert_type(velmora.InputManager.get_mouse_pos(), velmora.Vec2)
assert_type(velmora.InputManager.is_mouse_down(velmora.MouseButton.Left), bool)
assert_type(velmora.InputManager.get_typed_text(), str)
velmora.InputManager.create_mouse_action("shoot", velmora.Press, [velmora.MouseButton.Left])
assert_type(scene.screen_to_world(velmora.InputManager.get_mouse_pos()), velmora.Vec2)
assert_type(scene.world_to_screen(x=0, y=0), velmora.Vec2)
assert_type(app.get_window_size(), tuple[int, int])
assert_type(app.is_fullscreen(), bool)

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

# Addition: levels from Tiled maps.
from velmora.tiled import MapObject, TiledMap, load_map  # noqa: E402

level = load_map(scene, "level.tmx", tile_size=16, origin=(0, 0))
assert_type(level, TiledMap)
assert_type(level.objects_named("spawn"), list[MapObject])
assert_type(level.objects_named("spawn")[0].center, tuple[float, float])
assert_type(level.layer("walls").sprites, list[velmora.Object])
assert_type(level.cell_at(0.0, 0.0), tuple[int, int])
level.update(1 / 60)
