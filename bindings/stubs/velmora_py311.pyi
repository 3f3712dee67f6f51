"""
Python bindings for the Velmora engine
"""
from __future__ import annotations
import collections.abc
import typing
import typing_extensions
class Vec2:
    @typing.overload
    def __init__(self, x: typing.SupportsFloat | typing.SupportsIndex = 0.0, y: typing.SupportsFloat | typing.SupportsIndex = 0.0) -> None:
        ...
    @typing.overload
    def __init__(self, arg0: collections.abc.Sequence) -> None:
        ...
    @property
    def x(self) -> float:
        ...
    @property
    def y(self) -> float:
        ...
class Key:
    """
    Members:
    
      Space
    
      Num0
    
      Num1
    
      Num2
    
      Num3
    
      Num4
    
      Num5
    
      Num6
    
      Num7
    
      Num8
    
      Num9
    
      A
    
      B
    
      C
    
      D
    
      E
    
      F
    
      G
    
      H
    
      I
    
      J
    
      K
    
      L
    
      M
    
      N
    
      O
    
      P
    
      Q
    
      R
    
      S
    
      T
    
      U
    
      V
    
      W
    
      X
    
      Y
    
      Z
    
      Right
    
      Left
    
      Down
    
      Up
    
      LeftShift
    
      RightShift
    
      Escape
    
      Enter
    
      Tab
    
      Backspace
    
      Insert
    
      Delete
    
      PageUp
    
      PageDown
    
      Home
    
      End
    
      F1
    
      F2
    
      F3
    
      F4
    
      F5
    
      F6
    
      F7
    
      F8
    
      F9
    
      F10
    
      F11
    
      F12
    
      LeftControl
    
      LeftAlt
    
      LeftSuper
    
      RightControl
    
      RightAlt
    
      RightSuper
    """
    A: typing.ClassVar[Key]
    B: typing.ClassVar[Key]
    Backspace: typing.ClassVar[Key]
    C: typing.ClassVar[Key]
    D: typing.ClassVar[Key]
    Delete: typing.ClassVar[Key]
    Down: typing.ClassVar[Key]
    E: typing.ClassVar[Key]
    End: typing.ClassVar[Key]
    Enter: typing.ClassVar[Key]
    Escape: typing.ClassVar[Key]
    F: typing.ClassVar[Key]
    F1: typing.ClassVar[Key]
    F10: typing.ClassVar[Key]
    F11: typing.ClassVar[Key]
    F12: typing.ClassVar[Key]
    F2: typing.ClassVar[Key]
    F3: typing.ClassVar[Key]
    F4: typing.ClassVar[Key]
    F5: typing.ClassVar[Key]
    F6: typing.ClassVar[Key]
    F7: typing.ClassVar[Key]
    F8: typing.ClassVar[Key]
    F9: typing.ClassVar[Key]
    G: typing.ClassVar[Key]
    H: typing.ClassVar[Key]
    Home: typing.ClassVar[Key]
    I: typing.ClassVar[Key]
    Insert: typing.ClassVar[Key]
    J: typing.ClassVar[Key]
    K: typing.ClassVar[Key]
    L: typing.ClassVar[Key]
    Left: typing.ClassVar[Key]
    LeftAlt: typing.ClassVar[Key]
    LeftControl: typing.ClassVar[Key]
    LeftShift: typing.ClassVar[Key]
    LeftSuper: typing.ClassVar[Key]
    M: typing.ClassVar[Key]
    N: typing.ClassVar[Key]
    Num0: typing.ClassVar[Key]
    Num1: typing.ClassVar[Key]
    Num2: typing.ClassVar[Key]
    Num3: typing.ClassVar[Key]
    Num4: typing.ClassVar[Key]
    Num5: typing.ClassVar[Key]
    Num6: typing.ClassVar[Key]
    Num7: typing.ClassVar[Key]
    Num8: typing.ClassVar[Key]
    Num9: typing.ClassVar[Key]
    O: typing.ClassVar[Key]
    P: typing.ClassVar[Key]
    PageDown: typing.ClassVar[Key]
    PageUp: typing.ClassVar[Key]
    Q: typing.ClassVar[Key]
    R: typing.ClassVar[Key]
    Right: typing.ClassVar[Key]
    RightAlt: typing.ClassVar[Key]
    RightControl: typing.ClassVar[Key]
    RightShift: typing.ClassVar[Key]
    RightSuper: typing.ClassVar[Key]
    S: typing.ClassVar[Key]
    Space: typing.ClassVar[Key]
    T: typing.ClassVar[Key]
    Tab: typing.ClassVar[Key]
    U: typing.ClassVar[Key]
    Up: typing.ClassVar[Key]
    V: typing.ClassVar[Key]
    W: typing.ClassVar[Key]
    X: typing.ClassVar[Key]
    Y: typing.ClassVar[Key]
    Z: typing.ClassVar[Key]
    __members__: typing.ClassVar[dict[str, Key]]
    @typing.overload
    def __eq__(self, other: Key) -> bool:
        ...
    @typing.overload
    def __eq__(self, other: typing.Any) -> bool:
        ...
    def __getstate__(self) -> int:
        ...
    def __hash__(self) -> int:
        ...
    def __index__(self) -> int:
        ...
    def __init__(self, value: typing.SupportsInt | typing.SupportsIndex) -> None:
        ...
    def __int__(self) -> int:
        ...
    @typing.overload
    def __ne__(self, other: Key) -> bool:
        ...
    @typing.overload
    def __ne__(self, other: typing.Any) -> bool:
        ...
    def __repr__(self) -> str:
        ...
    def __setstate__(self, state: typing.SupportsInt | typing.SupportsIndex) -> None:
        ...
    def __str__(self) -> str:
        ...
    @property
    def name(self) -> str:
        ...
    @property
    def value(self) -> int:
        ...
class Direction:
    """
    Members:
    
      Top
    
      Bottom
    
      Right
    
      Left
    """
    Bottom: typing.ClassVar[Direction]
    Left: typing.ClassVar[Direction]
    Right: typing.ClassVar[Direction]
    Top: typing.ClassVar[Direction]
    __members__: typing.ClassVar[dict[str, Direction]]
    @typing.overload
    def __eq__(self, other: Direction) -> bool:
        ...
    @typing.overload
    def __eq__(self, other: typing.SupportsInt | typing.SupportsIndex) -> bool:
        ...
    @typing.overload
    def __eq__(self, other: typing.Any) -> bool:
        ...
    def __getstate__(self) -> int:
        ...
    def __hash__(self) -> int:
        ...
    def __index__(self) -> int:
        ...
    def __init__(self, value: typing.SupportsInt | typing.SupportsIndex) -> None:
        ...
    def __int__(self) -> int:
        ...
    @typing.overload
    def __ne__(self, other: Direction) -> bool:
        ...
    @typing.overload
    def __ne__(self, other: typing.SupportsInt | typing.SupportsIndex) -> bool:
        ...
    @typing.overload
    def __ne__(self, other: typing.Any) -> bool:
        ...
    def __repr__(self) -> str:
        ...
    def __setstate__(self, state: typing.SupportsInt | typing.SupportsIndex) -> None:
        ...
    def __str__(self) -> str:
        ...
    @property
    def name(self) -> str:
        ...
    @property
    def value(self) -> int:
        ...
class Anchor:
    """
    Members:
    
      TopLeft
    
      BottomLeft
    
      TopRight
    
      BottomRight
    
      Center
    """
    BottomLeft: typing.ClassVar[Anchor]
    BottomRight: typing.ClassVar[Anchor]
    Center: typing.ClassVar[Anchor]
    TopLeft: typing.ClassVar[Anchor]
    TopRight: typing.ClassVar[Anchor]
    __members__: typing.ClassVar[dict[str, Anchor]]
    @typing.overload
    def __eq__(self, other: Anchor) -> bool:
        ...
    @typing.overload
    def __eq__(self, other: typing.Any) -> bool:
        ...
    def __getstate__(self) -> int:
        ...
    def __hash__(self) -> int:
        ...
    def __index__(self) -> int:
        ...
    def __init__(self, value: typing.SupportsInt | typing.SupportsIndex) -> None:
        ...
    def __int__(self) -> int:
        ...
    @typing.overload
    def __ne__(self, other: Anchor) -> bool:
        ...
    @typing.overload
    def __ne__(self, other: typing.Any) -> bool:
        ...
    def __repr__(self) -> str:
        ...
    def __setstate__(self, state: typing.SupportsInt | typing.SupportsIndex) -> None:
        ...
    def __str__(self) -> str:
        ...
    @property
    def name(self) -> str:
        ...
    @property
    def value(self) -> int:
        ...
class AABB:
    @property
    def height(self) -> float:
        ...
    @property
    def pos(self) -> Vec2:
        ...
    @property
    def width(self) -> float:
        ...
class Hit:
    def __bool__(self) -> bool:
        ...
    @property
    def A(self) -> AABB:
        ...
    @property
    def B(self) -> AABB:
        ...
    @property
    def collision(self) -> bool:
        ...
    @property
    def direction(self) -> Direction:
        ...
class InputTrigger:
    """
    Members:
    
      Press
    
      Hold
    
      Release
    """
    Hold: typing.ClassVar[InputTrigger]
    Press: typing.ClassVar[InputTrigger]
    Release: typing.ClassVar[InputTrigger]
    __members__: typing.ClassVar[dict[str, InputTrigger]]
    @typing.overload
    def __eq__(self, other: InputTrigger) -> bool:
        ...
    @typing.overload
    def __eq__(self, other: typing.SupportsInt | typing.SupportsIndex) -> bool:
        ...
    @typing.overload
    def __eq__(self, other: typing.Any) -> bool:
        ...
    def __getstate__(self) -> int:
        ...
    def __hash__(self) -> int:
        ...
    def __index__(self) -> int:
        ...
    def __init__(self, value: typing.SupportsInt | typing.SupportsIndex) -> None:
        ...
    def __int__(self) -> int:
        ...
    @typing.overload
    def __ne__(self, other: InputTrigger) -> bool:
        ...
    @typing.overload
    def __ne__(self, other: typing.SupportsInt | typing.SupportsIndex) -> bool:
        ...
    @typing.overload
    def __ne__(self, other: typing.Any) -> bool:
        ...
    def __repr__(self) -> str:
        ...
    def __setstate__(self, state: typing.SupportsInt | typing.SupportsIndex) -> None:
        ...
    def __str__(self) -> str:
        ...
    @property
    def name(self) -> str:
        ...
    @property
    def value(self) -> int:
        ...
class Camera:
    def __init__(self) -> None:
        ...
    def follow(self, object: Object) -> None:
        ...
    def follow_offset(self, offset_x: typing.SupportsFloat | typing.SupportsIndex, offset_y: typing.SupportsFloat | typing.SupportsIndex) -> None:
        ...
    def move(self, offset_x: typing.SupportsFloat | typing.SupportsIndex, offset_y: typing.SupportsFloat | typing.SupportsIndex) -> None:
        ...
    def move_to(self, pos_x: typing.SupportsFloat | typing.SupportsIndex, pos_y: typing.SupportsFloat | typing.SupportsIndex) -> None:
        ...
    def zoom(self, zoom: typing.SupportsFloat | typing.SupportsIndex) -> None:
        ...
    @property
    def follow_offset_v(self) -> Vec2:
        ...
    @property
    def pos_v(self) -> Vec2:
        ...
    @property
    def zoom_v(self) -> float:
        ...
class Object:
    def add_collision_box(self, pos_x: typing.SupportsFloat | typing.SupportsIndex, pos_y: typing.SupportsFloat | typing.SupportsIndex, size_x: typing.SupportsFloat | typing.SupportsIndex, size_y: typing.SupportsFloat | typing.SupportsIndex) -> None:
        ...
    def collides_with(self, other: Object) -> bool:
        ...
    def enable_auto_collides(self, order: typing.SupportsInt | typing.SupportsIndex) -> None:
        ...
    def is_colliding(self) -> list[Hit]:
        ...
    def kill(self) -> None:
        ...
    def move(self, offset_x: typing.SupportsFloat | typing.SupportsIndex, offset_y: typing.SupportsFloat | typing.SupportsIndex) -> None:
        ...
    def move_to(self, pos_x: typing.SupportsFloat | typing.SupportsIndex, pos_y: typing.SupportsFloat | typing.SupportsIndex) -> None:
        ...
    def rotate(self, angle: typing.SupportsFloat | typing.SupportsIndex) -> None:
        ...
    def set_color(self, r: typing.SupportsFloat | typing.SupportsIndex, g: typing.SupportsFloat | typing.SupportsIndex, b: typing.SupportsFloat | typing.SupportsIndex, a: typing.SupportsFloat | typing.SupportsIndex) -> None:
        ...
    def set_region(self, x: typing.SupportsFloat | typing.SupportsIndex, y: typing.SupportsFloat | typing.SupportsIndex, width: typing.SupportsFloat | typing.SupportsIndex, height: typing.SupportsFloat | typing.SupportsIndex) -> None:
        ...
    def set_rotation(self, angle: typing.SupportsFloat | typing.SupportsIndex) -> None:
        ...
    @typing.overload
    def set_scale(self, scale_x: typing.SupportsFloat | typing.SupportsIndex, scale_y: typing.SupportsFloat | typing.SupportsIndex) -> None:
        ...
    @typing.overload
    def set_scale(self, scale: Vec2) -> None:
        ...
    def use_texture(self, texture_source_path: str, slot: typing.SupportsInt | typing.SupportsIndex) -> None:
        ...
    @property
    def alive(self) -> bool:
        ...
    @property
    def pos(self) -> Vec2:
        ...
    @property
    def region(self) -> tuple[float, float, float, float]:
        ...
    @property
    def rot(self) -> float:
        ...
    @property
    def scale(self) -> Vec2:
        ...
class Scene:
    def draw_circle(self, x: typing.SupportsFloat | typing.SupportsIndex, y: typing.SupportsFloat | typing.SupportsIndex, radius: typing.SupportsFloat | typing.SupportsIndex, r: typing.SupportsFloat | typing.SupportsIndex, g: typing.SupportsFloat | typing.SupportsIndex, b: typing.SupportsFloat | typing.SupportsIndex, a: typing.SupportsFloat | typing.SupportsIndex, outline: typing.SupportsFloat | typing.SupportsIndex = 0.0, segments: typing.SupportsInt | typing.SupportsIndex = 0) -> None:
        ...
    def draw_line(self, x1: typing.SupportsFloat | typing.SupportsIndex, y1: typing.SupportsFloat | typing.SupportsIndex, x2: typing.SupportsFloat | typing.SupportsIndex, y2: typing.SupportsFloat | typing.SupportsIndex, width: typing.SupportsFloat | typing.SupportsIndex, r: typing.SupportsFloat | typing.SupportsIndex, g: typing.SupportsFloat | typing.SupportsIndex, b: typing.SupportsFloat | typing.SupportsIndex, a: typing.SupportsFloat | typing.SupportsIndex) -> None:
        ...
    def draw_polygon(self, points: typing.Any, r: typing.SupportsFloat | typing.SupportsIndex, g: typing.SupportsFloat | typing.SupportsIndex, b: typing.SupportsFloat | typing.SupportsIndex, a: typing.SupportsFloat | typing.SupportsIndex, outline: typing.SupportsFloat | typing.SupportsIndex = 0.0) -> None:
        ...
    def draw_rect(self, x: typing.SupportsFloat | typing.SupportsIndex, y: typing.SupportsFloat | typing.SupportsIndex, half_width: typing.SupportsFloat | typing.SupportsIndex, half_height: typing.SupportsFloat | typing.SupportsIndex, r: typing.SupportsFloat | typing.SupportsIndex, g: typing.SupportsFloat | typing.SupportsIndex, b: typing.SupportsFloat | typing.SupportsIndex, a: typing.SupportsFloat | typing.SupportsIndex, outline: typing.SupportsFloat | typing.SupportsIndex = 0.0, rotation: typing.SupportsFloat | typing.SupportsIndex = 0.0) -> None:
        ...
    def get_camera(self) -> Camera:
        ...
    def get_positions(self, objects: collections.abc.Sequence[Object], out: typing_extensions.Buffer) -> None:
        ...
    @typing.overload
    def screen_to_world(self, x: typing.SupportsFloat | typing.SupportsIndex, y: typing.SupportsFloat | typing.SupportsIndex) -> Vec2:
        ...
    @typing.overload
    def screen_to_world(self, point: Vec2) -> Vec2:
        ...
    def set_colors(self, objects: collections.abc.Sequence[Object], colors: typing_extensions.Buffer) -> None:
        ...
    def set_positions(self, objects: collections.abc.Sequence[Object], positions: typing_extensions.Buffer) -> None:
        ...
    def set_rotations(self, objects: collections.abc.Sequence[Object], angles: typing_extensions.Buffer) -> None:
        ...
    def spawn_object(self, pos_x: typing.SupportsFloat | typing.SupportsIndex, pos_y: typing.SupportsFloat | typing.SupportsIndex, scale_x: typing.SupportsFloat | typing.SupportsIndex, scale_y: typing.SupportsFloat | typing.SupportsIndex, shader_source_path: str, has_texture: bool, z_index: typing.SupportsInt | typing.SupportsIndex) -> Object:
        ...
    def spawn_text_object(self, pos_x: typing.SupportsFloat | typing.SupportsIndex, pos_y: typing.SupportsFloat | typing.SupportsIndex, text: str, scale: typing.SupportsFloat | typing.SupportsIndex) -> TextObject:
        ...
    @typing.overload
    def world_to_screen(self, x: typing.SupportsFloat | typing.SupportsIndex, y: typing.SupportsFloat | typing.SupportsIndex) -> Vec2:
        ...
    @typing.overload
    def world_to_screen(self, point: Vec2) -> Vec2:
        ...
class TextObject:
    def set_color(self, r: typing.SupportsFloat | typing.SupportsIndex, g: typing.SupportsFloat | typing.SupportsIndex, b: typing.SupportsFloat | typing.SupportsIndex, a: typing.SupportsFloat | typing.SupportsIndex) -> None:
        ...
    def set_scale(self, scale: typing.SupportsFloat | typing.SupportsIndex) -> None:
        ...
    def set_text(self, text: str) -> None:
        ...
    @property
    def color(self) -> tuple[float, float, float, float]:
        ...
    @property
    def scale(self) -> float:
        ...
    @property
    def text(self) -> str:
        ...
class Text:
    def set_color(self, r: typing.SupportsFloat | typing.SupportsIndex, g: typing.SupportsFloat | typing.SupportsIndex, b: typing.SupportsFloat | typing.SupportsIndex, a: typing.SupportsFloat | typing.SupportsIndex) -> None:
        ...
    def set_scale(self, scale: typing.SupportsFloat | typing.SupportsIndex) -> None:
        ...
    def set_text(self, text: str) -> None:
        ...
    @property
    def color(self) -> tuple[float, float, float, float]:
        ...
    @property
    def scale(self) -> float:
        ...
    @property
    def text(self) -> str:
        ...
class InputManager:
    @staticmethod
    def create_action(name: str, trigger: InputTrigger, keys: collections.abc.Sequence[Key]) -> None:
        ...
    @staticmethod
    def create_mouse_action(name: str, trigger: InputTrigger, buttons: collections.abc.Sequence[MouseButton]) -> None:
        ...
    @staticmethod
    def get_mouse_delta() -> Vec2:
        ...
    @staticmethod
    def get_mouse_pos() -> Vec2:
        ...
    @staticmethod
    def get_scroll() -> Vec2:
        ...
    @staticmethod
    def get_typed_text() -> str:
        ...
    @staticmethod
    def is_action_active(action: str) -> bool:
        ...
    @staticmethod
    def is_key_down(key: Key) -> bool:
        ...
    @staticmethod
    def is_mouse_down(button: MouseButton) -> bool:
        ...
    @staticmethod
    def was_key_pressed(key: Key) -> bool:
        ...
    @staticmethod
    def was_key_released(key: Key) -> bool:
        ...
    @staticmethod
    def was_mouse_pressed(button: MouseButton) -> bool:
        ...
    @staticmethod
    def was_mouse_released(button: MouseButton) -> bool:
        ...
    def __init__(self) -> None:
        ...
class UIManager:
    def add_text(self, pos_x: typing.SupportsFloat | typing.SupportsIndex, pos_y: typing.SupportsFloat | typing.SupportsIndex, text: str, scale: typing.SupportsFloat | typing.SupportsIndex, anchor: Anchor) -> Text:
        ...
    def draw_circle(self, x: typing.SupportsFloat | typing.SupportsIndex, y: typing.SupportsFloat | typing.SupportsIndex, radius: typing.SupportsFloat | typing.SupportsIndex, r: typing.SupportsFloat | typing.SupportsIndex, g: typing.SupportsFloat | typing.SupportsIndex, b: typing.SupportsFloat | typing.SupportsIndex, a: typing.SupportsFloat | typing.SupportsIndex, outline: typing.SupportsFloat | typing.SupportsIndex = 0.0, segments: typing.SupportsInt | typing.SupportsIndex = 0) -> None:
        ...
    def draw_line(self, x1: typing.SupportsFloat | typing.SupportsIndex, y1: typing.SupportsFloat | typing.SupportsIndex, x2: typing.SupportsFloat | typing.SupportsIndex, y2: typing.SupportsFloat | typing.SupportsIndex, width: typing.SupportsFloat | typing.SupportsIndex, r: typing.SupportsFloat | typing.SupportsIndex, g: typing.SupportsFloat | typing.SupportsIndex, b: typing.SupportsFloat | typing.SupportsIndex, a: typing.SupportsFloat | typing.SupportsIndex) -> None:
        ...
    def draw_polygon(self, points: typing.Any, r: typing.SupportsFloat | typing.SupportsIndex, g: typing.SupportsFloat | typing.SupportsIndex, b: typing.SupportsFloat | typing.SupportsIndex, a: typing.SupportsFloat | typing.SupportsIndex, outline: typing.SupportsFloat | typing.SupportsIndex = 0.0) -> None:
        ...
    def draw_rect(self, x: typing.SupportsFloat | typing.SupportsIndex, y: typing.SupportsFloat | typing.SupportsIndex, half_width: typing.SupportsFloat | typing.SupportsIndex, half_height: typing.SupportsFloat | typing.SupportsIndex, r: typing.SupportsFloat | typing.SupportsIndex, g: typing.SupportsFloat | typing.SupportsIndex, b: typing.SupportsFloat | typing.SupportsIndex, a: typing.SupportsFloat | typing.SupportsIndex, outline: typing.SupportsFloat | typing.SupportsIndex = 0.0, rotation: typing.SupportsFloat | typing.SupportsIndex = 0.0) -> None:
        ...
    def remove_text(self, text: Text) -> None:
        ...
class Application:
    audio: typing.ClassVar[Audio]
    input: typing.ClassVar[InputManager]
    def __init__(self, name: str, font: str) -> None:
        ...
    def get_active_scene(self) -> Scene:
        ...
    def get_active_ui(self) -> UIManager:
        ...
    def get_delta_time(self) -> float:
        ...
    def get_framebuffer_size(self) -> tuple[int, int]:
        ...
    def get_now(self) -> float:
        ...
    def get_texture_size(self, path: str) -> tuple[int, int]:
        ...
    def get_window_size(self) -> tuple[int, int]:
        ...
    def init(self, win_width: typing.SupportsInt | typing.SupportsIndex, win_height: typing.SupportsInt | typing.SupportsIndex) -> int:
        ...
    def is_fullscreen(self) -> bool:
        ...
    def make_new_scene(self) -> Scene:
        ...
    def make_new_ui(self) -> UIManager:
        ...
    def quit(self) -> None:
        ...
    def render(self) -> None:
        ...
    def set_active_scene(self, scene: Scene) -> None:
        ...
    def set_active_ui(self, ui: UIManager) -> None:
        ...
    def set_clear_color(self, r: typing.SupportsFloat | typing.SupportsIndex, g: typing.SupportsFloat | typing.SupportsIndex, b: typing.SupportsFloat | typing.SupportsIndex, a: typing.SupportsFloat | typing.SupportsIndex) -> None:
        ...
    def set_cursor_visible(self, visible: bool) -> None:
        ...
    def set_fullscreen(self, fullscreen: bool) -> None:
        ...
    def set_texture_filter(self, path: str, smooth: bool) -> None:
        ...
    def set_title(self, title: str) -> None:
        ...
    def should_close(self) -> bool:
        ...
class MouseButton:
    """
    Members:
    
      Left
    
      Right
    
      Middle
    """
    Left: typing.ClassVar[MouseButton]
    Middle: typing.ClassVar[MouseButton]
    Right: typing.ClassVar[MouseButton]
    __members__: typing.ClassVar[dict[str, MouseButton]]
    @typing.overload
    def __eq__(self, other: MouseButton) -> bool:
        ...
    @typing.overload
    def __eq__(self, other: typing.Any) -> bool:
        ...
    def __getstate__(self) -> int:
        ...
    def __hash__(self) -> int:
        ...
    def __index__(self) -> int:
        ...
    def __init__(self, value: typing.SupportsInt | typing.SupportsIndex) -> None:
        ...
    def __int__(self) -> int:
        ...
    @typing.overload
    def __ne__(self, other: MouseButton) -> bool:
        ...
    @typing.overload
    def __ne__(self, other: typing.Any) -> bool:
        ...
    def __repr__(self) -> str:
        ...
    def __setstate__(self, state: typing.SupportsInt | typing.SupportsIndex) -> None:
        ...
    def __str__(self) -> str:
        ...
    @property
    def name(self) -> str:
        ...
    @property
    def value(self) -> int:
        ...
class Voice:
    def set_pan(self, pan: typing.SupportsFloat | typing.SupportsIndex) -> None:
        ...
    def set_pitch(self, pitch: typing.SupportsFloat | typing.SupportsIndex) -> None:
        ...
    def set_volume(self, volume: typing.SupportsFloat | typing.SupportsIndex) -> None:
        ...
    def stop(self) -> None:
        ...
    @property
    def playing(self) -> bool:
        ...
class Sound:
    def play(self, volume: typing.SupportsFloat | typing.SupportsIndex = 1.0, pitch: typing.SupportsFloat | typing.SupportsIndex = 1.0, pan: typing.SupportsFloat | typing.SupportsIndex = 0.0, loop: bool = False) -> Voice:
        ...
    @property
    def channels(self) -> int:
        ...
    @property
    def duration(self) -> float:
        ...
    @property
    def sample_rate(self) -> int:
        ...
class Audio:
    def load_sound(self, path: str) -> Sound:
        ...
    def pause_music(self) -> None:
        ...
    def play_music(self, path: str, volume: typing.SupportsFloat | typing.SupportsIndex = 1.0, loop: bool = True) -> None:
        ...
    def resume_music(self) -> None:
        ...
    def set_master_volume(self, volume: typing.SupportsFloat | typing.SupportsIndex) -> None:
        ...
    def set_music_volume(self, volume: typing.SupportsFloat | typing.SupportsIndex) -> None:
        ...
    def stop_music(self) -> None:
        ...
    @property
    def has_device(self) -> bool:
        ...
    @property
    def music_playing(self) -> bool:
        ...
A: Key
B: Key
Backspace: Key
Bottom: Direction
BottomLeft: Anchor
BottomRight: Anchor
C: Key
Center: Anchor
D: Key
Delete: Key
Down: Key
E: Key
End: Key
Enter: Key
Escape: Key
F: Key
F1: Key
F10: Key
F11: Key
F12: Key
F2: Key
F3: Key
F4: Key
F5: Key
F6: Key
F7: Key
F8: Key
F9: Key
G: Key
H: Key
Hold: InputTrigger
Home: Key
I: Key
Insert: Key
J: Key
K: Key
L: Key
Left: Direction
LeftAlt: Key
LeftControl: Key
LeftShift: Key
LeftSuper: Key
M: Key
N: Key
Num0: Key
Num1: Key
Num2: Key
Num3: Key
Num4: Key
Num5: Key
Num6: Key
Num7: Key
Num8: Key
Num9: Key
O: Key
P: Key
PageDown: Key
PageUp: Key
Press: InputTrigger
Q: Key
R: Key
Release: InputTrigger
Right: Direction
RightAlt: Key
RightControl: Key
RightShift: Key
RightSuper: Key
S: Key
Space: Key
T: Key
Tab: Key
Top: Direction
TopLeft: Anchor
TopRight: Anchor
U: Key
Up: Key
V: Key
W: Key
X: Key
Y: Key
Z: Key
