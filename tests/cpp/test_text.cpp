// Text: the glyph atlas and its packing, font paths, layout and anchoring,
// the one-upload-per-frame drawing, and UI layer ids.
#include "GLSpy.h"
#include "WorldFixture.h"

#include "Text/TextRenderer.h"
#include "Text/UIManager.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace velmora {
namespace {

using ::testing::internal::CaptureStdout;
using ::testing::internal::GetCapturedStdout;
using testing::GLSpy;
using ui::text::Anchor;

// Both failures checked below, a file that cannot be opened and one of an unknown format, must
// throw exactly this text; only the FreeType code printed to stdout tells them apart.
constexpr char kFaceError[] = "[Freetype Face] Could not initialize the freetype face";

// Builds a throwaway renderer and returns the text of the std::runtime_error its constructor
// throws, or an empty string when construction succeeds. An exception of another type is not
// caught here and fails the calling test.
std::string runtimeErrorOf(const std::string& fontPath, int32_t pixelSize = 64)
{
    try {
        TextRenderer renderer(fontPath, pixelSize);
    } catch (const std::runtime_error& error) {
        return error.what();
    }
    return "";
}

std::string writeFile(const std::string& name, const std::string& bytes)
{
    // Binary mode keeps the bytes as given on every platform. The stream is a temporary, so it is
    // flushed and closed at the end of its statement, before a caller opens the path. A file of
    // the same name is overwritten.
    const std::string path = ::testing::TempDir() + name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

// One renderer for the whole suite: building the atlas is the slow part.
class TextTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The atlas is an OpenGL texture, so a context has to exist before the renderer is built.
        ASSERT_NE(testing::ensureGLContext(), nullptr);
        s_Renderer = std::make_unique<TextRenderer>("@embed/Font/Default", 64);
        // Pins the resolution so that the expected numbers do not depend on the monitor. 48 points
        // at 96 dots per inch are 48 * 96 / 72 = 64 pixels, the size of this atlas, which is why
        // scale 48 gives a factor of 1 below.
        s_Renderer->m_Dpi = 96.0f;
    }
    // Releases the renderer at the end of the suite instead of during static destruction, when the
    // context may be gone.
    static void TearDownTestSuite() { s_Renderer.reset(); }

    void SetUp() override { ASSERT_NE(testing::ensureGLContext(), nullptr); }

    static TextRenderer& renderer() { return *s_Renderer; }
    // at() throws for a character without a record, so ask only for codes 32 to 126.
    static const Glyph& glyph(char c) { return s_Renderer->getFont().glyphs.at(c); }

    static inline std::unique_ptr<TextRenderer> s_Renderer;
};

TEST_F(TextTest, OnlyPrintableAsciiHasRecordsAndSpaceIsEmptyButAdvances)
{
    const FontAtlas& font = renderer().getFont();
    EXPECT_EQ(font.atlasWidth, 2048);
    EXPECT_EQ(font.atlasHeight, 2048);
    EXPECT_EQ(font.fontSize, 64);
    // Walks every value a byte can take. Where char is signed, codes from 128 up become negative
    // keys, and these must be absent as well. Code 127 (DEL) lies just past the last glyph.
    for (int c = 0; c < 256; ++c)
        EXPECT_EQ(font.glyphs.count(static_cast<char>(c)), (c >= 32 && c <= 126) ? 1u : 0u) << "code " << c;
    EXPECT_EQ(glyph(' ').width, 0);
    EXPECT_EQ(glyph(' ').height, 0);
    EXPECT_GT(glyph(' ').advance, 0);
    // A line of a 64-pixel font, gap included.
    EXPECT_GE(font.lineHeight, 64);
    // The bounds are loose on purpose: the exact height comes from the font's own metrics, and
    // only its order of magnitude is checked.
    EXPECT_LE(font.lineHeight, 100);
}

// Reads the texture back, rebuilds each glyph's pixel rectangle from its texture coordinates and
// marks it in a mask. Ink outside the mask means that a bitmap was written somewhere its record
// does not point to.
TEST_F(TextTest, AtlasHoldsEachBitmapInsideItsOwnCellAndNothingElse)
{
    const FontAtlas& font = renderer().getFont();
    // Starts at 1 instead of 0, so a read-back that wrote nothing would show up as stray texels
    // and not pass as a blank atlas.
    std::vector<unsigned char> texels(2048 * 2048, 1);
    GL_CHECKED(glBindTexture(GL_TEXTURE_2D, font.textureID));
    GL_CHECKED(glPixelStorei(GL_PACK_ALIGNMENT, 1));
    GL_CHECKED(glGetTexImage(GL_TEXTURE_2D, 0, GL_RED, GL_UNSIGNED_BYTE, texels.data()));

    struct Rect {
        int left, top, right, bottom; // pixels, right and bottom exclusive
    };
    std::vector<Rect> rects;
    std::vector<unsigned char> covered(2048 * 2048, 0);
    for (const auto& [c, g] : font.glyphs) {
        // The cast truncates, so adding 0.5 rounds to the nearest pixel: a product of 65.9999
        // gives 66, not 65.
        const Rect r{static_cast<int>(g.uLeft * 2048 + 0.5f), static_cast<int>(g.vTop * 2048 + 0.5f),
                     static_cast<int>(g.uRight * 2048 + 0.5f), static_cast<int>(g.vBottom * 2048 + 0.5f)};
        EXPECT_EQ(r.right - r.left, g.width) << c;
        EXPECT_EQ(r.bottom - r.top, g.height) << c;
        // At least one blank texel is left along each edge of the atlas. Right and bottom are
        // exclusive, so a limit of 2047 puts the last bitmap column at 2046 or before.
        EXPECT_GE(r.left, 1) << c;
        EXPECT_GE(r.top, 1) << c;
        EXPECT_LE(r.right, 2047) << c;
        EXPECT_LE(r.bottom, 2047) << c;
        // Comparing with the rectangles stored so far checks each pair once. Being apart along one
        // axis is enough, as glyphs in the same row share their y range.
        for (const Rect& other : rects) {
            // Neighbouring bitmaps are at least two pixels apart.
            const bool apart = r.right + 2 <= other.left || other.right + 2 <= r.left || r.bottom + 2 <= other.top
                               || other.bottom + 2 <= r.top;
            // A glyph without pixels, such as the space, has nothing to overlap and passes
            // wherever its rectangle lies.
            EXPECT_TRUE(apart || g.width == 0 || g.height == 0) << "glyph " << c << " overlaps another";
        }
        rects.push_back(r);
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                covered[y * 2048 + x] = 1;
    }
    std::size_t strayTexels = 0;
    std::size_t inkTexels = 0;
    for (std::size_t i = 0; i < texels.size(); ++i) {
        if (texels[i] != 0 && !covered[i])
            ++strayTexels;
        if (texels[i] != 0 && covered[i])
            ++inkTexels;
    }
    EXPECT_EQ(strayTexels, 0u);
    // A completely blank atlas would also have no stray texels, so a minimum of ink proves that
    // the bitmaps were uploaded.
    EXPECT_GT(inkTexels, 20000u);
}

TEST_F(TextTest, EmbeddedNamesAreExactAndAnythingElseIsAFilePath)
{
    for (const char* name : {"@embed/Font/Default", "@embed/Font/Base", "@embed/Fonts/Default", "@embed/Fonts/Base"}) {
        // The capture surrounds the whole construction, because the error code and the path go to
        // stdout while the exception carries only the general text.
        CaptureStdout();
        EXPECT_EQ(runtimeErrorOf(name), "") << name;
        EXPECT_EQ(GetCapturedStdout(), "") << name;
    }
    // This file exists and can be opened, so it gets past the open step and fails on its format:
    // code 2, where the missing paths give code 1.
    const std::string notAFont = writeFile("not-a-font.ttf", "this is not a font\n");
    struct Case {
        std::string path;
        int code; // FreeType: 1 cannot open resource, 2 unknown file format
    };
    // The first three differ from a built-in name only by letter case or one space. They are
    // neither trimmed nor folded, so they are looked up on disk and fail like any missing file.
    const Case cases[] = {
        {"@embed/font/default", 1},
        {" @embed/Font/Default", 1},
        {"@embed/Font/Default ", 1},
        {"/no/such/font.ttf", 1},
        {notAFont, 2},
    };
    for (const Case& c : cases) {
        CaptureStdout();
        EXPECT_EQ(runtimeErrorOf(c.path), kFaceError) << c.path;
        EXPECT_EQ(GetCapturedStdout(),
                  "FreeType error code: " + std::to_string(c.code) + "\nFont path was: " + c.path + "\n");
    }
    // The same font read from its file builds the same atlas.
    TextRenderer fromFile(VELMORA_ENGINE_ASSETS_DIR "/Inter-Medium.ttf", 64);
    EXPECT_EQ(fromFile.getFont().lineHeight, renderer().getFont().lineHeight);
    // The right edge of 'W' depends on both its width and the place the packing gave it, so
    // equality here covers the layout and not just the metrics.
    EXPECT_EQ(fromFile.getFont().glyphs.at('W').uRight, glyph('W').uRight);
}

TEST_F(TextTest, GlyphRowsBeyondTheAtlasHeightAreRefused)
{
    // At 600 pixels the 2048-pixel atlas is only about 3.4 font sizes high and wide, far too small
    // for 95 glyphs. Construction must fail with this message.
    EXPECT_EQ(runtimeErrorOf("@embed/Font/Default", 600),
              "[TextRenderer] Font atlas is too small for the requested glyph set.");
}

// A bitmap font in BDF: 1 bit per pixel, rows padded to whole bytes. The
// atlas must hold the pixels themselves, not the packed bytes.
TEST_F(TextTest, OneBitBitmapFontsAreExpandedToFullCoverage)
{
    // Each row of 12 pixels takes two bytes, with the last four bits as padding. FFF0 is twelve
    // set pixels, 8010 sets only the two ends, and A550 is 1010 0101 0101 followed by the padding.
    const std::string bdf = "STARTFONT 2.1\n"
                            "FONT -velmora-test-medium-r-normal--64-640-72-72-c-120-iso10646-1\n"
                            "SIZE 64 72 72\n"
                            "FONTBOUNDINGBOX 12 3 0 0\n"
                            "STARTPROPERTIES 2\nFONT_ASCENT 3\nFONT_DESCENT 0\nENDPROPERTIES\n"
                            "CHARS 1\n"
                            "STARTCHAR A\nENCODING 65\nSWIDTH 500 0\nDWIDTH 14 0\nBBX 12 3 0 0\nBITMAP\n"
                            "FFF0\n8010\nA550\nENDCHAR\n"
                            "ENDFONT\n";
    TextRenderer bitmapFont(writeFile("tiny.bdf", bdf), 64);
    const FontAtlas& font = bitmapFont.getFont();
    // Fatal checks, because at() below would throw without the record and the loops rely on a box
    // of exactly 12 by 3.
    ASSERT_EQ(font.glyphs.count('A'), 1u);
    const Glyph& a = font.glyphs.at('A');
    ASSERT_EQ(a.width, 12);
    ASSERT_EQ(a.height, 3);
    std::vector<unsigned char> texels(2048 * 2048);
    GL_CHECKED(glBindTexture(GL_TEXTURE_2D, font.textureID));
    GL_CHECKED(glPixelStorei(GL_PACK_ALIGNMENT, 1));
    GL_CHECKED(glGetTexImage(GL_TEXTURE_2D, 0, GL_RED, GL_UNSIGNED_BYTE, texels.data()));
    const int left = static_cast<int>(a.uLeft * 2048 + 0.5f);
    const int top = static_cast<int>(a.vTop * 2048 + 0.5f);
    // The twelve leading bits of each BITMAP row above, written out as pixels.
    const char* rows[3] = {"111111111111", "100000000001", "101001010101"};
    for (int y = 0; y < 3; ++y) {
        std::string got;
        for (int x = 0; x < 12; ++x) {
            const unsigned char texel = texels[(top + y) * 2048 + left + x];
            // Anything but full or zero coverage becomes '?'. A set bit stored as 1, or the packed
            // byte A5 (165) copied straight into a texel, would therefore show in the failure
            // message.
            got += texel == 255 ? '1' : texel == 0 ? '0' : '?';
        }
        EXPECT_EQ(got, rows[y]) << "row " << y;
    }
}

// A bitmap glyph whose box has pixels but whose BITMAP section is missing
// comes from FreeType with a size and no pixel buffer: it gets the record of
// its box and leaves its cell of the atlas blank.
TEST_F(TextTest, BitmapGlyphsWithoutPixelsHaveRecordsAndBlankCells)
{
    // The box is declared as 1 by 1 and the glyph ends without a BITMAP section. DWIDTH 6 is the
    // advance expected below.
    const std::string bdf = "STARTFONT 2.1\n"
                            "FONT -velmora-test-medium-r-normal--8-80-72-72-c-60-iso10646-1\n"
                            "SIZE 8 72 72\n"
                            "FONTBOUNDINGBOX 6 8 0 0\n"
                            "STARTPROPERTIES 2\nFONT_ASCENT 8\nFONT_DESCENT 0\nENDPROPERTIES\n"
                            "CHARS 1\n"
                            "STARTCHAR A\nENCODING 65\nSWIDTH 500 0\nDWIDTH 6 0\nBBX 1 1 0 0\nENDCHAR\n"
                            "ENDFONT\n";
    // The font offers only an 8-pixel size although 64 is requested. The record still has to carry
    // the font's own box and advance, unscaled.
    TextRenderer bitmapFont(writeFile("no-pixels.bdf", bdf), 64);
    const FontAtlas& font = bitmapFont.getFont();
    ASSERT_EQ(font.glyphs.count('A'), 1u);
    const Glyph& a = font.glyphs.at('A');
    EXPECT_EQ(a.width, 1);
    EXPECT_EQ(a.height, 1);
    EXPECT_EQ(a.advance, 6);
    // Filled with 1 so that the 0 expected at the glyph's cell has to come from the texture and
    // not from the buffer's initial contents.
    std::vector<unsigned char> texels(2048 * 2048, 1);
    GL_CHECKED(glBindTexture(GL_TEXTURE_2D, font.textureID));
    GL_CHECKED(glPixelStorei(GL_PACK_ALIGNMENT, 1));
    GL_CHECKED(glGetTexImage(GL_TEXTURE_2D, 0, GL_RED, GL_UNSIGNED_BYTE, texels.data()));
    const int left = static_cast<int>(a.uLeft * 2048 + 0.5f);
    const int top = static_cast<int>(a.vTop * 2048 + 0.5f);
    EXPECT_EQ(texels[static_cast<size_t>(top) * 2048 + left], 0);
}

TEST_F(TextTest, PixelFactorAndMeasure)
{
    // The factor grows linearly with the scale: half of 48 gives 0.5, and 0 gives 0 and not an
    // error. The values are exact in floating point, so EXPECT_EQ is fine.
    EXPECT_EQ(renderer().pixelFactor(48), 1.0f);
    EXPECT_EQ(renderer().pixelFactor(24), 0.5f);
    EXPECT_EQ(renderer().pixelFactor(0), 0.0f);
    const float line = static_cast<float>(renderer().getFont().lineHeight);
    const types::Vec2 ab = renderer().measureText("AB", 24);
    // Width is the sum of the advances times the factor, not the extent of the visible pixels.
    // Height is one line height whatever the string contains.
    EXPECT_EQ(ab.x, (glyph('A').advance + glyph('B').advance) * 0.5f);
    EXPECT_EQ(ab.y, line * 0.5f);
    // Bytes without a glyph add nothing: control characters, UTF-8.
    const types::Vec2 mixed = renderer().measureText("A\n\t\xC3\xA9" "B", 24);
    // The literal is split before its last letter because B is a hex digit and would otherwise be
    // read as part of the escape in front of it.
    EXPECT_EQ(mixed.x, ab.x);
    EXPECT_EQ(renderer().measureText("", 24).x, 0.0f);
}

TEST_F(TextTest, AnchorsIn800By600Window)
{
    const std::string text = "Score 42";
    const types::Vec2 size = renderer().measureText(text, 24);
    const float w = size.x;
    // 24 / 48 is the factor for scale 24, so h is half the atlas line height. The fatal check
    // after it keeps a wrong measurement from spoiling every expected pen below.
    const float h = renderer().getFont().lineHeight * 24.0f / 48.0f;
    ASSERT_EQ(size.y, h);
    struct Case {
        Anchor anchor;
        types::Vec2 offset;
        types::Vec2 pen;
    };
    // The pen is the lower left of the text box and y grows upwards. Top anchors therefore
    // subtract both offset and height: with h = 40, 600 - 10 - 40 = 550. Right anchors do the same
    // with the width. Center adds the offset with its sign, so -7 moves the text down. The value 7
    // matches none of the anchors used here and yields the offset itself as the pen.
    const Case cases[] = {
        {Anchor::TopLeft, {10, 10}, {10, 600 - 10 - h}},
        {Anchor::TopRight, {10, 10}, {800 - 10 - w, 600 - 10 - h}},
        {Anchor::BottomLeft, {10, 10}, {10, 10}},
        {Anchor::BottomRight, {0, 0}, {800 - w, 0}},
        {Anchor::Center, {0, 0}, {(800 - w) * 0.5f, (600 - h) * 0.5f}},
        {Anchor::Center, {5, -7}, {(800 - w) * 0.5f + 5, (600 - h) * 0.5f - 7}},
        {static_cast<Anchor>(7), {3, 4}, {3, 4}},
    };
    for (const Case& c : cases) {
        const types::Vec2 pen = renderer().anchorPosition(c.offset, {800, 600}, c.anchor, text, 24);
        // Compared to within a few units in the last place, since the expected sums may be
        // evaluated in another order than the renderer's.
        EXPECT_FLOAT_EQ(pen.x, c.pen.x) << static_cast<int>(c.anchor);
        EXPECT_FLOAT_EQ(pen.y, c.pen.y) << static_cast<int>(c.anchor);
    }
}

TEST_F(TextTest, GlyphQuadsAtFactorOneAreTheAtlasBitmapsOnTheBaseline)
{
    std::vector<TextVertex> quads;
    const Color colour{0.25f, 0.5f, 0.75f, 0.125f};
    // Each visible glyph adds two triangles, six vertices, and the return value counts vertices: 2
    // * 6 = 12.
    ASSERT_EQ(renderer().drawGlyphRun("Hg", 100, 50, renderer().pixelFactor(48), colour, quads), 12u);
    // Every corner carries the string's colour.
    for (const TextVertex& corner : quads)
        EXPECT_TRUE(corner.r == 0.25f && corner.g == 0.5f && corner.b == 0.75f && corner.a == 0.125f);
    const Glyph& h = glyph('H');
    const Glyph& g = glyph('g');
    // Corners in order: top-left, bottom-right, top-right, top-left, bottom-left, bottom-right.
    const float hLeft = 100.0f + h.bearingX;
    // bearingY is the distance from the baseline up to the bitmap's top row. World y grows upwards
    // while the atlas is stored top row first, so the top corner pairs with vTop and the bottom
    // one lies height below it.
    const float hTop = 50.0f + h.bearingY;
    EXPECT_EQ(quads[0].x, hLeft);
    EXPECT_EQ(quads[0].y, hTop);
    EXPECT_EQ(quads[1].x, hLeft + h.width);
    EXPECT_EQ(quads[1].y, hTop - h.height);
    EXPECT_EQ(quads[0].u, h.uLeft);
    EXPECT_EQ(quads[0].v, h.vTop);
    EXPECT_EQ(quads[1].u, h.uRight);
    EXPECT_EQ(quads[1].v, h.vBottom);
    EXPECT_EQ(quads[4].x, hLeft);
    EXPECT_EQ(quads[4].y, hTop - h.height);
    // 'g' starts one advance on and reaches below the baseline.
    EXPECT_EQ(quads[6].x, 100.0f + h.advance + g.bearingX);
    // Index 7 is the second corner of the second glyph, its bottom right.
    EXPECT_LT(quads[7].y, 50.0f);

    // Skipped bytes neither draw nor move the pen; a space moves it.
    std::vector<TextVertex> plain, noisy, spaced;
    // The runs start at pen 0 with factor 0.5, and each goes into a vector of its own so that the
    // vertices can be compared index by index.
    renderer().drawGlyphRun("AB", 0, 0, 0.5f, colour, plain);
    renderer().drawGlyphRun("A\n\t\x7F\xC3\xA9" "B", 0, 0, 0.5f, colour, noisy);
    // Fatal, because the loop below indexes both vectors with the length of one.
    ASSERT_EQ(noisy.size(), plain.size());
    for (std::size_t i = 0; i < plain.size(); ++i)
        EXPECT_EQ(noisy[i].x, plain[i].x);
    renderer().drawGlyphRun("A B", 0, 0, 0.5f, colour, spaced);
    ASSERT_EQ(spaced.size(), 12u); // the space covers no pixel
    // The space adds no vertices, so index 6 is the first corner of 'B' in both runs, and the
    // whole difference is the scaled advance of the space.
    EXPECT_EQ(spaced[6].x, plain[6].x + glyph(' ').advance * 0.5f);
}

// Sprites and texts in one frame, twice, as Application draws them.
class TextDrawTest : public testing::WorldTest {
protected:
    static constexpr int kSize = 128;

    void SetUp() override
    {
        // The base fixture's set-up has to run first, since the target, the blend state and the
        // renderer all need OpenGL.
        WorldTest::SetUp();
        m_Target.emplace(kSize);
        ASSERT_TRUE(m_Target->complete());
        glEnable(GL_BLEND);
        // Standard alpha blending: source * a + destination * (1 - a). The result depends on
        // drawing order, which the pixel comparison below makes use of.
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        text = std::make_unique<TextRenderer>("@embed/Font/Default", 64);
        text->m_Dpi = 96.0f;
    }

    void TearDown() override
    {
        // Everything that owns OpenGL objects is released before the error flag is read, so an
        // error raised by the release also fails the test.
        text.reset();
        context->m_Renderer.shutdown();
        m_Target.reset();
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }

    // Draws one frame into the target: clear, camera, sprites, then texts, which have to come last
    // to blend over the sprites. The matrix is read after updateCamera so that world texts use the
    // same camera as the sprites. UI texts are laid out in a window the size of the target.
    void frame(Scene& scene, const std::vector<std::shared_ptr<ui::text::Text>>& uiTexts)
    {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        scene.updateCamera(200, 200, 0);
        scene.draw();
        const glm::mat4 mvp = scene.viewProjection();
        text->drawTexts(scene.getTextRecords(), uiTexts, &mvp, {kSize, kSize});
    }

    static std::array<int, 3> pixel(int x, int y)
    {
        // glReadPixels counts from the bottom left corner, so y grows upwards as in the world.
        // Alpha is read but left out of the result.
        uint8_t bytes[4] = {};
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, bytes);
        return {bytes[0], bytes[1], bytes[2]};
    }

    std::unique_ptr<TextRenderer> text;

private:
    // Optional because the target can only be created in SetUp, once OpenGL is available.
    std::optional<testing::OffscreenTarget> m_Target;
};

TEST_F(TextDrawTest, TextVertexArrayKeepsItsBuffersAfterSpritesAndDrawsOverThem)
{
    auto scene = makeScene(0);
    auto sprite = spawn(*scene, 0, 0, 100, false, 100, 100); // covers the whole view, high z_index
    sprite->setColor(1, 0, 0, 1);
    // A white 'I' whose stem crosses the middle of the view at scale 48
    // (one world unit per atlas pixel; the view is 200 units on 128 pixels).
    auto label = scene->spawnTextObject(-5, -20, "I", 48);
    label->setColor(1, 1, 1, 1);
    frame(*scene, {});
    // Only in the second frame does the sprite pass follow a text pass, so vertex state that one
    // pass disturbs in the other would show now.
    frame(*scene, {});

    const GLuint vao = text->getVertexArrayID();
    GL_CHECKED(glBindVertexArray(vao));
    for (GLuint attribute : {0u, 1u, 2u}) {
        // Starts at -1, which is no buffer name, so a query that writes nothing cannot pass.
        GLint buffer = -1;
        GL_CHECKED(glGetVertexAttribiv(attribute, GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING, &buffer));
        EXPECT_EQ(static_cast<GLuint>(buffer), text->getVertexBufferID()) << "attribute " << attribute;
        GLint enabled = 0;
        GL_CHECKED(glGetVertexAttribiv(attribute, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled));
        EXPECT_EQ(enabled, GL_TRUE);
    }
    GL_CHECKED(glBindVertexArray(0));

    // The stem of the 'I' lies over the red sprite; beside it, only red.
    const Glyph& i = text->getFont().glyphs.at('I');
    // Centre of the stem: the pen at -5, plus the left bearing, plus half the width. Scale 48 has
    // factor 1, so the glyph's pixel sizes serve directly as world units.
    const float stemX = -5.0f + i.bearingX + i.width * 0.5f;
    // The view spans -100 to 100, hence (world + 100) * 128 / 200: world 0 lands on pixel 64.
    const int px = static_cast<int>((stemX + 100.0f) * kSize / 200.0f);
    const int py = static_cast<int>((-20.0f + i.height * 0.5f + 100.0f) * kSize / 200.0f);
    EXPECT_EQ(pixel(px, py), (std::array<int, 3>{255, 255, 255}));
    // 20 pixels are 31.25 world units, well clear of the narrow letter.
    EXPECT_EQ(pixel(px + 20, py), (std::array<int, 3>{255, 0, 0}));
}

std::shared_ptr<ui::text::Text> uiText(int32_t id, const std::string& text, types::Vec2 pos, float scale,
                                       const Color& color, Anchor anchor)
{
    // The braces fill the fields in their declared order. The temporary is needed because
    // make_shared itself initialises with parentheses.
    return std::make_shared<ui::text::Text>(ui::text::Text{id, text, pos, scale, color, anchor});
}

TEST_F(TextDrawTest, OneUploadAndTwoDrawCallsPerFrameWhateverTheNumberOfStrings)
{
    auto scene = makeScene(0);
    const std::string forty(40, 'x');
    for (int i = 0; i < 3; ++i)
        scene->spawnTextObject(0, static_cast<float>(i), forty, 10);
    scene->spawnTextObject(0, 0, "", 10);   // nothing at all
    scene->spawnTextObject(0, 0, "\n", 10); // no glyph at all
    std::vector<std::shared_ptr<ui::text::Text>> uiTexts;
    for (int i = 0; i < 4; ++i)
        uiTexts.push_back(uiText(i, forty + forty, {0, 0}, 12, {1, 1, 1, 1}, Anchor::TopLeft));

    // The spies count calls from here to the end of the test without being reset, so the later
    // expectations are running totals.
    GLSpy<&glad_glDrawArrays> draws;
    GLSpy<&glad_glBufferSubData> uploads;
    GLSpy<&glad_glUniformMatrix4fv> matrices;
    frame(*scene, uiTexts);
    EXPECT_EQ(draws.calls(), 2); // the world texts, then the UI texts
    // All 3 * 40 + 4 * 80 = 440 glyphs, 2640 vertices, go up in a single call.
    EXPECT_EQ(uploads.calls(), 1);
    // One matrix for the world camera and one for the window. The change of matrix is what
    // separates the two draw calls.
    EXPECT_EQ(matrices.calls(), 2);
    EXPECT_EQ(text->getLastDrawCalls(), 2u);

    // World texts only: one draw call.
    frame(*scene, {});
    EXPECT_EQ(draws.calls(), 3);

    // Empty strings only (as many as a HUD has): no upload, no draw call,
    // no state set.
    auto quiet = makeScene(1);
    quiet->spawnTextObject(0, 0, "", 10);
    std::vector<std::shared_ptr<ui::text::Text>> blanks;
    for (int i = 0; i < 2000; ++i)
        blanks.push_back(uiText(i, "", {0, 0}, 12, {1, 1, 1, 1}, Anchor::Center));
    // Created only now, so it counts program binds of the quiet frame alone.
    GLSpy<&glad_glUseProgram> binds;
    frame(*quiet, blanks);
    EXPECT_EQ(draws.calls(), 3);
    // One upload from each of the two earlier frames and none from this one.
    EXPECT_EQ(uploads.calls(), 2);
    EXPECT_EQ(binds.calls(), 0);
}

// The text program as it was when every string was its own draw call with
// its colour in a uniform: the reference the one-pass drawing must match.
constexpr char kOneStringAtATimeShader[] = R"(#shader vertex
#version 330 core
layout(location = 0) in vec2 position;
layout(location = 1) in vec2 texCoord;
uniform mat4 u_MVP;
out vec2 v_UV;
void main()
{
    gl_Position = u_MVP * vec4(position, 0.0, 1.0);
    v_UV = texCoord;
}
#shader fragment
#version 330 core
out vec4 color;
in vec2 v_UV;
uniform sampler2D u_TextTexture;
uniform vec4 u_TextColor;
void main()
{
    float alpha = texture(u_TextTexture, v_UV).r * u_TextColor.a;
    color = vec4(u_TextColor.rgb, alpha);
}
)";

TEST_F(TextDrawTest, OnePassDrawsTheSamePixelsAsOneDrawCallPerString)
{
    // Overlapping, half-transparent strings of several colours, world and
    // UI, so that the order in which they blend shows in the pixels.
    auto scene = makeScene(0);
    scene->spawnTextObject(-90, -10, "Overlap", 40)->setColor(1, 0.2f, 0.1f, 0.6f);
    scene->spawnTextObject(-80, -20, "Overlap", 40)->setColor(0.1f, 0.9f, 0.3f, 0.5f);
    scene->spawnTextObject(-100, 30, "Wg|", 70)->setColor(0.3f, 0.3f, 1, 1);
    scene->spawnTextObject(-60, 40, "tail", 25)->setColor(1, 1, 0, 0.35f);
    std::vector<std::shared_ptr<ui::text::Text>> uiTexts = {
        uiText(0, "UI top", {4, 4}, 20, {1, 1, 1, 0.7f}, Anchor::TopLeft),
        uiText(1, "UI top", {8, 10}, 20, {0.9f, 0.1f, 0.9f, 0.5f}, Anchor::TopLeft),
        uiText(2, "mid", {0, 0}, 30, {0, 1, 1, 0.8f}, Anchor::Center),
        uiText(3, "corner", {2, 2}, 14, {1, 0.5f, 0, 1}, Anchor::BottomRight),
    };
    // An opaque grey square in the middle gives the translucent strings a second background to
    // blend with.
    auto sprite = spawn(*scene, 0, 0, 0, false, 60, 60);
    sprite->setColor(0.2f, 0.2f, 0.2f, 1);

    const auto readAll = [] {
        std::vector<uint8_t> pixels(kSize * kSize * 4);
        glReadPixels(0, 0, kSize, kSize, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    };
    frame(*scene, uiTexts);
    const std::vector<uint8_t> onePass = readAll();

    // The reference: the sprites as before, then string after string, each
    // with its colour in the uniform, uploaded and drawn on its own.
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    // The camera is not updated again, so this pass reuses the one set by frame() and the sprites
    // land on the same pixels.
    scene->draw();
    const std::vector<uint8_t> spritesOnly = readAll();
    const std::string path = ::testing::TempDir() + "one_string_at_a_time.shader";
    std::ofstream(path, std::ios::binary) << kOneStringAtATimeShader;
    Shader reference(path);
    ASSERT_TRUE(reference.isLinked());
    GLuint vao = 0, vbo = 0;
    glGenVertexArrays(1, &vao);
    // The vertex array is bound before the attribute set-up because glVertexAttribPointer records
    // the current buffer into whichever array is bound.
    glBindVertexArray(vao);
    glGenBuffers(1, &vbo);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(TextVertex), nullptr);
    glEnableVertexAttribArray(1);
    // The texture coordinates start after two 4-byte floats, hence 8. The stride steps over the
    // per-vertex colour, which this program takes from its uniform instead.
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(TextVertex), reinterpret_cast<void*>(8));
    const auto drawString = [&](const std::string& string, float x, float y, float scale, const Color& c,
                                const glm::mat4& mvp) {
        // A fresh vector for each string, because drawGlyphRun appends to what it is given.
        std::vector<TextVertex> quads;
        text->drawGlyphRun(string, x, y, text->pixelFactor(scale), c, quads);
        // Uniforms are set on the program in use, so it has to be bound first.
        reference.bind();
        reference.setUniform4f("u_TextColor", c.r, c.g, c.b, c.a);
        reference.setUniformMat4f("u_MVP", mvp);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, text->getFont().textureID);
        reference.setUniform1i("u_TextTexture", 0);
        glBindVertexArray(vao);
        // Writes to vbo, which is still bound from the set-up above; the GL_ARRAY_BUFFER binding
        // is not part of the vertex array.
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(quads.size() * sizeof(TextVertex)), quads.data(),
                     GL_STREAM_DRAW);
        glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(quads.size()));
    };
    // World texts first, then UI texts, each in list order, as in frame(). Any other order would
    // blend the overlapping strings differently.
    for (const TextRecord& record : scene->getTextRecords())
        drawString(record.text, record.x, record.y, record.scale, record.color, scene->viewProjection());
    // Maps window pixels with the origin at the bottom left and y upwards, the space in which
    // anchorPosition returns its pen.
    const glm::mat4 uiMvp = glm::ortho(0.0f, float(kSize), 0.0f, float(kSize), -1.0f, 1.0f);
    for (const auto& t : uiTexts) {
        const types::Vec2 pen = text->anchorPosition(t->position, {kSize, kSize}, t->anchor, t->text, t->scale);
        drawString(t->text, pen.x, pen.y, t->scale, t->color, uiMvp);
    }
    const std::vector<uint8_t> oneByOne = readAll();
    glDeleteBuffers(1, &vbo);
    glDeleteVertexArrays(1, &vao);

    // The texts covered many pixels, and the two ways agree to the bit.
    std::size_t covered = 0, differing = 0;
    // Counts single bytes, not pixels, so 1000 differing bytes stand for at least 250 pixels.
    // Without that minimum, two frames that drew no text would agree as well.
    for (std::size_t i = 0; i < onePass.size(); ++i) {
        covered += onePass[i] != spritesOnly[i] ? 1 : 0;
        differing += onePass[i] != oneByOne[i] ? 1 : 0;
    }
    EXPECT_GT(covered, 1000u);
    EXPECT_EQ(differing, 0u);
}

TEST(UIManagerIds, LayerInTheTopByteCounterFromZeroRestartedByClear)
{
    // These calls need no real first argument, so the ids can be tested without a context or
    // window.
    UIManager first(nullptr, 0);
    UIManager second(nullptr, 1);
    UIManager high(nullptr, 200);
    EXPECT_EQ(first.addText(0, 0, "a", 10, Anchor::TopLeft)->id, 0);
    EXPECT_EQ(first.addText(0, 0, "b", 10, Anchor::TopLeft)->id, 1);
    EXPECT_EQ(second.addText(0, 0, "c", 10, Anchor::TopLeft)->id, 1 << 24);
    // 200 << 24 is 3355443200, more than a signed 32-bit id can hold, so the stored id is negative
    // and is compared as unsigned.
    EXPECT_EQ(static_cast<uint32_t>(high.addText(0, 0, "d", 10, Anchor::TopLeft)->id), 200u << 24);

    auto kept = first.addText(1, 2, "kept", 30, Anchor::Center);
    EXPECT_EQ(kept->id, 2);
    // A new text starts as opaque black.
    EXPECT_EQ(kept->color.a, 1.0f);
    EXPECT_EQ(kept->color.r + kept->color.g + kept->color.b, 0.0f);
    first.removeText(*kept);
    // Removing a text that is no longer in the list must leave the others alone; the size check
    // that follows would catch a wrong removal.
    first.removeText(*kept); // harmless
    ASSERT_EQ(first.getTexts().size(), 2u);
    EXPECT_EQ(first.getTexts()[1]->text, "b"); // the others keep their order
    EXPECT_EQ(kept->text, "kept"); // still valid for its holder

    first.clear();
    EXPECT_TRUE(first.getTexts().empty());
    // Since clear() restarts the counter, an id is unique only among texts added since the last
    // clear. A text still held from before can share its id with a new one.
    EXPECT_EQ(first.addText(0, 0, "again", 10, Anchor::TopLeft)->id, 0);
}

} // namespace
} // namespace velmora
