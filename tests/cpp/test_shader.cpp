// Shader: the source format parser, source loading, the three built-in
// programs drawn into a framebuffer, failure reports and the uniform cache.
#include "GLTestContext.h"

#include "GL-Core/IndexBuffer.h"
#include "GL-Core/Shader.h"
#include "GL-Core/VertexArray.h"
#include "GL-Core/VertexBuffer.h"

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <fstream>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using ::testing::internal::CaptureStderr;
using ::testing::internal::GetCapturedStderr;
using velmora::Shader;

// The stream is a temporary, so it is flushed and closed at the end of its statement, before the
// path is returned and a shader reads the file. Binary mode keeps the bytes as given, which the
// carriage return cases need. Calling it again with the same name overwrites the earlier file.
std::string writeTempFile(const std::string& name, const std::string& bytes)
{
    const std::string path = ::testing::TempDir() + "velmora_" + name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

// ----------------------------------------------------------------- parsing

struct ParseCase {
    const char* name;
    std::string text;
    std::string vertex;
    std::string fragment;
};

// Parsing needs no GL context, as parseShader is static and works on text alone. Each line kept
// comes out ending in one line feed: "f1" without one becomes "f1\n", and "v1\r\r\n" loses just
// one carriage return and becomes "v1\r\n".
TEST(ShaderParse, SplitsTextIntoStages)
{
    // A hex escape takes in every hex digit that follows it, so the text right after \xBF must not
    // begin with 0-9 or a-f. Here it is '#' or 'v'.
    const std::vector<ParseCase> cases = {
        {"LF", "#shader vertex\nv1\n\nv2\n#shader fragment\nf1\n", "v1\n\nv2\n", "f1\n"},
        {"CRLF", "#shader vertex\r\nv1\r\n\r\nv2\r\n#shader fragment\r\nf1\r\n", "v1\n\nv2\n", "f1\n"},
        {"last line without line feed", "#shader vertex\nv1\n#shader fragment\nf1", "v1\n", "f1\n"},
        {"only one carriage return is removed", "#shader vertex\r\nv1\r\r\n", "v1\r\n", ""},
        {"byte order mark", "\xEF\xBB\xBF#shader vertex\nv1\n#shader fragment\nf1\n", "v1\n", "f1\n"},
        {"byte order mark on a stage line", "#shader vertex\n\xEF\xBB\xBFv1\n", "\xEF\xBB\xBFv1\n", ""},
        {"lines before the first marker are dropped", "// header\n\n#shader fragment\nf1\n", "", "f1\n"},
        {"marker naming neither stage keeps the stage", "#shader vertex\nv1\n#shader geometry\nv2\n", "v1\nv2\n", ""},
        {"marker naming neither stage before any stage", "#shader geometry\ng\n#shader vertex\nv1\n", "v1\n", ""},
        {"vertex wins over fragment", "#shader fragment vertex\nv1\n", "v1\n", ""},
        {"marker anywhere in the line", "  // #shader: fragment please\nf1\n", "", "f1\n"},
        {"stage words outside markers are plain lines", "#shader vertex\nvec4 fragment;\n", "vec4 fragment;\n", ""},
        {"matching is case-sensitive", "#Shader vertex\n#shader VERTEX\n#shader fragment\nf1\n", "", "f1\n"},
        {"switching back and forth accumulates",
         "#shader vertex\nv1\n#shader fragment\nf1\n#shader vertex\nv2\n#shader fragment\nf2\n", "v1\nv2\n", "f1\nf2\n"},
        {"vertex only", "#shader vertex\nv1\n", "v1\n", ""},
        {"empty text", "", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const velmora::ShaderSources sources = Shader::parseShader(c.text);
        EXPECT_EQ(sources.vertex, c.vertex);
        EXPECT_EQ(sources.fragment, c.fragment);
    }
}

// ----------------------------------------------------------------- loading

TEST(ShaderLoad, FileIsReadByteForByte)
{
    // The NUL in the middle catches a loader that treats the source as a C string, and the mark
    // and carriage returns catch one that cleans up the text. Removing those is the parser's work,
    // not the loader's.
    const char raw[] = "\xEF\xBB\xBF#shader vertex\r\nv\r\n\0tail";
    // The length is passed because a string built from the bare pointer would end at the inner
    // NUL. sizeof is 28 and includes the closing NUL, so 27 bytes are written and compared.
    const std::string bytes(raw, sizeof raw - 1);
    EXPECT_EQ(Shader::loadShaderSource(writeTempFile("bytes.shader", bytes)), bytes);
}

TEST(ShaderLoad, EmbeddedNamesAreCaseSensitiveAndOtherwiseFilePaths)
{
    // The first name differs from the built-in "@embed/Shaders/Basic" only by its small b, and it
    // must fail with the same message as a file that does not exist.
    for (const std::string name : {"@embed/Shaders/basic", "/no/such/dir/x.shader"}) {
        SCOPED_TRACE(name);
        try {
            Shader::loadShaderSource(name);
            // Without this line a call that throws nothing would skip the catch block and the test
            // would pass.
            ADD_FAILURE() << "no exception";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), "[OpenGL Shader Processing] Could not open shader file: " + name);
        }
    }
    // The constructor lets the same exception through, before any GL work.
    EXPECT_THROW(Shader("@embed/Shaders/basic"), std::runtime_error);
}

TEST(ShaderLoad, BuiltInTextsAreCrlfWithVertexThenFragmentEachFromVersion330)
{
    for (const char* name : {"@embed/Shaders/Basic", "@embed/Shaders/Texture", "@embed/Shaders/Text"}) {
        SCOPED_TRACE(name);
        const std::string text = Shader::loadShaderSource(name);
        ASSERT_FALSE(text.empty());
        // rfind with position 0 can match only at the start, so this is a "starts with" test. The
        // same form is used for the version lines below.
        EXPECT_EQ(text.rfind("#shader vertex\r\n", 0), 0u);
        const size_t fragmentMarker = text.find("#shader fragment\r\n");
        ASSERT_NE(fragmentMarker, std::string::npos);
        EXPECT_EQ(text.find("#shader"), 0u);
        // The search starts at 1 to step over the marker at byte 0. The next marker found must be
        // the fragment one, so no other marker lies between the two.
        EXPECT_EQ(text.find("#shader", 1), fragmentMarker);
        for (size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '\n') {
                // The i > 0 test comes first so that a line feed at byte 0 does not read text[-1].
                // An assertion ends the test at the first bare line feed instead of reporting one
                // for each line.
                ASSERT_TRUE(i > 0 && text[i - 1] == '\r') << "bare line feed at byte " << i;
            }
        }
        const velmora::ShaderSources sources = Shader::parseShader(text);
        // The stored text ends its lines in CRLF, but the parser drops the carriage return, so the
        // version line is expected with a plain line feed.
        EXPECT_EQ(sources.vertex.rfind("#version 330 core\n", 0), 0u);
        EXPECT_EQ(sources.fragment.rfind("#version 330 core\n", 0), 0u);
    }
}

// ---------------------------------------------------------------- drawing

using Rgba = std::array<int, 4>;

// An 8 x 8 RGBA8 texture-backed framebuffer, cleared to transparent black,
// and a quad over the whole clip space with one vertex colour.
class ShaderDraw : public ::testing::Test {
protected:
    static constexpr int kSize = 8;

    // The context must exist before the target is built, since the target makes GL objects. A
    // failed ASSERT here makes GoogleTest skip the test body, but TearDown still runs.
    void SetUp() override
    {
        ASSERT_NE(velmora::testing::ensureGLContext(), nullptr);
        m_Target.emplace(kSize);
        ASSERT_TRUE(m_Target->complete());
        // With blending off, a pixel read back is the fragment shader's own output, alpha
        // included, and a later quad replaces an earlier one completely.
        glDisable(GL_BLEND);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
    }

    void TearDown() override
    {
        m_Target.reset();
        for (GLuint texture : m_Textures)
            glDeleteTextures(1, &texture);
        // OpenGL keeps an error flag until it is read, so an error raised earlier in the test and
        // not yet fetched shows up here.
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }

    // A 1 x 1 texture of one texel, bound to unit 0.
    void bindTexel(const Rgba& texel)
    {
        GLuint texture = 0;
        glGenTextures(1, &texture);
        // The name is recorded as soon as it exists, so TearDown deletes the texture even if the
        // test fails later.
        m_Textures.push_back(texture);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        // The texel holds ints, and narrowing them inside braces needs the explicit casts. Values
        // must lie in 0 to 255 or they wrap.
        const uint8_t bytes[4] = {uint8_t(texel[0]), uint8_t(texel[1]), uint8_t(texel[2]), uint8_t(texel[3])};
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, bytes);
    }

    // Draws the quad with the renderer's vertex layout (position, texCoord,
    // colour) through the engine's buffer owners; the shader is bound.
    void drawQuad(const std::array<float, 4>& color)
    {
        std::vector<float> vertices;
        const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        for (const auto& p : corners) {
            // Texture coordinates follow from the corner: -1 gives 0 and 1 gives 1. Each vertex is
            // 2 + 2 + 4 = 8 floats, so the four corners make 32 floats or 128 bytes.
            vertices.insert(vertices.end(), {p[0], p[1], (p[0] + 1) / 2, (p[1] + 1) / 2});
            vertices.insert(vertices.end(), color.begin(), color.end());
        }
        const uint32_t indices[6] = {0, 1, 2, 2, 3, 0};
        velmora::VertexArray va;
        velmora::VertexBuffer vb(vertices.data(), static_cast<uint32_t>(vertices.size() * sizeof(float)),
                                 GL_STATIC_DRAW);
        // The pushes must keep the order and sizes in which the vertex floats were written. A
        // change to one without the other would feed the shader shifted attributes.
        velmora::VertexLayout layout;
        layout.pushFloat(2);
        layout.pushFloat(2);
        layout.pushFloat(4);
        va.addBuffer(vb, layout);
        velmora::IndexBuffer ib(indices, 6, GL_STATIC_DRAW);
        // With an element buffer bound, the null pointer means byte offset 0 into it. The count
        // and GL_UNSIGNED_INT must match the six uint32_t indices.
        glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_INT, nullptr);
        va.unbind();
    }

    // Reads one pixel of the framebuffer currently bound for reading, with y counted from the
    // bottom. OpenGL finishes the earlier draws first, so no explicit flush is needed.
    static Rgba pixel(int x, int y)
    {
        uint8_t bytes[4] = {};
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, bytes);
        return {bytes[0], bytes[1], bytes[2], bytes[3]};
    }

    // The wanted channels are in 0 to 1 and are scaled to 0 to 255. The tolerance absorbs
    // rounding: 0.5 becomes 127.5, and a stored 127 or 128 both pass.
    static void expectNear(const Rgba& got, const std::array<double, 4>& want01)
    {
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(got[i], want01[i] * 255.0, 1.6) << "channel " << i;
    }

private:
    // Optional because the target can only be built once SetUp has a context, and so that TearDown
    // can release it at a chosen moment.
    std::optional<velmora::testing::OffscreenTarget> m_Target;
    std::vector<GLuint> m_Textures;
};

TEST_F(ShaderDraw, BasicIsVertexColourTimesUniformColourThroughTheMvp)
{
    // The capture runs from construction to the draw, so a compile message or a warning about a
    // missing uniform fails the test. GoogleTest allows one stderr capture at a time, so each must
    // be fetched before the next starts.
    CaptureStderr();
    Shader shader("@embed/Shaders/Basic");
    shader.bind();
    // Squeezes the quad into the right half of the target: the matrix must
    // reach the shader untransposed.
    const glm::mat4 mvp = glm::scale(glm::translate(glm::mat4(1.0f), {0.5f, 0.0f, 0.0f}), {0.5f, 1.0f, 1.0f});
    // The scale applies first: x from -1 to 1 becomes -0.5 to 0.5, then 0.5 is added, giving 0 to
    // 1, which is pixel columns 4 to 7.
    shader.setUniformMat4f("u_MVP", mvp);
    shader.setUniform4f("u_Color", 1.0f, 0.5f, 0.8f, 0.5f);
    drawQuad({0.4f, 1.0f, 0.25f, 1.0f});
    EXPECT_EQ(GetCapturedStderr(), "");

    // Vertex times uniform colour: 0.4 * 1, 1 * 0.5, 0.25 * 0.8 and 1 * 0.5. Column 6 lies inside
    // the squeezed quad and column 1 outside. A transposed matrix would cover x from -1 to about
    // 0.33 and swap the two results.
    expectNear(pixel(6, 4), {0.4, 0.5, 0.2, 0.5});
    EXPECT_EQ(pixel(1, 4), (Rgba{0, 0, 0, 0}));
}

TEST_F(ShaderDraw, TextureMixesTextureAndTintedLuminanceByVertexAlpha)
{
    const Rgba texel{200, 100, 40, 204};
    const std::array<float, 3> tint{0.2f, 0.6f, 1.0f};
    const std::array<float, 4> uColor{1.0f, 0.5f, 1.0f, 0.5f};

    CaptureStderr();
    Shader shader("@embed/Shaders/Texture");
    shader.bind();
    shader.setUniformMat4f("u_MVP", glm::mat4(1.0f));
    shader.setUniform1i("u_Texture", 0);
    shader.setUniform4f("u_Color", uColor[0], uColor[1], uColor[2], uColor[3]);
    bindTexel(texel);

    const double t[4] = {texel[0] / 255.0, texel[1] / 255.0, texel[2] / 255.0, texel[3] / 255.0};
    // Recomputes in double what the shader should give. For this texel the luminance is about
    // 0.483.
    const double lum = 0.299 * t[0] + 0.587 * t[1] + 0.114 * t[2];
    // The strength travels in the vertex alpha. Red shows the mix: 0 leaves the texel's 200, 1
    // gives 0.483 * 0.2, about 25, and 0.5 gives about 112. Each quad covers the last, so no clear
    // is needed between rounds.
    for (const float strength : {0.0f, 0.5f, 1.0f}) {
        SCOPED_TRACE(strength);
        drawQuad({tint[0], tint[1], tint[2], strength});
        std::array<double, 4> want{};
        for (int i = 0; i < 3; ++i)
            want[i] = (t[i] * (1 - strength) + lum * tint[i] * strength) * uColor[i];
        want[3] = t[3] * uColor[3]; // the texture's alpha, never the vertex's
        expectNear(pixel(4, 4), want);
    }
    EXPECT_EQ(GetCapturedStderr(), "");
}

TEST_F(ShaderDraw, TextTakesAlphaFromTheRedChannel)
{
    CaptureStderr();
    Shader shader("@embed/Shaders/Text");
    shader.bind();
    shader.setUniformMat4f("u_MVP", glm::mat4(1.0f));
    shader.setUniform1i("u_TextTexture", 0);
    shader.setUniform4f("u_TextColor", 0.2f, 0.4f, 0.6f, 0.5f);
    // The four channels differ clearly so that reading the wrong one is noticed: red gives an
    // alpha of about 64, while the texel's own alpha would give 15.
    bindTexel({128, 10, 240, 30});
    drawQuad({1.0f, 1.0f, 1.0f, 1.0f});
    EXPECT_EQ(GetCapturedStderr(), "");

    expectNear(pixel(4, 4), {0.2, 0.4, 0.6, 128 / 255.0 * 0.5});
}

// ------------------------------------------------------------- failures

TEST(ShaderFailure, BrokenStageIsReportedOnceAndTheProgramIsNotLinked)
{
    ASSERT_NE(velmora::testing::ensureGLContext(), nullptr);
    const std::string goodVertex = "#version 330 core\nlayout(location = 0) in vec2 position;\n"
                                   "out vec4 v_Color;\n"
                                   "void main() { v_Color = vec4(1.0); gl_Position = vec4(position, 0.0, 1.0); }\n";
    const std::string goodFragment = "#version 330 core\nin vec4 v_Color;\nout vec4 color;\n"
                                     "void main() { color = v_Color; }\n";
    // The undeclared name doubles as a marker: finding it in the output proves that the compiler's
    // log was passed on.
    const std::string broken = "#version 330 core\nvoid main() { undeclared_name = 1.0; }\n";
    // Both stages compile, but the varying's type differs between them.
    const std::string mismatched = "#version 330 core\nin vec3 v_Color;\nout vec4 color;\n"
                                   "void main() { color = vec4(v_Color, 1.0); }\n";
    struct Case {
        const char* name;
        std::string vertex, fragment;
        const char* compileHeader; // null: no stage fails to compile
    };
    const std::vector<Case> cases = {
        {"Vertex", broken, goodFragment, "[OpenGL Shader Compilation] Vertex shader compilation failed! Error:\n"},
        {"Fragment", goodVertex, broken, "[OpenGL Shader Compilation] Fragment shader compilation failed! Error:\n"},
        {"Link", goodVertex, mismatched, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every stage text ends in a line feed, so the fragment marker starts a line of its own.
        // Without that, the marker would join the last vertex line and take it along.
        const std::string path = writeTempFile(std::string("broken_") + c.name + ".shader",
                                               "#shader vertex\n" + c.vertex + "#shader fragment\n" + c.fragment);
        CaptureStderr();
        uint32_t program = 0;
        // Both start at the value the checks below reject, so a constructor that throws cannot
        // leave them looking like the expected result.
        bool linked = true;
        // The shader lives only inside this block, so its id and link state are copied out. The
        // constructor reports a broken source on stderr and through isLinked, not by throwing.
        EXPECT_NO_THROW({
            Shader shader(path);
            program = shader.getRendererID();
            linked = shader.isLinked();
        });
        const std::string err = GetCapturedStderr();

        EXPECT_NE(program, 0u);
        EXPECT_FALSE(linked);
        if (c.compileHeader) {
            EXPECT_EQ(err.rfind(c.compileHeader, 0), 0u) << err;
            EXPECT_NE(err.find("undeclared_name"), std::string::npos) << "the compiler's log is printed: " << err;
            // In the header, "shader compilation failed" begins at position 35 for Vertex and 37
            // for Fragment. Searching from 40 skips that one and finds only a second report.
            EXPECT_EQ(err.find("shader compilation failed", 40), std::string::npos) << "one stage failed";
        }
        // One clear report, no OpenGL error from using what failed.
        const std::string linking = "[OpenGL Shader Linking] " + path + ": the program could not be linked";
        EXPECT_NE(err.find(linking), std::string::npos) << err;
        // Looks for a second copy starting one past the first. If there is no first copy, npos + 1
        // wraps to 0 and this check passes, so the check above is the one that catches a missing
        // report.
        EXPECT_EQ(err.find(linking, err.find(linking) + 1), std::string::npos) << err;
        EXPECT_EQ(err.find("[OpenGL Error]"), std::string::npos) << err;
    }
}

TEST(ShaderFailure, FolderOrNameWithNulIsNoShaderFile)
{
    ASSERT_NE(velmora::testing::ensureGLContext(), nullptr);
    // The file itself exists and can be opened, so a failure below is due to the path alone.
    const std::string file = writeTempFile("fine.shader", "#shader vertex\n#shader fragment\n");
    const std::string folder = file.substr(0, file.rfind('/'));
    // The explicit length keeps the NUL in the name. Cut at the NUL, the path would name the
    // existing file, so opening it as a C string would wrongly succeed.
    for (const std::string& path : {folder, file + std::string("\0.x", 3)}) {
        try {
            Shader shader(path);
            ADD_FAILURE() << "no exception for " << path;
        } catch (const std::runtime_error& error) {
            // The message is a C string: it ends where the name's NUL is.
            const std::string message = "[OpenGL Shader Processing] Could not open shader file: " + path;
            EXPECT_STREQ(error.what(), message.c_str());
        }
    }
}

// ------------------------------------------------------------ uniforms

PFNGLGETUNIFORMLOCATIONPROC g_RealGetUniformLocation = nullptr;
int g_UniformQueries = 0;

// Stands in for the driver's function, so it needs the same signature and calling convention. It
// passes the call on, so the caller gets the real location.
GLint APIENTRY countingGetUniformLocation(GLuint program, const GLchar* name)
{
    ++g_UniformQueries;
    return g_RealGetUniformLocation(program, name);
}

// glad calls OpenGL through global function pointers, so swapping one lets the tests count the
// queries the engine really makes, with no change to Shader.
class ShaderUniforms : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(velmora::testing::ensureGLContext(), nullptr);
        // The pointer is loaded along with the context, so it is saved after that and before it is
        // replaced.
        g_RealGetUniformLocation = glad_glGetUniformLocation;
        glad_glGetUniformLocation = countingGetUniformLocation;
        g_UniformQueries = 0;
    }
    // If the pointer were not put back, the next SetUp would save the counting function as the
    // real one, and it would then call itself without end.
    void TearDown() override { glad_glGetUniformLocation = g_RealGetUniformLocation; }
};

// Missing uniforms are remembered: one query and one warning per program and
// name, however often the renderer sets them (it does every frame).
TEST_F(ShaderUniforms, MissingUniformIsAskedForAndReportedOncePerProgramAndName)
{
    Shader shader("@embed/Shaders/Basic");
    const auto line = [](const std::string& name) {
        return "[OpenGL Shader Uniform](@embed/Shaders/Basic) : Uniform '" + name + "' not found.\n";
    };
    CaptureStderr();
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(shader.getUniformLocation("u_Missing"), -1);
        shader.bind();
        // Basic has no u_Texture, so the setter meets a missing uniform too. OpenGL ignores a
        // uniform set at location -1, which is why no error is left at the end.
        shader.setUniform1i("u_Texture", 1);
    }
    // Three rounds ask for two names, six requests in all, yet there are two warnings, in the
    // order the names were first asked for, and two queries.
    EXPECT_EQ(GetCapturedStderr(), line("u_Missing") + line("u_Texture"));
    EXPECT_EQ(g_UniformQueries, 2);

    // Another program of the same source has its own record.
    Shader again("@embed/Shaders/Basic");
    CaptureStderr();
    EXPECT_EQ(again.getUniformLocation("u_Missing"), -1);
    EXPECT_EQ(again.getUniformLocation("u_Missing"), -1);
    EXPECT_EQ(GetCapturedStderr(), line("u_Missing"));
    // The counter runs on from 2, so the second program added exactly one query for its two
    // requests.
    EXPECT_EQ(g_UniformQueries, 3);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    shader.unbind();
}

TEST_F(ShaderUniforms, PresentUniformIsAskedForOnce)
{
    Shader shader("@embed/Shaders/Texture");
    // Going through the saved pointer bypasses the counter, so the single query expected at the
    // end is the shader's own.
    const GLint real = g_RealGetUniformLocation(shader.getRendererID(), "u_Texture");
    // Rules out -1 first; otherwise a uniform missing from the program would compare equal below.
    ASSERT_GE(real, 0);
    CaptureStderr();
    EXPECT_EQ(shader.getUniformLocation("u_Texture"), real);
    EXPECT_EQ(shader.getUniformLocation("u_Texture"), real);
    EXPECT_EQ(GetCapturedStderr(), "");
    EXPECT_EQ(g_UniformQueries, 1);
}

} // namespace
