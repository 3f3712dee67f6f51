// Texture: the built-in checkerboard, files of other channel counts, files
// that cannot be loaded (and the line that says why), and texture units.
#include "GLTestContext.h"

#include "GL-Core/Texture.h"

#include <gtest/gtest.h>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using ::testing::internal::CaptureStderr;
using ::testing::internal::CaptureStdout;
using ::testing::internal::GetCapturedStderr;
using ::testing::internal::GetCapturedStdout;
using velmora::Texture;
using Rgba = std::array<int, 4>;

class TextureLoad : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NE(velmora::testing::ensureGLContext(), nullptr); }
    void TearDown() override
    {
        // A test may leave another unit active, as the bind test does with unit 3, so unit 0 is
        // restored for the next one.
        glActiveTexture(GL_TEXTURE0);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }

    // The uploaded image as OpenGL holds it, row 0 first.
    static std::vector<uint8_t> readBack(const Texture& texture, GLint& width, GLint& height)
    {
        // Binds the texture on the active unit and leaves that unit with nothing bound, so a
        // caller that wants to query the texture afterwards has to bind it again. Four bytes per
        // pixel make each row a multiple of 4, so the default pack alignment adds no padding.
        glBindTexture(GL_TEXTURE_2D, texture.getRendererID());
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
        std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4);
        // An empty texture reports 0 x 0 and gives an empty vector; there is nothing to fetch.
        if (!pixels.empty())
            glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        glBindTexture(GL_TEXTURE_2D, 0);
        return pixels;
    }

    static Rgba at(const std::vector<uint8_t>& pixels, int width, int x, int row)
    {
        // Rows follow each other without gaps. In a picture 2 wide, x = 1 in row 1 starts at byte
        // (1 * 2 + 1) * 4 = 12. There is no range check, so x and row must lie inside the picture.
        const uint8_t* p = &pixels[(static_cast<size_t>(row) * width + x) * 4];
        return {p[0], p[1], p[2], p[3]};
    }

    static std::string tempPath(const std::string& name) { return ::testing::TempDir() + "velmora_" + name; }
};

TEST_F(TextureLoad, BuiltInCheckerboardUnderBothNames)
{
    for (const char* name : {"@embed/Textures/Default", "@embed/Textures/No"}) {
        SCOPED_TRACE(name);
        Texture texture;
        texture.load(name);
        EXPECT_EQ(texture.getWidth(), 500);
        EXPECT_EQ(texture.getHeight(), 500);
        // The channel count describes the source picture, while the upload is RGBA in every case,
        // as the internal format below shows.
        EXPECT_EQ(texture.getChannels(), 3); // palette without transparency
        GLint bound = -1;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        // load() must not leave its texture bound. The starting value of -1 keeps an unanswered
        // query from passing.
        EXPECT_EQ(bound, 0);

        GLint width = 0, height = 0;
        const std::vector<uint8_t> pixels = readBack(texture, width, height);
        ASSERT_EQ(width, 500);
        ASSERT_EQ(height, 500);
        // Bound again because readBack ended with no texture bound, and the queries below act on
        // the current binding.
        glBindTexture(GL_TEXTURE_2D, texture.getRendererID());
        GLint format = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
        EXPECT_EQ(format, GL_RGBA8);
        const std::array<std::pair<GLenum, GLint>, 4> parameters = {{{GL_TEXTURE_MIN_FILTER, GL_LINEAR},
                                                                     {GL_TEXTURE_MAG_FILTER, GL_LINEAR},
                                                                     {GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE},
                                                                     {GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE}}};
        for (const auto& [parameter, value] : parameters) {
            GLint got = 0;
            glGetTexParameteriv(GL_TEXTURE_2D, parameter, &got);
            EXPECT_EQ(got, value) << "parameter " << parameter;
        }
        glBindTexture(GL_TEXTURE_2D, 0);

        // Row 0 in memory is the picture's bottom row, so the picture's
        // top-left quarter is memory's upper rows on the left. Away from the
        // seams every pixel is exactly magenta or black.
        const Rgba magenta{253, 0, 253, 255}, black{0, 0, 0, 255};
        int mismatches = 0;
        for (int row = 0; row < 500; ++row) {
            for (int x = 0; x < 500; ++x) {
                // Leaves out rows and columns 246 to 254, the band around each seam where the
                // colours blend.
                if (std::abs(row - 250) <= 4 || std::abs(x - 250) <= 4)
                    continue;
                const bool pictureTop = row >= 250, left = x < 250;
                // Magenta fills the quarters where both tests agree. Row 400, x 100 is top and
                // left, so magenta; row 100, x 100 is bottom and left, so black.
                const Rgba& want = (pictureTop == left) ? magenta : black;
                // The counter only moves on a mismatch, and just the first five are reported one
                // by one, so that a wholly wrong picture does not print a quarter of a million
                // lines.
                if (at(pixels, width, x, row) != want && ++mismatches <= 5)
                    ADD_FAILURE() << "pixel (" << x << ", row " << row << ")";
            }
        }
        EXPECT_EQ(mismatches, 0);

        // Soft seams: across each one the level falls through in-between
        // values instead of jumping.
        int softHorizontal = 0, softVertical = 0;
        for (int i = 240; i < 260; ++i) {
            // Red alone is enough, as it is 253 in magenta and 0 in black. Row 400 crosses the
            // vertical seam and column 100 the horizontal one, both at 250.
            const int across = at(pixels, width, i, 400)[0]; // along a picture-top row
            const int down = at(pixels, width, 100, i)[0];   // along a left column
            softHorizontal += across > 0 && across < 253;
            softVertical += down > 0 && down < 253;
        }
        EXPECT_GE(softHorizontal, 2);
        EXPECT_GE(softVertical, 2);
    }
}

// A 2 x 2 picture: top row p0 p1, bottom row p2 p3.
struct ChannelCase {
    const char* name;
    // Channels as written to the file, which getChannels() must report even though the upload has
    // four.
    int channels;
    // Tightly packed bytes, top row first: 4 * channels values.
    std::vector<uint8_t> picture;
    std::array<Rgba, 4> expected; // RGBA of p0 .. p3
};

TEST_F(TextureLoad, FilesOfEveryChannelCountAreUploadedAsRgbaFlipped)
{
    // Grey is copied into red, green and blue, and a missing alpha becomes 255: grey 10 gives 10,
    // 10, 10, 255, while grey 10 with alpha 1 gives 10, 10, 10, 1. The four pixels all differ, so
    // a swapped row or column cannot go unnoticed.
    const std::vector<ChannelCase> cases = {
        {"grey", 1, {10, 20, 30, 40}, {{{10, 10, 10, 255}, {20, 20, 20, 255}, {30, 30, 30, 255}, {40, 40, 40, 255}}}},
        {"grey+alpha", 2, {10, 1, 20, 2, 30, 3, 40, 4},
         {{{10, 10, 10, 1}, {20, 20, 20, 2}, {30, 30, 30, 3}, {40, 40, 40, 4}}}},
        {"rgb", 3, {255, 0, 0, 0, 255, 0, 0, 0, 255, 1, 2, 3},
         {{{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {1, 2, 3, 255}}}},
        {"rgba", 4, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16},
         {{{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {13, 14, 15, 16}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = tempPath(std::string(c.name) + ".png");
        // The last argument is the row stride in bytes, two pixels of the given channel count. The
        // writer returns 0 on failure.
        ASSERT_NE(stbi_write_png(path.c_str(), 2, 2, c.channels, c.picture.data(), 2 * c.channels), 0);

        Texture texture;
        texture.load(path);
        EXPECT_EQ(texture.getWidth(), 2);
        EXPECT_EQ(texture.getHeight(), 2);
        EXPECT_EQ(texture.getChannels(), c.channels);

        GLint width = 0, height = 0;
        const std::vector<uint8_t> pixels = readBack(texture, width, height);
        ASSERT_EQ(width, 2);
        ASSERT_EQ(height, 2);
        // Memory row 0 holds the picture's bottom row (p2 p3).
        EXPECT_EQ(at(pixels, 2, 0, 0), c.expected[2]);
        // Rows swap places but columns do not: the picture is flipped vertically, not rotated.
        EXPECT_EQ(at(pixels, 2, 1, 0), c.expected[3]);
        EXPECT_EQ(at(pixels, 2, 0, 1), c.expected[0]);
        EXPECT_EQ(at(pixels, 2, 1, 1), c.expected[1]);
    }
}

struct UnreadableCase {
    const char* name;
    // A std::string, not a C string, because one case carries a NUL byte inside its path.
    std::string path;
    // Only the middle of the message; the test adds the path in front and the closing sentence
    // behind.
    std::string reason;
};

// A file that cannot be read or decoded leaves an empty texture and says
// why in one line naming the path; nothing is thrown.
TEST_F(TextureLoad, UnreadableFilesGiveAnEmptyTextureAndOneLineSayingWhy)
{
    const auto write = [](const std::string& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    };
    // Has only the first four bytes of the eight-byte PNG signature, so it counts as no known
    // format and not as a damaged PNG.
    const std::string notAnImage = write(tempPath("not-an-image.png"), "\x89PNG but not really");
    // A grey map whose header ends after the width: stb_image hands back a
    // pixel block for a 55 x 0 picture, which is no image either.
    const std::string noHeight = write(tempPath("no-height.pgm"), "P555\n\x17#/;GFR^jvu");
    const std::string empty = write(tempPath("empty.png"), "");
    // Counts of a Huffman table adding up to 16 * 255 symbols.
    const std::string badJpeg = write(tempPath("bad-huffman.jpg"),
                                      std::string("\xFF\xD8\xFF\xC4\x00\x13\x00", 7) + std::string(16, '\xFF'));
    // The width in the header is far over 65535, so the file is refused for its header, not for
    // its missing pixels.
    const std::string hugePnm = write(tempPath("huge.pgm"), "P5 99999999 1 255\n");
    // A 1 x 1 PNG header, then a critical chunk of an unknown type whose
    // first byte is a control character (the decoder's reason quotes it).
    const std::string oddChunk = write(tempPath("odd-chunk.png"),
                                       std::string("\x89PNG\r\n\x1A\n\0\0\0\x0DIHDR\0\0\0\x01\0\0\0\x01\x08\x02\0\0\0"
                                                   "CRC!\0\0\0\0\x01" "BCDCRC!", 45));
    const std::string folder = tempPath("folder.png");
    // Succeeds without complaint when the folder is left over from an earlier run.
    std::filesystem::create_directories(folder);

    const std::string wide = tempPath("wide.png");
    // One row of 40000 pixels passes the limit of 16384 a side while the file stays small.
    const std::vector<uint8_t> row(40000 * 3, 0);
    ASSERT_NE(stbi_write_png(wide.c_str(), 40000, 1, 3, row.data(), 40000 * 3), 0);
    std::vector<uint8_t> noise(32 * 32 * 3);
    // Varied bytes compress poorly, so cutting the file in half below falls inside the pixel data
    // and leaves the header whole.
    for (std::size_t i = 0; i < noise.size(); ++i)
        noise[i] = static_cast<uint8_t>(i * 7919u >> 3);
    const std::string whole = tempPath("whole.png");
    ASSERT_NE(stbi_write_png(whole.c_str(), 32, 32, 3, noise.data(), 32 * 3), 0);
    std::ifstream in(whole, std::ios::binary);
    const std::string png{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const std::string truncated = write(tempPath("truncated.png"), png.substr(0, png.size() / 2));

    // The NUL case starts with the path of whole.png, a file that loads: a path cut at the NUL
    // would succeed, so the full string has to be checked. The explicit length of 3 keeps that NUL
    // in the literal. In the unknown chunk case the control character must come out as '?'.
    const std::vector<UnreadableCase> cases = {
        {"missing", "/no/such/dir/missing.png", "no such file"},
        {"embedded name in the wrong case", "@embed/Textures/default", "no such file"},
        {"folder", folder, "not a regular file"},
        {"NUL in the path", whole + std::string("\0.x", 3), "the path contains a NUL byte"},
        {"empty file", empty, "the file is empty"},
        {"not a picture", notAnImage,
         "not a picture this engine decodes (PNG, JPEG, BMP, GIF, TGA, PSD, HDR, PIC or PNM)"},
        {"truncated PNG", truncated, "corrupt or unsupported picture (decoder: outofdata)"},
        {"wider than the decoder takes", wide, "too large to decode (at most 16384 pixels a side)"},
        {"unknown PNG chunk", oddChunk, "corrupt or unsupported picture (decoder: ?BCD PNG chunk not known)"},
        {"no height", noHeight, "the picture has no pixels (a side of 0)"},
        {"bad JPEG Huffman table", badJpeg, "corrupt JPEG (a Huffman table of more than 256 symbols)"},
        {"PNM header number out of range", hugePnm, "corrupt PNM header (a number over 65535)"},
    };
    for (const UnreadableCase& c : cases) {
        SCOPED_TRACE(c.name);
        Texture texture;
        // Both streams are captured, since the line belongs on stderr and stdout has to stay
        // empty.
        CaptureStderr();
        CaptureStdout();
        EXPECT_NO_THROW(texture.load(c.path));
        EXPECT_EQ(GetCapturedStdout(), "");
        // The path as far as C can print it (up to a NUL byte).
        EXPECT_EQ(GetCapturedStderr(), "[Texture] Could not load \"" + std::string(c.path.c_str()) + "\": " + c.reason
                                           + ". Drawn with an empty texture (black) instead.\n");
        EXPECT_EQ(texture.getWidth(), 0);
        EXPECT_EQ(texture.getHeight(), 0);
        EXPECT_EQ(texture.getChannels(), 0);
        // A failed load still leaves a usable texture name, so drawing code can bind it like any
        // other.
        EXPECT_NE(texture.getRendererID(), 0u);
        // Set to -1 so that the zeros expected below must come from OpenGL.
        GLint width = -1, height = -1;
        readBack(texture, width, height);
        EXPECT_EQ(width, 0);
        EXPECT_EQ(height, 0);
    }
}

TEST_F(TextureLoad, TheBuiltInPictureAndGoodFilesPrintNothing)
{
    const std::string path = tempPath("good.png");
    const uint8_t pixel[3] = {1, 2, 3};
    ASSERT_NE(stbi_write_png(path.c_str(), 1, 1, 3, pixel, 3), 0);
    for (const std::string& name : {std::string("@embed/Textures/Default"), std::string("@embed/Textures/No"), path}) {
        SCOPED_TRACE(name);
        Texture texture;
        // Started after the file was written, so only what load() prints is captured.
        CaptureStderr();
        texture.load(name);
        EXPECT_EQ(GetCapturedStderr(), "");
        EXPECT_GT(texture.getWidth(), 0);
    }
}

TEST_F(TextureLoad, BindSelectsAndKeepsTheTextureUnit)
{
    Texture texture;
    CaptureStderr();
    texture.load("/no/such/file.png"); // an empty texture still has a name
    // Discards the expected message and ends the capture; googletest allows only one capture per
    // stream at a time.
    GetCapturedStderr();
    ASSERT_NE(texture.getRendererID(), 0u);
    texture.bind(3);

    GLint unit = 0, bound = 0;
    // OpenGL reports the unit as an enum value, GL_TEXTURE0 + 3, and the binding query answers for
    // that active unit only.
    glGetIntegerv(GL_ACTIVE_TEXTURE, &unit);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(unit, GL_TEXTURE3);
    EXPECT_EQ(static_cast<GLuint>(bound), texture.getRendererID());

    texture.unbind();
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(bound, 0);
}

} // namespace
