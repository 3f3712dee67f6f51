// ---------------------------------------------------------------------------
// Velmora :: bindings :: UI text (Anchor, Text, UIManager)
// ---------------------------------------------------------------------------
#include "Bindings.h"

#include "Text/UIManager.h"

#include <pybind11/stl.h>

namespace velmora::bindings {

using ui::text::Anchor;
using ui::text::Text;

void registerAnchor(py::module_& m)
{
    // export_values() also copies the enumerators into the module itself, so Python can write
    // TopLeft as well as Anchor.TopLeft.
    py::enum_<Anchor>(m, "Anchor")
        .value("TopLeft", Anchor::TopLeft)
        .value("BottomLeft", Anchor::BottomLeft)
        .value("TopRight", Anchor::TopRight)
        .value("BottomRight", Anchor::BottomRight)
        .value("Center", Anchor::Center)
        .export_values();
}

void registerText(py::module_& m)
{
    // The holder is shared_ptr, so C++ and Python can own one Text together, and a setter changes
    // that object itself. The properties are read-only: assigning text.scale = 2 in Python raises
    // an error, and set_scale(2) is the way to change it.
    py::class_<Text, std::shared_ptr<Text>>(m, "Text")
        .def_property_readonly("text", [](const Text& text) { return text.text; })
        .def_property_readonly("scale", [](const Text& text) { return text.scale; })
        .def_property_readonly("color", [](const Text& text) {
            // The channel order matches set_color, so set_color(*text.color) puts back the same
            // values.
            return py::make_tuple(text.color.r, text.color.g, text.color.b, text.color.a);
        })
        .def("set_text", [](Text& text, const std::string& value) { text.text = value; }, py::arg("text"))
        .def("set_scale", [](Text& text, float scale) { text.scale = scale; }, py::arg("scale"))
        .def("set_color", [](Text& text, float r, float g, float b, float a) { text.color = Color{r, g, b, a}; },
             py::arg("r"), py::arg("g"), py::arg("b"), py::arg("a"));
}

void registerUIManager(py::module_& m)
{
    // No argument of add_text has a default here, so a call must give all five, anchor included.
    py::class_<UIManager, std::shared_ptr<UIManager>>(m, "UIManager")
        .def("add_text", &UIManager::addText, py::arg("pos_x"), py::arg("pos_y"), py::arg("text"), py::arg("scale"),
             py::arg("anchor"))
        .def("remove_text", &UIManager::removeText, py::arg("text"));
}

} // namespace velmora::bindings
