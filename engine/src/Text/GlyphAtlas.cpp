// ---------------------------------------------------------------------------
// Velmora :: Text :: glyph atlas (implementation)
// ---------------------------------------------------------------------------
#include "GlyphAtlas.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BITMAP_H

#include <algorithm>
#include <iostream>
#include <stdexcept>

namespace velmora {

namespace {

constexpr int32_t kAtlasSize = 2048;
constexpr char kFaceError[] = "[Freetype Face] Could not initialize the freetype face";

// FreeType objects live only while the atlas is built; these release them
// on every way out (the face before its library).
struct FreeTypeLibrary {
    FT_Library handle = nullptr;
    FreeTypeLibrary()
    {
        if (FT_Init_FreeType(&handle) != 0) {
            handle = nullptr;
            throw std::runtime_error("[TextRenderer] Could not initialize FreeType.");
        }
    }
    ~FreeTypeLibrary()
    {
        if (handle)
            FT_Done_FreeType(handle);
    }
    FreeTypeLibrary(const FreeTypeLibrary&) = delete;
    FreeTypeLibrary& operator=(const FreeTypeLibrary&) = delete;
};

struct FreeTypeFace {
    FT_Face handle = nullptr;
    FreeTypeFace() = default;
    ~FreeTypeFace()
    {
        if (handle)
            FT_Done_Face(handle);
    }
    FreeTypeFace(const FreeTypeFace&) = delete;
    FreeTypeFace& operator=(const FreeTypeFace&) = delete;
};

struct FreeTypeBitmap {
    FT_Library library;
    FT_Bitmap bitmap;
    explicit FreeTypeBitmap(FT_Library lib) : library(lib) { FT_Bitmap_Init(&bitmap); }
    ~FreeTypeBitmap() { FT_Bitmap_Done(library, &bitmap); }
    FreeTypeBitmap(const FreeTypeBitmap&) = delete;
    FreeTypeBitmap& operator=(const FreeTypeBitmap&) = delete;
};

// Copies the rendered glyph into the atlas with its top-left pixel at
// (column, row). Outline fonts render 8-bit coverage rows top first; bitmap
// fonts may give 1, 2 or 4 bits per pixel, colour, or bottom-up rows, which
// are first converted so that no row is read past its end.
void copyBitmap(FT_Library library, const FT_Bitmap& rendered, uint32_t column, uint32_t row,
                std::vector<unsigned char>& pixels)
{
    // Nothing to copy: an empty glyph, or a bitmap font's glyph whose box
    // claims rows or columns but came without pixels (FreeType's converter
    // would read through the null buffer).
    if (rendered.width == 0 || rendered.rows == 0 || !rendered.buffer)
        return;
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

// Rasterises codes 32..126 of an open face and packs them.
GlyphAtlasImage rasterise(FT_Library library, FT_Face face, int32_t pixelSize)
{
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixelSize));

    GlyphAtlasImage atlas;
    FontAtlas& font = atlas.font;
    font.atlasWidth = kAtlasSize;
    font.atlasHeight = kAtlasSize;
    font.fontSize = pixelSize;
    font.lineHeight = static_cast<int32_t>(face->size->metrics.height >> 6);

    atlas.pixels.assign(static_cast<std::size_t>(kAtlasSize) * kAtlasSize, 0);

    // Shelf packing: cells of (width + 2) x (height + 2) left to right in rows
    // from the top, each bitmap at (1, 1) in its cell.
    uint32_t x = 0, y = 0, h = 0;
    const uint32_t atlasWidth = static_cast<uint32_t>(font.atlasWidth);
    const uint32_t atlasHeight = static_cast<uint32_t>(font.atlasHeight);
    for (int c = 32; c <= 126; ++c) {
        if (FT_Load_Char(face, static_cast<FT_ULong>(c), FT_LOAD_RENDER) != 0)
            continue;
        const FT_GlyphSlot slot = face->glyph;
        const uint32_t w = slot->bitmap.width;
        const uint32_t r = slot->bitmap.rows;
        if (!(x + w < atlasWidth)) {
            y += h;
            x = 0;
            h = 0;
        }
        if (y + r + 1 > atlasHeight)
            throw std::runtime_error("[TextRenderer] Font atlas is too small for the requested glyph set.");
        copyBitmap(library, slot->bitmap, x + 1, y + 1, atlas.pixels);

        Glyph& glyph = font.glyphs[static_cast<char>(c)];
        glyph.uLeft = static_cast<float>(x + 1) / static_cast<float>(font.atlasWidth);
        glyph.vBottom = static_cast<float>(y + 1 + r) / static_cast<float>(font.atlasHeight);
        glyph.uRight = static_cast<float>(x + 1 + w) / static_cast<float>(font.atlasWidth);
        glyph.vTop = static_cast<float>(y + 1) / static_cast<float>(font.atlasHeight);
        glyph.width = static_cast<int32_t>(w);
        glyph.height = static_cast<int32_t>(r);
        glyph.bearingX = slot->bitmap_left;
        glyph.bearingY = slot->bitmap_top;
        glyph.advance = static_cast<int32_t>(slot->advance.x >> 6);

        x += w + 2;
        h = std::max(h, r + 2);
    }
    return atlas;
}

} // namespace

GlyphAtlasImage buildGlyphAtlas(const unsigned char* fontData, std::size_t size, int32_t pixelSize)
{
    FreeTypeLibrary library;
    FreeTypeFace face;
    if (FT_New_Memory_Face(library.handle, fontData, static_cast<FT_Long>(size), 0, &face.handle) != 0) {
        face.handle = nullptr;
        throw std::runtime_error(kFaceError);
    }
    return rasterise(library.handle, face.handle, pixelSize);
}

GlyphAtlasImage buildGlyphAtlasFromFile(const std::string& fontPath, int32_t pixelSize)
{
    FreeTypeLibrary library;
    FreeTypeFace face;
    // A NUL byte would cut the name short and open some other file.
    const FT_Error error = fontPath.find('\0') == std::string::npos
                               ? FT_New_Face(library.handle, fontPath.c_str(), 0, &face.handle)
                               : FT_Err_Cannot_Open_Resource;
    if (error != 0) {
        face.handle = nullptr;
        std::cout << "FreeType error code: " << error << std::endl;
        std::cout << "Font path was: " << fontPath << std::endl;
        throw std::runtime_error(kFaceError);
    }
    return rasterise(library.handle, face.handle, pixelSize);
}

} // namespace velmora
