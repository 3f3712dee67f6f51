// ---------------------------------------------------------------------------
// Velmora :: bench :: allocations per input event
//
// Counts every operator new while the window's input callbacks take a
// game's worth of events, frame after frame: keys (with actions on keys and
// buttons defined), mouse buttons, pointer movements, the wheel and typed
// characters, each frame started with beginFrame as render() starts it.
// Beside it, in the same run and with the same counter, the reference: the
// same key events kept in hash maps cleared every frame (one table per
// state, as a plain design keeps them).
//
// usage: velmora_bench_input [FRAMES]
// ---------------------------------------------------------------------------
#include "Input/InputManager.h"

#include <GLFW/glfw3.h>

#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <unordered_map>

namespace {

std::size_t g_Allocations = 0;

void* counted(std::size_t size)
{
    ++g_Allocations;
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

} // namespace

void* operator new(std::size_t size) { return counted(size); }
void* operator new[](std::size_t size) { return counted(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    ++g_Allocations;
    return std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    ++g_Allocations;
    return std::malloc(size ? size : 1);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

using velmora::InputManager;
using velmora::inputs::Key;
using velmora::inputs::MouseButton;

constexpr int kKeyEvents = 8;      // per frame: four keys pressed and released
constexpr int kButtonEvents = 4;   // two clicks
constexpr int kCursorEvents = 40;  // a mouse moved by a player sends many
constexpr int kScrollEvents = 3;
constexpr int kCharEvents = 12;    // a fast typist's name, a frame at a time

const int kKeys[] = {GLFW_KEY_W, GLFW_KEY_ESCAPE, GLFW_KEY_ENTER, GLFW_KEY_LEFT_CONTROL};

void engineFrame(int frame)
{
    InputManager::beginFrame();
    for (const int code : kKeys) {
        InputManager::onKeyEvent(nullptr, code, 0, GLFW_PRESS, 0);
        InputManager::onKeyEvent(nullptr, code, 0, GLFW_RELEASE, 0);
    }
    for (int i = 0; i < kButtonEvents / 2; ++i) {
        InputManager::onMouseButtonEvent(nullptr, i, GLFW_PRESS, 0);
        InputManager::onMouseButtonEvent(nullptr, i, GLFW_RELEASE, 0);
    }
    for (int i = 0; i < kCursorEvents; ++i)
        InputManager::onCursorEvent(nullptr, (frame + i) % 800, (frame * 3 + i) % 600);
    for (int i = 0; i < kScrollEvents; ++i)
        InputManager::onScrollEvent(nullptr, 0.0, 1.0);
    for (int i = 0; i < kCharEvents; ++i)
        InputManager::onCharEvent(nullptr, i % 2 ? 0xE9u : 'a' + static_cast<unsigned>(i));  // é is two bytes
}

// The reference: key state in hash maps, the edges cleared every frame.
struct MapTables {
    std::unordered_map<Key, bool> down, pressed, released;
    std::unordered_map<std::string, bool> actionPressed, actionReleased, actionHeld;
};

void referenceFrame(MapTables& t)
{
    t.pressed.clear();
    t.released.clear();
    t.actionPressed.clear();
    t.actionReleased.clear();
    for (const int code : kKeys) {
        const Key key = static_cast<Key>(code);
        t.down[key] = true;
        t.pressed[key] = true;
        t.actionHeld["move"] = true;
        t.actionPressed["move"] = true;
        t.down[key] = false;
        t.released[key] = true;
        t.actionHeld["move"] = false;
        t.actionReleased["move"] = true;
    }
}

} // namespace

int main(int argc, char** argv)
{
    const int frames = argc > 1 ? std::atoi(argv[1]) : 10000;

    InputManager::buildKeyMap([](int code) { return code; },
                              [](int code, int) -> const char* {
                                  static char name[2];
                                  name[0] = (code >= 'A' && code <= 'Z') ? static_cast<char>(code - 'A' + 'a') : '\0';
                                  return name[0] ? name : nullptr;
                              });
    InputManager::createAction("move", velmora::Hold, {Key::W, Key::A, Key::S, Key::D});
    InputManager::createAction("menu", velmora::Press, {Key::Escape, Key::Enter});
    InputManager::createMouseAction("fire", velmora::Press, {MouseButton::Left});
    InputManager::createAction("fire", velmora::Press, {Key::Space});
    InputManager::createMouseAction("aim", velmora::Hold, {MouseButton::Right});

    // The first frame makes what lives on (the tables, each action's entry).
    engineFrame(0);
    const std::size_t before = g_Allocations;
    for (int frame = 1; frame <= frames; ++frame)
        engineFrame(frame);
    const std::size_t engine = g_Allocations - before;

    MapTables tables;
    referenceFrame(tables);
    const std::size_t referenceBefore = g_Allocations;
    for (int frame = 1; frame <= frames; ++frame)
        referenceFrame(tables);
    const std::size_t reference = g_Allocations - referenceBefore;

    // Typed text past its reserved room grows once, then keeps the room.
    std::size_t longPoll[3] = {};
    for (std::size_t& count : longPoll) {
        InputManager::beginFrame();
        const std::size_t start = g_Allocations;
        for (int i = 0; i < 2000; ++i)
            InputManager::onCharEvent(nullptr, 'x');
        count = g_Allocations - start;
    }

    const double perFrame = kKeyEvents + kButtonEvents + kCursorEvents + kScrollEvents + kCharEvents;
    std::printf("Velmora allocations per input event (%d frames of %.0f events: %d key, %d mouse button, "
                "%d pointer, %d wheel, %d character)\n",
                frames, perFrame, kKeyEvents, kButtonEvents, kCursorEvents, kScrollEvents, kCharEvents);
    std::printf("  engine callbacks: %zu allocations in %.0f events (%.4f per event)\n", engine,
                perFrame * frames, engine / (perFrame * frames));
    std::printf("  reference, key state in hash maps cleared every frame: %zu allocations in %d key events "
                "(%.2f per event)\n",
                reference, kKeyEvents * frames, static_cast<double>(reference) / (kKeyEvents * frames));
    std::printf("  typed text, 2000 characters in one poll, three polls in a row: %zu, %zu, %zu allocations "
                "(the buffer grows once and keeps its room)\n",
                longPoll[0], longPoll[1], longPoll[2]);
    return 0;
}
