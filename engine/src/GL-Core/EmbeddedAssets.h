// ---------------------------------------------------------------------------
// Velmora :: GL-Core :: built-in assets
//
// Files under engine/assets compiled into the module (cmake/Embed.cmake).
// Each array holds the file's bytes followed by one extra 0, which the
// matching ...Size does not count.
// ---------------------------------------------------------------------------
#pragma once

#include <cstddef>

namespace velmora::assets {

// "@embed/Shaders/Basic", "@embed/Shaders/Texture", "@embed/Shaders/Text"
extern const unsigned char g_BasicShader[];
extern const std::size_t g_BasicShaderSize;
extern const unsigned char g_TextureShader[];
extern const std::size_t g_TextureShaderSize;
extern const unsigned char g_TextShader[];
extern const std::size_t g_TextShaderSize;

// "@embed/Textures/Default" and "@embed/Textures/No": the checkerboard PNG.
extern const unsigned char g_DefaultTexture[];
extern const std::size_t g_DefaultTextureSize;

// "@embed/Font/Default", "@embed/Font/Base", "@embed/Fonts/Default",
// "@embed/Fonts/Base": Inter Medium (SIL Open Font License, Inter-OFL.txt).
extern const unsigned char g_DefaultFont[];
extern const std::size_t g_DefaultFontSize;

} // namespace velmora::assets
