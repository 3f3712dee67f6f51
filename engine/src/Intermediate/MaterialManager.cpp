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
    if (!gl::contextHere())
        throw std::runtime_error("[Material Manager] Shaders and textures can only be made on the thread that "
                                 "called init().");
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

int32_t MaterialManager::textureUnits()
{
    if (m_TextureUnits == 0 && gl::contextHere()) {
        GLint units = 0;
        GL_CHECKED(glGetIntegerv(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, &units));
        m_TextureUnits = units;
    }
    return m_TextureUnits;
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

uint32_t MaterialManager::acquirePath(const std::string& text)
{
    const auto known = m_PathIds.find(text);
    if (known != m_PathIds.end()) {
        ++m_Paths[known->second].users;
        return known->second;
    }
    uint32_t index;
    if (!m_FreePaths.empty()) {
        index = m_FreePaths.back();
        m_FreePaths.pop_back();
    } else {
        index = static_cast<uint32_t>(m_Paths.size());
        m_Paths.emplace_back();
    }
    m_Paths[index] = Path{text, 1};
    m_PathIds.emplace(text, index);
    return index;
}

void MaterialManager::releasePath(uint32_t path)
{
    Path& entry = m_Paths[path];
    if (--entry.users == 0) {
        m_PathIds.erase(entry.text);
        entry = Path{};
        m_FreePaths.push_back(path);
    }
}

const MaterialManager::Entry& MaterialManager::entryOf(MaterialHandle handle) const
{
    const auto found = m_Entries.find(handle);
    if (found == m_Entries.end())
        throw std::runtime_error("[Material Manager] Invalid MaterialHandle provided.");
    return found->second;
}

MaterialManager::Entry& MaterialManager::entryOf(MaterialHandle handle)
{
    return const_cast<Entry&>(static_cast<const MaterialManager*>(this)->entryOf(handle));
}

MaterialHandle MaterialManager::registerDesc(const MaterialDesc& desc, uint32_t id)
{
    Entry entry;
    entry.shaderPath = acquirePath(desc.shaderPath);
    entry.texturePath = acquirePath(desc.texturePath);
    entry.slot = desc.slot;
    entry.hasTexture = desc.hasTexture;
    const auto [found, inserted] = m_Entries.try_emplace(id, entry);
    if (!inserted) {
        // Replaces the description; a material built earlier stays until rebuilt.
        releasePath(found->second.shaderPath);
        releasePath(found->second.texturePath);
        entry.built = found->second.built;
        entry.material = found->second.material;
        found->second = entry;
    }
    return id;
}

MaterialDesc MaterialManager::getDesc(MaterialHandle handle) const
{
    const Entry& entry = entryOf(handle);
    return MaterialDesc{m_Paths[entry.shaderPath].text, entry.hasTexture, m_Paths[entry.texturePath].text, entry.slot};
}

void MaterialManager::setTexture(MaterialHandle handle, const std::string& texturePath, int32_t slot)
{
    Entry& entry = entryOf(handle);
    // A unit the context does not have would fail to bind every frame.
    const int32_t units = textureUnits();
    if (slot < 0 || (units > 0 && slot >= units))
        throw std::runtime_error("[Material Manager] Texture slot " + std::to_string(slot) + " is outside the 0.."
                                 + (units > 0 ? std::to_string(units - 1) : std::string("N")) + " units of this context.");
    const uint32_t path = acquirePath(texturePath);
    releasePath(entry.texturePath);
    entry.texturePath = path;
    entry.slot = slot;
}

void MaterialManager::buildMaterial(MaterialHandle handle)
{
    Entry& entry = entryOf(handle);
    requireLiveContext();
    Material material;

    const std::string& shaderPath = m_Paths[entry.shaderPath].text;
    const auto knownShader = m_ShaderByPath.find(shaderPath);
    if (knownShader != m_ShaderByPath.end()) {
        material.shader = knownShader->second;
    } else {
        // The number is used up even when the source cannot be read.
        material.shader = m_NextShader++;
        auto shader = std::make_unique<Shader>(shaderPath);
        m_Shaders[material.shader] = std::move(shader);
        m_ShaderByPath[shaderPath] = material.shader;
    }

    if (!entry.hasTexture) {
        material.texture = m_NoTexture;
    } else {
        if (m_Paths[entry.texturePath].text.empty()) {
            const uint32_t path = acquirePath(kNoTexturePath);
            releasePath(entry.texturePath);
            entry.texturePath = path;
        }
        const std::string& texturePath = m_Paths[entry.texturePath].text;
        const auto knownTexture = m_TextureByPath.find(texturePath);
        if (knownTexture != m_TextureByPath.end()) {
            material.texture = knownTexture->second;
        } else {
            material.texture = m_NextTexture++;
            auto& texture = m_Textures[material.texture] = std::make_unique<Texture>();
            texture->load(texturePath);
            m_TextureByPath[texturePath] = material.texture;
        }
    }

    entry.material = material;
    entry.built = true;
}

const Material& MaterialManager::getMaterial(MaterialHandle handle) const
{
    const auto found = m_Entries.find(handle);
    if (found == m_Entries.end() || !found->second.built)
        throwInvalid("MaterialHandle", handle);
    return found->second.material;
}

void MaterialManager::remove(MaterialHandle handle)
{
    const auto found = m_Entries.find(handle);
    if (found == m_Entries.end())
        return;
    releasePath(found->second.shaderPath);
    releasePath(found->second.texturePath);
    m_Entries.erase(found);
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
    std::unordered_map<MaterialHandle, Entry>().swap(m_Entries);
    std::vector<Path>().swap(m_Paths);
    std::vector<uint32_t>().swap(m_FreePaths);
    std::unordered_map<std::string, uint32_t>().swap(m_PathIds);
    m_Textures.clear();
    m_TextureByPath.clear();
    m_Shaders.clear();
    m_ShaderByPath.clear();
    m_NextTexture = 1;
    m_NextShader = 1;
    m_Textures[m_NoTexture] = std::make_unique<Texture>();
    // Shutting down on another thread (an Application collected there) has
    // no context to load into; the manager is on its way out anyway.
    if (gl::contextHere())
        loadNoTexture();
}

} // namespace velmora
