// A world context on the shared test window, with helpers to spawn sprites
// the way the Python module does.
#pragma once

#include "GLTestContext.h"
#include "World/Object.h"
#include "World/Scene.h"
#include "World/WorldContext.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace velmora::testing {

class WorldTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(ensureGLContext(), nullptr);
        context = std::make_shared<WorldContext>();
        context->m_Materials.loadNoTexture();
    }

    std::shared_ptr<Scene> makeScene(int32_t id) { return std::make_shared<Scene>(context, id); }

    std::shared_ptr<Object> spawn(Scene& scene, float x, float y, int32_t z = 0, bool textured = false,
                                  float hx = 10, float hy = 10)
    {
        const char* shader = textured ? "@embed/Shaders/Texture" : "@embed/Shaders/Basic";
        return scene.spawnObject(makeQuadAsset(hx, hy), makeSpriteMaterial(shader, textured), {x, y}, z);
    }

    std::shared_ptr<WorldContext> context;
};

} // namespace velmora::testing
