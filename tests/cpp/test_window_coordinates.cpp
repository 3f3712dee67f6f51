// Window coordinates: a scene's conversions between the window (as the mouse
// reports it: from the top-left corner, y down) and the world, checked
// against the very matrices a frame draws with, carried through the
// viewport to framebuffer pixels and scaled to the window, also where the
// framebuffer is denser than the window.
#include "WorldFixture.h"

#include "High/Application.h"

#include <glm/mat4x4.hpp>
#include <glm/vec4.hpp>

#include <cmath>
#include <limits>
#include <stdexcept>

namespace velmora {
namespace {

using WindowCoordinates = testing::WorldTest;
using types::Vec2;
using types::WindowSizes;

// Where drawing puts a world point, in window coordinates: clip space by the
// camera's projection x view, the viewport over the framebuffer, then the
// framebuffer's pixels scaled to the window's units with y turned down.
Vec2 drawnAt(const Camera& camera, const WindowSizes& sizes, Vec2 world)
{
    const glm::vec4 clip = camera.projection * camera.view * glm::vec4(world.x, world.y, 0.0f, 1.0f);
    const double pixelX = (clip.x / clip.w + 1.0) * 0.5 * sizes.framebufferWidth;
    const double pixelUp = (clip.y / clip.w + 1.0) * 0.5 * sizes.framebufferHeight;
    const double x = pixelX * sizes.windowWidth / sizes.framebufferWidth;
    const double y = sizes.windowHeight - pixelUp * sizes.windowHeight / sizes.framebufferHeight;
    return {static_cast<float>(x), static_cast<float>(y)};
}

// A frame's camera update for the context's current framebuffer.
void updateAsAFrameDoes(Scene& scene, const WindowSizes& sizes, float dt = 0.0f)
{
    float viewWidth = 0, viewHeight = 0;
    ASSERT_TRUE(computeViewSize(sizes.framebufferWidth, sizes.framebufferHeight, viewWidth, viewHeight));
    scene.updateCamera(viewWidth, viewHeight, dt);
}

struct CameraCase {
    const char* what;
    WindowSizes sizes;
    Vec2 pos;
    float zoom;
};

const CameraCase cameraCases[] = {
    {"window = framebuffer, camera at rest", {320, 240, 320, 240}, {0, 0}, 1.0f},
    {"moved and zoomed in", {800, 600, 800, 600}, {-137.5f, 42.25f}, 2.5f},
    {"zoomed out, a tall window", {300, 900, 300, 900}, {1000, -2000}, 0.3f},
    {"high density: the framebuffer has twice the window's pixels", {400, 300, 800, 600}, {12, -7}, 1.75f},
    {"high density, odd sizes", {641, 479, 1602, 1197}, {-3.5f, 9}, 0.8f},
    {"flipped by a negative zoom", {320, 240, 320, 240}, {5, 5}, -2.0f},
};

TEST_F(WindowCoordinates, WorldToScreenIsWhereTheFrameDrawsAndScreenToWorldIsItsInverse)
{
    auto scene = makeScene(0);
    const Vec2 worldPoints[] = {{0, 0}, {10, 20}, {-95.5f, 60.25f}, {1000, -2000}, {333.3f, -0.1f}};
    for (const CameraCase& c : cameraCases) {
        SCOPED_TRACE(c.what);
        context->m_WindowSizes = c.sizes;
        scene->m_Camera.moveTo(c.pos.x, c.pos.y);
        scene->m_Camera.zoom(c.zoom);
        updateAsAFrameDoes(*scene, c.sizes);
        for (const Vec2 world : worldPoints) {
            const Vec2 expected = drawnAt(scene->m_Camera, c.sizes, world);
            const Vec2 screen = scene->worldToScreen(world);
            // The matrices are single precision: a few thousandths of a unit.
            EXPECT_NEAR(screen.x, expected.x, 2e-3 * std::max(1.0f, std::abs(expected.x) / 1000));
            EXPECT_NEAR(screen.y, expected.y, 2e-3 * std::max(1.0f, std::abs(expected.y) / 1000));
            const Vec2 back = scene->screenToWorld(screen);
            const float tolerance = 1e-5f * (std::abs(world.x) + std::abs(world.y) + 1000.0f);
            EXPECT_NEAR(back.x, world.x, tolerance);
            EXPECT_NEAR(back.y, world.y, tolerance);
        }
        // The window's corners are the view's corners.
        const float halfWidth = (scene->m_Camera.right - scene->m_Camera.left) * 0.5f / c.zoom;
        const Vec2 topLeft = scene->screenToWorld({0, 0});
        const Vec2 bottomRight = scene->screenToWorld(
            {static_cast<float>(c.sizes.windowWidth), static_cast<float>(c.sizes.windowHeight)});
        EXPECT_NEAR(topLeft.x, c.pos.x - halfWidth, 1e-3);
        EXPECT_NEAR(topLeft.y, c.pos.y + 100.0f / c.zoom, 1e-3);
        EXPECT_NEAR(bottomRight.x, c.pos.x + halfWidth, 1e-3);
        EXPECT_NEAR(bottomRight.y, c.pos.y - 100.0f / c.zoom, 1e-3);
    }
}

TEST_F(WindowCoordinates, FollowTheCameraWhereItGlidesAndTheSizeAsSoonAsItIsReported)
{
    auto scene = makeScene(0);
    auto target = spawn(*scene, 100, 50);
    context->m_WindowSizes = {320, 240, 320, 240};
    scene->m_Camera.follow(*target);
    updateAsAFrameDoes(*scene, context->m_WindowSizes, 0.1f);
    // The camera glided part of the way: the centre of the window shows
    // where it is now, not where it is heading.
    const Vec2 centre = scene->screenToWorld({160, 120});
    EXPECT_NEAR(centre.x, scene->m_Camera.pos.x, 1e-4);
    EXPECT_NEAR(centre.y, scene->m_Camera.pos.y, 1e-4);
    EXPECT_GT(centre.x, 1.0f);
    EXPECT_LT(centre.x, 99.0f);

    // A resize reported between frames applies at once: the view keeps its
    // 200 units of height and widens with the framebuffer.
    context->m_WindowSizes = {640, 240, 640, 240};
    const Vec2 right = scene->screenToWorld({640, 120});
    EXPECT_NEAR(right.x - scene->m_Camera.pos.x, 200.0f * 640 / 240 / 2, 1e-3);
}

TEST_F(WindowCoordinates, AnInactiveSceneConvertsThroughItsOwnCamera)
{
    auto playing = makeScene(0);
    auto waiting = makeScene(1);
    context->m_WindowSizes = {320, 240, 320, 240};
    waiting->m_Inactive = true;
    waiting->m_Camera.moveTo(500, 500);
    waiting->m_Camera.zoom(4);
    updateAsAFrameDoes(*playing, context->m_WindowSizes);
    // Never updated while inactive, yet the conversion is the view it will
    // draw once chosen.
    const Vec2 corner = waiting->screenToWorld({0, 0});
    EXPECT_NEAR(corner.x, 500 - 200.0 * 320 / 240 / 2 / 4, 1e-3);
    EXPECT_NEAR(corner.y, 500 + 100.0 / 4, 1e-3);
    waiting->m_Inactive = false;
    updateAsAFrameDoes(*waiting, context->m_WindowSizes);
    const Vec2 drawn = drawnAt(waiting->m_Camera, context->m_WindowSizes, corner);
    EXPECT_NEAR(drawn.x, 0.0f, 1e-3);
    EXPECT_NEAR(drawn.y, 0.0f, 1e-3);
}

TEST_F(WindowCoordinates, WithoutAreaTheCentreStandsForTheWindow)
{
    auto scene = makeScene(0);
    scene->m_Camera.moveTo(7, -3);
    for (const WindowSizes sizes : {WindowSizes{}, WindowSizes{320, 0, 320, 0}, WindowSizes{320, 240, 0, 0}}) {
        context->m_WindowSizes = sizes;
        const Vec2 world = scene->screenToWorld({100, 100});
        EXPECT_EQ(world.x, 7.0f);
        EXPECT_EQ(world.y, -3.0f);
        const Vec2 screen = scene->worldToScreen({50, 50});
        EXPECT_EQ(screen.x, 0.0f);
        EXPECT_EQ(screen.y, 0.0f);
    }
}

TEST_F(WindowCoordinates, WhatHasNoAnswerRaisesInsteadOfReturningNaN)
{
    auto scene = makeScene(0);
    context->m_WindowSizes = {320, 240, 320, 240};
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    EXPECT_THROW(scene->screenToWorld({nan, 0}), std::invalid_argument);
    EXPECT_THROW(scene->screenToWorld({0, inf}), std::invalid_argument);
    EXPECT_THROW(scene->worldToScreen({-inf, 0}), std::invalid_argument);
    EXPECT_THROW(scene->worldToScreen({0, nan}), std::invalid_argument);

    scene->m_Camera.zoom(0);
    try {
        scene->screenToWorld({10, 10});
        FAIL() << "no exception";
    } catch (const std::invalid_argument& error) {
        EXPECT_NE(std::string(error.what()).find("zoom is 0"), std::string::npos) << error.what();
    }
    // Every world point is drawn at the centre then.
    const Vec2 centre = scene->worldToScreen({123, -45});
    EXPECT_EQ(centre.x, 160.0f);
    EXPECT_EQ(centre.y, 120.0f);

    for (const auto& [zoom, x] : {std::pair{nan, 0.0f}, std::pair{inf, 0.0f}, std::pair{1.0f, nan}}) {
        scene->m_Camera.zoom(zoom);
        scene->m_Camera.moveTo(x, 0);
        EXPECT_THROW(scene->screenToWorld({1, 1}), std::invalid_argument);
        EXPECT_THROW(scene->worldToScreen({1, 1}), std::invalid_argument);
    }
}

} // namespace
} // namespace velmora
