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
    registerDirection(m); // after Key, so that Left and Right are Direction's
    registerAABB(m);
    registerHit(m);
    registerCamera(m);
    registerObject(m);
    registerScene(m);
    registerApplication(m);
}
