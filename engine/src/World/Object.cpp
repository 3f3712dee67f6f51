// ---------------------------------------------------------------------------
// Velmora :: World :: Object (implementation)
// ---------------------------------------------------------------------------
#include "Object.h"

#include "World/Scene.h"
#include "World/WorldContext.h"

namespace velmora {

std::shared_ptr<Scene> Object::liveScene() const
{
    std::shared_ptr<Scene> scene = m_Scene.lock();
    if (scene && scene->hasObject(m_Id))
        return scene;
    return nullptr;
}

types::Vec2 Object::getPos() const
{
    const auto scene = liveScene();
    return scene ? scene->getTransform(m_Id).pos : types::Vec2{};
}

float Object::getRot() const
{
    const auto scene = liveScene();
    return scene ? scene->getTransform(m_Id).rot : 0.0f;
}

types::Vec2 Object::getScale() const
{
    const auto scene = liveScene();
    return scene ? scene->getTransform(m_Id).scale : types::Vec2{};
}

template <typename Change>
void Object::changeTransform(Change&& change)
{
    // Read, change one part, write the whole record back (the scene ignores
    // the write while it is inactive).
    if (const auto scene = liveScene()) {
        Transform transform = scene->getTransform(m_Id);
        change(transform);
        scene->setTransform(m_Id, transform);
    }
}

bool Object::isAlive() const
{
    return liveScene() != nullptr;
}

void Object::move(float offsetX, float offsetY)
{
    changeTransform([&](Transform& transform) {
        transform.pos.x += offsetX;
        transform.pos.y += offsetY;
    });
}

void Object::moveTo(float posX, float posY)
{
    changeTransform([&](Transform& transform) { transform.pos = {posX, posY}; });
}

void Object::rotate(float angle)
{
    changeTransform([&](Transform& transform) { transform.rot += angle; });
}

void Object::setRotation(float angle)
{
    changeTransform([&](Transform& transform) { transform.rot = angle; });
}

void Object::setScale(float scaleX, float scaleY)
{
    changeTransform([&](Transform& transform) { transform.scale = {scaleX, scaleY}; });
}

void Object::setColor(float r, float g, float b, float a)
{
    if (const auto scene = liveScene())
        scene->setObjectColor(m_Id, Color{r, g, b, a});
}

void Object::useTexture(const std::string& textureSourcePath, int32_t slot)
{
    if (const auto scene = liveScene()) {
        MaterialManager& materials = scene->getContext().m_Materials;
        // The object's material handle is its id.
        materials.setTexture(m_Id, textureSourcePath, slot);
        materials.buildMaterial(m_Id);
        scene->refreshMaterial(m_Id);
    }
}

void Object::kill()
{
    if (const auto scene = liveScene())
        scene->removeObject(m_Id);
}

} // namespace velmora
