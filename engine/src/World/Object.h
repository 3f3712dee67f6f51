// ---------------------------------------------------------------------------
// Velmora :: World :: Object
//
// The handle of one sprite: a weak reference to its scene and its id. All
// state lives in the scene's registries; a handle whose object or scene is
// gone reads neutral defaults and ignores writes.
// ---------------------------------------------------------------------------
#pragma once

#include "Types/Vec2.h"

#include <cstdint>
#include <memory>
#include <string>

namespace velmora {

class Scene;

class Object {
public:
    Object(const std::shared_ptr<Scene>& scene, uint32_t id) : m_Scene(scene), m_Id(id) {}

    uint32_t getId() const { return m_Id; }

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

private:
    // The scene, locked, when this object is still in it; null otherwise.
    std::shared_ptr<Scene> liveScene() const;
    template <typename Change>
    void changeTransform(Change&& change);

    std::weak_ptr<Scene> m_Scene;
    uint32_t m_Id;
};

} // namespace velmora
