// ---------------------------------------------------------------------------
// Velmora :: bindings :: registration entry points
//
// One file per class family registers its classes on the module; the module
// body (Module.cpp) calls them in the order that fixes which enum wins a
// shared name and which implicit conversion is tried first.
// ---------------------------------------------------------------------------
#pragma once

#include <pybind11/pybind11.h>

namespace velmora::bindings {

namespace py = pybind11;

// A class registered earlier without its members (so that the signatures of
// a class registered before it can already name it), to add them now.
template <typename Class>
Class declaredClass(py::module_& m, const char* name)
{
    return py::reinterpret_borrow<Class>(m.attr(name));
}

void registerVec2(py::module_& m);
void registerKey(py::module_& m);
void registerDirection(py::module_& m);
void registerAnchor(py::module_& m);
void registerAABB(py::module_& m);
void registerHit(py::module_& m);
void registerInputTrigger(py::module_& m);
void registerCamera(py::module_& m);
void registerObject(py::module_& m);
void registerScene(py::module_& m);
void registerTextObject(py::module_& m);
void registerText(py::module_& m);
void registerInputManager(py::module_& m);
void registerUIManager(py::module_& m);
void registerApplication(py::module_& m);

// Additions, registered after the specified surface (see Module.cpp).
void registerMouseInput(py::module_& m);
void registerSceneWindowCoordinates(py::module_& m);
void registerWindowControl(py::module_& m);
void registerAudio(py::module_& m);
void registerSceneArrays(py::module_& m);
void registerObjectRegions(py::module_& m);
void registerTextureControl(py::module_& m);
void registerShapes(py::module_& m);

} // namespace velmora::bindings
