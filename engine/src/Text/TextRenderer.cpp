// ---------------------------------------------------------------------------
// Velmora :: Text :: TextRenderer (implementation)
// ---------------------------------------------------------------------------
#include "TextRenderer.h"

#include "GL-Core/EmbeddedAssets.h"
#include "GL-Core/GLCheck.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <utility>

namespace velmora {

// Turns strings into textured quads and draws a frame's world and UI texts from one vertex buffer.
// The constructor rasterises a font, built in or from a file, and uploads its atlas as a texture.
// Each drawTexts() call then rebuilds the shared vertex list, world texts first, uploads it once
// and draws it as at most two ranges. Measuring, anchoring and quad building share the factor from
// pixelFactor(), so a text is placed by the same size it is drawn at.
bool TextRenderer::isEmbeddedFontName(const std::string& fontPath)
{
    return fontPath == "@embed/Font/Default" || fontPath == "@embed/Font/Base" || fontPath == "@embed/Fonts/Default"
           || fontPath == "@embed/Fonts/Base";
}

TextRenderer::TextRenderer(const std::string& fontPath, int32_t pixelSize) : m_Shader("@embed/Shaders/Text")
{
    // The atlas is built before any texture or buffer name is generated here, because opening the
    // font or packing its glyphs can throw, and the destructor does not run for a half-built
    // object.
    GlyphAtlasImage atlas = isEmbeddedFontName(fontPath)
                                ? buildGlyphAtlas(assets::g_DefaultFont, assets::g_DefaultFontSize, pixelSize)
                                : buildGlyphAtlasFromFile(fontPath, pixelSize);
    m_Font = std::move(atlas.font);
    const std::vector<unsigned char>& pixels = atlas.pixels;

    // The table points into the map's own elements, so it is filled after the move into m_Font,
    // and the map's entries must stay in place for as long as the table is used.
    for (const auto& [c, glyph] : m_Font.glyphs)
        m_GlyphByByte[static_cast<unsigned char>(c)] = &glyph;

    // Nothing below throws, so the GL names cannot leak.
    m_ContextGeneration = g_GLContextGeneration;
    GL_CHECKED(glGenTextures(1, &m_Font.textureID));
    GL_CHECKED(glBindTexture(GL_TEXTURE_2D, m_Font.textureID));
    // Atlas rows are one byte a pixel with no padding, while OpenGL assumes rows aligned to 4
    // bytes by default. The setting belongs to the context and stays at 1 afterwards.
    GL_CHECKED(glPixelStorei(GL_UNPACK_ALIGNMENT, 1));
    GL_CHECKED(glTexImage2D(GL_TEXTURE_2D, 0, GL_RED, m_Font.atlasWidth, m_Font.atlasHeight, 0, GL_RED,
                            GL_UNSIGNED_BYTE, pixels.data()));
    // Only level 0 is uploaded. The default minifying filter expects mipmaps and would leave the
    // texture incomplete.
    GL_CHECKED(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR));
    GL_CHECKED(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR));
    GL_CHECKED(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE));
    GL_CHECKED(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE));

    // The vertex array is bound before any buffer is touched, so no other
    // array's bindings change. The buffer starts at one quad and grows to
    // the largest frame.
    m_VboCapacity = sizeof(TextVertex) * 6;
    GL_CHECKED(glGenVertexArrays(1, &m_Vao));
    GL_CHECKED(glGenBuffers(1, &m_Vbo));
    GL_CHECKED(glBindVertexArray(m_Vao));
    GL_CHECKED(glBindBuffer(GL_ARRAY_BUFFER, m_Vbo));
    GL_CHECKED(glBufferData(GL_ARRAY_BUFFER, sizeof(TextVertex) * 6, nullptr, GL_DYNAMIC_DRAW));
    GL_CHECKED(glEnableVertexAttribArray(0));
    GL_CHECKED(glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(TextVertex), static_cast<void*>(nullptr)));
    GL_CHECKED(glEnableVertexAttribArray(1));
    GL_CHECKED(glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(TextVertex),
                                     reinterpret_cast<void*>(sizeof(float) * 2)));
    GL_CHECKED(glEnableVertexAttribArray(2));
    GL_CHECKED(glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(TextVertex),
                                     reinterpret_cast<void*>(sizeof(float) * 4)));
}

TextRenderer::~TextRenderer()
{
    if (gl::canRelease(m_Font.textureID, m_ContextGeneration))
        GL_CHECKED(glDeleteTextures(1, &m_Font.textureID));
    if (gl::canRelease(m_Vbo, m_ContextGeneration))
        GL_CHECKED(glDeleteBuffers(1, &m_Vbo));
    if (gl::canRelease(m_Vao, m_ContextGeneration))
        GL_CHECKED(glDeleteVertexArrays(1, &m_Vao));
}

float TextRenderer::pixelFactor(float scale) const
{
    // Points become pixels at m_Dpi, then a ratio to the size the atlas was rasterised at. A scale
    // of 24 at 96 dpi is 32 pixels, so with a font size of 64 the factor is 0.5.
    return scale * m_Dpi / 72.0f / static_cast<float>(m_Font.fontSize);
}

types::Vec2 TextRenderer::measureText(const std::string& text, float scale) const
{
    // The width is the sum of advances, skipping the same bytes as drawGlyphRun(), so it equals
    // the distance the pen travels there. The height is one line whatever the text holds, even
    // when it is empty.
    const float factor = pixelFactor(scale);
    float width = 0.0f;
    for (const char ch : text) {
        if (const Glyph* g = glyphOf(ch))
            width += static_cast<float>(g->advance) * factor;
    }
    return {width, static_cast<float>(m_Font.lineHeight) * factor};
}

types::Vec2 TextRenderer::anchorPosition(types::Vec2 position, types::Vec2 windowSize, ui::text::Anchor anchor,
                                         const std::string& text, float scale) const
{
    using ui::text::Anchor;
    // Positions count inward from the anchored corner, or as an offset from the centre, and the
    // result has its origin at the bottom left. For a 100 x 20 text at (10, 10) in an 800 x 600
    // window, TopLeft gives (10, 570), BottomRight (690, 10) and Center (360, 300). drawTexts()
    // uses the returned y as the baseline, so descenders reach below it.
    const types::Vec2 size = measureText(text, scale);
    const float px = position.x, py = position.y;
    const float W = windowSize.x, H = windowSize.y;
    switch (anchor) {
    case Anchor::TopLeft:
        return {px, H - py - size.y};
    case Anchor::TopRight:
        return {W - px - size.x, H - py - size.y};
    case Anchor::BottomLeft:
        return {px, py};
    case Anchor::BottomRight:
        return {W - px - size.x, py};
    case Anchor::Center:
        return {(W - size.x) * 0.5f + px, (H - size.y) * 0.5f + py};
    }
    return {px, py};
}

std::size_t TextRenderer::drawGlyphRun(const std::string& text, float x, float y, float factor,
                                       const Color& color, std::vector<TextVertex>& out) const
{
    // Vertices are appended, not replaced, so the runs of a frame line up in the caller's list.
    // The return value counts only this run's vertices, six for each glyph with pixels.
    const std::size_t before = out.size();
    const float r = color.r, g = color.g, b = color.b, a = color.a;
    float pen = x;
    for (const char ch : text) {
        const Glyph* found = glyphOf(ch);
        if (!found)
            continue;
        const Glyph& gl = *found;
        if (gl.width == 0 || gl.height == 0) {
            // A space: no pixels to cover, only the pen moves.
            pen += static_cast<float>(gl.advance) * factor;
            continue;
        }
        // The part of the glyph below the baseline is height minus bearingY. With the pen at 100,
        // y 50, factor 0.5, bearings (2, 24) and a 20 x 30 bitmap, the quad runs from 101 to 111
        // across and from 47 to 62 upward.
        const float left = pen + static_cast<float>(gl.bearingX) * factor;
        const float bottom = y - static_cast<float>(gl.height - gl.bearingY) * factor;
        const float top = bottom + static_cast<float>(gl.height) * factor;
        const float right = left + static_cast<float>(gl.width) * factor;
        // Two triangles share the diagonal from top left to bottom right, both counter-clockwise
        // with y up. The top corners take vTop, the smaller v, because the atlas is stored top row
        // first.
        out.push_back({left, top, gl.uLeft, gl.vTop, r, g, b, a});
        out.push_back({right, bottom, gl.uRight, gl.vBottom, r, g, b, a});
        out.push_back({right, top, gl.uRight, gl.vTop, r, g, b, a});
        out.push_back({left, top, gl.uLeft, gl.vTop, r, g, b, a});
        out.push_back({left, bottom, gl.uLeft, gl.vBottom, r, g, b, a});
        out.push_back({right, bottom, gl.uRight, gl.vBottom, r, g, b, a});
        pen += static_cast<float>(gl.advance) * factor;
    }
    return out.size() - before;
}

void TextRenderer::drawTexts(const std::vector<TextRecord>& worldTexts,
                             const std::vector<std::shared_ptr<ui::text::Text>>& uiTexts, const glm::mat4* worldMvp,
                             types::Vec2 windowSize, const std::function<bool()>& between)
{
    m_LastDrawCalls = 0;
    m_Vertices.clear();
    // An empty string costs nothing: it has no quads and no state of its own.
    if (worldMvp) {
        for (const TextRecord& record : worldTexts)
            if (!record.text.empty())
                drawGlyphRun(record.text, record.x, record.y, pixelFactor(record.scale), record.color, m_Vertices);
    }
    // Marks where the UI range starts. It is zero when worldMvp is null, which is what keeps the
    // world pass below from dereferencing it.
    const std::size_t worldVertices = m_Vertices.size();
    for (const std::shared_ptr<ui::text::Text>& shared : uiTexts) {
        const ui::text::Text& text = *shared;
        if (text.text.empty())
            continue;
        const types::Vec2 pen = anchorPosition(text.position, windowSize, text.anchor, text.text, text.scale);
        drawGlyphRun(text.text, pen.x, pen.y, pixelFactor(text.scale), text.color, m_Vertices);
    }
    const std::size_t uiVertices = m_Vertices.size() - worldVertices;
    if (m_Vertices.empty()) {
        // The callback still gets its turn when there is no text. Its result does not matter here,
        // since no text pass follows that would need its state back.
        if (between)
            between();
        return;
    }

    // This also leaves m_Vao bound, which the first pass relies on: bindState() does not bind it.
    uploadVertices();
    // The state of both passes, set once (again only after `between` drew):
    // colour comes with the vertices.
    const auto bindState = [&] {
        m_Shader.bind();
        m_Shader.setUniform4f("u_TextColor", 1.0f, 1.0f, 1.0f, 1.0f);
        GL_CHECKED(glActiveTexture(GL_TEXTURE0));
        GL_CHECKED(glBindTexture(GL_TEXTURE_2D, m_Font.textureID));
        m_Shader.setUniform1i("u_TextTexture", 0);
    };
    bindState();
    if (worldVertices > 0) {
        m_Shader.setUniformMat4f("u_MVP", *worldMvp);
        GL_CHECKED(glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(worldVertices)));
        ++m_LastDrawCalls;
    }
    // The callback runs between the passes, so what it draws lies over the world text and under
    // the UI text. It stands before the uiVertices test so that it is called even without UI text.
    // A true result means it drew, and the program, texture and vertex array must be bound again.
    if (between && between() && uiVertices > 0) {
        bindState();
        GL_CHECKED(glBindVertexArray(m_Vao));
    }
    if (uiVertices > 0) {
        // Maps framebuffer pixels with the origin at the bottom left, the space anchorPosition()
        // answers in.
        const glm::mat4 uiMvp = glm::ortho(0.0f, windowSize.x, 0.0f, windowSize.y, -1.0f, 1.0f) * glm::mat4(1.0f);
        m_Shader.setUniformMat4f("u_MVP", uiMvp);
        GL_CHECKED(glDrawArrays(GL_TRIANGLES, static_cast<GLint>(worldVertices), static_cast<GLsizei>(uiVertices)));
        ++m_LastDrawCalls;
    }
}

void TextRenderer::uploadVertices()
{
    // One upload for the whole frame. A fresh store each frame (orphaning)
    // keeps the driver from waiting on last frame's draws.
    const std::size_t bytes = m_Vertices.size() * sizeof(TextVertex);
    GL_CHECKED(glBindVertexArray(m_Vao));
    GL_CHECKED(glBindBuffer(GL_ARRAY_BUFFER, m_Vbo));
    // At least doubling avoids growing a little on every longer frame: from room for 3 quads, a
    // frame of 4 makes room for 6. The capacity never shrinks.
    if (bytes > m_VboCapacity)
        m_VboCapacity = std::max(bytes, m_VboCapacity * 2);
    GL_CHECKED(glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m_VboCapacity), nullptr, GL_DYNAMIC_DRAW));
    // Only the front of the store is filled. The rest stays undefined, but the two draw ranges end
    // at the last vertex written.
    GL_CHECKED(glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), m_Vertices.data()));
}

} // namespace velmora
