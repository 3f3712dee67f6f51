// A hidden window with an OpenGL 3.3 core context, made once for the whole
// test binary (the tests run under Xvfb with Mesa's software renderer).
#pragma once

#include "GL-Core/GLCheck.h"

#include <GLFW/glfw3.h>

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

} // namespace velmora::testing
