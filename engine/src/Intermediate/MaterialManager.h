// ---------------------------------------------------------------------------
// Velmora :: Intermediate :: MaterialManager
//
// Per object: the material description (shader, texture, texture unit) and
// the material built from it, under the object's id (the MaterialHandle).
// Owns every Shader and Texture of the world, one per distinct path.
//
// There is one entry per live sprite, so an entry is small: its paths are
// interned in a pool shared by all entries and counted by their users.
// ---------------------------------------------------------------------------
#pragma once

#include "GL-Core/Shader.h"
#include "GL-Core/Texture.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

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
    MaterialDesc getDesc(MaterialHandle handle) const;
    bool hasTexture(MaterialHandle handle) const { return entryOf(handle).hasTexture; }
    int32_t getSlot(MaterialHandle handle) const { return entryOf(handle).slot; }
    // Changes the texture path and unit of a description; build the material
    // again for it to take effect.
    void setTexture(MaterialHandle handle, const std::string& texturePath, int32_t slot);
    void buildMaterial(MaterialHandle handle);

    const Material& getMaterial(MaterialHandle handle) const;
    Shader& getShader(ShaderHandle handle) const;
    Texture& getTexture(TextureHandle handle) const;

    bool contains(MaterialHandle handle) const { return m_Entries.count(handle) != 0; }
    // Forgets the description and material of a handle (an object that
    // died); its shader and texture stay, shared by path.
    void remove(MaterialHandle handle);
    // Drops everything (releasing the OpenGL names) and starts over with a
    // freshly loaded empty texture.
    void clear();

    static constexpr TextureHandle kNoTexture = 0;

    // How many distinct path strings are held (tests, leaks).
    std::size_t getPathCount() const { return m_PathIds.size(); }

private:
    struct Entry {
        uint32_t shaderPath = 0;   // in m_Paths
        uint32_t texturePath = 0;  // in m_Paths
        int32_t slot = 0;
        bool hasTexture = false;
        bool built = false;
        Material material;
    };
    struct Path {
        std::string text;
        uint32_t users = 0;
    };

    const Entry& entryOf(MaterialHandle handle) const;
    Entry& entryOf(MaterialHandle handle);
    uint32_t acquirePath(const std::string& text);
    void releasePath(uint32_t path);

    std::unordered_map<MaterialHandle, Entry> m_Entries;
    std::vector<Path> m_Paths;
    std::vector<uint32_t> m_FreePaths;
    std::unordered_map<std::string, uint32_t> m_PathIds;
    std::unordered_map<TextureHandle, std::unique_ptr<Texture>> m_Textures;
    std::unordered_map<std::string, TextureHandle> m_TextureByPath;
    std::unordered_map<ShaderHandle, std::unique_ptr<Shader>> m_Shaders;
    std::unordered_map<std::string, ShaderHandle> m_ShaderByPath;
    uint32_t m_NextTexture = 1;
    uint32_t m_NextShader = 1;
    uint32_t m_NoTexture = kNoTexture;
};

} // namespace velmora
