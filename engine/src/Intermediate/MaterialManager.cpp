// ---------------------------------------------------------------------------
// Velmora :: Intermediate :: MaterialManager (implementation)
// ---------------------------------------------------------------------------
#include "MaterialManager.h"

#include "GL-Core/GLCheck.h"

#include <stdexcept>

namespace velmora {

namespace {

const char* const kNoTexturePath = "@embed/Textures/No";

// Shaders and textures are OpenGL objects: without a live context (before
// init, after quit) making one would call into an unloaded driver.
void requireLiveContext()
{
    if (!g_GLContextAlive)
        throw std::runtime_error("[Material Manager] No live OpenGL context: shaders and textures can only be "
                                 "made while the application is initialised.");
}

[[noreturn]] void throwInvalid(const char* kind, uint32_t handle)
{
    throw std::runtime_error(std::string("[Material Manager] Invalid ") + kind + " provided ("
                             + std::to_string(handle) + ").");
}

} // namespace

MaterialDesc makeSpriteMaterial(const std::string& shaderPath, bool hasTexture)
{
    MaterialDesc desc;
    desc.shaderPath = shaderPath;
    desc.hasTexture = hasTexture;
    desc.texturePath = hasTexture ? "@embed/Textures/Default" : "";
    desc.slot = hasTexture ? 1 : 0;
    return desc;
}

MaterialManager::MaterialManager()
{
    m_Textures[m_NoTexture] = std::make_unique<Texture>();
}

void MaterialManager::loadNoTexture()
{
    requireLiveContext();
    m_Textures.at(m_NoTexture)->load(kNoTexturePath);
}

MaterialHandle MaterialManager::registerDesc(const MaterialDesc& desc, uint32_t id)
{
    m_Descs[id] = std::make_unique<MaterialDesc>(desc);
    return id;
}

MaterialDesc& MaterialManager::getDesc(MaterialHandle handle)
{
    const auto found = m_Descs.find(handle);
    if (found == m_Descs.end())
        throw std::runtime_error("[Material Manager] Invalid MaterialHandle provided.");
    return *found->second;
}

void MaterialManager::buildMaterial(MaterialHandle handle)
{
    MaterialDesc& desc = getDesc(handle);
    requireLiveContext();
    Material material;

    const auto knownShader = m_ShaderByPath.find(desc.shaderPath);
    if (knownShader != m_ShaderByPath.end()) {
        material.shader = knownShader->second;
    } else {
        // The number is used up even when the source cannot be read.
        material.shader = m_NextShader++;
        auto shader = std::make_unique<Shader>(desc.shaderPath);
        m_Shaders[material.shader] = std::move(shader);
        m_ShaderByPath[desc.shaderPath] = material.shader;
    }

    if (!desc.hasTexture) {
        material.texture = m_NoTexture;
    } else {
        if (desc.texturePath.empty())
            desc.texturePath = kNoTexturePath;
        const auto knownTexture = m_TextureByPath.find(desc.texturePath);
        if (knownTexture != m_TextureByPath.end()) {
            material.texture = knownTexture->second;
        } else {
            material.texture = m_NextTexture++;
            auto& texture = m_Textures[material.texture] = std::make_unique<Texture>();
            texture->load(desc.texturePath);
            m_TextureByPath[desc.texturePath] = material.texture;
        }
    }

    m_Materials[handle] = material;
}

const Material& MaterialManager::getMaterial(MaterialHandle handle) const
{
    const auto found = m_Materials.find(handle);
    if (found == m_Materials.end())
        throwInvalid("MaterialHandle", handle);
    return found->second;
}

Shader& MaterialManager::getShader(ShaderHandle handle) const
{
    const auto found = m_Shaders.find(handle);
    if (found == m_Shaders.end())
        throwInvalid("ShaderHandle", handle);
    return *found->second;
}

Texture& MaterialManager::getTexture(TextureHandle handle) const
{
    const auto found = m_Textures.find(handle);
    if (found == m_Textures.end())
        throwInvalid("TextureHandle", handle);
    return *found->second;
}

void MaterialManager::clear()
{
    m_Materials.clear();
    m_Descs.clear();
    m_Textures.clear();
    m_TextureByPath.clear();
    m_Shaders.clear();
    m_ShaderByPath.clear();
    m_NextTexture = 1;
    m_NextShader = 1;
    m_Textures[m_NoTexture] = std::make_unique<Texture>();
    loadNoTexture();
}

} // namespace velmora
