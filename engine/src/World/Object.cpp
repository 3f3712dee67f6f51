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
    const auto scene = liveScene();
    if (!scene)
        return;
    Transform transform = scene->getTransform(m_Id);
    transform.pos.x += offsetX;
    transform.pos.y += offsetY;
    scene->setTransform(m_Id, transform);
    pushOut(*scene, {offsetX, offsetY});
}

void Object::moveTo(float posX, float posY)
{
    const auto scene = liveScene();
    if (!scene)
        return;
    Transform transform = scene->getTransform(m_Id);
    const types::Vec2 delta{posX - transform.pos.x, posY - transform.pos.y};
    transform.pos = {posX, posY};
    scene->setTransform(m_Id, transform);
    pushOut(*scene, delta);
}

void Object::pushOut(Scene& scene, types::Vec2 delta)
{
    // Records the move, then corrects an auto-colliding object.
    const types::Vec2 correction = scene.m_Collisions.moved(m_Id, delta);
    if (correction.x == 0.0f && correction.y == 0.0f)
        return; // push-out leaves the mover's own record alone
    Transform transform = scene.getTransform(m_Id);
    transform.pos.x += correction.x;
    transform.pos.y += correction.y;
    scene.setTransform(m_Id, transform);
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

} // namespace velmora
