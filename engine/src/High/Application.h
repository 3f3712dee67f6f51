// ---------------------------------------------------------------------------
// Velmora :: High :: Application
//
// The object a script creates first: the window and its OpenGL 3.3 core
// context, the clock and the frame. One render() call is one whole frame;
// the script owns the loop.
// ---------------------------------------------------------------------------
#pragma once

#include <glm/vec4.hpp>

#include <string>

struct GLFWwindow;

namespace velmora {

class Application {
public:
    Application(std::string name, std::string font);
    ~Application();

    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // Opens the window and sets everything up: 0 on success, -1 when GLFW or
    // the window cannot be had.
    int init(int winWidth, int winHeight);
    void render();
    void quit();

    bool shouldClose() const;
    double getNow() const { return m_Now; }
    double getDeltaTime() const { return m_DeltaTime; }
    void setClearColor(float r, float g, float b, float a) { m_ClearColor = {r, g, b, a}; }

    // Framebuffer size of the latest frame (the window size before the first).
    int getWidth() const { return m_WinWidth; }
    int getHeight() const { return m_WinHeight; }
    const glm::vec4& getClearColor() const { return m_ClearColor; }

    // Writes "GLFW Error (code): description" to stderr.
    static void onGlfwError(int code, const char* description);

private:
    // Frame operations are only meaningful between a successful init and quit;
    // outside that window they raise instead of touching a null window.
    void requireInitialised(const char* operation) const;

    std::string m_Name;
    GLFWwindow* m_Window = nullptr;
    int m_WinWidth = 0;
    int m_WinHeight = 0;
    glm::vec4 m_ClearColor{0.0f, 0.0f, 0.0f, 0.0f};
    std::string m_FontPath;
    double m_Now = 0.0;
    double m_LastFrameTime = 0.0;
    double m_DeltaTime = 0.0;
    bool m_Initialised = false;
};

} // namespace velmora
