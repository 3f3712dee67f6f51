// ---------------------------------------------------------------------------
// Velmora :: Input :: Key
//
// The keys a script can ask about. Each value is the GLFW key code of the
// same-named key on a US layout; which physical key a letter or digit stands
// for on the current layout is decided by InputManager::buildKeyMap.
// ---------------------------------------------------------------------------
#pragma once

#include <cstdint>

namespace velmora::inputs {

enum class Key : int32_t {
    Space = 32,
    Num0 = 48, Num1, Num2, Num3, Num4, Num5, Num6, Num7, Num8, Num9,
    A = 65, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    Right = 262,
    Left = 263,
    Down = 264,
    Up = 265,
    LeftShift = 340,
    RightShift = 344,
    // Additions, after the original members: the rest of the keyboard a game
    // needs, each translated one-to-one whatever the layout.
    Escape = 256,
    Enter = 257,
    Tab = 258,
    Backspace = 259,
    Insert = 260,
    Delete = 261,
    PageUp = 266,
    PageDown = 267,
    Home = 268,
    End = 269,
    F1 = 290, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
    LeftControl = 341,
    LeftAlt = 342,
    LeftSuper = 343,
    RightControl = 345,
    RightAlt = 346,
    RightSuper = 347,
};

} // namespace velmora::inputs
