// ---------------------------------------------------------------------------
// Velmora :: bindings :: collision values (Direction, AABB, Hit)
//
// Boxes and hits only ever come out of the engine: neither has a constructor
// here. Their box and position fields are references into the parent that
// keep it alive, so `hit.A.pos` stays valid after the script drops `hit`.
// ---------------------------------------------------------------------------
#include "Bindings.h"

#include "Collision/AABB.h"

namespace velmora::bindings {

using namespace collision;

void registerDirection(py::module_& m)
{
    // A plain enum: members compare equal to ints (Direction.Top == 0).
    py::enum_<Direction>(m, "Direction")
        .value("Top", Direction::Top)
        .value("Bottom", Direction::Bottom)
        .value("Right", Direction::Right)
        .value("Left", Direction::Left)
        .export_values();
}

void registerAABB(py::module_& m)
{
    py::class_<AABB>(m, "AABB")
        .def_readonly("pos", &AABB::pos)
        .def_readonly("width", &AABB::width)
        .def_readonly("height", &AABB::height);
}

void registerHit(py::module_& m)
{
    py::class_<Hit>(m, "Hit")
        .def_readonly("A", &Hit::A)
        .def_readonly("B", &Hit::B)
        .def_readonly("collision", &Hit::collision)
        .def_property_readonly("direction", [](const Hit& hit) { return hit.direction; })
        .def("__bool__", [](const Hit& hit) { return hit.collision; });
}

} // namespace velmora::bindings
