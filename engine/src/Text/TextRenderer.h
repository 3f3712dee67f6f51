// ---------------------------------------------------------------------------
// Velmora :: Text :: TextRenderer
//
// Draws every text of the engine, world and UI, from one font rasterised
// once at construction into a 2048 x 2048 single-channel atlas (printable
// ASCII only). Per frame the quads of every string, each vertex carrying its
// string's colour, go into one vertex buffer, uploaded once; the program,
// atlas and vertex array are set once, and the world texts are one draw
// call and the UI texts another. Within a draw call triangles blend in
// order, so strings still cover each other in list order.
// ---------------------------------------------------------------------------
#pragma once

#include "GL-Core/Shader.h"
#include "Text/GlyphAtlas.h"
#include "Text/TextRecord.h"
#include "Text/UIManager.h"
#include "Types/DrawData.h"
#include "Types/Vec2.h"

#include <glm/mat4x4.hpp>

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace velmora {

// One glyph corner as the text program reads it: position (location 0),
// texture coordinate (location 1), colour (location 2).
struct TextVertex {
    float x, y, u, v;
    float r, g, b, a;
};

class TextRenderer {
public:
    // The four names that select the font compiled into the engine.
    static bool isEmbeddedFontName(const std::string& fontPath);

    // Rasterises codes 32..126 of the font at pixelSize pixels into the
    // atlas. Needs a current OpenGL context; throws std::runtime_error when
    // the font cannot be opened or the glyphs do not fit.
    TextRenderer(const std::string& fontPath, int32_t pixelSize);
    ~TextRenderer();

    TextRenderer(const TextRenderer&) = delete;
    TextRenderer& operator=(const TextRenderer&) = delete;

    // One frame of text: the world texts through `worldMvp` (the camera's
    // projection x view; none without it), then the UI texts in window
    // pixels (origin bottom-left). Both lists are read in place.
    // `between`, when given, runs after the world texts and before the UI
    // texts (the shapes' passes), and says whether it drew anything.
    void drawTexts(const std::vector<TextRecord>& worldTexts,
                   const std::vector<std::shared_ptr<ui::text::Text>>& uiTexts, const glm::mat4* worldMvp,
                   types::Vec2 windowSize, const std::function<bool()>& between = nullptr);

    // Appends the quads of one string (six vertices per glyph) with the
    // baseline starting at (x, y); bytes without a glyph are skipped and do
    // not move the pen; a glyph without pixels (the space) only moves it.
    // Returns the number of vertices appended.
    std::size_t drawGlyphRun(const std::string& text, float x, float y, float factor, const Color& color,
                             std::vector<TextVertex>& out) const;

    // Atlas pixels per point of text scale: scale * dpi / 72 / fontSize.
    float pixelFactor(float scale) const;
    // Width = sum of the advances, height = one line, both scaled.
    types::Vec2 measureText(const std::string& text, float scale) const;
    // Pen position (start of the baseline) of a UI text in window pixels.
    types::Vec2 anchorPosition(types::Vec2 position, types::Vec2 windowSize, ui::text::Anchor anchor,
                               const std::string& text, float scale) const;

    const FontAtlas& getFont() const { return m_Font; }
    uint32_t getVertexArrayID() const { return m_Vao; }
    uint32_t getVertexBufferID() const { return m_Vbo; }
    // Draw calls issued by the latest drawTexts.
    uint32_t getLastDrawCalls() const { return m_LastDrawCalls; }

    float m_Dpi = 0.0f;

private:
    void uploadVertices();

    // The glyph of a byte, or null; a flat index over m_Font.glyphs, which
    // never changes after construction, for the per-character loops.
    const Glyph* glyphOf(char ch) const { return m_GlyphByByte[static_cast<unsigned char>(ch)]; }

    FontAtlas m_Font;
    std::array<const Glyph*, 256> m_GlyphByByte{};
    Shader m_Shader;
    uint32_t m_Vao = 0;
    uint32_t m_Vbo = 0;
    std::size_t m_VboCapacity = 0; // bytes allocated for m_Vbo
    uint32_t m_ContextGeneration = 0; // the context the GL names belong to
    uint32_t m_LastDrawCalls = 0;
    // Reused from frame to frame.
    std::vector<TextVertex> m_Vertices;
};

} // namespace velmora
