// ---------------------------------------------------------------------------
// Velmora :: Text :: glyph atlas
//
// The CPU half of the TextRenderer's font loading: FreeType opens the face,
// renders the printable ASCII characters (32..126) and a shelf packer places
// their bitmaps into a 2048 x 2048 single-channel image, recording each
// glyph's metrics and rectangle. No OpenGL here, so font loading can be
// exercised without a context (tests/fuzz/fuzz_font_atlas.cpp).
// ---------------------------------------------------------------------------
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace velmora {

struct Glyph {
    // Rectangle in atlas texture coordinates; row 0 is the first row
    // uploaded, so vTop < vBottom.
    float uLeft = 0.0f, vBottom = 0.0f, uRight = 0.0f, vTop = 0.0f;
    int32_t width = 0, height = 0;       // bitmap size, pixels
    int32_t bearingX = 0, bearingY = 0;  // bitmap left edge from the pen, top edge above the baseline
    int32_t advance = 0;                 // whole pixels
};

struct FontAtlas {
    uint32_t textureID = 0;
    int32_t fontSize = 0;
    int32_t atlasWidth = 0;
    int32_t atlasHeight = 0;
    std::unordered_map<char, Glyph> glyphs;
    int32_t lineHeight = 0; // baseline to baseline, whole pixels
};

// A font rasterised into memory: the records (textureID still 0) and the
// atlas pixels, atlasWidth * atlasHeight bytes, row 0 first.
struct GlyphAtlasImage {
    FontAtlas font;
    std::vector<unsigned char> pixels;
};

// The font in memory (face 0); throws std::runtime_error when FreeType
// cannot open it or the glyphs do not fit. The bytes must outlive the call.
GlyphAtlasImage buildGlyphAtlas(const unsigned char* fontData, std::size_t size, int32_t pixelSize);
// The font file at fontPath; a file that cannot be opened is reported on
// stdout (FreeType's error code and the path) before the exception.
GlyphAtlasImage buildGlyphAtlasFromFile(const std::string& fontPath, int32_t pixelSize);

} // namespace velmora
