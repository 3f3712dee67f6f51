// ---------------------------------------------------------------------------
// Velmora :: GL-Core :: Shader
//
// Move-only owner of one linked program (vertex + fragment) built from a
// source in the engine's shader format: a file, or one of the built-in
// programs "@embed/Shaders/Basic", "@embed/Shaders/Texture", "@embed/Shaders/Text".
// ---------------------------------------------------------------------------
#pragma once

#include "GL-Core/GLName.h"

#include <glm/mat4x4.hpp>

#include <cstdint>
#include <string>
#include <unordered_map>

namespace velmora {

struct ShaderSources {
    std::string vertex;
    std::string fragment;
};

class Shader {
public:
    // Throws std::runtime_error when the source file cannot be opened; a stage
    // that fails to compile, or a program that fails to link, is reported on
    // stderr once, never thrown (see isLinked).
    explicit Shader(const std::string& path);

    Shader(const Shader&) = delete;
    Shader& operator=(const Shader&) = delete;
    Shader(Shader&& other) noexcept = default;
    Shader& operator=(Shader&& other) noexcept = default;

    // The built-in text for an "@embed/Shaders/..." name, else the file's bytes.
    static std::string loadShaderSource(const std::string& path);
    // Splits a source at its "#shader vertex" / "#shader fragment" marker lines.
    static ShaderSources parseShader(const std::string& text);
    static uint32_t compileShader(uint32_t type, const std::string& source);
    static uint32_t createProgram(const std::string& vertexSource, const std::string& fragmentSource);

    void bind() const;
    void unbind() const;

    // -1 for a uniform the program lacks, with a warning on stderr the first
    // time. Found or not, a name is asked of OpenGL once per program.
    int32_t getUniformLocation(const std::string& name);
    void setUniform1i(const std::string& name, int32_t value);
    void setUniform4f(const std::string& name, float v0, float v1, float v2, float v3);
    void setUniformMat4f(const std::string& name, const glm::mat4& matrix);

    void release();

    uint32_t getRendererID() const { return m_RendererID.get(); }
    // False when a stage failed to compile or the program failed to link
    // (reported once, at construction): such a program must not be used.
    bool isLinked() const { return m_Linked; }
    const std::string& getSourcePath() const { return m_SourcePath; }

private:
    std::string m_SourcePath;
    GLName m_RendererID;
    bool m_Linked = false;
    std::unordered_map<std::string, int32_t> m_UniformLocations; // -1 for a missing one
};

} // namespace velmora
