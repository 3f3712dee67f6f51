// ---------------------------------------------------------------------------
// Velmora :: bindings :: shapes on Scene (world units) and UIManager
// (framebuffer pixels): the same four calls on both
// ---------------------------------------------------------------------------
#include "Bindings.h"

#include "Shapes/ShapeList.h"
#include "Text/UIManager.h"
#include "Types/Vec2.h"
#include "World/Scene.h"

#include <string>
#include <vector>

namespace velmora::bindings {

namespace {

using types::Vec2;

// The points of draw_polygon: a sequence of (x, y) pairs (or Vec2s). The
// count is checked before any point is converted.
std::vector<Vec2> pointsOf(const py::handle& points)
{
    // Strings and bytes satisfy the Python sequence protocol too, so they are ruled out by name.
    // Without that, "abc" would get past this test and the count check as three points and fail
    // later with a less direct message.
    if (!py::isinstance<py::sequence>(points) || py::isinstance<py::str>(points) || py::isinstance<py::bytes>(points))
        throw py::type_error("draw_polygon(): points must be a sequence of (x, y) pairs, not "
                             + std::string(py::str(py::type::handle_of(points).attr("__name__"))));
    const auto sequence = py::reinterpret_borrow<py::sequence>(points);
    const std::size_t count = sequence.size();
    // Both bounds are inclusive: 2 points are refused, 3 and kMaxPoints are accepted. Testing here
    // also keeps an oversized sequence from sizing the vector below.
    if (count < 3 || count > ShapeList::kMaxPoints)
        throw py::value_error("[Shapes] draw_polygon(): points has " + std::to_string(count)
                              + " points; a polygon has 3 to " + std::to_string(ShapeList::kMaxPoints) + ".");
    std::vector<Vec2> out(count);
    for (std::size_t i = 0; i < count; ++i) {
        // The item is fetched once into an owning reference, so the checks and the conversion
        // below see the same object even if the sequence builds its items on demand.
        const py::object item = sequence[i];
        // A Vec2 is copied out whole, before the pair checks, so it need not behave as a Python
        // sequence.
        if (py::isinstance<Vec2>(item)) {
            out[i] = item.cast<Vec2>();
            continue;
        }
        const std::string name = "points[" + std::to_string(i) + "]";
        // A two-character string such as "12" would otherwise pass the length check below as a
        // pair.
        if (!py::isinstance<py::sequence>(item) || py::isinstance<py::str>(item))
            throw py::type_error("draw_polygon(): " + name + " must be an (x, y) pair, not "
                                 + std::string(py::str(py::type::handle_of(item).attr("__name__"))));
        const auto pair = py::reinterpret_borrow<py::sequence>(item);
        if (pair.size() != 2)
            throw py::value_error("[Shapes] draw_polygon(): " + name + " has " + std::to_string(pair.size())
                                  + " values; a point is an (x, y) pair.");
        // PyFloat_AsDouble takes floats, ints and objects that convert to float. It returns -1.0
        // on failure, which is also a legal coordinate, so only a pending Python error tells them
        // apart: (-1, 0) is accepted, ("a", 0) is not.
        const double x = PyFloat_AsDouble(py::object(pair[0]).ptr());
        if (x == -1.0 && PyErr_Occurred()) {
            // The pending error is dropped so that the TypeError naming the point replaces it.
            PyErr_Clear();
            throw py::type_error("draw_polygon(): " + name + " must hold two numbers");
        }
        const double y = PyFloat_AsDouble(py::object(pair[1]).ptr());
        if (y == -1.0 && PyErr_Occurred()) {
            PyErr_Clear();
            throw py::type_error("draw_polygon(): " + name + " must hold two numbers");
        }
        out[i] = Vec2{static_cast<float>(x), static_cast<float>(y)};
    }
    return out;
}

// The four calls on a class whose ShapeList `list(self)` gives, with
// `pixels(self)` the pixels per unit its circles are measured in.
template <typename Class, typename List, typename Pixels>
void defineShapes(Class& cls, List list, Pixels pixels)
{
    using Self = typename Class::type;
    // The callables are captured by value because the bound methods outlive this call; a reference
    // to the parameters would dangle.
    cls.def("draw_line",
            [list](Self& self, float x1, float y1, float x2, float y2, float width, float r, float g, float b,
                   float a) { list(self).addLine({x1, y1}, {x2, y2}, width, Color{r, g, b, a}); },
            py::arg("x1"), py::arg("y1"), py::arg("x2"), py::arg("y2"), py::arg("width"), py::arg("r"), py::arg("g"),
            py::arg("b"), py::arg("a"))
        .def("draw_rect",
             [list](Self& self, float x, float y, float halfWidth, float halfHeight, float r, float g, float b, float a,
                    float outline, float rotation) {
                 list(self).addRect({x, y}, halfWidth, halfHeight, Color{r, g, b, a}, outline, rotation);
             },
             py::arg("x"), py::arg("y"), py::arg("half_width"), py::arg("half_height"), py::arg("r"), py::arg("g"),
             py::arg("b"), py::arg("a"), py::arg("outline") = 0.0f, py::arg("rotation") = 0.0f)
        .def("draw_circle",
             [list, pixels](Self& self, float x, float y, float radius, float r, float g, float b, float a,
                            float outline, int64_t segments) {
                 // The scale is read on each call, not at registration, so a circle uses the value
                 // in force when it is drawn.
                 list(self).addCircle({x, y}, radius, Color{r, g, b, a}, outline, segments, pixels(self));
             },
             py::arg("x"), py::arg("y"), py::arg("radius"), py::arg("r"), py::arg("g"), py::arg("b"), py::arg("a"),
             py::arg("outline") = 0.0f, py::arg("segments") = 0)
        .def("draw_polygon",
             [list](Self& self, const py::object& points, float r, float g, float b, float a, float outline) {
                 // The points arrive as a plain object so that pointsOf can raise its own
                 // messages. It finishes before addPolygon is entered, so a bad point adds
                 // nothing.
                 list(self).addPolygon(pointsOf(points), Color{r, g, b, a}, outline);
             },
             py::arg("points"), py::arg("r"), py::arg("g"), py::arg("b"), py::arg("a"), py::arg("outline") = 0.0f);
}

} // namespace

// Scene and UIManager must already be on the module, since their attributes are looked up here.
void registerShapes(py::module_& m)
{
    auto scene = declaredClass<py::class_<Scene, std::shared_ptr<Scene>>>(m, "Scene");
    // The explicit reference return matters: a deduced return type would copy the list, and the
    // shapes would be added to a temporary.
    defineShapes(
        scene, [](Scene& self) -> ShapeList& { return self.getShapes(); },
        [](Scene& self) { return self.pixelsPerUnit(); });
    auto ui = declaredClass<py::class_<UIManager, std::shared_ptr<UIManager>>>(m, "UIManager");
    // One unit is already one pixel here, so the factor is a constant 1.
    defineShapes(
        ui, [](UIManager& self) -> ShapeList& { return self.getShapes(); }, [](UIManager&) { return 1.0f; });
}

} // namespace velmora::bindings
