// MaterialManager: shaders and textures cached by path, handle numbering,
// the empty texture, errors and clear().
#include "WorldFixture.h"

#include <stb_image_write.h>

#include <functional>
#include <stdexcept>
#include <vector>

namespace velmora {
namespace {

// Returns the message of what the call throws, or "no error" when it returns normally, so a
// missing exception shows up as a plain string mismatch. Anything not derived from std::exception
// passes through and fails the test.
std::string errorOf(const std::function<void()>& call)
{
    try {
        call();
    } catch (const std::exception& error) {
        return error.what();
    }
    return "no error";
}

// The handle numbers expected below count from 1, so each test depends on the context starting
// with a manager that has handed out none.
class MaterialManagerTest : public testing::WorldTest {
protected:
    MaterialManager& materials() { return context->m_Materials; }
};

TEST_F(MaterialManagerTest, ShadersAndTexturesAreSharedByPathAndNumberedFromOne)
{
    const Material a = materials().buildMaterial(makeSpriteMaterial("@embed/Shaders/Texture", true));
    const Material b = materials().buildMaterial(makeSpriteMaterial("@embed/Shaders/Texture", true));
    const Material c = materials().buildMaterial(makeSpriteMaterial("@embed/Shaders/Basic", false));
    // Shaders and textures are numbered separately: a and b share shader 1 and texture 1, while c
    // brings a second shader path and gets 2. Being untextured, c gets texture 0, which adds
    // nothing to the texture count.
    EXPECT_EQ(a.shader, 1u);
    EXPECT_EQ(a.texture, 1u);
    EXPECT_EQ(b.shader, 1u);
    EXPECT_EQ(b.texture, 1u);
    EXPECT_EQ(c.shader, 2u);
    EXPECT_EQ(c.texture, 0u);
    EXPECT_EQ(materials().getTexture(1).getWidth(), 500);
    EXPECT_NE(materials().getShader(2).getRendererID(), 0u);
    EXPECT_EQ(materials().getShaderCount(), 2u);
    EXPECT_EQ(materials().getTextureCount(), 1u);
}

TEST_F(MaterialManagerTest, UntexturedMaterialIgnoresItsTexturePath)
{
    MaterialDesc desc = makeSpriteMaterial("@embed/Shaders/Basic", false);
    // The path is set while the material is still marked untextured: the flag decides, not the
    // path.
    desc.texturePath = "@embed/Textures/Default";
    EXPECT_EQ(materials().buildMaterial(desc).texture, MaterialManager::kNoTexture);
    EXPECT_EQ(materials().getTextureCount(), 0u); // nothing was loaded for it
    EXPECT_EQ(materials().getTexture(0).getWidth(), 500); // loaded by loadNoTexture
}

TEST_F(MaterialManagerTest, EmptyTexturePathBecomesTheEmptyTexturesImageAndIsShared)
{
    MaterialDesc desc = makeSpriteMaterial("@embed/Shaders/Texture", true);
    desc.texturePath.clear();
    const Material first = materials().buildMaterial(desc);
    const Material second = materials().buildMaterial(desc);
    EXPECT_EQ(first.texture, 1u);
    EXPECT_EQ(second.texture, 1u);
    // Loading this path directly gives the same handle, so the empty path was cached under this
    // name. It has an ordinary number, 1, and is separate from the reserved handle 0.
    EXPECT_EQ(materials().loadTexture("@embed/Textures/No"), 1u);
    EXPECT_EQ(materials().getTexture(1).getWidth(), 500);
}

TEST_F(MaterialManagerTest, ATextureIsReadFromDiskOncePerPath)
{
    // A texture the game stops using and uses again comes from the cache,
    // even when the file has changed meanwhile.
    const std::string path = ::testing::TempDir() + "cached.png";
    // Four bytes per pixel, so 16 bytes for the small image and 256 for the large one. The
    // different sizes let the width tell which file was decoded.
    const std::vector<unsigned char> small(2 * 2 * 4, 200), large(8 * 8 * 4, 100);
    ASSERT_NE(stbi_write_png(path.c_str(), 2, 2, 4, small.data(), 2 * 4), 0);
    const TextureHandle first = materials().loadTexture(path);
    ASSERT_NE(stbi_write_png(path.c_str(), 8, 8, 4, large.data(), 8 * 4), 0);
    EXPECT_EQ(materials().loadTexture(path), first);
    // Still 2 and not 8: the second load never looked at the overwritten file.
    EXPECT_EQ(materials().getTexture(first).getWidth(), 2);
    EXPECT_EQ(materials().getTextureCount(), 1u);
}

TEST_F(MaterialManagerTest, MissingHandlesAndBadSlotsThrowTheirMessages)
{
    EXPECT_EQ(errorOf([&] { materials().getShader(9); }), "[Material Manager] Invalid ShaderHandle provided (9).");
    // Zero is invalid for shaders, whereas texture handle 0 stands for the empty texture and can
    // be fetched.
    EXPECT_EQ(errorOf([&] { materials().getShader(0); }), "[Material Manager] Invalid ShaderHandle provided (0).");
    EXPECT_EQ(errorOf([&] { materials().getTexture(9); }), "[Material Manager] Invalid TextureHandle provided (9).");
    GLint units = 0;
    // The limit differs between drivers, so it is asked of the current context. With 32 units the
    // message would read 0..31, and the slots tried are -1, 32 and the last valid one, 31.
    glGetIntegerv(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, &units);
    const std::string range = " is outside the 0.." + std::to_string(units - 1) + " units of this context.";
    EXPECT_EQ(errorOf([&] { materials().checkSlot(-1); }), "[Material Manager] Texture slot -1" + range);
    EXPECT_EQ(errorOf([&] { materials().checkSlot(units); }),
              "[Material Manager] Texture slot " + std::to_string(units) + range);
    EXPECT_NO_THROW(materials().checkSlot(units - 1));
}

TEST_F(MaterialManagerTest, UnreadableShaderUsesUpItsNumberAndStoresNothing)
{
    EXPECT_EQ(errorOf([&] { materials().buildMaterial(makeSpriteMaterial("no/such/file.shader", false)); }),
              "[OpenGL Shader Processing] Could not open shader file: no/such/file.shader");
    EXPECT_THROW(materials().getShader(1), std::runtime_error);
    EXPECT_EQ(materials().getShaderCount(), 0u);
    // The failed build used up number 1, so this shader gets 2 although none was stored. A handle
    // therefore can't be worked out from the shader count.
    EXPECT_EQ(materials().buildMaterial(makeSpriteMaterial("@embed/Shaders/Basic", false)).shader, 2u);
}

TEST_F(MaterialManagerTest, ClearStartsOverWithALoadedEmptyTexture)
{
    materials().buildMaterial(makeSpriteMaterial("@embed/Shaders/Texture", true));
    materials().buildMaterial(makeSpriteMaterial("@embed/Shaders/Basic", false));
    materials().clear();
    EXPECT_THROW(materials().getShader(1), std::runtime_error);
    EXPECT_THROW(materials().getTexture(1), std::runtime_error);
    EXPECT_EQ(materials().getTexture(0).getWidth(), 500);
    const Material again = materials().buildMaterial(makeSpriteMaterial("@embed/Shaders/Basic", true));
    // Number 1 named the Texture shader before clear() and names Basic now, so a handle kept
    // across clear() may silently mean another shader.
    EXPECT_EQ(again.shader, 1u);
    EXPECT_EQ(again.texture, 1u);
}

} // namespace
} // namespace velmora
