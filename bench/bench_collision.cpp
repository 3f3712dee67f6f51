// ---------------------------------------------------------------------------
// Velmora :: bench :: collision, engine side
//
// Four scenes, each printed beside references measured in the same run:
//  - walls: M auto-colliding movers among S box-only walls, at the same
//    density for every S (the level grows, the neighbourhood does not). Per
//    frame: the frame-start grid update, then for each mover one move (with
//    push-out) and one is_colliding; the frame's drawing runs in between,
//    untimed, so that the caches are as a game leaves them. References: the
//    same moves on sprites without collision, and push-out by a plain scan
//    over every object with boxes (timed on a few moves, scaled to M).
//  - crates: 50 movers of order 2 walking among C crates of order 1, far
//    away, and again with two crates in each mover's path that it shoves.
//  - orders: N objects each of its own order, one move of the highest; with
//    nothing overlapping, and with the lowest order pushed out of a wall
//    through the whole chain (ids descending with the orders).
//  - wedge: objects of orders 1..n apart and one of order 0 wedged between
//    two walls; one move of the highest.
//  - memory: the heap a scene holds per live boxed object when each of them
//    was followed by 1 023 bullets spawned and killed, beside the same
//    objects spawned one after another; and the collision memory per boxed
//    object among S walls (the heap their boxes, grid cells and push-out's
//    view add to the same sprites without boxes).
//  - large: boxes of every size. A mover of half extents 1 400 beside wedged
//    crates it pushes; a 1 x 1 mover after 24 large boxes (16 of half extent
//    300, 8 of 2 500) each moved by half a unit; random scenes of boxes 1 to
//    5 000 units wide, the slowest of 10 000 moves (VELMORA_BENCH_MOVES
//    changes the count). Each move is timed in this thread's CPU time.
//    References: the same scenes with small boxes, a move without collision.
// The walls scene also prints the collision memory per boxed wall (the
// heap taken by adding the boxes and building both views of the grid).
// Usage: velmora_bench_collision [walls M S... | crates C... | orders N... |
// wedge n... | memory S... | large]; without arguments, every scene at its
// default sizes.
// ---------------------------------------------------------------------------
#include "BenchContext.h"
#include "GL-Core/GLCheck.h"
#include "World/Object.h"
#include "World/Scene.h"
#include "World/WorldContext.h"

#include <GLFW/glfw3.h>
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace velmora;
using types::Vec2;

namespace {

void APIENTRY skipDraw(GLenum, GLsizei, GLenum, const void*, GLint) {}

// World area per object: walls of half extent 2 to 5 on a 20-unit lattice.
constexpr float kSpacing = 20.0f;

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Bytes the allocator has handed out and not taken back (large blocks are
// mapped apart from its arena).
double heapBytes()
{
    const auto info = mallinfo2();
    return static_cast<double>(info.uordblks + info.hblkhd); // large blocks are mapped apart
}

struct Mover {
    std::shared_ptr<Object> object;
    Vec2 velocity;
};

// A scene with its own world context, and the bench's own list of every box
// (for the plain-scan reference, which must not lean on the engine's index).
struct World {
    World() : context(std::make_shared<WorldContext>())
    {
        context->m_Materials.loadNoTexture();
        scene = std::make_shared<Scene>(context, 0);
    }
    ~World()
    {
        scene->clear();
        context->m_Renderer.shutdown();
    }

    std::shared_ptr<Object> body(Vec2 pos, float hw, float hh, int32_t z = 0)
    {
        auto object = scene->spawnObject(makeQuadAsset(hw, hh), desc, pos, z);
        object->addCollisionBox(0, 0, hw, hh);
        boxes.push_back({object->getId(), collision::AABB{{0, 0}, hw, hh}});
        return object;
    }

    // The frame's drawing, untimed: it walks every object, so the collision
    // work starts with the caches a game would leave it.
    void draw()
    {
        scene->updateCamera(266.67f, 200.0f, 0.016f);
        scene->draw();
    }

    // Push-out the plain way: the mover against every object with boxes.
    Vec2 scanResolve(uint32_t id) const
    {
        collision::AABB mine{};
        for (const auto& [owner, box] : boxes)
            if (owner == id)
                mine = box;
        const Vec2 pos = scene->getTransform(id).pos;
        bool found = false;
        float best = 0.0f;
        Vec2 result{};
        for (const auto& [other, box] : boxes) {
            if (other == id || !scene->hasObject(other))
                continue;
            const collision::Penetration pen = collision::penetration(mine, pos, box, scene->getTransform(other).pos);
            const float len2 = pen.push.x * pen.push.x + pen.push.y * pen.push.y;
            if (pen.hit && (!found || len2 < best)) {
                found = true;
                best = len2;
                result = pen.push;
            }
        }
        return result;
    }

    // Milliseconds per move of the plain scan, over a few movers.
    double scanMs(const std::vector<Mover>& movers, int sample) const
    {
        volatile float sink = 0.0f;
        const auto start = Clock::now();
        for (int i = 0; i < sample; ++i)
            sink = sink + scanResolve(movers[static_cast<std::size_t>(i) % movers.size()].object->getId()).x;
        return millisecondsSince(start) / sample;
    }

    std::shared_ptr<WorldContext> context;
    std::shared_ptr<Scene> scene;
    MaterialDesc desc = makeSpriteMaterial("@embed/Shaders/Basic", false);
    std::vector<std::pair<uint32_t, collision::AABB>> boxes;
};

// One walls scene; several of them take their frames in turn, so that a
// noisy moment of the shared machine falls on all of them alike.
class WallsScene {
public:
    WallsScene(int movers, int walls) : m_Movers(movers), m_Walls(walls)
    {
        Scene& scene = *m_World.scene;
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

        // The walls' sprites first, then their boxes, then the grid's two
        // views: the heap each step takes, per wall.
        m_World.boxes.reserve(static_cast<std::size_t>(walls + movers));
        std::vector<std::shared_ptr<Object>> wallObjects;
        std::vector<std::pair<float, float>> extents;
        for (int i = 0; i < walls; ++i) {
            const float hw = 2.0f + 3.0f * unit(rng), hh = 2.0f + 3.0f * unit(rng);
            wallObjects.push_back(scene.spawnObject(makeQuadAsset(hw, hh), m_World.desc,
                                                    sitePos(sites[static_cast<std::size_t>(i)]), 0));
            extents.emplace_back(hw, hh);
        }
        const double spritesOnly = heapBytes();
        for (int i = 0; i < walls; ++i) {
            const auto [hw, hh] = extents[static_cast<std::size_t>(i)];
            wallObjects[static_cast<std::size_t>(i)]->addCollisionBox(0, 0, hw, hh);
            m_World.boxes.push_back(
                {wallObjects[static_cast<std::size_t>(i)]->getId(), collision::AABB{{0, 0}, hw, hh}});
        }
        const double withBoxes = heapBytes();
        scene.m_Collisions.beginFrame();                                   // the frame-start view
        scene.m_Collisions.resolve(wallObjects[0]->getId(), {1.0f, 0.0f}); // push-out's view
        const double withGrid = heapBytes();
        wallObjects.clear();
        for (int i = 0; i < movers; ++i) {
            const Vec2 p = sitePos(sites[static_cast<std::size_t>(walls + i)]);
            auto mover = m_World.body(p, 2, 2, 1);
            mover->enableAutoCollides(1);
            const float angle = unit(rng) * 6.2831853f;
            m_List.push_back({mover, {0.6f * std::cos(angle), 0.6f * std::sin(angle)}});
            m_Plain.push_back(scene.spawnObject(makeQuadAsset(2, 2), m_World.desc, p, 1)); // the reference: no boxes
        }
        std::printf("walls  memory, S %6d: collision %5.0f bytes per boxed wall (boxes %5.0f, the grid's two views "
                    "%5.0f) | reference, same run: the wall's sprite %5.0f bytes\n",
                    walls, (withGrid - spritesOnly) / walls, (withBoxes - spritesOnly) / walls,
                    (withGrid - withBoxes) / walls, spritesOnly / walls);
    }

    void frame(int frame)
    {
        Scene& scene = *m_World.scene;
        m_World.draw();
        auto start = Clock::now();
        scene.m_Collisions.beginFrame();
        const double begun = millisecondsSince(start);
        double moving = 0.0, asking = 0.0;
        for (Mover& mover : m_List) {
            // Turn around now and then, so movers keep walking into walls.
            if (frame % 40 == 39)
                mover.velocity = {-mover.velocity.y, mover.velocity.x};
            auto step = Clock::now();
            mover.object->move(mover.velocity.x, mover.velocity.y);
            moving += millisecondsSince(step);
            step = Clock::now();
            const std::vector<collision::Hit> hits = mover.object->isColliding();
            asking += millisecondsSince(step);
            m_Contacts += hits[0].collision ? static_cast<long>(hits.size()) : 0;
        }
        const double engine = millisecondsSince(start);
        start = Clock::now();
        for (std::size_t i = 0; i < m_Plain.size(); ++i)
            m_Plain[i]->move(m_List[i].velocity.x, m_List[i].velocity.y);
        const double moved = millisecondsSince(start);
        ++m_Frames;
        if (frame >= 3) { // the first frames build the grids
            m_FrameMs.push_back(engine);
            m_BeginMs.push_back(begun);
            m_MoveMs.push_back(moving);
            m_QueryMs.push_back(asking);
            m_PlainMs.push_back(moved);
        }
    }

    // Prints the medians over the frames; returns the engine's, and the
    // reference's in `plainMs`.
    double report(double& plainMs)
    {
        const double scanMs = m_World.scanMs(m_List, 20) * m_Movers;
        const double engineMs = median(m_FrameMs);
        std::printf("walls  M %5d, S %6d: engine %6.3f ms/frame (grid update %5.3f, moves with push-out %5.3f, "
                    "is_colliding %5.3f; %4.2f us per mover) | reference, same run: %d moves without collision "
                    "%5.3f ms, push-out by plain scan ~%7.1f ms/frame | %.0f contacts/frame\n",
                    m_Movers, m_Walls, engineMs, median(m_BeginMs), median(m_MoveMs), median(m_QueryMs),
                    engineMs * 1000.0 / m_Movers, m_Movers, median(m_PlainMs), scanMs,
                    static_cast<double>(m_Contacts) / m_Frames);
        plainMs = median(m_PlainMs);
        return engineMs;
    }

private:
    int m_Movers, m_Walls;
    World m_World;
    std::vector<Mover> m_List;
    std::vector<std::shared_ptr<Object>> m_Plain;
    // Medians over the frames: the machine is shared and noisy.
    std::vector<double> m_FrameMs, m_BeginMs, m_MoveMs, m_QueryMs, m_PlainMs;
    long m_Contacts = 0;
    int m_Frames = 0;
};

// The walls scenes of every size, their frames taken in turn.
void runWalls(int movers, const std::vector<int>& sizes, int frames)
{
    std::vector<std::unique_ptr<WallsScene>> scenes;
    for (int walls : sizes)
        scenes.push_back(std::make_unique<WallsScene>(movers, walls));
    for (int frame = 0; frame < frames + 3; ++frame)
        for (auto& scene : scenes)
            scene->frame(frame);
    std::vector<double> engineMs, plainMs;
    for (auto& scene : scenes) {
        double plain = 0.0;
        engineMs.push_back(scene->report(plain));
        plainMs.push_back(plain);
    }
    // Movers among many walls should cost what they cost among few.
    for (std::size_t i = 1; i < scenes.size(); ++i)
        std::printf("walls  M %5d among S %6d / among S %6d walls: %.2fx the engine's time per frame | reference, "
                    "same run: their moves without collision %.2fx\n",
                    movers, sizes[i], sizes[0], engineMs[i] / engineMs[0], plainMs[i] / plainMs[0]);
}

// 50 movers of order 2 walk to and fro along their rows; C crates of order 1
// stand on a lattice far away. With `inPath`, two more crates stand in each
// mover's row, and get shoved along.
void runCrates(int crates, bool inPath, int frames)
{
    constexpr int kMovers = 50;
    World world;
    Scene& scene = *world.scene;
    const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(crates))));
    for (int i = 0; i < crates; ++i)
        world.body({5000.0f + (i % side) * kSpacing, 5000.0f + (i / side) * kSpacing}, 2, 2)->enableAutoCollides(1);
    std::vector<Mover> list;
    int shoved = 0;
    for (int i = 0; i < kMovers; ++i) {
        const Vec2 p{0.0f, i * kSpacing};
        auto mover = world.body(p, 2, 2, 1);
        mover->enableAutoCollides(2);
        list.push_back({mover, {0.6f, 0.0f}});
        if (inPath) {
            world.body({p.x + 8.0f, p.y}, 2, 2)->enableAutoCollides(1);
            world.body({p.x - 20.0f, p.y}, 2, 2)->enableAutoCollides(1);
            shoved += 2;
        }
    }

    std::vector<double> frameMs;
    const int warmUp = std::min(frames, 3);
    for (int frame = 0; frame < frames + warmUp; ++frame) {
        world.draw();
        const auto start = Clock::now();
        scene.m_Collisions.beginFrame();
        for (Mover& mover : list) {
            if (frame % 60 == 59)
                mover.velocity.x = -mover.velocity.x;
            mover.object->move(mover.velocity.x, mover.velocity.y);
            mover.object->isColliding();
        }
        if (frame >= warmUp)
            frameMs.push_back(millisecondsSince(start));
    }
    const double scanMs = world.scanMs(list, 10) * kMovers;
    const double engineMs = median(frameMs);
    std::printf("crates C %6d%s: engine %8.3f ms/frame (%6.2f us per mover) | reference, same run: the movers' "
                "push-out by plain scan (no lower-order resolution) ~%7.2f ms/frame\n",
                crates, inPath ? " (+100 in the movers' path)" : "                          ", engineMs,
                engineMs * 1000.0 / kMovers, scanMs);
}

// N objects of orders 0..N-1, apart; spawned highest order first, so that
// ascending ids meet descending orders and a push-out reaching the lowest
// one goes through every order on the way. The scene's first push-out files
// every object once (timed apart); then one move of the highest is timed,
// with nothing overlapping, or with the lowest order half in a wall.
void runOrders(int count, bool wedgeLowest)
{
    World world;
    Scene& scene = *world.scene;
    std::vector<std::shared_ptr<Object>> objects;
    const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(count))));
    for (int i = 0; i < count; ++i) {
        objects.push_back(world.body({(i % side) * kSpacing, (i / side) * kSpacing}, 2, 2));
        objects.back()->enableAutoCollides(count - 1 - i);
    }
    auto wall = world.body({-1000, -1000}, 2, 2);
    scene.m_Collisions.beginFrame();
    Object& highest = *objects.front();
    Object& lowest = *objects.back();

    double heap = heapBytes();
    auto start = Clock::now();
    highest.move(0.5f, 0.0f); // nothing overlaps: files everything, pushes nothing
    const double filingMs = millisecondsSince(start);
    const double filingBytes = heapBytes() - heap;

    if (wedgeLowest) {
        // Moved by hand, without a push-out of its own.
        const Vec2 at = lowest.getPos();
        scene.setPosition(wall->getId(), {at.x + 3.0f, at.y + 0.5f});
        scene.m_Collisions.markMoved(wall->getId());
    }
    const Vec2 lowestAt = lowest.getPos();
    heap = heapBytes();
    start = Clock::now();
    highest.move(-0.5f, 0.0f);
    const double moveMs = millisecondsSince(start);
    const double moveBytes = heapBytes() - heap;
    const bool pushed = lowest.getPos().x != lowestAt.x;
    std::vector<Mover> reference{{objects.front(), {}}};
    const double scanMs = world.scanMs(reference, 5);
    std::printf("orders N %6d%s: one move of the highest %8.3f ms%s, heap +%4.0f bytes per object | the scene's "
                "first push-out (files every object) %7.1f ms, +%4.0f bytes per object | reference, same run: the "
                "mover's plain scan %6.3f ms\n",
                count, wedgeLowest ? ", lowest in a wall" : ", all apart       ", moveMs,
                wedgeLowest ? (pushed ? " (pushed it out)" : " (NOT PUSHED)") : "", moveBytes / count, filingMs,
                filingBytes / count, scanMs);
}

// Orders 1..n apart and one object of order 0 between two walls that it
// overlaps both: pushed out of one, it is in the other. Every lower object's
// push-out pushes it once more.
void runWedge(int orders)
{
    World world;
    Scene& scene = *world.scene;
    std::vector<std::shared_ptr<Object>> chain;
    for (int order = 1; order <= orders; ++order) {
        chain.push_back(world.body({order * kSpacing, 500}, 2, 2));
        chain.back()->enableAutoCollides(order);
    }
    // Last in id order: every lower object's push-out reaches it.
    world.body({-6, 0}, 5, 50);
    world.body({6, 0}, 5, 50);
    auto wedged = world.body({0, 0}, 2, 2);
    wedged->enableAutoCollides(0);
    scene.m_Collisions.beginFrame();
    const auto start = Clock::now();
    chain.back()->move(0.5f, 0.0f);
    const double ms = millisecondsSince(start);
    std::vector<Mover> reference{{chain.back(), {}}};
    std::printf("wedge  n %6d: one move %10.3f ms (the wedged object ends at x = %g) | reference, same run: the "
                "mover's plain scan %6.3f ms\n",
                orders, ms, wedged->getPos().x, world.scanMs(reference, 5));
}

// `live` boxed objects, each followed (with `bullets` > 0) by that many boxed
// bullets spawned, filed in the grid at a frame start, and killed. The scene
// then files what lives and makes one push-out. The heap it holds then, per
// live object.
double heapPerLiveObject(int live, int bullets)
{
    const double before = heapBytes();
    double perObject = 0.0;
    {
        World world;
        Scene& scene = *world.scene;
        std::vector<std::shared_ptr<Object>> kept, shot;
        for (int i = 0; i < live; ++i) {
            kept.push_back(world.body({(i % 40) * kSpacing, (i / 40) * kSpacing}, 2, 2));
            for (int b = 0; b < bullets; ++b)
                shot.push_back(world.body({-500.0f - (b % 32) * kSpacing, (b / 32) * kSpacing}, 1, 1));
            if (!shot.empty()) {
                scene.m_Collisions.beginFrame();
                for (auto& bullet : shot)
                    bullet->kill();
                shot.clear();
            }
        }
        world.boxes.clear();
        world.boxes.shrink_to_fit();
        kept.front()->enableAutoCollides(1);
        scene.m_Collisions.beginFrame();
        kept.front()->move(0.5f, 0.0f);
        scene.m_Collisions.beginFrame();
        perObject = (heapBytes() - before) / live;
    }
    return perObject;
}

void runMemory(int walls)
{
    constexpr int kLive = 1500, kBullets = 1023;
    heapPerLiveObject(kLive, 0); // what the first scene of a process sets up for good is not counted
    const double apart = heapPerLiveObject(kLive, kBullets);
    const double together = heapPerLiveObject(kLive, 0);
    std::printf("memory: %d live boxed objects each after %d bullets spawned and killed: %8.0f bytes per live "
                "object | reference, same run: the same objects with consecutive ids %6.0f bytes (%.2fx)\n",
                kLive, kBullets, apart, together, apart / together);

    // The same walls with and without boxes: what collision adds.
    const double empty = heapBytes();
    World world;
    Scene& scene = *world.scene;
    std::vector<std::shared_ptr<Object>> objects;
    const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(walls))));
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (int i = 0; i < walls; ++i)
        objects.push_back(
            scene.spawnObject(makeQuadAsset(2, 2), world.desc, {(i % side) * kSpacing, (i / side) * kSpacing}, 0));
    scene.m_Collisions.beginFrame();
    const double sprites = heapBytes();
    for (auto& object : objects)
        object->addCollisionBox(0, 0, 2.0f + 3.0f * unit(rng), 2.0f + 3.0f * unit(rng));
    objects.front()->enableAutoCollides(1);
    scene.m_Collisions.beginFrame();
    objects.front()->move(0.5f, 0.0f); // push-out files every object
    scene.m_Collisions.beginFrame();
    const double collision = (heapBytes() - sprites) / walls;
    std::printf("memory: S %6d walls: collision %6.0f bytes per boxed object (records, grid, push-out's view) | "
                "reference, same run: the sprites without boxes %6.0f bytes per object\n",
                walls, collision, (sprites - empty) / walls);
}

// This thread's CPU time in milliseconds: a single move's time without the
// time the shared machine gave to other processes meanwhile.
double threadMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) * 1e-6;
}

// Per-move figures of a list of timings: median, the slowest, and the mean.
struct MoveTimes {
    double median, slowest, mean;
};

MoveTimes summarize(const std::vector<double>& times)
{
    double total = 0.0;
    for (double t : times)
        total += t;
    return {median(times), *std::max_element(times.begin(), times.end()), total / static_cast<double>(times.size())};
}

// Crates of order 1, each wedged between two walls it overlaps both (pushed
// out of one, it is in the other), away from everything else.
void wedgedCrates(World& world, Vec2 at, int count)
{
    for (int i = 0; i < count; ++i) {
        const Vec2 p{at.x + i * 40.0f, at.y};
        world.body({p.x - 6.0f, p.y}, 5, 3);
        world.body({p.x + 6.0f, p.y}, 5, 3);
        world.body(p, 2, 2)->enableAutoCollides(1);
    }
}

// Times `moves` steps of half a unit to and fro (after 3 untimed), turning
// and starting a frame every 10: step(dx) is the timed move, before(dx) runs
// untimed ahead of it.
template <typename Before, typename Step>
MoveTimes timeSteps(World& world, int moves, Before&& before, Step&& step)
{
    std::vector<double> times;
    for (int i = 0; i < moves + 3; ++i) {
        if (i % 10 == 0) {
            world.draw();
            world.scene->m_Collisions.beginFrame();
        }
        const float dx = (i / 10) % 2 == 0 ? 0.5f : -0.5f;
        before(dx);
        const double start = threadMs();
        step(dx);
        const double ms = threadMs() - start;
        if (i >= 3)
            times.push_back(ms);
    }
    return summarize(times);
}

// An auto-collider of order 2 and half extents `half` walks to and fro; 16
// wedged crates of order 1 stand apart. Every move resolves the crates first
// (each is pushed), then the mover.
MoveTimes bigPusher(float half, int moves)
{
    World world;
    wedgedCrates(world, {6000.0f, 0.0f}, 16);
    auto mover = world.body({0.0f, 0.0f}, half, half);
    mover->enableAutoCollides(2);
    return timeSteps(world, moves, [](float) {}, [&](float dx) { mover->move(dx, 0.0f); });
}

// 16 box-only objects of half extent 300 and 8 of 2 500 around the origin,
// each moved by half a unit, then one move of an auto-colliding mover of
// half extent `half` (it refiles them all before it looks).
MoveTimes afterLargeMoves(float half, int moves)
{
    World world;
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> spot(-8000.0f, 8000.0f);
    std::vector<std::shared_ptr<Object>> large;
    for (int i = 0; i < 24; ++i) {
        const float extent = i < 16 ? 300.0f : 2500.0f;
        large.push_back(world.body({spot(rng), spot(rng)}, extent, extent));
    }
    auto mover = world.body({20000.0f, 20000.0f}, half, half);
    mover->enableAutoCollides(1);
    return timeSteps(
        world, moves,
        [&](float dx) {
            for (auto& box : large)
                box->move(dx, 0.0f);
        },
        [&](float dx) { mover->move(-dx, 0.0f); });
}

// `count` objects with boxes from 1 to `widest` units wide (as many of each
// size class, 1-2, 2-4 ... units), some auto-colliding with orders 0..3,
// in a square `area` units wide; random moves and move_tos, a frame every 50
// with some is_colliding. Every move() is timed.
MoveTimes randomScene(int count, float widest, float area, int moves, unsigned seed)
{
    World world;
    Scene& scene = *world.scene;
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::vector<std::shared_ptr<Object>> objects;
    const float logWidest = std::log2(widest);
    for (int i = 0; i < count; ++i) {
        const float w = std::exp2(logWidest * unit(rng)) * 0.5f, h = std::exp2(logWidest * unit(rng)) * 0.5f;
        auto object = world.body({area * (unit(rng) - 0.5f), area * (unit(rng) - 0.5f)}, w, h);
        if (unit(rng) < 0.4f)
            object->enableAutoCollides(static_cast<int32_t>(rng() % 4));
        objects.push_back(object);
    }
    std::vector<double> times;
    times.reserve(static_cast<std::size_t>(moves));
    for (int i = 0; i < moves; ++i) {
        if (i % 50 == 0) {
            world.draw();
            scene.m_Collisions.beginFrame();
            for (int ask = 0; ask < 5; ++ask)
                objects[rng() % objects.size()]->isColliding();
        }
        Object& object = *objects[rng() % objects.size()];
        const bool jump = unit(rng) < 0.1f;
        const Vec2 to{area * (unit(rng) - 0.5f), area * (unit(rng) - 0.5f)};
        const Vec2 by{8.0f * (unit(rng) - 0.5f), 8.0f * (unit(rng) - 0.5f)};
        const double start = threadMs();
        if (jump)
            object.moveTo(to.x, to.y);
        else
            object.move(by.x, by.y);
        times.push_back(threadMs() - start);
    }
    return summarize(times);
}

// The same number of moves of sprites without boxes: the floor of a move.
double plainMoveMs(int moves)
{
    World world;
    auto sprite = world.scene->spawnObject(makeQuadAsset(1, 1), world.desc, {0, 0}, 0);
    const auto start = Clock::now();
    for (int i = 0; i < moves; ++i)
        sprite->move(i % 2 == 0 ? 0.5f : -0.5f, 0.0f);
    return millisecondsSince(start) / moves;
}

void runLarge(int moves)
{
    const double plain = plainMoveMs(100000);
    const MoveTimes big = bigPusher(1400.0f, moves), small = bigPusher(2.0f, moves);
    std::printf("large  a mover of half extent 1 400 pushing 16 wedged crates: %7.3f ms per move (median; slowest "
                "%7.3f) | reference, same run: a mover of half extent 2, %7.3f ms (slowest %7.3f); a move without "
                "collision %7.4f ms\n",
                big.median, big.slowest, small.median, small.slowest, plain);
    const MoveTimes after = afterLargeMoves(0.5f, moves);
    std::printf("large  a 1 x 1 mover after 16 boxes of half extent 300 and 8 of 2 500 each moved by 0.5: %7.3f ms "
                "per move (median; slowest %7.3f) | reference, same run: a move without collision %7.4f ms\n",
                after.median, after.slowest, plain);
    const char* movesAsked = std::getenv("VELMORA_BENCH_MOVES");
    const int sceneMoves = movesAsked ? std::max(1, std::atoi(movesAsked)) : 10000;
    for (const auto [count, area] : {std::pair<int, float>{200, 20000.0f}, std::pair<int, float>{1000, 45000.0f}}) {
        MoveTimes worst{0, 0, 0}, mixed{0, 0, 0}, smallOnly{0, 0, 0};
        for (unsigned seed = 1; seed <= 3; ++seed) {
            const MoveTimes scene = randomScene(count, 5000.0f, area, sceneMoves, seed);
            if (scene.slowest > worst.slowest)
                worst = scene;
            mixed.mean += scene.mean / 3;
            const MoveTimes reference = randomScene(count, 8.0f, area, sceneMoves, seed);
            smallOnly.mean += reference.mean / 3;
            smallOnly.slowest = std::max(smallOnly.slowest, reference.slowest);
        }
        std::printf("large  random scenes of %4d boxes 1 to 5 000 units wide in %5.0f x %5.0f, %d moves each (3 "
                    "seeds): slowest move %7.3f ms, mean %7.4f ms | reference, same run: the same scenes with boxes 1 "
                    "to 8 units, slowest %7.3f ms, mean %7.4f ms\n",
                    count, area, area, sceneMoves, worst.slowest, mixed.mean, smallOnly.slowest, smallOnly.mean);
    }
}

// Frames per timed scene; VELMORA_BENCH_FRAMES lowers it for slow builds.
int frameCount(int defaults)
{
    const char* frames = std::getenv("VELMORA_BENCH_FRAMES");
    return frames ? std::max(1, std::atoi(frames)) : defaults;
}

std::vector<int> sizes(int argc, char** argv, int first, std::vector<int> defaults)
{
    std::vector<int> values;
    for (int i = first; i < argc; ++i)
        values.push_back(std::atoi(argv[i]));
    return values.empty() ? defaults : values;
}

} // namespace

int main(int argc, char** argv)
{
    bench::BenchContext gl(64, 64);
    if (!gl.ready())
        return 1;
    glad_glDrawElementsBaseVertex = skipDraw; // the drawing between frames is only there for its memory traffic

    const std::string scene = argc > 1 ? argv[1] : "all";
    const bool all = scene == "all";
    std::printf("Velmora collision benchmark (engine only; medians over frames, each frame's drawing untimed in "
                "between)\n");
    if (all || scene == "walls") {
        const int movers = argc > 2 ? std::atoi(argv[2]) : 1000;
        runWalls(movers, sizes(argc, argv, 3, {10000, 100000}), frameCount(30));
    }
    if (all || scene == "crates") {
        for (int crates : sizes(argc, argv, 2, {10000, 100000}))
            for (bool inPath : {false, true})
                runCrates(crates, inPath, frameCount(30));
    }
    if (all || scene == "orders") {
        for (int count : sizes(argc, argv, 2, {100000}))
            for (bool wedgeLowest : {false, true})
                runOrders(count, wedgeLowest);
    }
    if (all || scene == "wedge") {
        for (int orders : sizes(argc, argv, 2, {40}))
            runWedge(orders);
    }
    if (all || scene == "memory") {
        for (int walls : sizes(argc, argv, 2, {100000}))
            runMemory(walls);
    }
    if (all || scene == "large")
        runLarge(frameCount(30) * 10);
    return 0;
}
