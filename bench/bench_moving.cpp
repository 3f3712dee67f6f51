// ---------------------------------------------------------------------------
// Velmora :: bench :: moving sprites with no Python (the floor)
//
// What a script that moves every sprite every frame costs when nothing of
// it is Python: the same Application, window and sprites as bench/moving.py,
// every sprite moved through the engine each frame, then render().
// bench/moving.py runs this in turn with its own frames and prints the ratio.
//
//   velmora_bench_moving frames N FRAMES
//     N sprites (laid out as moving.py lays them out, all in view), every
//     one moved each frame with the engine's single move (Object::moveTo,
//     what move_to does below Python), then render(). After 3 frames of
//     warming up, prints a line per frame: "frame <frame ms> <moves ms>".
//   velmora_bench_moving moves N ROUNDS
//     The engine's own work per moved sprite, in ns, best of the rounds
//     (each right after a frame, as in play):
//     Object::moveTo per handle, Scene::moveObject per id (the record
//     write and the collision bookkeeping of one move), and
//     Scene::moveObjectsTo over an array (the loop under set_positions).
//     Prints "moves N <handle ns> <id ns> <array ns>".
// ---------------------------------------------------------------------------
#include "High/Application.h"
#include "World/Object.h"
#include "World/Scene.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

using namespace velmora;

namespace {

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The sprites of moving.py: a grid filling the view, three z levels,
// coloured, each remembered with its base position.
struct Level {
    std::shared_ptr<Scene> scene;
    std::vector<std::shared_ptr<Object>> objects;
    std::vector<uint32_t> ids;
    std::vector<float> baseXY;
};

Level spawnLevel(Application& app, int count)
{
    Level level;
    level.scene = app.makeNewScene();
    const int side = static_cast<int>(std::ceil(std::sqrt(count)));
    for (int i = 0; i < count; ++i) {
        const float x = static_cast<float>(i % side) / static_cast<float>(side) * 260.0f - 130.0f;
        const float y = static_cast<float>(i / side) / static_cast<float>(side) * 190.0f - 95.0f;
        auto object = level.scene->spawnQuad({x, y}, {1.5f, 1.5f}, "@embed/Shaders/Basic", false, i % 3);
        object->setColor(0.2f + 0.8f * static_cast<float>(i % 7) / 6.0f, 0.5f, 0.9f, 1.0f);
        level.ids.push_back(object->getId());
        level.objects.push_back(std::move(object));
        level.baseXY.push_back(x);
        level.baseXY.push_back(y);
    }
    return level;
}

// Frames alternate between the base positions and a small step off them.
float offsetOf(int frame)
{
    return frame % 2 ? 0.05f : 0.0f;
}

// The three ways of moving every sprite to base + offset, each its own
// function so that callgrind can count them apart (bench/moving.py).
[[gnu::noinline]] void moveByHandles(const Level& level, float offset)
{
    for (std::size_t i = 0; i < level.objects.size(); ++i)
        level.objects[i]->moveTo(level.baseXY[2 * i] + offset, level.baseXY[2 * i + 1] + offset);
}

[[gnu::noinline]] void moveByIds(const Level& level, float offset)
{
    Scene& scene = *level.scene;
    for (std::size_t i = 0; i < level.ids.size(); ++i)
        scene.moveObject(level.ids[i], {level.baseXY[2 * i] + offset, level.baseXY[2 * i + 1] + offset}, false);
}

[[gnu::noinline]] void moveByArray(const Level& level, const std::vector<float>& positions)
{
    level.scene->moveObjectsTo(level.ids.data(), level.ids.size(), positions.data());
}

int frames(Application& app, int count, int frameCount)
{
    Level level = spawnLevel(app, count);
    for (int frame = 0; frame < frameCount + 3; ++frame) {
        const Clock::time_point start = Clock::now();
        moveByHandles(level, offsetOf(frame));
        const double moved = millisecondsSince(start);
        app.render();
        if (frame >= 3)
            std::printf("frame %.4f %.4f\n", millisecondsSince(start), moved);
    }
    return 0;
}

int moves(Application& app, int count, int rounds)
{
    Level level = spawnLevel(app, count);
    // Each kind of move comes right after a frame of its own, as a
    // script's moves do: with the caches as drawing left them, and each
    // sprite's first move of the frame (the one collision notes).
    const auto nextFrame = [&] { app.render(); };
    std::vector<float> positions(level.baseXY.size());
    std::vector<double> handleNs, idNs, arrayNs;
    const double perSprite = 1e6 / count;
    for (int round = 0; round < rounds; ++round) {
        // Three kinds of moves in turn, each to positions it has not
        // written yet.
        float offset = 0.01f * static_cast<float>(3 * round + 1);
        nextFrame();
        Clock::time_point start = Clock::now();
        moveByHandles(level, offset);
        handleNs.push_back(millisecondsSince(start) * perSprite);

        offset += 0.01f;
        nextFrame();
        start = Clock::now();
        moveByIds(level, offset);
        idNs.push_back(millisecondsSince(start) * perSprite);

        offset += 0.01f;
        for (std::size_t i = 0; i < positions.size(); ++i)
            positions[i] = level.baseXY[i] + offset;
        nextFrame();
        start = Clock::now();
        moveByArray(level, positions);
        arrayNs.push_back(millisecondsSince(start) * perSprite);
    }
    const auto best = [](const std::vector<double>& values) { return *std::min_element(values.begin(), values.end()); };
    std::printf("moves %d %.2f %.2f %.2f\n", count, best(handleNs), best(idNs), best(arrayNs));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: velmora_bench_moving frames|moves N FRAMES|ROUNDS\n");
        return 2;
    }
    const std::string mode = argv[1];
    const int count = std::atoi(argv[2]);
    const int repeat = std::atoi(argv[3]);
    Application app("Velmora moving bench", "@embed/Font/Default");
    if (app.init(800, 600) != 0) {
        std::fprintf(stderr, "Could not open a window (is there a display?)\n");
        return 1;
    }
    const int status = mode == "frames"    ? frames(app, count, repeat)
                       : mode == "moves"   ? moves(app, count, repeat)
                                           : 2;
    app.quit();
    return status;
}
