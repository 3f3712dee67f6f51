// ---------------------------------------------------------------------------
// Velmora :: GL-Core :: Texture
//
// Move-only owner of one 2D texture decoded by stb_image into RGBA8 (flipped
// so that texture coordinate (0, 0) is the picture's bottom-left corner).
// "@embed/Textures/Default" and "@embed/Textures/No" name the built-in
// magenta and black checkerboard.
// ---------------------------------------------------------------------------
#pragma once

#include "GL-Core/GLName.h"

#include <cstdint>
#include <string>

namespace velmora {

class Texture {
public:
    Texture() = default;

    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;
    Texture(Texture&& other) noexcept;
    Texture& operator=(Texture&& other) noexcept;

    // Decodes and uploads the image. A file that cannot be read or decoded
    // leaves an empty texture (it samples as black) and says so in one line
    // on stderr naming the path and the reason; nothing is thrown.
    void load(const std::string& path);
    // Binds to texture unit slot (which stays the active unit).
    void bind(uint32_t slot) const;
    void unbind() const;
    void release();

    // Linear (smooth) or nearest filtering, for magnification and
    // minification alike; a texture starts linear.
    void setSmooth(bool smooth);
    bool isSmooth() const { return m_Smooth; }
    // Whether the latest load decoded an image, and why not when it did not.
    bool hasImage() const { return m_LoadError.empty() && m_Width > 0; }
    const std::string& getLoadError() const { return m_LoadError; }

    uint32_t getRendererID() const { return m_RendererID.get(); }
    int32_t getWidth() const { return m_Width; }
    int32_t getHeight() const { return m_Height; }
    int32_t getChannels() const { return m_Channels; }

private:
    GLName m_RendererID;
    unsigned char* m_LocalBuffer = nullptr;
    int32_t m_Width = 0;
    int32_t m_Height = 0;
    int32_t m_Channels = 0;
    bool m_Smooth = true;
    std::string m_LoadError;
};

} // namespace velmora
