// ---------------------------------------------------------------------------
// Velmora :: GL-Core :: Shader source parsing
//
// The split of a source in the engine's shader format into its stages. Kept
// apart from the OpenGL side of Shader so that it builds and runs without a
// context (the fuzz target tests/fuzz/fuzz_shader_source.cpp links only this).
// ---------------------------------------------------------------------------
#include "Shader.h"

namespace velmora {

ShaderSources Shader::parseShader(const std::string& text)
{
    enum class Stage { None, Vertex, Fragment };

    std::size_t pos = 0;
    if (text.size() >= 3 && text.compare(0, 3, "\xEF\xBB\xBF") == 0)
        pos = 3;

    // Lines end at each line feed; a last line without one counts too.
    ShaderSources sources;
    Stage stage = Stage::None; // lines before the first stage marker are dropped
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(pos, end - pos);
        pos = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();

        if (line.find("#shader") != std::string::npos) {
            // "vertex" wins when a marker names both stages; a marker naming
            // neither leaves the stage as it was.
            if (line.find("vertex") != std::string::npos)
                stage = Stage::Vertex;
            else if (line.find("fragment") != std::string::npos)
                stage = Stage::Fragment;
        } else if (stage == Stage::Vertex) {
            sources.vertex += line;
            sources.vertex += '\n';
        } else if (stage == Stage::Fragment) {
            sources.fragment += line;
            sources.fragment += '\n';
        }
    }
    return sources;
}

} // namespace velmora
