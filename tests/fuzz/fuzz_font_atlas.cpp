// Fuzz target: font loading as the TextRenderer does it (FreeType face from
// memory, printable ASCII rasterised and packed into the 2048 x 2048 atlas),
// on any bytes, at the engine's 64 pixels. A font that cannot be opened or
// does not fit throws std::runtime_error, which is expected; anything else
// escaping, a memory error, or a glyph outside the atlas is a finding.
#include "Text/GlyphAtlas.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    try {
        const velmora::GlyphAtlasImage atlas = velmora::buildGlyphAtlas(data, size, 64);
        const velmora::FontAtlas& font = atlas.font;
        if (atlas.pixels.size() != static_cast<size_t>(font.atlasWidth) * static_cast<size_t>(font.atlasHeight))
            std::abort();
        for (const auto& [c, g] : font.glyphs) {
            if (c < 32 || c > 126 || g.width < 0 || g.height < 0)
                std::abort();
            if (g.uLeft < 0.0f || g.uRight > 1.0f || g.vTop < 0.0f || g.vBottom > 1.0f || g.uLeft > g.uRight
                || g.vTop > g.vBottom)
                std::abort();
        }
    } catch (const std::runtime_error&) {
    }
    return 0;
}
