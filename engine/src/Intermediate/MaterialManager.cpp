// ---------------------------------------------------------------------------
// Velmora :: Intermediate :: MaterialManager (implementation)
// ---------------------------------------------------------------------------
#include "MaterialManager.h"

#include "GL-Core/GLCheck.h"

#include <stdexcept>

namespace velmora {

namespace {

const char* const kNoTexturePath = "@embed/Textures/No";

[[noreturn]] void throwInvalid(const char* kind, uint32_t handle)
{
    throw std::runtime_error(std::string("[Material Manager] Invalid ") + kind + " provided ("
                             + std::to_string(handle) + ").");
}

} // namespace

void MaterialManager::requireLiveContext()
{
    if (!g_GLContextAlive)
        throw std::runtime_error("[Material Manager] No live OpenGL context: shaders and textures can only be "
                                 "made while the application is initialised.");
    if (!gl::contextHere())
        throw std::runtime_error("[Material Manager] Shaders and textures can only be made on the thread that "
                                 "called init().");
}

MaterialDesc makeSpriteMaterial(const std::string& shaderPath, bool hasTexture)
{
    MaterialDesc desc;
    desc.shaderPath = shaderPath;
    desc.hasTexture = hasTexture;
    desc.texturePath = hasTexture ? kSpriteTexturePath : "";
    desc.slot = hasTexture ? kSpriteTextureSlot : 0;
    return desc;
}

MaterialManager::MaterialManager()
{
    m_Shaders.emplace_back(); // shader handles count from 1
    m_Textures.push_back(std::make_unique<Texture>());
}

int32_t MaterialManager::textureUnits()
{
    if (m_TextureUnits == 0 && gl::contextHere()) {
        GLint units = 0;
        GL_CHECKED(glGetIntegerv(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, &units));
        m_TextureUnits = units;
    }
    return m_TextureUnits;
}

void MaterialManager::loadNoTexture()
{
    requireLiveContext();
    m_Textures[kNoTexture]->load(kNoTexturePath);
}

void MaterialManager::checkSlot(int32_t slot)
{
    // A unit the context does not have would fail to bind every frame.
    const int32_t units = textureUnits();
    if (slot < 0 || slot > 0xFFFF || (units > 0 && slot >= units))
        throw std::runtime_error("[Material Manager] Texture slot " + std::to_string(slot) + " is outside the 0.."
                                 + (units > 0 ? std::to_string(units - 1) : std::string("N"))
                                 + " units of this context.");
}

ShaderHandle MaterialManager::loadShader(const std::string& path)
{
    // Checked even when the shader is at hand: spawning from a thread that
    // cannot draw is a mistake whether or not this path was seen before.
    requireLiveContext();
    // Spawns come in runs of one shader: the latest one is at hand.
    if (m_LatestShader != 0 && path == m_LatestShaderPath)
        return m_LatestShader;
    const auto known = m_ShaderByPath.find(path);
    if (known != m_ShaderByPath.end()) {
        m_LatestShaderPath = path;
        m_LatestShader = known->second;
        return known->second;
    }
    // The number is used up even when the source cannot be read.
    const ShaderHandle handle = static_cast<ShaderHandle>(m_Shaders.size());
    m_Shaders.emplace_back();
    auto shader = std::make_unique<Shader>(path);
    m_ShaderByPath.emplace(path, handle);
    m_Shaders[handle] = std::move(shader);
    return handle;
}

TextureHandle MaterialManager::loadTexture(const std::string& path)
{
    requireLiveContext();
    const std::string source = path.empty() ? std::string(kNoTexturePath) : path;
    const auto known = m_TextureByPath.find(source);
    if (known != m_TextureByPath.end())
        return known->second;
    auto texture = std::make_unique<Texture>();
    texture->load(source);
    m_Textures.reserve(m_Textures.size() + 1);
    const TextureHandle handle = static_cast<TextureHandle>(m_Textures.size());
    m_TextureByPath.emplace(source, handle);
    m_Textures.push_back(std::move(texture));
    return handle;
}

Material MaterialManager::buildMaterial(const MaterialDesc& desc)
{
    Material material;
    material.shader = loadShader(desc.shaderPath);
    material.texture = desc.hasTexture ? loadTexture(desc.texturePath) : kNoTexture;
    return material;
}

Shader& MaterialManager::getShader(ShaderHandle handle) const
{
    if (handle >= m_Shaders.size() || !m_Shaders[handle])
        throwInvalid("ShaderHandle", handle);
    return *m_Shaders[handle];
}

Texture& MaterialManager::getTexture(TextureHandle handle) const
{
    if (handle >= m_Textures.size() || !m_Textures[handle])
        throwInvalid("TextureHandle", handle);
    return *m_Textures[handle];
}

// --- Additions: texture size and filtering -----------------------------------

std::pair<int32_t, int32_t> MaterialManager::getTextureSize(const std::string& path)
{
    const Texture& texture = getTexture(loadTexture(path));
    // Drawing falls back on an empty texture; a size has nothing to fall back on.
    if (!texture.hasImage())
        throw std::runtime_error("[Material Manager] Could not read the image \"" + path + "\": "
                                 + (texture.getLoadError().empty() ? std::string("it has no pixels")
                                                                   : texture.getLoadError()));
    return {texture.getWidth(), texture.getHeight()};
}

void MaterialManager::setTextureSmooth(const std::string& path, bool smooth)
{
    getTexture(loadTexture(path)).setSmooth(smooth);
}

void MaterialManager::clear()
{
    m_LatestShader = 0;
    m_LatestShaderPath.clear();
    m_ShaderByPath.clear();
    m_TextureByPath.clear();
    std::vector<std::unique_ptr<Shader>>().swap(m_Shaders);
    std::vector<std::unique_ptr<Texture>>().swap(m_Textures);
    m_Shaders.emplace_back();
    m_Textures.push_back(std::make_unique<Texture>());
    // Shutting down on another thread (an Application collected there) has
    // no context to load into; the manager is on its way out anyway.
    if (gl::contextHere())
        loadNoTexture();
}

} // namespace velmora
