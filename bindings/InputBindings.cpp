// ---------------------------------------------------------------------------
// Velmora :: bindings :: input (Key, InputTrigger, InputManager)
//
// Key is an enum class, so its members equal only members (never ints);
// InputTrigger is a plain enum and compares equal to its int values. Both
// export their members into the module namespace when registered, so the
// module body's order decides which enum owns a shared name.
// ---------------------------------------------------------------------------
#include "Bindings.h"

#include "Input/InputManager.h"

#include <pybind11/stl.h>

namespace velmora::bindings {

using inputs::Key;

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

} // namespace velmora::bindings
