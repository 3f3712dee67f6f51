// ---------------------------------------------------------------------------
// Velmora :: GL-Core :: checked OpenGL calls
//
// Every OpenGL call the engine makes goes through GL_CHECKED, which turns
// OpenGL's sticky error queue into one stderr line per failing call, naming
// the call as written, the file and the line. The check is on in every build.
// ---------------------------------------------------------------------------
#pragma once

#include <glad/gl.h>

#include <cstdint>
#include <thread>

namespace velmora {

// True while a window's context is current; GL object owners release their
// names only while it holds, so owners that outlive the window stay silent.
extern bool g_GLContextAlive;

// Counts the contexts made so far. A name means something only in the context
// that made it: an owner kept over a quit and a new init must not delete a
// name that now belongs to another object.
extern uint32_t g_GLContextGeneration;

// The thread the context is current on. OpenGL calls from any other thread
// reach no context: they do nothing, or build objects that are broken.
extern std::thread::id g_GLContextThread;

namespace gl {

// Whether the context is alive and current on the calling thread.
inline bool contextHere()
{
    return g_GLContextAlive && std::this_thread::get_id() == g_GLContextThread;
}

// Whether an owner's name, made in context generation `generation`, may be
// released now.
inline bool canRelease(uint32_t name, uint32_t generation)
{
    return name != 0 && contextHere() && generation == g_GLContextGeneration;
}

// Discards every error queued by earlier, unchecked work.
void drainErrors();

// Polls one error after a wrapped call; reports it and stops in an attached
// debugger. Never throws and never changes control flow otherwise.
void checkCall(const char* callText, const char* file, int line);

} // namespace gl
} // namespace velmora

// The statement may assign the call's result to a variable declared before it,
// e.g. GL_CHECKED(id = glCreateShader(type)).
#define GL_CHECKED(statement)                                                 \
    do {                                                                      \
        ::velmora::gl::drainErrors();                                         \
        statement;                                                            \
        ::velmora::gl::checkCall(#statement, __FILE__, __LINE__);             \
    } while (0)
