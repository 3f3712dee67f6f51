// ---------------------------------------------------------------------------
// Velmora :: World :: Object
//
// The handle of one sprite: a weak reference to its scene and its id. All
// state lives in the scene's registries; a handle whose object or scene is
// gone reads neutral defaults and ignores writes.
// ---------------------------------------------------------------------------
#pragma once

#include "Collision/AABB.h"
#include "Types/Vec2.h"
#include "World/SceneHandle.h"

#include <cstdint>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace velmora {

class Object : public SceneHandle {
public:
    Object(std::weak_ptr<Scene> scene, uint32_t id) : SceneHandle(std::move(scene), id) {}

    types::Vec2 getPos() const;
    float getRot() const;
    types::Vec2 getScale() const;
    bool isAlive() const;

    void move(float offsetX, float offsetY);
    void moveTo(float posX, float posY);
    void rotate(float angle);
    void setRotation(float angle);
    void setScale(float scaleX, float scaleY);
    void setScale(types::Vec2 scale) { setScale(scale.x, scale.y); }
    void setColor(float r, float g, float b, float a);
    void useTexture(const std::string& textureSourcePath, int32_t slot);
    void kill();

    // Collision: boxes are object-local (offset from the position, half
    // extents) and ignore rotation and scale.
    void addCollisionBox(float posX, float posY, float sizeX, float sizeY);
    // Whether the two objects' boxes touch; false for a dead object or one
    // of another scene. Throws when either has no box.
    bool collidesWith(const Object& other) const;
    // This frame's contacts with nearby objects (one empty hit when none).
    std::vector<collision::Hit> isColliding() const;
    // From now on each move pushes this object out of what it walks into, or
    // pushes objects of a lower order out of its way.
    void enableAutoCollides(int32_t order);

    // --- Additions: texture regions ------------------------------------------
    // See Scene::setRegion; ignored for a dead object, which reads (0, 0, 0, 0).
    void setRegion(float x, float y, float width, float height);
    std::tuple<float, float, float, float> getRegion() const;

private:
    // The scene, locked, when this object is still in it; null otherwise.
    std::shared_ptr<Scene> liveScene() const;
    template <typename Change>
    void changeTransform(Change&& change);
};

} // namespace velmora
