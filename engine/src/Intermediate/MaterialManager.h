// ---------------------------------------------------------------------------
// Velmora :: Intermediate :: MaterialManager
//
// Per object: the material description (shader, texture, texture unit) and
// the material built from it, under the object's id (the MaterialHandle).
// Owns every Shader and Texture of the world, one per distinct path.
// ---------------------------------------------------------------------------
#pragma once

#include "GL-Core/Shader.h"
#include "GL-Core/Texture.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

namespace velmora {

using MaterialHandle = uint32_t;
using ShaderHandle = uint32_t;
using TextureHandle = uint32_t;

struct MaterialDesc {
    std::string shaderPath;
    bool hasTexture = false;
    std::string texturePath;
    int32_t slot = 0;
};

// The material of a freshly spawned sprite: a textured one starts with the
// built-in checkerboard on texture unit 1.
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

    MaterialHandle registerDesc(const MaterialDesc& desc, uint32_t id);
    // Callers may change the description and build the material again.
    MaterialDesc& getDesc(MaterialHandle handle);
    void buildMaterial(MaterialHandle handle);

    const Material& getMaterial(MaterialHandle handle) const;
    Shader& getShader(ShaderHandle handle) const;
    Texture& getTexture(TextureHandle handle) const;

    // Drops everything (releasing the OpenGL names) and starts over with a
    // freshly loaded empty texture.
    void clear();

    static constexpr TextureHandle kNoTexture = 0;

private:
    std::unordered_map<MaterialHandle, Material> m_Materials;
    std::unordered_map<MaterialHandle, std::unique_ptr<MaterialDesc>> m_Descs;
    std::unordered_map<TextureHandle, std::unique_ptr<Texture>> m_Textures;
    std::unordered_map<std::string, TextureHandle> m_TextureByPath;
    std::unordered_map<ShaderHandle, std::unique_ptr<Shader>> m_Shaders;
    std::unordered_map<std::string, ShaderHandle> m_ShaderByPath;
    uint32_t m_NextTexture = 1;
    uint32_t m_NextShader = 1;
    uint32_t m_NoTexture = kNoTexture;
};

} // namespace velmora
