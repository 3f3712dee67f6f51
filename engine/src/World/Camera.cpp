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
    // Rounding can keep a + (b - a) from giving b: with a = 1e8 and b = 1 the difference rounds to
    // -1e8, and the sum would be 0.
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

// Only the id and a weak scene reference are kept, so following does not keep the scene alive;
// Scene::updateCamera looks the object up on each call.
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
    // The band is centred on zero, because pos enters through the view matrix alone.
    projection = glm::ortho(left, right, bottom, top, -1.0f, 1.0f);
}

void Camera::approach(types::Vec2 goal, float dt)
{
    // With followSpeed 5 and dt 0.1, k is about 0.607, so a camera at 0 heading for 100 reaches
    // 39.3; a second such step leaves 36.8 to go, as one step of 0.2 would.
    const float k = std::exp(-followSpeed * dt);
    const float t = 1.0f - k;
    pos.x = lerpExact(pos.x, goal.x, t);
    pos.y = lerpExact(pos.y, goal.y, t);
}

void Camera::updateView()
{
    const glm::mat4 scale = glm::scale(glm::mat4(1.0f), glm::vec3(zoomFactor, zoomFactor, zoomFactor));
    // glm::translate multiplies on the right, so a point is shifted by -pos first and scaled
    // after: at zoom 2 with pos.x 10, world x 15 lands at 10.
    view = glm::translate(scale, glm::vec3(-pos.x, -pos.y, 0.0f));
}

bool Camera::followsIn(const Scene& scene) const
{
    const std::shared_ptr<Scene> followed = followScene.lock();
    // A scene that is gone locks to null, which never equals the address of a live one.
    return followed.get() == &scene;
}

ViewBox Camera::viewBox() const
{
    // A 400 by 200 view at zoom 2 has halves of 100 and 50, so a camera at (10, 0) sees x from -90
    // to 110.
    const float halfW = (right - left) * 0.5f / zoomFactor;
    const float halfH = (top - bottom) * 0.5f / zoomFactor;
    return ViewBox{pos.x - halfW, pos.x + halfW, pos.y - halfH, pos.y + halfH};
}

// --- Additions: window coordinates --------------------------------------------

bool viewSizeFor(int framebufferWidth, int framebufferHeight, float& viewWidth, float& viewHeight)
{
    if (framebufferWidth <= 0 || framebufferHeight <= 0)
        return false;
    viewHeight = 200.0f;
    viewWidth = static_cast<float>(static_cast<double>(framebufferWidth) / static_cast<double>(framebufferHeight))
                * 200.0f;
    return true;
}

// Drawing maps a world point p to normalised device coordinates
// zoom * (p - pos) / (view size / 2) (the projection's band and the view's
// scale and translation), then the viewport spreads -1..1 over the
// framebuffer, which covers the window exactly. In window units, with y
// turned downwards: x = (1/2 + zoom (p.x - pos.x) / viewWidth) * windowWidth,
// y = (1/2 - zoom (p.y - pos.y) / viewHeight) * windowHeight.
bool Camera::worldToWindow(types::Vec2 world, const types::WindowSizes& sizes, types::Vec2& window) const
{
    float viewWidth = 0.0f;
    float viewHeight = 0.0f;
    if (!sizes.hasArea() || !viewSizeFor(sizes.framebufferWidth, sizes.framebufferHeight, viewWidth, viewHeight))
        return false;
    const double zoom = zoomFactor;
    // With pos (0, 0) and zoom 1 in an 800 by 600 window, world (0, 50) lands at x 400 and y (0.5
    // - 50 / 200) * 600 = 150.
    const double x = (0.5 + zoom * (static_cast<double>(world.x) - pos.x) / viewWidth) * sizes.windowWidth;
    const double y = (0.5 - zoom * (static_cast<double>(world.y) - pos.y) / viewHeight) * sizes.windowHeight;
    window = {static_cast<float>(x), static_cast<float>(y)};
    return true;
}

bool Camera::windowToWorld(types::Vec2 window, const types::WindowSizes& sizes, types::Vec2& world) const
{
    float viewWidth = 0.0f;
    float viewHeight = 0.0f;
    if (!sizes.hasArea() || !viewSizeFor(sizes.framebufferWidth, sizes.framebufferHeight, viewWidth, viewHeight)
        || zoomFactor == 0.0f)
        return false;
    const double zoom = zoomFactor;
    const double x = pos.x + (static_cast<double>(window.x) / sizes.windowWidth - 0.5) * viewWidth / zoom;
    // Window y 150 of 600 gives 0.25 - 0.5 = -0.25, times 200 is -50, and subtracting it turns y
    // upwards again: 50 above pos.y.
    const double y = pos.y - (static_cast<double>(window.y) / sizes.windowHeight - 0.5) * viewHeight / zoom;
    world = {static_cast<float>(x), static_cast<float>(y)};
    return true;
}

} // namespace velmora
