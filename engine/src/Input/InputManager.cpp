// ---------------------------------------------------------------------------
// Velmora :: Input :: InputManager (implementation)
// ---------------------------------------------------------------------------
#include "InputManager.h"

#include <GLFW/glfw3.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <unordered_map>
#include <utility>

namespace velmora {

using inputs::Key;

namespace {

struct KeyLabel {
    Key key;
    char label;
};

// Letters, then digits; each Key's value is its label's character code.
constexpr KeyLabel keyLabels[] = {
    {Key::A, 'A'}, {Key::B, 'B'}, {Key::C, 'C'}, {Key::D, 'D'}, {Key::E, 'E'}, {Key::F, 'F'},
    {Key::G, 'G'}, {Key::H, 'H'}, {Key::I, 'I'}, {Key::J, 'J'}, {Key::K, 'K'}, {Key::L, 'L'},
    {Key::M, 'M'}, {Key::N, 'N'}, {Key::O, 'O'}, {Key::P, 'P'}, {Key::Q, 'Q'}, {Key::R, 'R'},
    {Key::S, 'S'}, {Key::T, 'T'}, {Key::U, 'U'}, {Key::V, 'V'}, {Key::W, 'W'}, {Key::X, 'X'},
    {Key::Y, 'Y'}, {Key::Z, 'Z'},
    {Key::Num0, '0'}, {Key::Num1, '1'}, {Key::Num2, '2'}, {Key::Num3, '3'}, {Key::Num4, '4'},
    {Key::Num5, '5'}, {Key::Num6, '6'}, {Key::Num7, '7'}, {Key::Num8, '8'}, {Key::Num9, '9'},
};

// Keys that mean the same whatever the layout prints; set last so that they
// win over anything the layout's names suggested.
constexpr Key fixedKeys[] = {Key::Left, Key::Right, Key::Up, Key::Down, Key::LeftShift, Key::RightShift, Key::Space};

constexpr int firstKeyCode = 32;   // GLFW_KEY_SPACE
constexpr int lastKeyCode = 348;   // GLFW_KEY_LAST

struct InputState {
    // Translation for the current layout.
    std::unordered_map<Key, int> keyToGlfw;
    std::unordered_map<int, Key> glfwToKey;
    // Key state; pressed and released hold the latest poll's edges.
    std::unordered_map<Key, bool> keysDown;
    std::unordered_map<Key, bool> keysPressed;
    std::unordered_map<Key, bool> keysReleased;
    // Actions and their state, keyed by name.
    std::unordered_map<std::string, InputAction> actions;
    std::unordered_map<std::string, bool> actionPressed;
    std::unordered_map<std::string, bool> actionHeld;
    std::unordered_map<std::string, bool> actionReleased;
};

// Made on first use and never destroyed: a key event or a query during the
// interpreter's shutdown must not find the tables gone.
InputState& state()
{
    static InputState* const s = new InputState();
    return *s;
}

template <typename Map, typename K>
bool readFlag(const Map& table, const K& key)
{
    const auto found = table.find(key);
    return found != table.end() && found->second;
}

void updateActions(int code, int action)
{
    InputState& s = state();
    for (const auto& [name, inputAction] : s.actions) {
        for (const Key key : inputAction.keys) {
            // A key the layout has no key for (or a value that is no member)
            // matches no event.
            const auto mapped = s.keyToGlfw.find(key);
            if (mapped == s.keyToGlfw.end() || mapped->second != code)
                continue;
            if (action == GLFW_PRESS) {
                s.actionHeld[name] = true;
                s.actionPressed[name] = true;
            } else {
                s.actionHeld[name] = false;
                s.actionReleased[name] = true;
            }
        }
    }
}

} // namespace

void InputManager::buildKeyMap()
{
    buildKeyMap(glfwGetKeyScancode, glfwGetKeyName);
}

void InputManager::buildKeyMap(ScancodeLookup scancodeOf, NameLookup nameOf)
{
    InputState& s = state();
    s.keyToGlfw.clear();
    s.glfwToKey.clear();

    for (int code = firstKeyCode; code <= lastKeyCode; ++code) {
        const int scancode = scancodeOf(code);
        if (scancode == -1)
            continue;
        const char* name = nameOf(code, scancode);
        // Multi-byte names (accented or non-Latin letters) name no member.
        if (!name || name[0] == '\0' || name[1] != '\0')
            continue;
        const int lowered = std::tolower(static_cast<unsigned char>(name[0]));
        for (const KeyLabel& entry : keyLabels) {
            if (std::tolower(static_cast<unsigned char>(entry.label)) != lowered)
                continue;
            // Several codes may print the same character (keypad digits on
            // some platforms): the highest one stays in keyToGlfw, all of them
            // drive the member.
            s.keyToGlfw[entry.key] = code;
            s.glfwToKey[code] = entry.key;
            break;
        }
    }

    for (const Key key : fixedKeys) {
        const int code = static_cast<int>(key);
        s.keyToGlfw[key] = code;
        s.glfwToKey[code] = key;
    }
}

void InputManager::onKeyEvent(GLFWwindow* /*window*/, int key, int /*scancode*/, int action, int /*mods*/)
{
    // Auto-repeat and anything else GLFW may add change nothing.
    if (action != GLFW_PRESS && action != GLFW_RELEASE)
        return;
    // This runs inside GLFW's event poll: an exception must not unwind
    // through C code. The only thing that can fail is an allocation.
    try {
        InputState& s = state();
        const auto found = s.glfwToKey.find(key);
        if (found != s.glfwToKey.end()) {
            const Key k = found->second;
            if (action == GLFW_PRESS) {
                s.keysDown[k] = true;
                s.keysPressed[k] = true;
            } else {
                s.keysDown[k] = false;
                s.keysReleased[k] = true;
            }
        }
        updateActions(key, action);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "[InputManager] Key event dropped: %s\n", error.what());
        std::fflush(stderr);
    } catch (...) {
        std::fprintf(stderr, "[InputManager] Key event dropped.\n");
        std::fflush(stderr);
    }
}

void InputManager::beginFrame()
{
    InputState& s = state();
    s.keysPressed.clear();
    s.keysReleased.clear();
    s.actionPressed.clear();
    s.actionReleased.clear();
}

bool InputManager::isKeyDown(Key key)
{
    return readFlag(state().keysDown, key);
}

bool InputManager::wasKeyPressed(Key key)
{
    return readFlag(state().keysPressed, key);
}

bool InputManager::wasKeyReleased(Key key)
{
    return readFlag(state().keysReleased, key);
}

void InputManager::createAction(const std::string& name, InputTrigger trigger, std::vector<Key> keys)
{
    InputAction& stored = state().actions[name];
    stored.keys = std::move(keys);
    stored.trigger = trigger;
}

bool InputManager::isActionActive(const std::string& action)
{
    InputState& s = state();
    const auto found = s.actions.find(action);
    if (found == s.actions.end())
        throw std::runtime_error("Input action: " + action + " does not exist.");
    switch (found->second.trigger) {
    case Press:
        return readFlag(s.actionPressed, action);
    case Hold:
        return readFlag(s.actionHeld, action);
    case Release:
        return readFlag(s.actionReleased, action);
    }
    return false;
}

int InputManager::glfwCodeOf(Key key)
{
    const auto& table = state().keyToGlfw;
    const auto found = table.find(key);
    return found == table.end() ? -1 : found->second;
}

bool InputManager::keyOfGlfwCode(int code, Key& key)
{
    const auto& table = state().glfwToKey;
    const auto found = table.find(code);
    if (found == table.end())
        return false;
    key = found->second;
    return true;
}

} // namespace velmora
