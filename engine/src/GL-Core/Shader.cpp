// ---------------------------------------------------------------------------
// Velmora :: GL-Core :: Shader (implementation)
// ---------------------------------------------------------------------------
#include "Shader.h"

#include "EmbeddedAssets.h"
#include "GLCheck.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <utility>
#include <vector>

namespace velmora {

namespace {

std::string embeddedText(const unsigned char* bytes, std::size_t size)
{
    return std::string(reinterpret_cast<const char*>(bytes), size);
}

void deleteProgram(uint32_t name)
{
    GL_CHECKED(glUseProgram(0));
    GL_CHECKED(glDeleteProgram(name));
}

} // namespace

Shader::Shader(const std::string& path) : m_SourcePath(path)
{
    const ShaderSources sources = parseShader(loadShaderSource(path));
    m_RendererID = GLName(createProgram(sources.vertex, sources.fragment), deleteProgram);

    // A program that did not link cannot be used: binding it or setting its
    // uniforms fails every frame, and drawing with it gives garbage. Say so
    // once, here; the renderer leaves its objects out.
    GLint linked = 0;
    GL_CHECKED(glGetProgramiv(m_RendererID, GL_LINK_STATUS, &linked));
    m_Linked = linked != 0;
    if (!m_Linked) {
        GLint length = 0;
        GL_CHECKED(glGetProgramiv(m_RendererID, GL_INFO_LOG_LENGTH, &length));
        std::vector<GLchar> message(static_cast<std::size_t>(length > 0 ? length : 0) + 1, '\0');
        if (length > 0)
            GL_CHECKED(glGetProgramInfoLog(m_RendererID, length, &length, message.data()));
        std::fprintf(stderr,
                     "[OpenGL Shader Linking] %s: the program could not be linked; objects using it are not drawn. "
                     "Error:\n%s\n",
                     m_SourcePath.c_str(), message[0] != '\0' ? message.data() : "a stage failed to compile");
        std::fflush(stderr);
    }
}

std::string Shader::loadShaderSource(const std::string& path)
{
    if (path == "@embed/Shaders/Basic")
        return embeddedText(assets::g_BasicShader, assets::g_BasicShaderSize);
    if (path == "@embed/Shaders/Texture")
        return embeddedText(assets::g_TextureShader, assets::g_TextureShaderSize);
    if (path == "@embed/Shaders/Text")
        return embeddedText(assets::g_TextShader, assets::g_TextShaderSize);

    // A name with a NUL byte would open the file named by its first part; a
    // directory opens but reads nothing. Neither is a shader file.
    std::error_code error;
    if (path.find('\0') != std::string::npos || std::filesystem::is_directory(path, error))
        throw std::runtime_error("[OpenGL Shader Processing] Could not open shader file: " + path);

    // Binary mode: the parser, not the stream, deals with CRLF.
    std::ifstream file(path, std::ios::in | std::ios::binary);
    if (!file)
        throw std::runtime_error("[OpenGL Shader Processing] Could not open shader file: " + path);
    std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    if (file.bad())
        throw std::runtime_error("[OpenGL Shader Processing] Could not open shader file: " + path);
    return text;
}

uint32_t Shader::compileShader(uint32_t type, const std::string& source)
{
    GLuint id = 0;
    GL_CHECKED(id = glCreateShader(type));
    const GLchar* src = source.data();
    const GLint len = static_cast<GLint>(source.size());
    GL_CHECKED(glShaderSource(id, 1, &src, &len));
    GL_CHECKED(glCompileShader(id));

    GLint result = 0;
    GL_CHECKED(glGetShaderiv(id, GL_COMPILE_STATUS, &result));
    if (result != 0)
        return id;

    GLint length = 0;
    GL_CHECKED(glGetShaderiv(id, GL_INFO_LOG_LENGTH, &length));
    // One byte more than the log needs, so an empty log is still a string.
    std::vector<GLchar> message(static_cast<std::size_t>(length > 0 ? length : 0) + 1, '\0');
    GL_CHECKED(glGetShaderInfoLog(id, length, &length, message.data()));
    std::fprintf(stderr, "[OpenGL Shader Compilation] %s shader compilation failed! Error:\n%s\n",
                 type == GL_VERTEX_SHADER ? "Vertex" : "Fragment", message.data());
    std::fflush(stderr);
    GL_CHECKED(glDeleteShader(id));
    return 0;
}

uint32_t Shader::createProgram(const std::string& vertexSource, const std::string& fragmentSource)
{
    GLuint program = 0;
    GL_CHECKED(program = glCreateProgram());
    const GLuint vs = compileShader(GL_VERTEX_SHADER, vertexSource);
    const GLuint fs = compileShader(GL_FRAGMENT_SHADER, fragmentSource);

    // A stage that failed is 0 and has been reported. Linking without it
    // could still succeed (a program without a fragment stage is legal) and
    // draw undefined colours, so such a program is left unlinked.
    if (vs == 0 || fs == 0) {
        if (vs != 0)
            GL_CHECKED(glDeleteShader(vs));
        if (fs != 0)
            GL_CHECKED(glDeleteShader(fs));
        return program;
    }
    GL_CHECKED(glAttachShader(program, vs));
    GL_CHECKED(glAttachShader(program, fs));
    GL_CHECKED(glLinkProgram(program));
    GL_CHECKED(glValidateProgram(program));

    // The attached stages live on inside the program.
    GL_CHECKED(glDeleteShader(vs));
    GL_CHECKED(glDeleteShader(fs));
    return program;
}

void Shader::bind() const
{
    GL_CHECKED(glUseProgram(m_RendererID));
}

void Shader::unbind() const
{
    GL_CHECKED(glUseProgram(0));
}

int32_t Shader::getUniformLocation(const std::string& name)
{
    const auto found = m_UniformLocations.find(name);
    if (found != m_UniformLocations.end())
        return found->second;

    GLint location = -1;
    GL_CHECKED(location = glGetUniformLocation(m_RendererID, name.c_str()));
    if (location == -1) {
        // Remembered like a found one: the renderer sets its uniforms every
        // frame, and a program without one would warn (and ask) every frame.
        std::fprintf(stderr, "[OpenGL Shader Uniform](%s) : Uniform '%s' not found.\n", m_SourcePath.c_str(),
                     name.c_str());
        std::fflush(stderr);
    }
    m_UniformLocations.emplace(name, location);
    return location;
}

void Shader::setUniform1i(const std::string& name, int32_t value)
{
    const GLint location = getUniformLocation(name);
    GL_CHECKED(glUniform1i(location, value));
}

void Shader::setUniform4f(const std::string& name, float v0, float v1, float v2, float v3)
{
    const GLint location = getUniformLocation(name);
    GL_CHECKED(glUniform4f(location, v0, v1, v2, v3));
}

void Shader::setUniformMat4f(const std::string& name, const glm::mat4& matrix)
{
    const GLint location = getUniformLocation(name);
    // GLM stores the matrix column-major, as OpenGL expects without transpose.
    GL_CHECKED(glUniformMatrix4fv(location, 1, GL_FALSE, &matrix[0][0]));
}

void Shader::release()
{
    m_RendererID.release();
}

} // namespace velmora
