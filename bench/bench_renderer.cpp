// ---------------------------------------------------------------------------
// Velmora :: bench :: the engine's own cost per sprite
//
// N sprites in one scene; per frame: batch building, culling, the CPU
// transform and the buffer uploads, timed without the rasteriser (the draw
// call is swapped for a no-op, since with Mesa's software renderer the
// "GPU" is this machine's CPU too). Beside it, in the same process, a bare
// loop doing the same per-sprite work on a plain array: scale and rotate
// four corners (once), cull by their box, write four 32-byte vertices and
// six indices into a preallocated array. Then the engine's memory per live sprite and the
// resident set over rounds of spawning and killing.
// ---------------------------------------------------------------------------
#include "BenchContext.h"
#include "GL-Core/GLCheck.h"
#include "World/Object.h"
#include "World/Scene.h"
#include "World/WorldContext.h"

#include <GLFW/glfw3.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <malloc.h>
#include <unistd.h>

using namespace velmora;

namespace {

void APIENTRY skipDraw(GLenum, GLsizei, GLenum, const void*, GLint) {}

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The median frame: a shared machine's other work lands in a few frames
// and must not decide the figure.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double residentMegabytes()
{
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// What the allocator has handed out and not had back, in megabytes: the
// engine's own data, apart from memory the process keeps for reuse.
double allocatedMegabytes()
{
    return static_cast<double>(mallinfo2().uordblks) / (1024.0 * 1024.0);
}

types::Vec2 gridPosition(int i, int count)
{
    // All inside the view, so nothing is culled.
    const int side = static_cast<int>(std::ceil(std::sqrt(count)));
    return {static_cast<float>(i % side) / side * 260.0f - 130.0f, static_cast<float>(i / side) / side * 190.0f - 95.0f};
}

// --- the reference: the same work on a plain array ------------------------

struct PlainSprite {
    float x, y, cosA, sinA, sx, sy, hx, hy, r, g, b, a;
};

struct PlainVertex {
    float x, y, u, v, r, g, b, a;
};

struct PlainFrame {
    std::vector<PlainSprite> sprites;
    std::vector<PlainVertex> vertices;
    std::vector<uint32_t> indices;
};

PlainFrame makePlainFrame(int count)
{
    PlainFrame plain;
    plain.sprites.resize(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const types::Vec2 p = gridPosition(i, count);
        plain.sprites[static_cast<std::size_t>(i)] =
            PlainSprite{p.x, p.y, 1.0f, 0.0f, 1.0f, 1.0f, 1.5f, 1.5f, 0.5f, 0.5f, 0.9f, 1.0f};
    }
    plain.vertices.resize(static_cast<std::size_t>(count) * 4);
    plain.indices.resize(static_cast<std::size_t>(count) * 6);
    return plain;
}

// One frame of the reference: per sprite, scale, rotate and move its four
// corners once, cull by their box, and write a visible one's corners as
// four vertices and six indices.
__attribute__((noinline)) uint32_t referenceFrame(PlainFrame& plain)
{
    const float camX = 0.0f, camY = 0.0f, halfW = 133.33f, halfH = 100.0f;
    static const float ux[4] = {-1, 1, 1, -1}, uy[4] = {-1, -1, 1, 1}, uu[4] = {0, 1, 1, 0}, uv[4] = {0, 0, 1, 1};
    static const uint32_t quad[6] = {0, 1, 2, 2, 3, 0};
    uint32_t written = 0;
    PlainVertex* out = plain.vertices.data();
    uint32_t* idx = plain.indices.data();
    for (const PlainSprite& s : plain.sprites) {
        const float m00 = s.cosA * s.sx, m01 = s.sinA * s.sx, m10 = -s.sinA * s.sy, m11 = s.cosA * s.sy;
        float x[4], y[4];
        for (int k = 0; k < 4; ++k) {
            const float cx = ux[k] * s.hx, cy = uy[k] * s.hy;
            x[k] = m00 * cx + m10 * cy + s.x;
            y[k] = m01 * cx + m11 * cy + s.y;
        }
        const float minX = std::min(std::min(x[0], x[1]), std::min(x[2], x[3]));
        const float maxX = std::max(std::max(x[0], x[1]), std::max(x[2], x[3]));
        const float minY = std::min(std::min(y[0], y[1]), std::min(y[2], y[3]));
        const float maxY = std::max(std::max(y[0], y[1]), std::max(y[2], y[3]));
        if (!(maxX >= camX - halfW && minX <= camX + halfW && maxY >= camY - halfH && minY <= camY + halfH))
            continue;
        for (int k = 0; k < 4; ++k)
            out[k] = PlainVertex{x[k], y[k], uu[k], uv[k], s.r, s.g, s.b, s.a};
        for (int k = 0; k < 6; ++k)
            idx[k] = written + quad[k];
        out += 4;
        idx += 6;
        written += 4;
    }
    return written;
}

double referenceNanosecondsPerSprite(int count, int frames)
{
    PlainFrame plain = makePlainFrame(count);
    std::vector<double> times;
    volatile float sink = 0.0f;
    for (int frame = 0; frame < frames + 2; ++frame) {
        for (auto& s : plain.sprites)
            s.x += frame % 2 ? 0.05f : -0.05f;
        const auto start = Clock::now();
        const uint32_t written = referenceFrame(plain);
        sink = sink + plain.vertices[written / 2].x;
        if (frame >= 2)
            times.push_back(millisecondsSince(start));
    }
    return median(times) * 1e6 / count;
}

// --- the engine ------------------------------------------------------------

// One frame of the engine's sprite drawing, up to the driver's finish.
__attribute__((noinline)) void engineFrame(Scene& scene)
{
    scene.updateCamera(266.67f, 200.0f, 0.016f);
    scene.draw();
    GL_CHECKED(glFinish());
}

double engineNanosecondsPerSprite(int count, int frames)
{
    auto context = std::make_shared<WorldContext>();
    context->m_Materials.loadNoTexture();
    auto scene = std::make_shared<Scene>(context, 0);
    const MeshAsset asset = makeQuadAsset(1.5f, 1.5f);
    const MaterialDesc desc = makeSpriteMaterial("@embed/Shaders/Basic", false);

    std::vector<std::shared_ptr<Object>> sprites;
    for (int i = 0; i < count; ++i) {
        sprites.push_back(scene->spawnObject(asset, desc, gridPosition(i, count), i % 3));
        sprites.back()->setColor(0.5f, 0.5f, 0.9f, 1.0f);
    }

    std::vector<double> times;
    for (int frame = 0; frame < frames + 2; ++frame) {
        for (auto& sprite : sprites)
            sprite->move(frame % 2 ? 0.05f : -0.05f, 0.0f);
        const auto start = Clock::now();
        engineFrame(*scene);
        if (frame >= 2) // the first frames sort and grow the buffers
            times.push_back(millisecondsSince(start));
    }
    context->m_Renderer.shutdown();
    return median(times) * 1e6 / count;
}

void printMemory()
{
    const int count = 100000;
    auto context = std::make_shared<WorldContext>();
    context->m_Materials.loadNoTexture();
    auto scene = std::make_shared<Scene>(context, 0);
    const MeshAsset asset = makeQuadAsset(1.5f, 1.5f);
    const MaterialDesc desc = makeSpriteMaterial("@embed/Shaders/Basic", false);
    auto drawFrame = [&] {
        scene->updateCamera(266.67f, 200.0f, 0.016f);
        scene->draw();
    };
    // The shader built and drawn once before measuring: the driver's own
    // memory for it (compiled code) is no sprite's.
    scene->spawnObject(asset, desc, {0.0f, 0.0f}, 0)->kill();
    drawFrame();
    scene->spawnObject(asset, desc, {0.0f, 0.0f}, 0)->kill();
    drawFrame();

    // Handles are dropped at once: what stays is the engine's own share.
    const double before = residentMegabytes(), allocatedBefore = allocatedMegabytes();
    for (int i = 0; i < count; ++i)
        scene->spawnObject(asset, desc, gridPosition(i, count), i % 3);
    const double spawned = residentMegabytes(), allocatedSpawned = allocatedMegabytes();
    drawFrame();
    const double drawn = residentMegabytes(), allocatedDrawn = allocatedMegabytes();
    std::printf("memory: %.0f bytes per live sprite after spawning, %.0f after the first frame (100 000 sprites, "
                "resident set)\n",
                (spawned - before) * 1048576.0 / count, (drawn - before) * 1048576.0 / count);
    std::printf("memory: %.0f bytes per live sprite after spawning, %.0f after the first frame (allocated)\n",
                (allocatedSpawned - allocatedBefore) * 1048576.0 / count,
                (allocatedDrawn - allocatedBefore) * 1048576.0 / count);

    // Spawn and kill the lot, round after round, drawing a frame in between.
    std::printf("memory: resident set after each round of spawning and killing 100 000 sprites:");
    for (int round = 0; round < 10; ++round) {
        std::vector<std::shared_ptr<Object>> wave;
        wave.reserve(count);
        for (int i = 0; i < count; ++i)
            wave.push_back(scene->spawnObject(asset, desc, gridPosition(i, count), i % 3));
        drawFrame();
        for (auto& object : wave)
            object->kill();
        drawFrame();
        std::printf(" %.0f", residentMegabytes());
    }
    std::printf(" MB\n");
    context->m_Renderer.shutdown();
}

} // namespace

// The driver's side of streaming a buffer (fresh storage, mapping), each
// through a function of its own, so that callgrind can count it apart from
// the engine's code.
PFNGLBUFFERDATAPROC g_BufferData = nullptr;
PFNGLMAPBUFFERRANGEPROC g_MapBufferRange = nullptr;
PFNGLUNMAPBUFFERPROC g_UnmapBuffer = nullptr;
__attribute__((noinline)) void APIENTRY driverBufferData(GLenum target, GLsizeiptr size, const void* data, GLenum usage)
{
    g_BufferData(target, size, data, usage);
}
__attribute__((noinline)) void* APIENTRY driverMapBufferRange(GLenum target, GLintptr offset, GLsizeiptr length,
                                                              GLbitfield access)
{
    return g_MapBufferRange(target, offset, length, access);
}
__attribute__((noinline)) GLboolean APIENTRY driverUnmapBuffer(GLenum target)
{
    return g_UnmapBuffer(target);
}

// For counting instructions under callgrind (bench/instructions.py): static
// frames of the engine and of the reference, each in its own function.
void staticFrames(int count, int frames)
{
    g_BufferData = glad_glBufferData;
    g_MapBufferRange = glad_glMapBufferRange;
    g_UnmapBuffer = glad_glUnmapBuffer;
    glad_glBufferData = driverBufferData;
    glad_glMapBufferRange = driverMapBufferRange;
    glad_glUnmapBuffer = driverUnmapBuffer;
    auto context = std::make_shared<WorldContext>();
    context->m_Materials.loadNoTexture();
    auto scene = std::make_shared<Scene>(context, 0);
    const MeshAsset asset = makeQuadAsset(1.5f, 1.5f);
    const MaterialDesc desc = makeSpriteMaterial("@embed/Shaders/Basic", false);
    for (int i = 0; i < count; ++i)
        scene->spawnObject(asset, desc, gridPosition(i, count), i % 3)->setColor(0.5f, 0.5f, 0.9f, 1.0f);
    PlainFrame plain = makePlainFrame(count);
    engineFrame(*scene); // the buffers grow in the first frame
    volatile uint32_t sink = 0;
    for (int frame = 0; frame < frames; ++frame) {
        engineFrame(*scene);
        sink = sink + referenceFrame(plain);
    }
    context->m_Renderer.shutdown();
}

int main(int argc, char** argv)
{
    bench::BenchContext gl(64, 64);
    if (!gl.ready())
        return 1;
    glad_glDrawElementsBaseVertex = skipDraw;
    if (argc == 4 && std::string(argv[1]) == "--static-frames") {
        staticFrames(std::atoi(argv[2]), std::atoi(argv[3]));
        return 0;
    }

    std::printf("Velmora renderer benchmark (engine only, draw calls skipped; per sprite, median frame)\n");
    std::vector<int> counts;
    for (int i = 1; i < argc; ++i)
        counts.push_back(std::atoi(argv[i]));
    if (counts.empty()) {
        // Memory first, while the process has not yet grown for other work.
        printMemory();
        counts = {1000, 10000, 100000};
    }
    for (int count : counts) {
        const int frames = count >= 100000 ? 30 : 200;
        const double reference = referenceNanosecondsPerSprite(count, frames);
        const double engine = engineNanosecondsPerSprite(count, frames);
        std::printf("%8d sprites: engine %6.1f ns (batches + cull + transform + upload), bare loop %6.1f ns, "
                    "ratio %.2f\n",
                    count, engine, reference, engine / reference);
    }

    return 0;
}
