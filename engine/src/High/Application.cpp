// ---------------------------------------------------------------------------
// Velmora :: High :: Application (implementation)
// ---------------------------------------------------------------------------
#include "Application.h"

#include "GL-Core/GLCheck.h"

#include <GLFW/glfw3.h>

#include <cstdio>
#include <stdexcept>
#include <utility>

namespace velmora {

namespace {

// GLFW, the key tables and the context flag exist once per process, and quit()
// terminates GLFW for everybody: only one Application may be initialised.
const Application* s_InitialisedApp = nullptr;

} // namespace

Application::Application(std::string name, std::string font)
    : m_Name(std::move(name)), m_FontPath(std::move(font))
{
}

Application::~Application()
{
    try {
        quit();
    } catch (...) {
        // A destructor must not throw; quit() has nothing left to report here.
    }
}

void Application::onGlfwError(int code, const char* description)
{
    std::fprintf(stderr, "GLFW Error (%d): %s\n", code, description);
    std::fflush(stderr);
}

int Application::init(int winWidth, int winHeight)
{
    if (m_Window)
        throw std::runtime_error("[Application] init() was already called; call quit() before initialising again.");
    if (s_InitialisedApp)
        throw std::runtime_error("[Application] Another Application is initialised; quit it before initialising this one.");

    if (!glfwInit())
        return -1;
    glfwSetErrorCallback(onGlfwError);

    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 3);
    glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);

    m_WinHeight = winHeight;
    m_WinWidth = winWidth;
    m_Window = glfwCreateWindow(winWidth, winHeight, m_Name.c_str(), nullptr, nullptr);
    if (!m_Window) {
        glfwTerminate();
        return -1;
    }
    s_InitialisedApp = this;
    // glfwInit restarted the clock at 0: the first delta is measured from there.
    m_LastFrameTime = 0.0;

    glfwMakeContextCurrent(m_Window);
    g_GLContextAlive = true;

    if (!gladLoadGL(glfwGetProcAddress))
        throw std::runtime_error("Could not load glad.");

    GL_CHECKED(glEnable(GL_BLEND));
    GL_CHECKED(glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA));
    GL_CHECKED(glBlendEquation(GL_FUNC_ADD));

    glfwSwapInterval(1);
    m_Initialised = true;
    return 0;
}

void Application::requireInitialised(const char* operation) const
{
    if (!m_Initialised)
        throw std::runtime_error(std::string("[Application] ") + operation
                                 + "() needs a successful init() first (and no quit() since).");
}

bool Application::shouldClose() const
{
    requireInitialised("should_close");
    return glfwWindowShouldClose(m_Window) != 0;
}

void Application::render()
{
    requireInitialised("render");

    const double now = glfwGetTime();
    m_Now = now;
    m_DeltaTime = now - m_LastFrameTime;
    m_LastFrameTime = now;

    GL_CHECKED(glClearColor(m_ClearColor.x, m_ClearColor.y, m_ClearColor.z, m_ClearColor.w));
    GL_CHECKED(glClear(GL_COLOR_BUFFER_BIT));
    glfwGetFramebufferSize(m_Window, &m_WinWidth, &m_WinHeight);
    GL_CHECKED(glViewport(0, 0, m_WinWidth, m_WinHeight));

    glfwSwapBuffers(m_Window);
    glfwPollEvents();
}

void Application::quit()
{
    if (!m_Window)
        return;
    m_Initialised = false;
    g_GLContextAlive = false;
    glfwDestroyWindow(m_Window);
    m_Window = nullptr;
    glfwTerminate();
    s_InitialisedApp = nullptr;
}

} // namespace velmora
