// ---------------------------------------------------------------------------
// Velmora :: High :: Application
//
// The object a script creates first: the window and its OpenGL 3.3 core
// context, the clock and the frame. One render() call is one whole frame;
// the script owns the loop.
// ---------------------------------------------------------------------------
#pragma once

#include "Types/WindowSizes.h"

#include <glm/vec4.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>

struct GLFWwindow;

namespace velmora {

class Scene;
class ShapeRenderer;
class TextRenderer;
class UIManager;
struct WorldContext;

// The world is 200 units tall; its width follows the framebuffer's aspect
// ratio. False (nothing to draw) while the framebuffer has no height, as when
// the window is minimised.
bool computeViewSize(int framebufferWidth, int framebufferHeight, float& viewWidth, float& viewHeight);

// The next id of a scene or UI layer counter: ids are never reused, and the
// signed counter must not wrap, so the last value raises instead.
int32_t issueId(int32_t& next, const char* kind);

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
    // Releases everything and closes the window. Raises, changing nothing,
    // when called on another thread than init() while the window is open.
    void quit();

    bool shouldClose() const;

    // A new scene, registered under the next id and made active.
    std::shared_ptr<Scene> makeNewScene();
    // Raises (changing nothing) when no scene is registered under id.
    void setActiveScene(int32_t id);
    std::shared_ptr<Scene> getActiveScene() const { return m_ActiveScene; }

    // UI layers: the same registry rules as scenes, with their own ids.
    std::shared_ptr<UIManager> makeNewUi();
    // Raises (changing nothing) when no layer is registered under id.
    void setActiveUi(int32_t id);
    std::shared_ptr<UIManager> getActiveUi() const { return m_ActiveUI; }
    // Null before init and after quit.
    TextRenderer* getTextRenderer() const { return m_TextRenderer.get(); }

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
    // OpenGL and GLFW calls belong to the thread that called init().
    void requireContextThread(const char* operation) const;
    // The scenes, UI layers, world context and text renderer; off the
    // context's thread without any OpenGL call.
    void releaseWorld();
    // The destructor's shutdown on another thread: what needs no OpenGL or
    // GLFW call is released, the window is left for the next init() on the
    // context's thread (or the end of the process), and a line says so.
    void releaseOffThread();

    void makeContext();

public:
    // The seam through which tests reach the id limits.
    void setNextIds(int32_t nextSceneId, int32_t nextUIId)
    {
        m_NextSceneId = nextSceneId;
        m_NextUIId = nextUIId;
    }

private:

    std::shared_ptr<WorldContext> m_Context;
    std::shared_ptr<Scene> m_ActiveScene;
    std::shared_ptr<UIManager> m_ActiveUI;
    std::string m_Name;
    std::unique_ptr<TextRenderer> m_TextRenderer;
    std::unordered_map<int32_t, std::shared_ptr<Scene>> m_Scenes;
    std::unordered_map<int32_t, std::shared_ptr<UIManager>> m_UIs;
    int32_t m_NextSceneId = 0;
    int32_t m_NextUIId = 0;
    GLFWwindow* m_Window = nullptr;
    int m_WinWidth = 0;
    int m_WinHeight = 0;
    glm::vec4 m_ClearColor{0.0f, 0.0f, 0.0f, 0.0f};
    std::string m_FontPath;
    double m_Now = 0.0;
    double m_LastFrameTime = 0.0;
    double m_DeltaTime = 0.0;
    bool m_Initialised = false;

    // --- Additions: window control ---------------------------------------------
public:
    // Commands: RuntimeError outside the time between a successful init()
    // and quit(), and from another thread, as render() does.
    void setCursorVisible(bool visible);
    // Fills the monitor the window is mostly on, at its current video mode;
    // false goes back to the size and position the window had before.
    // Asking for the mode the window is in changes nothing.
    void setFullscreen(bool fullscreen);
    // Also the title a later init() opens its window with. std::invalid_argument
    // for a title with a NUL character.
    void setTitle(const std::string& title);

    // Queries: the sizes as the window system last reported them (at init,
    // every frame, on every resize); (0, 0) and false while there is no window.
    std::pair<int, int> getWindowSize() const;
    std::pair<int, int> getFramebufferSize() const;
    bool isFullscreen() const { return m_Initialised && m_Fullscreen; }

    // GLFW's resize callbacks: they keep the sizes in the world context.
    static void onWindowSizeEvent(GLFWwindow* window, int width, int height);
    static void onFramebufferSizeEvent(GLFWwindow* window, int width, int height);

private:
    // Installs the mouse, text and size callbacks and reads the sizes and
    // the pointer's position once.
    void installWindowAdditions();
    // Reads both sizes from GLFW into the world context.
    void readWindowSizes();
    types::WindowSizes* windowSizes();
    const types::WindowSizes* windowSizes() const;

    // --- Additions: shapes ------------------------------------------------------
public:
    // Null before init and after quit.
    ShapeRenderer* getShapeRenderer() const { return m_ShapeRenderer.get(); }

private:
    std::unique_ptr<ShapeRenderer> m_ShapeRenderer;

    // --- Additions: textures ----------------------------------------------------
public:
    // Through the texture cache drawing uses (see MaterialManager):
    // RuntimeError outside init()..quit(), from another thread, and (size)
    // for an image that cannot be read, naming the path and the reason.
    std::pair<int, int> getTextureSize(const std::string& path);
    void setTextureFilter(const std::string& path, bool smooth);

private:
    bool m_Fullscreen = false;
    // Where the window was before it went fullscreen.
    int m_WindowedX = 0;
    int m_WindowedY = 0;
    int m_WindowedWidth = 0;
    int m_WindowedHeight = 0;
};

} // namespace velmora
