// MaterialManager: handle numbering, sharing by path, the empty texture,
// errors and clear().
#include "WorldFixture.h"

#include <functional>
#include <stdexcept>

namespace velmora {
namespace {


std::string errorOf(const std::function<void()>& call)
{
    try {
        call();
    } catch (const std::exception& error) {
        return error.what();
    }
    return "no error";
}

class MaterialManagerTest : public testing::WorldTest {
protected:
    MaterialManager& materials() { return context->m_Materials; }

    const Material& build(uint32_t id, const MaterialDesc& desc)
    {
        materials().registerDesc(desc, id);
        materials().buildMaterial(id);
        return materials().getMaterial(id);
    }
};

TEST_F(MaterialManagerTest, ShadersAndTexturesAreSharedByPathAndNumberedFromOne)
{
    const Material a = build(1, makeSpriteMaterial("@embed/Shaders/Texture", true));
    const Material b = build(2, makeSpriteMaterial("@embed/Shaders/Texture", true));
    const Material c = build(3, makeSpriteMaterial("@embed/Shaders/Basic", false));
    EXPECT_EQ(a.shader, 1u);
    EXPECT_EQ(a.texture, 1u);
    EXPECT_EQ(b.shader, 1u);
    EXPECT_EQ(b.texture, 1u);
    EXPECT_EQ(c.shader, 2u);
    EXPECT_EQ(c.texture, 0u);
    EXPECT_EQ(materials().getTexture(1).getWidth(), 500);
    EXPECT_NE(materials().getShader(2).getRendererID(), 0u);
}

TEST_F(MaterialManagerTest, UntexturedMaterialIgnoresItsTexturePath)
{
    MaterialDesc desc = makeSpriteMaterial("@embed/Shaders/Basic", false);
    desc.texturePath = "@embed/Textures/Default";
    EXPECT_EQ(build(1, desc).texture, MaterialManager::kNoTexture);
    EXPECT_EQ(materials().getTexture(0).getWidth(), 500); // loaded by loadNoTexture
}

TEST_F(MaterialManagerTest, EmptyTexturePathBecomesTheEmptyTextureAndIsShared)
{
    MaterialDesc desc = makeSpriteMaterial("@embed/Shaders/Texture", true);
    desc.texturePath.clear();
    const Material first = build(1, desc);
    const Material second = build(2, desc);
    EXPECT_EQ(materials().getDesc(1).texturePath, "@embed/Textures/No");
    EXPECT_EQ(first.texture, 1u);
    EXPECT_EQ(second.texture, 1u);
}

TEST_F(MaterialManagerTest, MissingHandlesThrowTheirMessages)
{
    EXPECT_EQ(errorOf([&] { materials().getMaterial(42); }), "[Material Manager] Invalid MaterialHandle provided (42).");
    EXPECT_EQ(errorOf([&] { materials().getShader(9); }), "[Material Manager] Invalid ShaderHandle provided (9).");
    EXPECT_EQ(errorOf([&] { materials().getTexture(9); }), "[Material Manager] Invalid TextureHandle provided (9).");
    EXPECT_EQ(errorOf([&] { materials().getDesc(5); }), "[Material Manager] Invalid MaterialHandle provided.");
    EXPECT_EQ(errorOf([&] { materials().buildMaterial(5); }), "[Material Manager] Invalid MaterialHandle provided.");
}

TEST_F(MaterialManagerTest, UnreadableShaderUsesUpItsNumberAndStoresNothing)
{
    materials().registerDesc(makeSpriteMaterial("no/such/file.shader", false), 1);
    EXPECT_EQ(errorOf([&] { materials().buildMaterial(1); }),
              "[OpenGL Shader Processing] Could not open shader file: no/such/file.shader");
    EXPECT_NO_THROW(materials().getDesc(1));
    EXPECT_THROW(materials().getMaterial(1), std::runtime_error);
    EXPECT_EQ(build(2, makeSpriteMaterial("@embed/Shaders/Basic", false)).shader, 2u);
}

TEST_F(MaterialManagerTest, ClearStartsOverWithALoadedEmptyTexture)
{
    build(1, makeSpriteMaterial("@embed/Shaders/Texture", true));
    build(2, makeSpriteMaterial("@embed/Shaders/Basic", false));
    materials().clear();
    EXPECT_THROW(materials().getMaterial(1), std::runtime_error);
    EXPECT_THROW(materials().getShader(1), std::runtime_error);
    EXPECT_EQ(materials().getTexture(0).getWidth(), 500);
    const Material again = build(3, makeSpriteMaterial("@embed/Shaders/Basic", true));
    EXPECT_EQ(again.shader, 1u);
    EXPECT_EQ(again.texture, 1u);
}

} // namespace
} // namespace velmora
