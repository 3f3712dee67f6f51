// ---------------------------------------------------------------------------
// Velmora :: World :: Object (implementation)
// ---------------------------------------------------------------------------
#include "Object.h"

#include "World/Scene.h"

namespace velmora {

std::shared_ptr<Scene> Object::liveScene() const
{
    std::shared_ptr<Scene> scene = m_Scene.lock();
    if (scene && scene->hasObject(m_Id))
        return scene;
    return nullptr;
}

namespace {

// A part of the object's transform, or `fallback` when it is not alive.
template <typename Part, typename Read>
Part readTransform(const std::shared_ptr<Scene>& scene, uint32_t id, Part fallback, Read&& read)
{
    const Transform* transform = scene ? scene->findTransform(id) : nullptr;
    return transform ? read(*transform) : fallback;
}

} // namespace

types::Vec2 Object::getPos() const
{
    return readTransform(m_Scene.lock(), m_Id, types::Vec2{}, [](const Transform& t) { return t.pos; });
}

float Object::getRot() const
{
    return readTransform(m_Scene.lock(), m_Id, 0.0f, [](const Transform& t) { return t.rot; });
}

types::Vec2 Object::getScale() const
{
    return readTransform(m_Scene.lock(), m_Id, types::Vec2{}, [](const Transform& t) { return t.scale; });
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
    writeIf([&](Scene& scene) { scene.moveObject(m_Id, {offsetX, offsetY}, true); });
}

void Object::moveTo(float posX, float posY)
{
    writeIf([&](Scene& scene) { scene.moveObject(m_Id, {posX, posY}, false); });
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
    if (const auto scene = liveScene())
        scene->useTexture(m_Id, textureSourcePath, slot);
}

void Object::addCollisionBox(float posX, float posY, float sizeX, float sizeY)
{
    if (const auto scene = liveScene()) {
        scene->m_Collisions.addBox(m_Id, collision::AABB{{posX, posY}, sizeX, sizeY});
        scene->m_Collisions.markMoved(m_Id);
    }
}

bool Object::collidesWith(const Object& other) const
{
    const auto scene = liveScene();
    // Ids are unique per scene only: the other object must live in this one.
    if (!scene || !scene->hasObject(other.m_Id) || other.m_Scene.lock() != scene)
        return false;
    return scene->m_Collisions.collidesWith(m_Id, other.m_Id).collision;
}

std::vector<collision::Hit> Object::isColliding() const
{
    // A killed object of a living scene has no boxes left: the lookup's
    // error tells the script so. Only a vanished scene answers quietly.
    const auto scene = m_Scene.lock();
    if (!scene)
        return {collision::Hit{}};
    return scene->m_Collisions.isColliding(m_Id);
}

void Object::enableAutoCollides(int32_t order)
{
    if (const auto scene = liveScene())
        scene->m_Collisions.setAutoOrder(m_Id, order);
}

void Object::kill()
{
    if (const auto scene = liveScene())
        scene->removeObject(m_Id);
}

// --- Additions: texture regions ----------------------------------------------

void Object::setRegion(float x, float y, float width, float height)
{
    if (const auto scene = liveScene())
        scene->setRegion(m_Id, Scene::Region{x, y, width, height});
}

std::tuple<float, float, float, float> Object::getRegion() const
{
    const auto scene = liveScene();
    if (!scene)
        return {0.0f, 0.0f, 0.0f, 0.0f};
    const Scene::Region region = scene->getRegion(m_Id);
    return {region.x, region.y, region.width, region.height};
}

} // namespace velmora
