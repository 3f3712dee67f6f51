// ---------------------------------------------------------------------------
// Velmora :: World :: Camera (implementation)
// ---------------------------------------------------------------------------
#include "Camera.h"

#include "Object.h"
#include "Scene.h"

#include <glm/gtc/matrix_transform.hpp>

#include <cmath>

namespace velmora {

float lerpExact(float a, float b, float t)
{
    if (t == 1.0f)
        return b;
    return a + t * (b - a);
}

void Camera::move(float offsetX, float offsetY)
{
    pos.x += offsetX;
    pos.y += offsetY;
}

void Camera::moveTo(float posX, float posY)
{
    pos = {posX, posY};
}

void Camera::follow(const Object& object)
{
    followTarget = object.getId();
    followScene = object.getScene();
    following = true;
}

void Camera::setViewSize(float viewWidth, float viewHeight)
{
    right = viewWidth * 0.5f;
    left = -viewWidth * 0.5f;
    top = viewHeight * 0.5f;
    bottom = -viewHeight * 0.5f;
    projection = glm::ortho(left, right, bottom, top, -1.0f, 1.0f);
}

void Camera::approach(types::Vec2 goal, float dt)
{
    const float k = std::exp(-followSpeed * dt);
    const float t = 1.0f - k;
    pos.x = lerpExact(pos.x, goal.x, t);
    pos.y = lerpExact(pos.y, goal.y, t);
}

void Camera::updateView()
{
    const glm::mat4 scale = glm::scale(glm::mat4(1.0f), glm::vec3(zoomFactor, zoomFactor, zoomFactor));
    view = glm::translate(scale, glm::vec3(-pos.x, -pos.y, 0.0f));
}

bool Camera::followsIn(const Scene& scene) const
{
    const std::shared_ptr<Scene> followed = followScene.lock();
    return followed.get() == &scene;
}

ViewBox Camera::viewBox() const
{
    const float halfW = (right - left) * 0.5f / zoomFactor;
    const float halfH = (top - bottom) * 0.5f / zoomFactor;
    return ViewBox{pos.x - halfW, pos.x + halfW, pos.y - halfH, pos.y + halfH};
}

} // namespace velmora
