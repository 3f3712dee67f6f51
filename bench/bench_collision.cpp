// ---------------------------------------------------------------------------
// Velmora :: bench :: collision, engine side
//
// M auto-colliding movers among S box-only walls, at the same density for
// every S (the level grows, the neighbourhood does not). Per frame: the
// frame-start grid update, then for each mover one move (with push-out) and
// one is_colliding; the frame's drawing runs in between, untimed, so that
// the caches are as a game leaves them. Printed beside two references from the same run: the
// same moves on sprites without collision, and push-out by a plain scan over
// every object with boxes (timed on a few moves and scaled to M).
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
#include <random>
#include <vector>

using namespace velmora;
using types::Vec2;

namespace {

void APIENTRY skipDraw(GLenum, GLsizei, GLenum, const void*, GLint) {}

// World area per object: walls of half extent 2 to 5 on a 20-unit lattice.
constexpr float kSpacing = 20.0f;

double millisecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

struct Mover {
    std::shared_ptr<Object> object;
    Vec2 velocity;
};

// Push-out the plain way: every object with boxes against the mover.
Vec2 scanResolve(const Scene& scene, const collision::CollisionManager& collisions, uint32_t id)
{
    const auto& mine = collisions.m_Boxes.at(id);
    const Vec2 pos = scene.getTransform(id).pos;
    bool found = false;
    float best = 0.0f;
    Vec2 result{};
    for (const auto& [other, boxes] : collisions.m_Boxes) {
        if (other == id)
            continue;
        const Vec2 otherPos = scene.getTransform(other).pos;
        for (const auto& a : mine)
            for (const auto& b : boxes) {
                const collision::Penetration pen = collision::penetration(a, pos, b, otherPos);
                const float len2 = pen.push.x * pen.push.x + pen.push.y * pen.push.y;
                if (pen.hit && (!found || len2 < best)) {
                    found = true;
                    best = len2;
                    result = pen.push;
                }
            }
    }
    return result;
}

void run(int movers, int walls, int frames)
{
    auto context = std::make_shared<WorldContext>();
    context->m_Materials.loadNoTexture();
    auto scene = std::make_shared<Scene>(context, 0);
    const MaterialDesc desc = makeSpriteMaterial("@embed/Shaders/Basic", false);
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);

    // A square lattice with one site per object: walls take most sites at
    // random, movers the rest, so every mover has walls around it.
    const int total = movers + walls;
    const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(total))));
    std::vector<int> sites(static_cast<std::size_t>(side) * side);
    for (std::size_t i = 0; i < sites.size(); ++i)
        sites[i] = static_cast<int>(i);
    std::shuffle(sites.begin(), sites.end(), rng);
    const auto sitePos = [&](int site) {
        return Vec2{(site % side) * kSpacing, (site / side) * kSpacing};
    };

    for (int i = 0; i < walls; ++i) {
        const Vec2 p = sitePos(sites[static_cast<std::size_t>(i)]);
        const float hw = 2.0f + 3.0f * unit(rng), hh = 2.0f + 3.0f * unit(rng);
        auto wall = scene->spawnObject(makeQuadAsset(hw, hh), desc, p, 0);
        wall->addCollisionBox(0, 0, hw, hh);
    }
    std::vector<Mover> list;
    std::vector<std::shared_ptr<Object>> plain;
    for (int i = 0; i < movers; ++i) {
        const Vec2 p = sitePos(sites[static_cast<std::size_t>(walls + i)]);
        auto mover = scene->spawnObject(makeQuadAsset(2, 2), desc, p, 1);
        mover->addCollisionBox(0, 0, 2, 2);
        mover->enableAutoCollides(1);
        const float angle = unit(rng) * 6.2831853f;
        list.push_back({mover, {0.6f * std::cos(angle), 0.6f * std::sin(angle)}});
        plain.push_back(scene->spawnObject(makeQuadAsset(2, 2), desc, p, 1)); // the reference: no boxes
    }

    // Medians over the frames: the machine is shared and noisy.
    std::vector<double> frameMs, beginMs, moveMs, queryMs, plainMs;
    long contacts = 0;
    for (int frame = 0; frame < frames + 3; ++frame) {
        // The rest of a frame, untimed: drawing walks every object, so the
        // collision work starts with the caches a game would leave it.
        scene->updateCamera(266.67f, 200.0f, 0.016f);
        scene->draw();

        auto start = std::chrono::steady_clock::now();
        scene->m_Collisions.beginFrame();
        const double begun = millisecondsSince(start);
        double moving = 0.0, asking = 0.0;
        for (Mover& mover : list) {
            // Turn around now and then, so movers keep walking into walls.
            if (frame % 40 == 39)
                mover.velocity = {-mover.velocity.y, mover.velocity.x};
            auto step = std::chrono::steady_clock::now();
            mover.object->move(mover.velocity.x, mover.velocity.y);
            moving += millisecondsSince(step);
            step = std::chrono::steady_clock::now();
            const std::vector<collision::Hit> hits = mover.object->isColliding();
            asking += millisecondsSince(step);
            contacts += hits[0].collision ? static_cast<long>(hits.size()) : 0;
        }
        const double engine = millisecondsSince(start);
        start = std::chrono::steady_clock::now();
        for (std::size_t i = 0; i < plain.size(); ++i)
            plain[i]->move(list[i].velocity.x, list[i].velocity.y);
        const double moved = millisecondsSince(start);
        if (frame >= 3) { // the first frames build the grids
            frameMs.push_back(engine);
            beginMs.push_back(begun);
            moveMs.push_back(moving);
            queryMs.push_back(asking);
            plainMs.push_back(moved);
        }
    }

    // The plain scan is far too slow to run for every mover: time a few.
    const int sample = 20;
    volatile float sink = 0.0f;
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < sample; ++i)
        sink = sink + scanResolve(*scene, scene->m_Collisions, list[static_cast<std::size_t>(i)].object->getId()).x;
    const double scanMs = millisecondsSince(start) / sample * movers;

    const double engineMs = median(frameMs);
    std::printf("M %5d, S %6d: engine %6.3f ms/frame (grid update %5.3f, moves with push-out %5.3f, "
                "is_colliding %5.3f; %4.2f us per mover) | reference, same run: %d moves without collision "
                "%5.3f ms, push-out by plain scan ~%7.1f ms/frame | %.0f contacts/frame\n",
                movers, walls, engineMs, median(beginMs), median(moveMs), median(queryMs),
                engineMs * 1000.0 / movers, movers, median(plainMs), scanMs,
                static_cast<double>(contacts) / (frames + 3));
    scene->clear();
    context->m_Renderer.shutdown();
}

} // namespace

int main(int argc, char** argv)
{
    bench::BenchContext gl(64, 64);
    if (!gl.ready())
        return 1;
    glad_glDrawElementsBaseVertex = skipDraw; // the drawing between frames is only there for its memory traffic

    std::printf("Velmora collision benchmark (engine only, 30 frames each, medians; each frame's drawing runs "
                "untimed in between)\n");
    const int movers = argc > 1 ? std::atoi(argv[1]) : 1000;
    std::vector<int> walls;
    for (int i = 2; i < argc; ++i)
        walls.push_back(std::atoi(argv[i]));
    if (walls.empty())
        walls = {10000, 100000};
    for (int count : walls)
        run(movers, count, 30);
    return 0;
}
