// Fuzz target: the shader source parser (Shader::parseShader) on any bytes.
// Besides memory errors it checks what the format promises: marker lines
// never reach a stage, every stage line ends in one line feed, and the
// stages together are never longer than the input plus its last line feed.
#include "GL-Core/Shader.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

void checkStage(const std::string& stage)
{
    check(stage.empty() || stage.back() == '\n');
    check(stage.find("#shader") == std::string::npos);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const velmora::ShaderSources sources = velmora::Shader::parseShader(text);
    checkStage(sources.vertex);
    checkStage(sources.fragment);
    check(sources.vertex.size() + sources.fragment.size() <= text.size() + 1);
    return 0;
}
