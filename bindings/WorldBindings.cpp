// ---------------------------------------------------------------------------
// Velmora :: bindings :: world classes (Camera, Object, Scene, TextObject)
// ---------------------------------------------------------------------------
#include "Bindings.h"

#include "World/Camera.h"
#include "World/Object.h"
#include "World/Scene.h"
#include "World/TextObject.h"

#include <pybind11/stl.h>

namespace velmora::bindings {

using types::Vec2;

using ObjectClass = py::class_<Object, std::shared_ptr<Object>>;
using TextObjectClass = py::class_<TextObject, std::shared_ptr<TextObject>>;

// Creates two Python classes: Camera with its members, and Object still empty. registerObject and
// registerObjectRegions fill Object in, so this must run before both. pybind11 refuses to register
// one C++ type twice, which is why those two go through declaredClass and do not construct
// ObjectClass with a name again.
void registerCamera(py::module_& m)
{
    py::class_<Camera, std::shared_ptr<Camera>> camera(m, "Camera");
    // Registered right after Camera, as always, but before Camera's members
    // so that the signature of follow() names it.
    ObjectClass(m, "Object");
    // A Python class holds one attribute per name, so these values carry _v to stay apart from the
    // methods: zoom_v beside zoom(), follow_offset_v beside follow_offset(). The getters return by
    // value, so a pos_v kept in Python does not follow the camera's later moves.
    camera.def(py::init<>())
        .def_property_readonly("zoom_v", [](const Camera& camera) { return camera.zoomFactor; })
        .def_property_readonly("follow_offset_v", [](const Camera& camera) { return camera.followOffset; })
        .def_property_readonly("pos_v", [](const Camera& camera) { return camera.pos; })
        .def("move", &Camera::move, py::arg("offset_x"), py::arg("offset_y"))
        .def("move_to", &Camera::moveTo, py::arg("pos_x"), py::arg("pos_y"))
        .def("zoom", &Camera::zoom, py::arg("zoom"))
        .def("follow", &Camera::follow, py::arg("object"))
        .def("follow_offset", &Camera::setFollowOffset, py::arg("offset_x"), py::arg("offset_y"));
}

void registerObject(py::module_& m)
{
    // The two set_scale overloads are tried in the order they are bound. set_scale(2, 3) fits the
    // first; set_scale((2, 3)) has one argument, fails there and reaches the second, where the
    // tuple becomes a Vec2 by the conversion set up in registerVec2.
    declaredClass<ObjectClass>(m, "Object")
        .def_property_readonly("scale", &Object::getScale)
        .def_property_readonly("pos", &Object::getPos)
        .def_property_readonly("rot", &Object::getRot)
        .def_property_readonly("alive", &Object::isAlive)
        .def("use_texture", &Object::useTexture, py::arg("texture_source_path"), py::arg("slot"))
        .def("set_color", &Object::setColor, py::arg("r"), py::arg("g"), py::arg("b"), py::arg("a"))
        .def("add_collision_box", &Object::addCollisionBox, py::arg("pos_x"), py::arg("pos_y"), py::arg("size_x"),
             py::arg("size_y"))
        .def("collides_with", &Object::collidesWith, py::arg("other"))
        .def("is_colliding", &Object::isColliding)
        .def("enable_auto_collides", &Object::enableAutoCollides, py::arg("order"))
        .def("move", &Object::move, py::arg("offset_x"), py::arg("offset_y"))
        .def("move_to", &Object::moveTo, py::arg("pos_x"), py::arg("pos_y"))
        .def("rotate", &Object::rotate, py::arg("angle"))
        .def("set_rotation", &Object::setRotation, py::arg("angle"))
        .def("set_scale", py::overload_cast<float, float>(&Object::setScale), py::arg("scale_x"), py::arg("scale_y"))
        .def("set_scale", py::overload_cast<Vec2>(&Object::setScale), py::arg("scale"))
        .def("kill", &Object::kill);
}

void registerScene(py::module_& m)
{
    // This is where both Scene and TextObject come into being, so registerTextObject and
    // registerSceneWindowCoordinates, which only add members, must run later.
    py::class_<Scene, std::shared_ptr<Scene>> scene(m, "Scene");
    // Registered right after Scene, but before its members, so that the
    // signature of spawn_text_object() names it.
    TextObjectClass(m, "TextObject");
    scene.def("spawn_object",
             [](Scene& scene, float posX, float posY, float scaleX, float scaleY, const std::string& shaderSourcePath,
                bool hasTexture, int32_t zIndex) {
                 // The loose floats are paired here: 1, 2, 3, 4 become position {1, 2} and scale
                 // {3, 4}.
                 return scene.spawnQuad({posX, posY}, {scaleX, scaleY}, shaderSourcePath, hasTexture, zIndex);
             },
             py::arg("pos_x"), py::arg("pos_y"), py::arg("scale_x"),
             py::arg("scale_y"), py::arg("shader_source_path"), py::arg("has_texture"), py::arg("z_index"))
        .def("spawn_text_object", &Scene::spawnTextObject, py::arg("pos_x"), py::arg("pos_y"), py::arg("text"),
             py::arg("scale"))
        // The camera lives inside its scene: the pointer handed to Python
        // shares the scene's ownership, so the scene outlives the camera object.
        .def("get_camera", [](const std::shared_ptr<Scene>& scene) {
            // This is shared_ptr's aliasing constructor: the result points at the camera but uses
            // the scene's reference count. A shared_ptr made from the camera's address alone would
            // try to delete a camera it does not own.
            return std::shared_ptr<Camera>(scene, &scene->getCamera());
        });
}

void registerTextObject(py::module_& m)
{
    // The class type names no base, so Python sees no link to Object: a TextObject does not
    // inherit Object's bound members, and its set_scale takes one argument, not a pair.
    declaredClass<TextObjectClass>(m, "TextObject")
        .def_property_readonly("text", &TextObject::getText)
        .def_property_readonly("scale", &TextObject::getScale)
        .def_property_readonly("color", [](const TextObject& object) {
            const Color color = object.getColor();
            return py::make_tuple(color.r, color.g, color.b, color.a);
        })
        .def("set_text", &TextObject::setText, py::arg("text"))
        .def("set_scale", &TextObject::setScale, py::arg("scale"))
        .def("set_color", &TextObject::setColor, py::arg("r"), py::arg("g"), py::arg("b"), py::arg("a"));
}

// --- Additions: window coordinates -------------------------------------------------

void registerSceneWindowCoordinates(py::module_& m)
{
    using SceneClass = py::class_<Scene, std::shared_ptr<Scene>>;
    // SceneClass repeats the template arguments used in registerScene, holder included. Each
    // conversion has two forms, told apart by argument count: screen_to_world(10, 20) and
    // screen_to_world((10, 20)).
    declaredClass<SceneClass>(m, "Scene")
        .def("screen_to_world", [](const Scene& scene, float x, float y) { return scene.screenToWorld({x, y}); },
             py::arg("x"), py::arg("y"))
        .def("screen_to_world", [](const Scene& scene, Vec2 point) { return scene.screenToWorld(point); },
             py::arg("point"))
        .def("world_to_screen", [](const Scene& scene, float x, float y) { return scene.worldToScreen({x, y}); },
             py::arg("x"), py::arg("y"))
        .def("world_to_screen", [](const Scene& scene, Vec2 point) { return scene.worldToScreen(point); },
             py::arg("point"));
}

// --- Additions: texture regions ----------------------------------------------------

void registerObjectRegions(py::module_& m)
{
    // Adds to the Object class that registerCamera created. The region property has no setter, so
    // Python changes it through set_region with four separate values.
    declaredClass<ObjectClass>(m, "Object")
        .def("set_region", &Object::setRegion, py::arg("x"), py::arg("y"), py::arg("width"), py::arg("height"))
        .def_property_readonly("region", &Object::getRegion);
}

} // namespace velmora::bindings
