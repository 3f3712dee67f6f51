// ---------------------------------------------------------------------------
// Velmora :: Input :: MouseButton
//
// The mouse buttons a script can ask about, numbered as GLFW numbers them.
// GLFW reports up to eight buttons; the engine keeps the state of all eight,
// but only these three have names.
// ---------------------------------------------------------------------------
#pragma once

#include <cstdint>

namespace velmora::inputs {

enum class MouseButton : int32_t {
    Left = 0,
    Right = 1,
    Middle = 2,
};

// Whether a value is one of the named buttons (a value made from any int,
// as MouseButton(7) is from Python, is not).
constexpr bool isMouseButton(MouseButton button)
{
    return button == MouseButton::Left || button == MouseButton::Right || button == MouseButton::Middle;
}

} // namespace velmora::inputs
