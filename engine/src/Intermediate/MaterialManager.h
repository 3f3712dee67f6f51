// ---------------------------------------------------------------------------
// Velmora :: Intermediate :: MaterialManager
//
// Owns every Shader and Texture of the world, one per distinct path, loaded
// on first use and kept until clear(): a texture a game stops using and
// uses again is not read from disk again. Handles count from 1 and are
// never reused; texture 0 is the empty texture ("@embed/Textures/No") that
// every untextured material refers to. A sprite's material (its shader and
// texture handles, and its texture unit) lives in the sprite's own record.
// ---------------------------------------------------------------------------
#pragma once

#include "GL-Core/Shader.h"
#include "GL-Core/Texture.h"
#include "Types/DrawData.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace velmora {

using MaterialHandle = uint32_t;

struct MaterialDesc {
    std::string shaderPath;
    bool hasTexture = false;
    std::string texturePath;
    int32_t slot = 0;
};

// A freshly spawned textured sprite starts with the built-in checkerboard on
// texture unit 1.
inline const std::string kSpriteTexturePath = "@embed/Textures/Default";
constexpr int32_t kSpriteTextureSlot = 1;

// The material of a freshly spawned sprite (see above).
MaterialDesc makeSpriteMaterial(const std::string& shaderPath, bool hasTexture);

struct Material {
    ShaderHandle shader = 0;
    TextureHandle texture = 0;
};

class MaterialManager {
public:
    // Makes no OpenGL call: the empty texture under handle 0 is loaded by
    // loadNoTexture() once a context is current.
    MaterialManager();

    void loadNoTexture();

    // What a description resolves to: its shader, and its texture when it
    // has one (an empty path is the empty texture's image, under a handle of
    // its own), else texture 0. Throws the shader's error for a shader file
    // that cannot be read; a texture that cannot be read is an empty one.
    Material buildMaterial(const MaterialDesc& desc);
    ShaderHandle loadShader(const std::string& path);
    TextureHandle loadTexture(const std::string& path);
    // Throws when the slot is negative or beyond the context's texture units.
    void checkSlot(int32_t slot);
    // Shaders and textures are OpenGL objects: without a live context
    // (before init, after quit) or on another thread, making or using one
    // throws.
    static void requireLiveContext();

    Shader& getShader(ShaderHandle handle) const;
    Texture& getTexture(TextureHandle handle) const;
    std::size_t getShaderCount() const { return m_ShaderByPath.size(); }
    std::size_t getTextureCount() const { return m_TextureByPath.size(); }

    // Drops everything (releasing the OpenGL names) and starts over with a
    // freshly loaded empty texture.
    void clear();

    static constexpr TextureHandle kNoTexture = 0;

    // --- Additions: texture size and filtering -------------------------------
    // The image's size in pixels, through the cache drawing uses (the file is
    // read once, on first use by either). std::runtime_error naming the path
    // and the reason when the image cannot be read.
    std::pair<int32_t, int32_t> getTextureSize(const std::string& path);
    // Linear (smooth) or nearest filtering for the texture of that path, for
    // every sprite that uses it, now and later (it is loaded if it was not).
    void setTextureSmooth(const std::string& path, bool smooth);

private:
    // GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, asked once; 0 without a context.
    int32_t textureUnits();

    // Indexed by handle. A shader whose file could not be read keeps its
    // number, with no shader behind it.
    std::vector<std::unique_ptr<Shader>> m_Shaders;
    std::vector<std::unique_ptr<Texture>> m_Textures;
    std::unordered_map<std::string, ShaderHandle> m_ShaderByPath;
    std::unordered_map<std::string, TextureHandle> m_TextureByPath;
    int32_t m_TextureUnits = 0;
    std::string m_LatestShaderPath;   // the latest shader asked for, and its handle
    ShaderHandle m_LatestShader = 0;
};

} // namespace velmora
