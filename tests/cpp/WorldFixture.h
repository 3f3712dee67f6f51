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

inline MeshAsset spriteMesh(float hx, float hy)
{
    MeshAsset asset;
    asset.size = {hx, hy};
    asset.layout = {{0, 2}, {0, 2}, {0, 4}};
    asset.indices = {0, 1, 2, 2, 3, 0};
    asset.shape = MeshShape::Quad;
    return asset;
}

inline MaterialDesc spriteMaterial(const std::string& shader, bool textured)
{
    MaterialDesc desc;
    desc.shaderPath = shader;
    desc.hasTexture = textured;
    desc.texturePath = textured ? "@embed/Textures/Default" : "";
    desc.slot = textured ? 1 : 0;
    return desc;
}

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
        return scene.spawnObject(spriteMesh(hx, hy), spriteMaterial(shader, textured), {x, y}, z);
    }

    std::shared_ptr<WorldContext> context;
};

} // namespace velmora::testing
