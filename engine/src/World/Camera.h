// ---------------------------------------------------------------------------
// Velmora :: World :: Camera
//
// What part of the world is on screen: an orthographic band 200 units tall at
// zoom 1, centred on pos, magnified by zoomFactor, optionally gliding after
// one object. The owning scene recomputes the matrices once per frame.
// ---------------------------------------------------------------------------
#pragma once

#include "Types/DrawData.h"
#include "Types/Vec2.h"
#include "Types/WindowSizes.h"

#include <glm/mat4x4.hpp>

#include <cstdint>
#include <memory>

namespace velmora {

class Object;
class Scene;

struct Camera {
    glm::mat4 projection{0.0f};
    glm::mat4 view{1.0f};
    types::Vec2 pos;
    float left = 0.0f;
    float right = 0.0f;
    float top = 0.0f;
    float bottom = 0.0f;
    float zoomFactor = 1.0f;
    float followSpeed = 5.0f;
    // The followed object's id, while `following`: every id can be followed,
    // the last one of scene 255 (0xFFFFFFFF) too.
    uint32_t followTarget = 0;
    bool following = false;
    std::weak_ptr<Scene> followScene; // the followed object's scene
    types::Vec2 followOffset;

    void move(float offsetX, float offsetY);
    void moveTo(float posX, float posY);
    void zoom(float zoom) { zoomFactor = zoom; }
    void follow(const Object& object);
    void setFollowOffset(float offsetX, float offsetY) { followOffset = {offsetX, offsetY}; }
    void stopFollowing() { following = false; }
    bool isFollowing(uint32_t id) const { return following && followTarget == id; }
    // Whether the followed object belongs to this scene.
    bool followsIn(const Scene& scene) const;

    // Sets the band for a view of the given size and rebuilds the projection.
    void setViewSize(float viewWidth, float viewHeight);
    // Glides pos towards goal; the remaining distance shrinks by
    // e^(-followSpeed * dt) whatever the frame rate.
    void approach(types::Vec2 goal, float dt);
    // view = scale(zoomFactor) * translate(-pos).
    void updateView();
    // What culling sees: the band around pos, shrunk by the zoom.
    ViewBox viewBox() const;

    // --- Additions: window coordinates ----------------------------------------
    // Window coordinates are what the mouse reports: from the window's
    // top-left corner, y down, in window units (a framebuffer pixel each,
    // except on high-density displays). The view is the one a frame draws in
    // a window of these sizes with the camera as it stands: its band follows
    // the framebuffer's aspect ratio, pos and zoomFactor as they are now.
    // Computed in double precision. False, leaving the output alone, when
    // the window has no area.
    bool worldToWindow(types::Vec2 world, const types::WindowSizes& sizes, types::Vec2& window) const;
    // The inverse; also false when zoomFactor is 0 (every point is drawn at
    // the centre, so no point lies under any other pixel).
    bool windowToWorld(types::Vec2 window, const types::WindowSizes& sizes, types::Vec2& world) const;
};

// The view a framebuffer of this size shows at zoom 1: 200 world units tall,
// as wide as the framebuffer's aspect ratio (the quotient in double
// precision, then a float). False while the framebuffer has no area.
bool viewSizeFor(int framebufferWidth, int framebufferHeight, float& viewWidth, float& viewHeight);

// lerp that returns exactly b at t == 1 and exactly a at t == 0.
float lerpExact(float a, float b, float t);

} // namespace velmora
