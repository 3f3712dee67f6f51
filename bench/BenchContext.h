// ---------------------------------------------------------------------------
// Velmora :: bench :: a hidden window with a live OpenGL 3.3 core context
//
// What every engine-only benchmark needs before it can make a WorldContext:
// GLFW, a hidden window, its context current, the loader, and the engine's
// context flags set as Application::init sets them. Released in reverse.
// ---------------------------------------------------------------------------
#pragma once

#include "GL-Core/GLCheck.h"

#include <GLFW/glfw3.h>

#include <thread>

namespace velmora::bench {

class BenchContext {
public:
    BenchContext(int width, int height)
    {
        if (!glfwInit())
            return;
        glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
        glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 3);
        glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
        glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
        m_Window = glfwCreateWindow(width, height, "bench", nullptr, nullptr);
        if (!m_Window)
            return;
        glfwMakeContextCurrent(m_Window);
        if (!gladLoadGL(glfwGetProcAddress))
            return;
        g_GLContextAlive = true;
        g_GLContextThread = std::this_thread::get_id();
        ++g_GLContextGeneration;
        m_Ready = true;
    }
    ~BenchContext()
    {
        g_GLContextAlive = false;
        if (m_Window)
            glfwDestroyWindow(m_Window);
        glfwTerminate();
    }
    BenchContext(const BenchContext&) = delete;
    BenchContext& operator=(const BenchContext&) = delete;

    // False when there is no display or no OpenGL 3.3 core context.
    bool ready() const { return m_Ready; }

private:
    GLFWwindow* m_Window = nullptr;
    bool m_Ready = false;
};

} // namespace velmora::bench
