// ---------------------------------------------------------------------------
// Velmora :: bench :: a bare pybind11 method call
//
// The reference for Object.move: a bound method taking two floats that does
// nearly nothing, built for the same interpreter with the same flags.
// ---------------------------------------------------------------------------
#include <pybind11/pybind11.h>

namespace {

struct Bare {
    float x = 0.0f;
    float y = 0.0f;
    void move(float offsetX, float offsetY)
    {
        x += offsetX;
        y += offsetY;
    }
};

} // namespace

PYBIND11_MODULE(VELMORA_BARE_MODULE_NAME, m)
{
    pybind11::class_<Bare>(m, "Bare")
        .def(pybind11::init<>())
        .def("move", &Bare::move, pybind11::arg("offset_x"), pybind11::arg("offset_y"));
}
