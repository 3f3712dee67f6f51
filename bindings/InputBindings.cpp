// ---------------------------------------------------------------------------
// Velmora :: bindings :: input (Key, InputTrigger, InputManager)
//
// Key is an enum class, so its members equal only members (never ints);
// InputTrigger is a plain enum and compares equal to its int values. Both
// export their members into the module namespace when registered, so the
// module body's order decides which enum owns a shared name.
//
// Additions: MouseButton (an enum class too, whose members are NOT exported:
// the module's Left and Right stay Direction's) and InputManager's mouse and
// typed-text members, registered after Application.
// ---------------------------------------------------------------------------
#include "Bindings.h"

#include "Input/InputManager.h"

#include <pybind11/stl.h>

namespace velmora::bindings {

using inputs::Key;
using inputs::MouseButton;

void registerKey(py::module_& m)
{
    py::enum_<Key>(m, "Key")
        .value("Space", Key::Space)
        .value("Num0", Key::Num0)
        .value("Num1", Key::Num1)
        .value("Num2", Key::Num2)
        .value("Num3", Key::Num3)
        .value("Num4", Key::Num4)
        .value("Num5", Key::Num5)
        .value("Num6", Key::Num6)
        .value("Num7", Key::Num7)
        .value("Num8", Key::Num8)
        .value("Num9", Key::Num9)
        .value("A", Key::A)
        .value("B", Key::B)
        .value("C", Key::C)
        .value("D", Key::D)
        .value("E", Key::E)
        .value("F", Key::F)
        .value("G", Key::G)
        .value("H", Key::H)
        .value("I", Key::I)
        .value("J", Key::J)
        .value("K", Key::K)
        .value("L", Key::L)
        .value("M", Key::M)
        .value("N", Key::N)
        .value("O", Key::O)
        .value("P", Key::P)
        .value("Q", Key::Q)
        .value("R", Key::R)
        .value("S", Key::S)
        .value("T", Key::T)
        .value("U", Key::U)
        .value("V", Key::V)
        .value("W", Key::W)
        .value("X", Key::X)
        .value("Y", Key::Y)
        .value("Z", Key::Z)
        .value("Right", Key::Right)
        .value("Left", Key::Left)
        .value("Down", Key::Down)
        .value("Up", Key::Up)
        .value("LeftShift", Key::LeftShift)
        .value("RightShift", Key::RightShift)
        // Additions, appended after the original members (and exported with
        // them: none of their names is taken in the module).
        .value("Escape", Key::Escape)
        .value("Enter", Key::Enter)
        .value("Tab", Key::Tab)
        .value("Backspace", Key::Backspace)
        .value("Insert", Key::Insert)
        .value("Delete", Key::Delete)
        .value("PageUp", Key::PageUp)
        .value("PageDown", Key::PageDown)
        .value("Home", Key::Home)
        .value("End", Key::End)
        .value("F1", Key::F1)
        .value("F2", Key::F2)
        .value("F3", Key::F3)
        .value("F4", Key::F4)
        .value("F5", Key::F5)
        .value("F6", Key::F6)
        .value("F7", Key::F7)
        .value("F8", Key::F8)
        .value("F9", Key::F9)
        .value("F10", Key::F10)
        .value("F11", Key::F11)
        .value("F12", Key::F12)
        .value("LeftControl", Key::LeftControl)
        .value("LeftAlt", Key::LeftAlt)
        .value("LeftSuper", Key::LeftSuper)
        .value("RightControl", Key::RightControl)
        .value("RightAlt", Key::RightAlt)
        .value("RightSuper", Key::RightSuper)
        .export_values();
}

void registerInputTrigger(py::module_& m)
{
    py::enum_<InputTrigger>(m, "InputTrigger")
        .value("Press", Press)
        .value("Hold", Hold)
        .value("Release", Release)
        .export_values();
}

void registerInputManager(py::module_& m)
{
    py::class_<InputManager>(m, "InputManager")
        .def(py::init<>())
        .def_static("is_key_down", &InputManager::isKeyDown, py::arg("key"))
        .def_static("was_key_pressed", &InputManager::wasKeyPressed, py::arg("key"))
        .def_static("was_key_released", &InputManager::wasKeyReleased, py::arg("key"))
        .def_static("create_action", &InputManager::createAction, py::arg("name"), py::arg("trigger"),
                    py::arg("keys"))
        .def_static("is_action_active", &InputManager::isActionActive, py::arg("action"));
}

// --- Additions: the mouse and typed text -----------------------------------------

void registerMouseInput(py::module_& m)
{
    py::enum_<MouseButton>(m, "MouseButton")
        .value("Left", MouseButton::Left)
        .value("Right", MouseButton::Right)
        .value("Middle", MouseButton::Middle);

    declaredClass<py::class_<InputManager>>(m, "InputManager")
        .def_static("get_typed_text", &InputManager::getTypedText)
        .def_static("is_mouse_down", &InputManager::isMouseDown, py::arg("button"))
        .def_static("was_mouse_pressed", &InputManager::wasMousePressed, py::arg("button"))
        .def_static("was_mouse_released", &InputManager::wasMouseReleased, py::arg("button"))
        .def_static("get_mouse_pos", &InputManager::getMousePos)
        .def_static("get_mouse_delta", &InputManager::getMouseDelta)
        .def_static("get_scroll", &InputManager::getScroll)
        .def_static("create_mouse_action", &InputManager::createMouseAction, py::arg("name"), py::arg("trigger"),
                    py::arg("buttons"));
}

} // namespace velmora::bindings
