// ---------------------------------------------------------------------------
// Velmora :: bench :: the engine's own cost per sprite
//
// N sprites in one scene; per frame: batch building, culling, the CPU
// transform and the buffer uploads, timed without the rasteriser (the draw
// call is swapped for a no-op, since with Mesa's software renderer the
// "GPU" is this machine's CPU too). Prints the mean per frame and per sprite.
// ---------------------------------------------------------------------------
#include "GL-Core/GLCheck.h"
#include "World/Object.h"
#include "World/Scene.h"
#include "World/WorldContext.h"

#include <GLFW/glfw3.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

using namespace velmora;

namespace {

void APIENTRY skipDraw(GLenum, GLsizei, GLenum, const void*) {}

double millisecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void run(int count, int frames)
{
    auto context = std::make_shared<WorldContext>();
    context->m_Materials.loadNoTexture();
    auto scene = std::make_shared<Scene>(context, 0);

    const MeshAsset asset = makeQuadAsset(1.5f, 1.5f);
    const MaterialDesc desc = makeSpriteMaterial("@embed/Shaders/Basic", false);

    const int side = static_cast<int>(std::ceil(std::sqrt(count)));
    std::vector<std::shared_ptr<Object>> sprites;
    for (int i = 0; i < count; ++i) {
        const float x = static_cast<float>(i % side) / side * 260.0f - 130.0f;
        const float y = static_cast<float>(i / side) / side * 190.0f - 95.0f;
        sprites.push_back(scene->spawnObject(asset, desc, {x, y}, i % 3));
        sprites.back()->setColor(0.5f, 0.5f, 0.9f, 1.0f);
    }

    double batchMs = 0.0, drawMs = 0.0;
    for (int frame = 0; frame < frames + 2; ++frame) {
        for (auto& sprite : sprites)
            sprite->move(frame % 2 ? 0.05f : -0.05f, 0.0f);
        auto start = std::chrono::steady_clock::now();
        scene->updateCamera(266.67f, 200.0f, 0.016f);
        const BatchList batches = scene->buildBatches();
        const double batched = millisecondsSince(start);
        start = std::chrono::steady_clock::now();
        context->m_Renderer.drawScene(batches, scene->m_Transforms, scene->m_Colors, scene->m_Camera);
        GL_CHECKED(glFinish());
        const double drawn = millisecondsSince(start);
        if (frame >= 2) { // the first frames grow the buffers
            batchMs += batched;
            drawMs += drawn;
        }
    }
    batchMs /= frames;
    drawMs /= frames;
    std::printf("%8d sprites: batches %7.2f ms/frame, cull+transform+upload %7.2f ms/frame, %6.3f us per sprite\n",
                count, batchMs, drawMs, (batchMs + drawMs) * 1000.0 / count);
    context->m_Renderer.shutdown();
}

} // namespace

int main(int argc, char** argv)
{
    if (!glfwInit())
        return 1;
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 3);
    glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
    glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
    GLFWwindow* window = glfwCreateWindow(64, 64, "bench", nullptr, nullptr);
    if (!window)
        return 1;
    glfwMakeContextCurrent(window);
    if (!gladLoadGL(glfwGetProcAddress))
        return 1;
    g_GLContextAlive = true;
    glad_glDrawElements = skipDraw;

    std::printf("Velmora renderer benchmark (engine only, draw calls skipped)\n");
    std::vector<int> counts;
    for (int i = 1; i < argc; ++i)
        counts.push_back(std::atoi(argv[i]));
    if (counts.empty())
        counts = {1000, 10000, 100000};
    for (int count : counts)
        run(count, 30);

    g_GLContextAlive = false;
    glfwDestroyWindow(window);
    glfwTerminate();
    return 0;
}
