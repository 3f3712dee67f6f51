// ---------------------------------------------------------------------------
// Velmora :: GL-Core :: Texture (implementation)
// ---------------------------------------------------------------------------
#include "Texture.h"

#include "EmbeddedAssets.h"
#include "GLCheck.h"

// The one translation unit of the engine that compiles stb_image.
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>

#include <utility>

namespace velmora {

namespace {

void deleteTexture(uint32_t name)
{
    GL_CHECKED(glBindTexture(GL_TEXTURE_2D, 0));
    GL_CHECKED(glDeleteTextures(1, &name));
}

} // namespace

Texture::Texture(Texture&& other) noexcept
    : m_RendererID(std::move(other.m_RendererID)),
      m_LocalBuffer(nullptr),
      m_Width(other.m_Width),
      m_Height(other.m_Height),
      m_Channels(other.m_Channels)
{
    other.m_Width = 0;
    other.m_Height = 0;
    other.m_Channels = 0;
}

Texture& Texture::operator=(Texture&& other) noexcept
{
    if (this != &other) {
        m_RendererID = std::move(other.m_RendererID);
        m_Width = other.m_Width;
        m_Height = other.m_Height;
        m_Channels = other.m_Channels;
        other.m_Width = 0;
        other.m_Height = 0;
        other.m_Channels = 0;
    }
    return *this;
}

void Texture::load(const std::string& path)
{
    // The flag is process-wide; set it every time so that nobody else's
    // setting can leak into our decode. Row 0 then is the picture's bottom.
    stbi_set_flip_vertically_on_load(1);

    // The decoder may touch its outputs before it fails; the fields only take
    // its values with the pixels, so a failed load leaves them as they were.
    int width = 0;
    int height = 0;
    int channels = 0;
    if (path == "@embed/Textures/Default" || path == "@embed/Textures/No")
        m_LocalBuffer = stbi_load_from_memory(assets::g_DefaultTexture, static_cast<int>(assets::g_DefaultTextureSize),
                                              &width, &height, &channels, 4);
    else if (path.find('\0') == std::string::npos) // with a NUL, the name of some other file
        m_LocalBuffer = stbi_load(path.c_str(), &width, &height, &channels, 4);
    if (m_LocalBuffer) {
        m_Width = width;
        m_Height = height;
        m_Channels = channels;
    }

    uint32_t name = 0;
    GL_CHECKED(glGenTextures(1, &name));
    // A second load replaces (and releases) the first texture.
    m_RendererID = GLName(name, deleteTexture);
    GL_CHECKED(glBindTexture(GL_TEXTURE_2D, m_RendererID));
    GL_CHECKED(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR));
    GL_CHECKED(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR));
    GL_CHECKED(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE));
    GL_CHECKED(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE));
    // Without pixels this makes an empty texture, which samples as black.
    GL_CHECKED(glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, m_Width, m_Height, 0, GL_RGBA, GL_UNSIGNED_BYTE, m_LocalBuffer));
    GL_CHECKED(glBindTexture(GL_TEXTURE_2D, 0));

    if (m_LocalBuffer) {
        stbi_image_free(m_LocalBuffer);
        m_LocalBuffer = nullptr;
    }
}

void Texture::bind(uint32_t slot) const
{
    GL_CHECKED(glActiveTexture(GL_TEXTURE0 + slot));
    GL_CHECKED(glBindTexture(GL_TEXTURE_2D, m_RendererID));
}

void Texture::unbind() const
{
    GL_CHECKED(glBindTexture(GL_TEXTURE_2D, 0));
}

void Texture::release()
{
    m_RendererID.release();
}

} // namespace velmora
