// ---------------------------------------------------------------------------
// Velmora :: bindings :: module entry
//
// PYBIND11_MODULE gives the multi-phase definition: the version check in the
// entry point, the create and exec slots, "multiple interpreters not
// supported", and an exec slot that runs the body once per interpreter.
// ---------------------------------------------------------------------------
#include "Bindings.h"

#include <string>

#ifndef VELMORA_MODULE_NAME
#error "VELMORA_MODULE_NAME must name the module being built (velmora_py313, velmora_py311)"
#endif

namespace {

namespace py = pybind11;

// Cls.__new__(Cls) would hand out an instance whose engine object was never
// made (copy.copy does it too); any method then works on nothing and takes
// the interpreter down. The classes' __new__ therefore refuses, while
// calling the class (which goes through the type's own slot and __init__)
// and the engine's own handing out of objects are unchanged.
void refuseBareNew(py::module_& m, const char* name, bool constructible)
{
    py::object cls = m.attr(name);
    auto* type = reinterpret_cast<PyTypeObject*>(cls.ptr());
    const newfunc original = type->tp_new;
    const std::string message = std::string(name) + ".__new__() cannot make a usable " + name
                                + (constructible ? "; call the class instead" : "; the engine makes them");
    cls.attr("__new__") = py::cpp_function([type, original, message](py::args args, py::kwargs kwargs) -> py::object {
        // A script's own subclass keeps the usual object creation.
        if (!args.empty() && PyType_Check(args[0].ptr()) && args[0].ptr() != reinterpret_cast<PyObject*>(type)) {
            auto* subtype = reinterpret_cast<PyTypeObject*>(args[0].ptr());
            py::tuple rest(args.size() - 1);
            for (std::size_t i = 1; i < args.size(); ++i)
                rest[i - 1] = args[i];
            PyObject* made = original(subtype, rest.ptr(), kwargs.ptr());
            if (!made)
                throw py::error_already_set();
            return py::reinterpret_steal<py::object>(made);
        }
        throw py::type_error(message);
    });
    // Setting __new__ pointed the type's slot at it: point it back.
    type->tp_new = original;
    PyType_Modified(type);
}

} // namespace

PYBIND11_MODULE(VELMORA_MODULE_NAME, m)
{
    using namespace velmora::bindings;

    m.attr("__doc__") = "Python bindings for the Velmora engine";
    registerVec2(m);
    registerKey(m);
    registerDirection(m); // after Key, so that the module names Left and Right are Direction's
    registerAnchor(m);
    registerAABB(m);
    registerHit(m);
    registerInputTrigger(m);
    registerCamera(m);
    registerObject(m);
    registerScene(m);
    registerTextObject(m);
    registerText(m);
    registerInputManager(m);
    registerUIManager(m);
    registerApplication(m);

    // Additions beside the specified surface: new types after the fifteen,
    // new members after each class's own.
    registerMouseInput(m);
    registerSceneWindowCoordinates(m);
    registerWindowControl(m);
    registerAudio(m);
    registerSceneArrays(m);
    registerObjectRegions(m);
    registerTextureControl(m);
    registerShapes(m);

    for (const char* name : {"Vec2", "Camera", "InputManager", "Application"})
        refuseBareNew(m, name, true);
    for (const char* name : {"AABB", "Hit", "Object", "Scene", "TextObject", "Text", "UIManager"})
        refuseBareNew(m, name, false);
    for (const char* name : {"Audio", "Sound", "Voice"})
        refuseBareNew(m, name, false);
}
