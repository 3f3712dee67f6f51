// ---------------------------------------------------------------------------
// Velmora :: GL-Core :: checked OpenGL calls (implementation)
// ---------------------------------------------------------------------------
#include "GLCheck.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace velmora {

bool g_GLContextAlive = false;
uint32_t g_GLContextGeneration = 0;
std::thread::id g_GLContextThread;

namespace gl {

namespace {

// A tracer (gdb, lldb) shows up as a non-zero TracerPid of this process.
bool debuggerAttached()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.compare(0, 10, "TracerPid:") == 0)
            return std::strtol(line.c_str() + 10, nullptr, 10) != 0;
    }
    return false;
}

} // namespace

void drainErrors()
{
    while (glGetError() != GL_NO_ERROR) {
    }
}

void checkCall(const char* callText, const char* file, int line)
{
    const GLenum code = glGetError();
    if (code == GL_NO_ERROR)
        return;
    std::fprintf(stderr, "[OpenGL Error] (%u) : %s %s : %d\n", static_cast<unsigned>(code), callText, file, line);
    std::fflush(stderr);
    if (debuggerAttached())
        std::raise(SIGTRAP);
}

} // namespace gl
} // namespace velmora
