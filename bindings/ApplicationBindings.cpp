// ---------------------------------------------------------------------------
// Velmora :: bindings :: Application
// ---------------------------------------------------------------------------
#include "Bindings.h"

#include "High/Application.h"
#include "Input/InputManager.h"
#include "Text/UIManager.h"
#include "World/Scene.h"

#include <pybind11/stl.h>

namespace velmora::bindings {

// Creates the Python class; the functions further down reach it through declaredClass, because
// pybind11 refuses to register the same C++ type twice. Most methods are bound straight to the
// member functions. The two setters for the active scene and UI go through lambdas, since Python
// passes the object while the engine wants its m_Id. They take references, so passing None raises
// an error in Python.
void registerApplication(py::module_& m)
{
    py::class_<Application>(m, "Application")
        // Input state is process-wide: every read hands out the same
        // InputManager, which Python never owns.
        .def_property_readonly_static(
            "input",
            [](const py::object&) -> InputManager& {
                // Built at the first read and kept until the process ends. The lambda's argument
                // is the Python class, which is not needed. The reference policy stops Python from
                // copying or deleting this static object.
                static InputManager s_Input;
                return s_Input;
            },
            py::return_value_policy::reference)
        .def(py::init<std::string, std::string>(), py::arg("name"), py::arg("font"))
        .def("init", &Application::init, py::arg("win_width"), py::arg("win_height"))
        .def("should_close", &Application::shouldClose)
        .def("quit", &Application::quit)
        .def("get_now", &Application::getNow)
        .def("get_delta_time", &Application::getDeltaTime)
        .def("make_new_scene", &Application::makeNewScene)
        .def("set_active_scene",
             [](Application& app, const Scene& scene) { app.setActiveScene(scene.m_Id); }, py::arg("scene"))
        .def("get_active_scene", &Application::getActiveScene)
        .def("make_new_ui", &Application::makeNewUi)
        .def("set_active_ui", [](Application& app, const UIManager& ui) { app.setActiveUi(ui.m_Id); }, py::arg("ui"))
        .def("get_active_ui", &Application::getActiveUi)
        .def("render", &Application::render)
        .def("set_clear_color", &Application::setClearColor, py::arg("r"), py::arg("g"), py::arg("b"),
             py::arg("a"));
}

// --- Additions: window control ----------------------------------------------------

void registerWindowControl(py::module_& m)
{
    // Adds methods to the existing Application class, so registerApplication has to run first.
    declaredClass<py::class_<Application>>(m, "Application")
        .def("set_cursor_visible", &Application::setCursorVisible, py::arg("visible"))
        .def("get_window_size", &Application::getWindowSize)
        .def("get_framebuffer_size", &Application::getFramebufferSize)
        .def("set_fullscreen", &Application::setFullscreen, py::arg("fullscreen"))
        .def("is_fullscreen", &Application::isFullscreen)
        .def("set_title", &Application::setTitle, py::arg("title"));
}

// --- Additions: textures -------------------------------------------------------------

void registerTextureControl(py::module_& m)
{
    // Textures are named by path here, so a script needs no texture object to ask for a size or
    // change the filtering. The class must already be registered, as for the window control above.
    declaredClass<py::class_<Application>>(m, "Application")
        .def("get_texture_size", &Application::getTextureSize, py::arg("path"))
        .def("set_texture_filter", &Application::setTextureFilter, py::arg("path"), py::arg("smooth"));
}

} // namespace velmora::bindings
