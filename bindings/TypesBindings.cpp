// ---------------------------------------------------------------------------
// Velmora :: bindings :: value types (Vec2)
// ---------------------------------------------------------------------------
#include "Bindings.h"

#include "Types/Vec2.h"

#include <stdexcept>

namespace velmora::bindings {

using types::Vec2;

void registerVec2(py::module_& m)
{
    py::class_<Vec2>(m, "Vec2")
        .def(py::init([](float x, float y) { return Vec2{x, y}; }), py::arg("x") = 0.0f, py::arg("y") = 0.0f)
        .def(py::init([](const py::sequence& values) {
            if (py::len(values) != 2)
                throw std::runtime_error("Vec2 must have exactly two elements");
            return Vec2{values[0].cast<float>(), values[1].cast<float>()};
        }))
        .def_readonly("x", &Vec2::x)
        .def_readonly("y", &Vec2::y);

    // Wherever a Vec2 is expected, a tuple or a list of two numbers will do;
    // tuples are tried first.
    py::implicitly_convertible<py::tuple, Vec2>();
    py::implicitly_convertible<py::list, Vec2>();
}

} // namespace velmora::bindings
