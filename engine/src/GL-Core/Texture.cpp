// ---------------------------------------------------------------------------
// Velmora :: GL-Core :: Texture (implementation)
// ---------------------------------------------------------------------------
#include "Texture.h"

#include "EmbeddedAssets.h"
#include "GLCheck.h"
#include "ImageDecode.h"

#include <cstdio>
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
      m_Channels(other.m_Channels),
      m_Smooth(other.m_Smooth),
      m_LoadError(std::move(other.m_LoadError))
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
        m_Smooth = other.m_Smooth;
        m_LoadError = std::move(other.m_LoadError);
        other.m_Width = 0;
        other.m_Height = 0;
        other.m_Channels = 0;
    }
    return *this;
}

void Texture::load(const std::string& path)
{
    // A failed decode leaves the size fields as they were.
    DecodedImage image = (path == "@embed/Textures/Default" || path == "@embed/Textures/No")
                             ? decodeImage(assets::g_DefaultTexture, assets::g_DefaultTextureSize)
                             : decodeImageFile(path);
    m_LocalBuffer = image.pixels;
    if (m_LocalBuffer) {
        m_LoadError.clear();
        m_Width = image.width;
        m_Height = image.height;
        m_Channels = image.channels;
    } else {
        // A mistyped path would otherwise show only as a black sprite. The
        // material manager loads each path once, so this is said once per path.
        m_LoadError = image.error.empty() ? std::string("unknown error") : image.error;
        std::fprintf(stderr, "[Texture] Could not load \"%s\": %s. Drawn with an empty texture (black) instead.\n",
                     path.c_str(), image.error.c_str());
        std::fflush(stderr);
    }

    uint32_t name = 0;
    GL_CHECKED(glGenTextures(1, &name));
    // A second load replaces (and releases) the first texture.
    m_RendererID = GLName(name, deleteTexture);
    GL_CHECKED(glBindTexture(GL_TEXTURE_2D, m_RendererID));
    const GLint filter = m_Smooth ? GL_LINEAR : GL_NEAREST;
    GL_CHECKED(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter));
    GL_CHECKED(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter));
    GL_CHECKED(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE));
    GL_CHECKED(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE));
    // Without pixels this makes an empty texture, which samples as black.
    GL_CHECKED(glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, m_Width, m_Height, 0, GL_RGBA, GL_UNSIGNED_BYTE, m_LocalBuffer));
    GL_CHECKED(glBindTexture(GL_TEXTURE_2D, 0));

    // The pixels do not outlive the upload.
    image.reset();
    m_LocalBuffer = nullptr;
}

void Texture::setSmooth(bool smooth)
{
    m_Smooth = smooth;
    if (!m_RendererID.get())
        return; // applied by the next load
    const GLint filter = smooth ? GL_LINEAR : GL_NEAREST;
    GL_CHECKED(glBindTexture(GL_TEXTURE_2D, m_RendererID));
    GL_CHECKED(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter));
    GL_CHECKED(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter));
    GL_CHECKED(glBindTexture(GL_TEXTURE_2D, 0));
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
