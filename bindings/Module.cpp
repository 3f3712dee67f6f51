// ---------------------------------------------------------------------------
// Velmora :: bindings :: module entry
//
// PYBIND11_MODULE gives the multi-phase definition: the version check in the
// entry point, the create and exec slots, "multiple interpreters not
// supported", and an exec slot that runs the body once per interpreter.
// ---------------------------------------------------------------------------
#include "Bindings.h"

#ifndef VELMORA_MODULE_NAME
#error "VELMORA_MODULE_NAME must name the module being built (velmora_py313, velmora_py311)"
#endif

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
}
