// ---------------------------------------------------------------------------
// Velmora :: Text :: TextRenderer (implementation)
// ---------------------------------------------------------------------------
#include "TextRenderer.h"

#include "GL-Core/EmbeddedAssets.h"
#include "GL-Core/GLCheck.h"
#include "World/Camera.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BITMAP_H

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <stdexcept>

namespace velmora {

namespace {

constexpr int32_t kAtlasSize = 2048;
constexpr char kFaceError[] = "[Freetype Face] Could not initialize the freetype face";

// FreeType objects live only while the atlas is built; these release them
// on every way out of the constructor (the face before its library).
struct FreeTypeLibrary {
    FT_Library handle = nullptr;
    ~FreeTypeLibrary()
    {
        if (handle)
            FT_Done_FreeType(handle);
    }
};

struct FreeTypeFace {
    FT_Face handle = nullptr;
    ~FreeTypeFace()
    {
        if (handle)
            FT_Done_Face(handle);
    }
};

struct FreeTypeBitmap {
    FT_Library library;
    FT_Bitmap bitmap;
    explicit FreeTypeBitmap(FT_Library lib) : library(lib) { FT_Bitmap_Init(&bitmap); }
    ~FreeTypeBitmap() { FT_Bitmap_Done(library, &bitmap); }
};

FT_Face loadFace(const std::string& fontPath, FT_Library library)
{
    FT_Face face = nullptr;
    if (TextRenderer::isEmbeddedFontName(fontPath)) {
        if (FT_New_Memory_Face(library, assets::g_DefaultFont, static_cast<FT_Long>(assets::g_DefaultFontSize), 0,
                               &face) != 0)
            throw std::runtime_error(kFaceError);
        return face;
    }
    // A NUL byte would cut the name short and open some other file.
    const FT_Error error = fontPath.find('\0') == std::string::npos
                               ? FT_New_Face(library, fontPath.c_str(), 0, &face)
                               : FT_Err_Cannot_Open_Resource;
    if (error != 0) {
        std::cout << "FreeType error code: " << error << std::endl;
        std::cout << "Font path was: " << fontPath << std::endl;
        throw std::runtime_error(kFaceError);
    }
    return face;
}

// Copies the rendered glyph into the atlas with its top-left pixel at
// (column, row). Outline fonts render 8-bit coverage rows top first; bitmap
// fonts may give 1, 2 or 4 bits per pixel, colour, or bottom-up rows, which
// are first converted so that no row is read past its end.
void copyBitmap(FT_Library library, const FT_Bitmap& rendered, uint32_t column, uint32_t row,
                std::vector<unsigned char>& pixels)
{
    FreeTypeBitmap converted(library);
    const FT_Bitmap* bitmap = &rendered;
    uint32_t levels = 256;
    if (rendered.pixel_mode != FT_PIXEL_MODE_GRAY) {
        if (FT_Bitmap_Convert(library, &rendered, &converted.bitmap, 1) != 0)
            return; // drawn as nothing, still advances
        bitmap = &converted.bitmap;
        levels = converted.bitmap.num_grays;
    }
    const uint32_t w = bitmap->width;
    const uint32_t r = bitmap->rows;
    const int pitch = bitmap->pitch;
    const uint32_t stride = static_cast<uint32_t>(pitch < 0 ? -pitch : pitch);
    for (uint32_t i = 0; i < r; ++i) {
        const unsigned char* source = bitmap->buffer + static_cast<std::size_t>(pitch < 0 ? r - 1 - i : i) * stride;
        const uint32_t targetRow = row + i;
        for (uint32_t j = 0; j < w; ++j) {
            const uint32_t targetColumn = column + j;
            if (targetColumn >= static_cast<uint32_t>(kAtlasSize) || targetRow >= static_cast<uint32_t>(kAtlasSize))
                throw std::runtime_error("[TextRenderer] Font atlas write would exceed allocated bounds.");
            uint32_t value = source[j];
            if (levels != 256 && levels > 1)
                value = std::min<uint32_t>(255, value * 255 / (levels - 1));
            pixels[static_cast<std::size_t>(targetRow) * kAtlasSize + targetColumn] = static_cast<unsigned char>(value);
        }
    }
}

} // namespace

bool TextRenderer::isEmbeddedFontName(const std::string& fontPath)
{
    return fontPath == "@embed/Font/Default" || fontPath == "@embed/Font/Base" || fontPath == "@embed/Fonts/Default"
           || fontPath == "@embed/Fonts/Base";
}

TextRenderer::TextRenderer(const std::string& fontPath, int32_t pixelSize) : m_Shader("@embed/Shaders/Text")
{
    FreeTypeLibrary library;
    if (FT_Init_FreeType(&library.handle) != 0) {
        library.handle = nullptr;
        throw std::runtime_error("[TextRenderer] Could not initialize FreeType.");
    }
    FreeTypeFace face;
    face.handle = loadFace(fontPath, library.handle);
    FT_Set_Pixel_Sizes(face.handle, 0, static_cast<FT_UInt>(pixelSize));

    m_Font.atlasWidth = kAtlasSize;
    m_Font.atlasHeight = kAtlasSize;
    m_Font.fontSize = pixelSize;
    m_Font.lineHeight = static_cast<int32_t>(face.handle->size->metrics.height >> 6);

    std::vector<unsigned char> pixels(static_cast<std::size_t>(kAtlasSize) * kAtlasSize, 0);

    // Shelf packing: cells of (width + 2) x (height + 2) left to right in rows
    // from the top, each bitmap at (1, 1) in its cell.
    uint32_t x = 0, y = 0, h = 0;
    const uint32_t atlasWidth = static_cast<uint32_t>(m_Font.atlasWidth);
    const uint32_t atlasHeight = static_cast<uint32_t>(m_Font.atlasHeight);
    for (int c = 32; c <= 126; ++c) {
        if (FT_Load_Char(face.handle, static_cast<FT_ULong>(c), FT_LOAD_RENDER) != 0)
            continue;
        const FT_GlyphSlot slot = face.handle->glyph;
        const uint32_t w = slot->bitmap.width;
        const uint32_t r = slot->bitmap.rows;
        if (!(x + w < atlasWidth)) {
            y += h;
            x = 0;
            h = 0;
        }
        if (y + r + 1 > atlasHeight)
            throw std::runtime_error("[TextRenderer] Font atlas is too small for the requested glyph set.");
        copyBitmap(library.handle, slot->bitmap, x + 1, y + 1, pixels);

        Glyph& glyph = m_Font.glyphs[static_cast<char>(c)];
        glyph.uLeft = static_cast<float>(x + 1) / static_cast<float>(m_Font.atlasWidth);
        glyph.vBottom = static_cast<float>(y + 1 + r) / static_cast<float>(m_Font.atlasHeight);
        glyph.uRight = static_cast<float>(x + 1 + w) / static_cast<float>(m_Font.atlasWidth);
        glyph.vTop = static_cast<float>(y + 1) / static_cast<float>(m_Font.atlasHeight);
        glyph.width = static_cast<int32_t>(w);
        glyph.height = static_cast<int32_t>(r);
        glyph.bearingX = slot->bitmap_left;
        glyph.bearingY = slot->bitmap_top;
        glyph.advance = static_cast<int32_t>(slot->advance.x >> 6);

        x += w + 2;
        h = std::max(h, r + 2);
    }

    for (const auto& [c, glyph] : m_Font.glyphs)
        m_GlyphByByte[static_cast<unsigned char>(c)] = &glyph;

    // Nothing below throws, so the GL names cannot leak.
    m_ContextGeneration = g_GLContextGeneration;
    GL_CHECKED(glGenTextures(1, &m_Font.textureID));
    GL_CHECKED(glBindTexture(GL_TEXTURE_2D, m_Font.textureID));
    GL_CHECKED(glPixelStorei(GL_UNPACK_ALIGNMENT, 1));
    GL_CHECKED(glTexImage2D(GL_TEXTURE_2D, 0, GL_RED, m_Font.atlasWidth, m_Font.atlasHeight, 0, GL_RED,
                            GL_UNSIGNED_BYTE, pixels.data()));
    GL_CHECKED(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR));
    GL_CHECKED(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR));
    GL_CHECKED(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE));
    GL_CHECKED(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE));

    // The vertex array is bound before any buffer is touched, so no other
    // array's bindings change. The buffer starts at one quad and grows to
    // the largest frame.
    m_VboCapacity = sizeof(float) * 6 * 4;
    GL_CHECKED(glGenVertexArrays(1, &m_Vao));
    GL_CHECKED(glGenBuffers(1, &m_Vbo));
    GL_CHECKED(glBindVertexArray(m_Vao));
    GL_CHECKED(glBindBuffer(GL_ARRAY_BUFFER, m_Vbo));
    GL_CHECKED(glBufferData(GL_ARRAY_BUFFER, sizeof(float) * 6 * 4, nullptr, GL_DYNAMIC_DRAW));
    GL_CHECKED(glEnableVertexAttribArray(0));
    GL_CHECKED(glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(float) * 4, static_cast<void*>(nullptr)));
    GL_CHECKED(glEnableVertexAttribArray(1));
    GL_CHECKED(glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(float) * 4,
                                     reinterpret_cast<void*>(sizeof(float) * 2)));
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
    return scale * m_Dpi / 72.0f / static_cast<float>(m_Font.fontSize);
}

types::Vec2 TextRenderer::measureText(const std::string& text, float scale) const
{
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
                                       std::vector<TextVertex>& out) const
{
    const std::size_t before = out.size();
    float pen = x;
    for (const char ch : text) {
        const Glyph* found = glyphOf(ch);
        if (!found)
            continue;
        const Glyph& g = *found;
        if (g.width == 0 || g.height == 0) {
            // A space: no pixels to cover, only the pen moves.
            pen += static_cast<float>(g.advance) * factor;
            continue;
        }
        const float left = pen + static_cast<float>(g.bearingX) * factor;
        const float bottom = y - static_cast<float>(g.height - g.bearingY) * factor;
        const float top = bottom + static_cast<float>(g.height) * factor;
        const float right = left + static_cast<float>(g.width) * factor;
        out.push_back({left, top, g.uLeft, g.vTop});
        out.push_back({right, bottom, g.uRight, g.vBottom});
        out.push_back({right, top, g.uRight, g.vTop});
        out.push_back({left, top, g.uLeft, g.vTop});
        out.push_back({left, bottom, g.uLeft, g.vBottom});
        out.push_back({right, bottom, g.uRight, g.vBottom});
        pen += static_cast<float>(g.advance) * factor;
    }
    return out.size() - before;
}

void TextRenderer::drawTexts(const std::vector<TextRecord>& worldTexts, const std::vector<ui::text::Text>& uiTexts,
                             const Camera* camera, types::Vec2 windowSize)
{
    m_LastDrawCalls = 0;
    m_Vertices.clear();
    m_Runs.clear();
    const auto addRun = [this](std::size_t first, const Color& color, bool world) {
        m_Runs.push_back(TextRun{static_cast<uint32_t>(first), static_cast<uint32_t>(m_Vertices.size() - first),
                                 color, world});
    };
    if (camera) {
        for (const TextRecord& record : worldTexts) {
            const std::size_t first = m_Vertices.size();
            drawGlyphRun(record.text, record.x, record.y, pixelFactor(record.scale), m_Vertices);
            addRun(first, record.color, true);
        }
    }
    for (const ui::text::Text& text : uiTexts) {
        const types::Vec2 pen = anchorPosition(text.position, windowSize, text.anchor, text.text, text.scale);
        const std::size_t first = m_Vertices.size();
        drawGlyphRun(text.text, pen.x, pen.y, pixelFactor(text.scale), m_Vertices);
        addRun(first, text.color, false);
    }
    if (m_Runs.empty())
        return;

    uploadVertices();
    const glm::mat4 worldMvp = camera ? camera->projection * camera->view : glm::mat4(1.0f);
    const glm::mat4 uiMvp = glm::ortho(0.0f, windowSize.x, 0.0f, windowSize.y, -1.0f, 1.0f) * glm::mat4(1.0f);
    for (const TextRun& run : m_Runs)
        drawRun(run, run.world ? worldMvp : uiMvp);
}

void TextRenderer::uploadVertices()
{
    // One upload for the whole frame. A fresh store each frame (orphaning)
    // keeps the driver from waiting on last frame's draws.
    const std::size_t bytes = m_Vertices.size() * sizeof(TextVertex);
    if (bytes == 0)
        return;
    GL_CHECKED(glBindVertexArray(m_Vao));
    GL_CHECKED(glBindBuffer(GL_ARRAY_BUFFER, m_Vbo));
    if (bytes > m_VboCapacity)
        m_VboCapacity = std::max(bytes, m_VboCapacity * 2);
    GL_CHECKED(glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m_VboCapacity), nullptr, GL_DYNAMIC_DRAW));
    GL_CHECKED(glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), m_Vertices.data()));
}

void TextRenderer::drawRun(const TextRun& run, const glm::mat4& mvp)
{
    // State per string, as every string may have its own colour and space;
    // an empty string sets it and draws nothing.
    m_Shader.bind();
    m_Shader.setUniform4f("u_TextColor", run.color.r, run.color.g, run.color.b, run.color.a);
    m_Shader.setUniformMat4f("u_MVP", mvp);
    GL_CHECKED(glActiveTexture(GL_TEXTURE0));
    GL_CHECKED(glBindTexture(GL_TEXTURE_2D, m_Font.textureID));
    m_Shader.setUniform1i("u_TextTexture", 0);
    GL_CHECKED(glBindVertexArray(m_Vao));
    GL_CHECKED(glBindBuffer(GL_ARRAY_BUFFER, m_Vbo));
    if (run.count == 0)
        return;
    GL_CHECKED(glDrawArrays(GL_TRIANGLES, static_cast<GLint>(run.first), static_cast<GLsizei>(run.count)));
    ++m_LastDrawCalls;
}

} // namespace velmora
