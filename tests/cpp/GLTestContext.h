// A hidden window with an OpenGL 3.3 core context, made once for the whole
// test binary (the tests run under Xvfb with Mesa's software renderer).
#pragma once

#include "GL-Core/GLCheck.h"

#include <GLFW/glfw3.h>

#include <thread>

namespace velmora::testing {

inline GLFWwindow* ensureGLContext()
{
    static GLFWwindow* window = [] () -> GLFWwindow* {
        if (!glfwInit())
            return nullptr;
        glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
        glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 3);
        glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
        glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
        GLFWwindow* created = glfwCreateWindow(64, 64, "velmora tests", nullptr, nullptr);
        if (!created)
            return nullptr;
        glfwMakeContextCurrent(created);
        if (!gladLoadGL(glfwGetProcAddress))
            return nullptr;
        return created;
    }();
    if (window) {
        g_GLContextAlive = true;
        g_GLContextThread = std::this_thread::get_id();
    }
    return window;
}

// A square RGBA8 texture bound as the framebuffer to draw into, with the
// viewport over it; unbound and deleted when it goes.
class OffscreenTarget {
public:
    explicit OffscreenTarget(int size)
    {
        glGenTextures(1, &m_Texture);
        glBindTexture(GL_TEXTURE_2D, m_Texture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, size, size, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glGenFramebuffers(1, &m_Fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, m_Fbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_Texture, 0);
        glViewport(0, 0, size, size);
    }
    ~OffscreenTarget()
    {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteFramebuffers(1, &m_Fbo);
        glDeleteTextures(1, &m_Texture);
    }
    OffscreenTarget(const OffscreenTarget&) = delete;
    OffscreenTarget& operator=(const OffscreenTarget&) = delete;

    bool complete() const { return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE; }

private:
    GLuint m_Texture = 0;
    GLuint m_Fbo = 0;
};

} // namespace velmora::testing
