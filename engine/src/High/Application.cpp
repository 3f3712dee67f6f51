// ---------------------------------------------------------------------------
// Velmora :: High :: Application (implementation)
// ---------------------------------------------------------------------------
#include "Application.h"

#include "GL-Core/GLCheck.h"
#include "Input/InputManager.h"
#include "Shapes/ShapeRenderer.h"
#include "Text/TextRenderer.h"
#include "Text/UIManager.h"
#include "World/Scene.h"
#include "World/WorldContext.h"

#include <GLFW/glfw3.h>

#if defined(__linux__)
#include <dlfcn.h>
#endif

#include <algorithm>
#include <cstdio>
#include <limits>
#include <string>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

namespace velmora {

namespace {

// GLFW, the key tables and the context flag exist once per process, and quit()
// terminates GLFW for everybody: only one Application may be initialised.
const Application* s_InitialisedApp = nullptr;

// The window of an Application collected on a thread other than the one that
// called init(). GLFW may destroy it only there, so it stays open until the
// next init() on that thread finishes the shutdown (or the process ends).
GLFWwindow* s_StrandedWindow = nullptr;

// The context is current on the thread that called init() only, and GLFW
// takes its window calls from that thread only.
bool onContextThread()
{
    return std::this_thread::get_id() == g_GLContextThread;
}

// GLFW loads the OpenGL library at glfwInit and unloads it at glfwTerminate,
// so every init() after a quit() loads it afresh. On Linux the dispatch
// library under it takes static thread-local storage each time it is
// loaded, and after some two hundred loads in one process there is none
// left: OpenGL then fails to start ("No GLXFBConfigs returned"). One
// reference held for the life of the process keeps it loaded across quits.
void holdOpenGLLibrary()
{
#if defined(__linux__)
    static const bool s_Held = [] {
        // The names GLFW tries, in its order: the first that loads is its.
        for (const char* name : {"libGLX.so.0", "libGL.so.1", "libGL.so"})
            if (dlopen(name, RTLD_LAZY | RTLD_LOCAL))
                return true;
        return false;
    }();
    (void)s_Held;
#endif
}

} // namespace

bool computeViewSize(int framebufferWidth, int framebufferHeight, float& viewWidth, float& viewHeight)
{
    // One rule for drawing and for converting window coordinates.
    return viewSizeFor(framebufferWidth, framebufferHeight, viewWidth, viewHeight);
}

Application::Application(std::string name, std::string font)
    : m_Name(std::move(name)), m_FontPath(std::move(font))
{
}

Application::~Application()
{
    try {
        // Python drops the last reference on whichever thread it likes.
        if (m_Window && !onContextThread())
            releaseOffThread();
        else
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
    if (s_StrandedWindow) {
        if (!onContextThread())
            throw std::runtime_error("[Application] init() must be called from the thread that called init() before: "
                                     "the window of an Application collected on another thread is still open there.");
        // The rest of that Application's shutdown: terminating destroys its window.
        s_StrandedWindow = nullptr;
        glfwTerminate();
    }

    holdOpenGLLibrary();
    if (!glfwInit())
        return -1;
    glfwSetErrorCallback(onGlfwError);

    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 3);
    glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);

    m_WinHeight = winHeight;
    m_WinWidth = winWidth;
    // GLFW reports a size of 0 as an error, but asserts on a negative one
    // (aborting the interpreter): that is reported here the same way.
    if (winWidth < 0 || winHeight < 0) {
        std::fprintf(stderr, "GLFW Error (%d): Invalid window size %dx%d\n", GLFW_INVALID_VALUE, winWidth, winHeight);
        std::fflush(stderr);
        glfwTerminate();
        return -1;
    }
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
    g_GLContextThread = std::this_thread::get_id();
    ++g_GLContextGeneration;

    if (!gladLoadGL(glfwGetProcAddress))
        throw std::runtime_error("Could not load glad.");

    GL_CHECKED(glEnable(GL_BLEND));
    GL_CHECKED(glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA));
    GL_CHECKED(glBlendEquation(GL_FUNC_ADD));

    InputManager::buildKeyMap();

    makeContext();

    // The new text renderer is complete before the old one goes; if building
    // it throws, the old one stays and init fails with the error.
    auto textRenderer = std::make_unique<TextRenderer>(m_FontPath, 64);
    m_TextRenderer = std::move(textRenderer);
    m_TextRenderer->m_Dpi = 96.0f;
    m_ShapeRenderer = std::make_unique<ShapeRenderer>();

    glfwSetKeyCallback(m_Window, InputManager::onKeyEvent);
    installWindowAdditions();

    glfwSwapInterval(1);
    m_Initialised = true;
    return 0;
}

int32_t issueId(int32_t& next, const char* kind)
{
    // Ids are never reused; the signed counter must not wrap.
    if (next == std::numeric_limits<int32_t>::max())
        throw std::runtime_error(std::string("[Application] Out of ") + kind + " ids.");
    return next++;
}

void Application::makeContext()
{
    m_Context = std::make_shared<WorldContext>();
    m_Context->m_Materials.loadNoTexture();
}

std::shared_ptr<Scene> Application::makeNewScene()
{
    requireInitialised("make_new_scene");
    if (!m_Context)
        makeContext();
    const int32_t id = issueId(m_NextSceneId, "scene");
    m_ActiveScene = std::make_shared<Scene>(m_Context, id);
    m_Scenes[id] = m_ActiveScene;
    return m_ActiveScene;
}

void Application::setActiveScene(int32_t id)
{
    // Checked before anything changes: a mistyped id must not freeze the
    // scene that is playing.
    const auto found = m_Scenes.find(id);
    if (found == m_Scenes.end())
        throw std::runtime_error("Invalid scene id provided: " + std::to_string(id));
    for (auto& [sceneId, scene] : m_Scenes)
        scene->m_Inactive = true;
    m_ActiveScene = found->second;
    m_ActiveScene->m_Inactive = false;
}

std::shared_ptr<UIManager> Application::makeNewUi()
{
    requireInitialised("make_new_ui");
    if (!m_Context)
        makeContext();
    const int32_t id = issueId(m_NextUIId, "UI layer");
    m_ActiveUI = std::make_shared<UIManager>(m_Context, id);
    m_UIs[id] = m_ActiveUI;
    return m_ActiveUI;
}

void Application::setActiveUi(int32_t id)
{
    const auto found = m_UIs.find(id);
    if (found == m_UIs.end())
        throw std::runtime_error("Invalid UI id provided: " + std::to_string(id));
    m_ActiveUI = found->second;
}

void Application::requireInitialised(const char* operation) const
{
    if (!m_Initialised)
        throw std::runtime_error(std::string("[Application] ") + operation
                                 + "() needs a successful init() first (and no quit() since).");
    requireContextThread(operation);
}

void Application::requireContextThread(const char* operation) const
{
    if (!onContextThread())
        throw std::runtime_error(std::string("[Application] ") + operation
                                 + "() must be called from the thread that called init().");
}

bool Application::shouldClose() const
{
    requireInitialised("should_close");
    return glfwWindowShouldClose(m_Window) != 0;
}

void Application::render()
{
    requireInitialised("render");

    // The previous poll's presses and releases were the script's to read
    // between the two frames; this frame starts without them.
    InputManager::beginFrame();
    collision::CollisionManager::nextFrame();
    if (m_ActiveScene)
        m_ActiveScene->m_Collisions.beginFrame();

    const double now = glfwGetTime();
    m_Now = now;
    m_DeltaTime = now - m_LastFrameTime;
    m_LastFrameTime = now;

    GL_CHECKED(glClearColor(m_ClearColor.x, m_ClearColor.y, m_ClearColor.z, m_ClearColor.w));
    Renderer::clear();
    glfwGetFramebufferSize(m_Window, &m_WinWidth, &m_WinHeight);
    if (types::WindowSizes* sizes = windowSizes()) {
        sizes->framebufferWidth = m_WinWidth;
        sizes->framebufferHeight = m_WinHeight;
    }
    GL_CHECKED(glViewport(0, 0, m_WinWidth, m_WinHeight));

    float viewWidth = 0.0f;
    float viewHeight = 0.0f;
    const bool visible = computeViewSize(m_WinWidth, m_WinHeight, viewWidth, viewHeight);
    glm::mat4 worldMvp(1.0f);
    if (m_ActiveScene && visible) {
        Scene& scene = *m_ActiveScene;
        scene.updateCamera(viewWidth, viewHeight, static_cast<float>(m_DeltaTime));
        scene.draw();
        worldMvp = scene.viewProjection();
    }

    // Texts go over the scene: world texts, then the active layer's, both
    // read where they are kept. Between them (an addition), the shapes of
    // the scene, then of the layer, both uploaded at once.
    if (visible) {
        static const std::vector<TextRecord> s_NoWorldTexts;
        static const std::vector<std::shared_ptr<ui::text::Text>> s_NoUiTexts;
        const std::vector<TextRecord>& worldTexts = m_ActiveScene ? m_ActiveScene->getTextRecords() : s_NoWorldTexts;
        const auto& uiTexts = m_ActiveUI ? m_ActiveUI->getTexts() : s_NoUiTexts;
        const types::Vec2 windowSize{static_cast<float>(m_WinWidth), static_cast<float>(m_WinHeight)};
        m_ShapeRenderer->upload(m_ActiveScene ? &m_ActiveScene->getShapes() : nullptr,
                                m_ActiveUI ? &m_ActiveUI->getShapes() : nullptr);
        m_TextRenderer->drawTexts(worldTexts, uiTexts, m_ActiveScene ? &worldMvp : nullptr, windowSize, [&] {
            const bool world = m_ShapeRenderer->drawWorld(worldMvp);
            const bool ui = m_ShapeRenderer->drawUi(windowSize);
            return world || ui;
        });
    }
    // Shapes last one frame, drawn or not (an inactive scene's too).
    for (auto& [id, scene] : m_Scenes)
        scene->getShapes().clear();
    for (auto& [id, ui] : m_UIs)
        ui->getShapes().clear();

    glfwSwapBuffers(m_Window);
    glfwPollEvents();
}

void Application::quit()
{
    if (!m_Window)
        return;
    // Shutting down is OpenGL and GLFW work: refused elsewhere, changing nothing.
    requireContextThread("quit");
    m_Initialised = false;
    // Scenes held by Python keep the world context: without a window they
    // convert through a window of no size.
    if (types::WindowSizes* sizes = windowSizes())
        *sizes = {};
    m_Fullscreen = false;
    releaseWorld();
    g_GLContextAlive = false;
    glfwDestroyWindow(m_Window);
    m_Window = nullptr;
    glfwTerminate();
    s_InitialisedApp = nullptr;
}

void Application::releaseWorld()
{
    for (auto& [id, scene] : m_Scenes)
        scene->clear();
    m_Scenes.clear();
    m_ActiveScene.reset();
    for (auto& [id, ui] : m_UIs)
        ui->clear();
    m_UIs.clear();
    m_ActiveUI.reset();
    if (m_Context) {
        m_Context->m_Meshes.clear();
        m_Context->m_Materials.clear();
        m_Context->m_Renderer.shutdown();
        m_Context.reset();
    }
    // While the context is alive, so that its GL names are deleted.
    m_TextRenderer.reset();
    m_ShapeRenderer.reset();
}

void Application::releaseOffThread()
{
    // The bookkeeping first: whatever happens below, this Application is no
    // longer the initialised one. The stranded context's names are never to
    // be deleted from here on.
    m_Initialised = false;
    g_GLContextAlive = false;
    // The stranded window must not reach this Application once it is gone
    // (GLFW allows this call on any thread).
    glfwSetWindowUserPointer(m_Window, nullptr);
    if (types::WindowSizes* sizes = windowSizes())
        *sizes = {};
    m_Fullscreen = false;
    s_StrandedWindow = m_Window;
    m_Window = nullptr;
    s_InitialisedApp = nullptr;
    // Off the context's thread every GL owner lets its name go uncalled.
    releaseWorld();
    std::fprintf(stderr,
                 "[Application] Collected on a thread other than the one that called init(): its scenes, UI layers "
                 "and world were released without OpenGL or GLFW calls; the window stays open until init() is "
                 "called again on that thread or the process ends.\n");
    std::fflush(stderr);
}

// --- Additions: window control -------------------------------------------------

namespace {

// The monitor the window overlaps most (the primary one when it overlaps
// none), or null when there is no monitor at all.
GLFWmonitor* monitorUnder(GLFWwindow* window)
{
    int x = 0, y = 0, width = 0, height = 0;
    glfwGetWindowPos(window, &x, &y);
    glfwGetWindowSize(window, &width, &height);
    int count = 0;
    GLFWmonitor** monitors = glfwGetMonitors(&count);
    GLFWmonitor* best = glfwGetPrimaryMonitor();
    long bestArea = 0;
    for (int i = 0; i < count; ++i) {
        const GLFWvidmode* mode = glfwGetVideoMode(monitors[i]);
        if (!mode)
            continue;
        int mx = 0, my = 0;
        glfwGetMonitorPos(monitors[i], &mx, &my);
        const long overlapX = std::max(0, std::min(x + width, mx + mode->width) - std::max(x, mx));
        const long overlapY = std::max(0, std::min(y + height, my + mode->height) - std::max(y, my));
        if (overlapX * overlapY > bestArea) {
            bestArea = overlapX * overlapY;
            best = monitors[i];
        }
    }
    return best;
}

Application* applicationOf(GLFWwindow* window)
{
    return static_cast<Application*>(glfwGetWindowUserPointer(window));
}

} // namespace

types::WindowSizes* Application::windowSizes()
{
    return m_Context ? &m_Context->m_WindowSizes : nullptr;
}

const types::WindowSizes* Application::windowSizes() const
{
    return m_Context ? &m_Context->m_WindowSizes : nullptr;
}

void Application::installWindowAdditions()
{
    glfwSetWindowUserPointer(m_Window, this);
    glfwSetMouseButtonCallback(m_Window, InputManager::onMouseButtonEvent);
    glfwSetCursorPosCallback(m_Window, InputManager::onCursorEvent);
    glfwSetScrollCallback(m_Window, InputManager::onScrollEvent);
    glfwSetCharCallback(m_Window, InputManager::onCharEvent);
    glfwSetWindowSizeCallback(m_Window, onWindowSizeEvent);
    glfwSetFramebufferSizeCallback(m_Window, onFramebufferSizeEvent);
    m_Fullscreen = false;
    readWindowSizes();
    // The first movement is measured from where the pointer is now.
    double x = 0.0, y = 0.0;
    glfwGetCursorPos(m_Window, &x, &y);
    InputManager::placeCursor(x, y);
}

void Application::readWindowSizes()
{
    types::WindowSizes* sizes = windowSizes();
    if (!sizes)
        return;
    glfwGetWindowSize(m_Window, &sizes->windowWidth, &sizes->windowHeight);
    glfwGetFramebufferSize(m_Window, &sizes->framebufferWidth, &sizes->framebufferHeight);
}

void Application::onWindowSizeEvent(GLFWwindow* window, int width, int height)
{
    Application* app = applicationOf(window);
    if (types::WindowSizes* sizes = app ? app->windowSizes() : nullptr) {
        sizes->windowWidth = width;
        sizes->windowHeight = height;
    }
}

void Application::onFramebufferSizeEvent(GLFWwindow* window, int width, int height)
{
    Application* app = applicationOf(window);
    if (types::WindowSizes* sizes = app ? app->windowSizes() : nullptr) {
        sizes->framebufferWidth = width;
        sizes->framebufferHeight = height;
    }
}

void Application::setCursorVisible(bool visible)
{
    requireInitialised("set_cursor_visible");
    glfwSetInputMode(m_Window, GLFW_CURSOR, visible ? GLFW_CURSOR_NORMAL : GLFW_CURSOR_HIDDEN);
}

void Application::setFullscreen(bool fullscreen)
{
    requireInitialised("set_fullscreen");
    if (fullscreen == m_Fullscreen)
        return;
    if (fullscreen) {
        GLFWmonitor* monitor = monitorUnder(m_Window);
        const GLFWvidmode* mode = monitor ? glfwGetVideoMode(monitor) : nullptr;
        if (!mode)
            throw std::runtime_error("[Application] set_fullscreen(): there is no monitor to fill.");
        glfwGetWindowPos(m_Window, &m_WindowedX, &m_WindowedY);
        glfwGetWindowSize(m_Window, &m_WindowedWidth, &m_WindowedHeight);
        glfwSetWindowMonitor(m_Window, monitor, 0, 0, mode->width, mode->height, mode->refreshRate);
    } else {
        glfwSetWindowMonitor(m_Window, nullptr, m_WindowedX, m_WindowedY, m_WindowedWidth, m_WindowedHeight,
                             GLFW_DONT_CARE);
    }
    m_Fullscreen = fullscreen;
    // Where the window system applies the change at once (without a window
    // manager), the sizes follow at once; otherwise its resize events bring
    // them in a later poll.
    readWindowSizes();
}

void Application::setTitle(const std::string& title)
{
    requireInitialised("set_title");
    if (title.find('\0') != std::string::npos)
        throw std::invalid_argument("[Application] set_title(): the title contains a NUL character.");
    glfwSetWindowTitle(m_Window, title.c_str());
    m_Name = title;
}

std::pair<int, int> Application::getWindowSize() const
{
    const types::WindowSizes* sizes = windowSizes();
    if (!m_Initialised || !sizes)
        return {0, 0};
    return {sizes->windowWidth, sizes->windowHeight};
}

std::pair<int, int> Application::getFramebufferSize() const
{
    const types::WindowSizes* sizes = windowSizes();
    if (!m_Initialised || !sizes)
        return {0, 0};
    return {sizes->framebufferWidth, sizes->framebufferHeight};
}

// --- Additions: textures -------------------------------------------------------

std::pair<int, int> Application::getTextureSize(const std::string& path)
{
    requireInitialised("get_texture_size");
    if (!m_Context)
        makeContext();
    return m_Context->m_Materials.getTextureSize(path);
}

void Application::setTextureFilter(const std::string& path, bool smooth)
{
    requireInitialised("set_texture_filter");
    if (!m_Context)
        makeContext();
    m_Context->m_Materials.setTextureSmooth(path, smooth);
}

} // namespace velmora
