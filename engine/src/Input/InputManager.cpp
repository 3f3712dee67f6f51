// ---------------------------------------------------------------------------
// Velmora :: Input :: InputManager (implementation)
// ---------------------------------------------------------------------------
#include "InputManager.h"

#include <GLFW/glfw3.h>

#include <array>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <utility>

namespace velmora {

using inputs::Key;
using inputs::MouseButton;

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
// win over anything the layout's names suggested. The additions (Escape to
// RightSuper) come after the original seven.
constexpr Key fixedKeys[] = {Key::Left, Key::Right, Key::Up, Key::Down, Key::LeftShift, Key::RightShift, Key::Space,
                             Key::Escape, Key::Enter, Key::Tab, Key::Backspace, Key::Insert, Key::Delete,
                             Key::PageUp, Key::PageDown, Key::Home, Key::End,
                             Key::F1, Key::F2, Key::F3, Key::F4, Key::F5, Key::F6,
                             Key::F7, Key::F8, Key::F9, Key::F10, Key::F11, Key::F12,
                             Key::LeftControl, Key::LeftAlt, Key::LeftSuper,
                             Key::RightControl, Key::RightAlt, Key::RightSuper};

constexpr int firstKeyCode = 32;   // GLFW_KEY_SPACE
constexpr int lastKeyCode = 348;   // GLFW_KEY_LAST

// Every member's value, and every GLFW key code, is below this: the tables
// are plain arrays indexed by it, so an event or a query is one array read.
constexpr int keySlots = lastKeyCode + 1;
constexpr int buttonSlots = GLFW_MOUSE_BUTTON_LAST + 1;
constexpr int noCode = -1;

// The slot of a Key or GLFW code, or -1 for a value outside the tables (a
// Key made from any int, GLFW_KEY_UNKNOWN).
int slotOf(int value)
{
    return value >= 0 && value < keySlots ? value : -1;
}

struct ActionEntry {
    InputAction definition;
    // The state is kept with the name whatever the trigger; the trigger
    // only chooses which flag is_action_active reports.
    bool pressed = false;
    bool held = false;
    bool released = false;
};

struct InputState {
    InputState()
    {
        keyToGlfw.fill(noCode);
        glfwToKey.fill(noCode);
        // Typing fills this and the frame start empties it, keeping the
        // room: a poll's text needs no allocation unless it is longer.
        typedText.reserve(256);
    }

    // Translation for the current layout: a Key's GLFW code, a GLFW code's
    // Key value, -1 for none.
    std::array<int, keySlots> keyToGlfw{};
    std::array<int, keySlots> glfwToKey{};
    // Key state by Key value; pressed and released hold the latest poll's edges.
    std::array<bool, keySlots> keysDown{};
    std::array<bool, keySlots> keysPressed{};
    std::array<bool, keySlots> keysReleased{};
    // Actions and their state, by name.
    std::unordered_map<std::string, ActionEntry> actions;

    // The mouse by GLFW button number, with the same edge rules as keys.
    std::array<bool, buttonSlots> buttonsDown{};
    std::array<bool, buttonSlots> buttonsPressed{};
    std::array<bool, buttonSlots> buttonsReleased{};
    double cursorX = 0.0;
    double cursorY = 0.0;
    // Summed over the latest poll.
    double cursorDeltaX = 0.0;
    double cursorDeltaY = 0.0;
    double scrollX = 0.0;
    double scrollY = 0.0;
    std::string typedText;
};

// Made on first use and never destroyed: a key event or a query during the
// interpreter's shutdown must not find the tables gone.
InputState& state()
{
    static InputState* const s = new InputState();
    return *s;
}

bool readKeyFlag(const std::array<bool, keySlots>& table, Key key)
{
    const int slot = slotOf(static_cast<int>(key));
    return slot != -1 && table[slot];
}

void markAction(ActionEntry& entry, int action)
{
    if (action == GLFW_PRESS) {
        entry.held = true;
        entry.pressed = true;
    } else {
        entry.held = false;
        entry.released = true;
    }
}

void updateActions(int code, int action)
{
    InputState& s = state();
    for (auto& [name, entry] : s.actions) {
        for (const Key key : entry.definition.keys) {
            // A key the layout has no key for (or a value that is no member)
            // matches no event.
            const int slot = slotOf(static_cast<int>(key));
            if (slot == -1 || s.keyToGlfw[slot] == noCode || s.keyToGlfw[slot] != code)
                continue;
            markAction(entry, action);
        }
    }
}

void updateMouseActions(int button, int action)
{
    for (auto& [name, entry] : state().actions) {
        for (const MouseButton listed : entry.definition.buttons) {
            if (static_cast<int>(listed) == button)
                markAction(entry, action);
        }
    }
}

// The slot of a named button; anything else is the caller's mistake.
int buttonSlot(MouseButton button)
{
    if (!inputs::isMouseButton(button))
        throw std::invalid_argument("[InputManager] Not a mouse button: " + std::to_string(static_cast<int>(button))
                                    + " (MouseButton has Left 0, Right 1, Middle 2).");
    return static_cast<int>(button);
}

// Appends a code point as UTF-8. What cannot be text is left out, as GLFW
// leaves out control characters: surrogate halves and values past U+10FFFF
// would make the string undecodable.
void appendUtf8(std::string& out, unsigned int cp)
{
    if (cp < 32 || (cp > 126 && cp < 160) || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF)
        return;
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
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
    s.keyToGlfw.fill(noCode);
    s.glfwToKey.fill(noCode);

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
            s.keyToGlfw[static_cast<int>(entry.key)] = code;
            s.glfwToKey[code] = static_cast<int>(entry.key);
            break;
        }
    }

    for (const Key key : fixedKeys) {
        const int code = static_cast<int>(key);
        s.keyToGlfw[code] = code;
        s.glfwToKey[code] = code;
    }
}

void InputManager::onKeyEvent(GLFWwindow* /*window*/, int key, int /*scancode*/, int action, int /*mods*/)
{
    // Auto-repeat and anything else GLFW may add change nothing.
    if (action != GLFW_PRESS && action != GLFW_RELEASE)
        return;
    // Nothing here allocates or throws: the tables are arrays and the
    // action states live in their entries.
    InputState& s = state();
    const int slot = slotOf(key);
    const int member = slot == -1 ? noCode : s.glfwToKey[slot];
    if (member != noCode) {
        if (action == GLFW_PRESS) {
            s.keysDown[member] = true;
            s.keysPressed[member] = true;
        } else {
            s.keysDown[member] = false;
            s.keysReleased[member] = true;
        }
    }
    updateActions(key, action);
}

void InputManager::beginFrame()
{
    InputState& s = state();
    s.keysPressed.fill(false);
    s.keysReleased.fill(false);
    for (auto& [name, entry] : s.actions) {
        entry.pressed = false;
        entry.released = false;
    }
    s.buttonsPressed.fill(false);
    s.buttonsReleased.fill(false);
    s.cursorDeltaX = s.cursorDeltaY = 0.0;
    s.scrollX = s.scrollY = 0.0;
    s.typedText.clear();
}

bool InputManager::isKeyDown(Key key)
{
    return readKeyFlag(state().keysDown, key);
}

bool InputManager::wasKeyPressed(Key key)
{
    return readKeyFlag(state().keysPressed, key);
}

bool InputManager::wasKeyReleased(Key key)
{
    return readKeyFlag(state().keysReleased, key);
}

void InputManager::createAction(const std::string& name, InputTrigger trigger, std::vector<Key> keys)
{
    InputAction& stored = state().actions[name].definition;
    stored.keys = std::move(keys);
    stored.trigger = trigger;
}

bool InputManager::isActionActive(const std::string& action)
{
    InputState& s = state();
    const auto found = s.actions.find(action);
    if (found == s.actions.end())
        throw std::runtime_error("Input action: " + action + " does not exist.");
    const ActionEntry& entry = found->second;
    switch (entry.definition.trigger) {
    case Press:
        return entry.pressed;
    case Hold:
        return entry.held;
    case Release:
        return entry.released;
    }
    return false;
}

int InputManager::glfwCodeOf(Key key)
{
    const int slot = slotOf(static_cast<int>(key));
    return slot == -1 ? noCode : state().keyToGlfw[slot];
}

bool InputManager::keyOfGlfwCode(int code, Key& key)
{
    const int slot = slotOf(code);
    const int member = slot == -1 ? noCode : state().glfwToKey[slot];
    if (member == noCode)
        return false;
    key = static_cast<Key>(member);
    return true;
}

// --- Additions: the mouse and typed text -------------------------------------

void InputManager::onMouseButtonEvent(GLFWwindow* /*window*/, int button, int action, int /*mods*/)
{
    if ((action != GLFW_PRESS && action != GLFW_RELEASE) || button < 0 || button >= buttonSlots)
        return;
    InputState& s = state();
    if (action == GLFW_PRESS) {
        s.buttonsDown[button] = true;
        s.buttonsPressed[button] = true;
    } else {
        s.buttonsDown[button] = false;
        s.buttonsReleased[button] = true;
    }
    updateMouseActions(button, action);
}

void InputManager::onCursorEvent(GLFWwindow* /*window*/, double x, double y)
{
    InputState& s = state();
    s.cursorDeltaX += x - s.cursorX;
    s.cursorDeltaY += y - s.cursorY;
    s.cursorX = x;
    s.cursorY = y;
}

void InputManager::onScrollEvent(GLFWwindow* /*window*/, double offsetX, double offsetY)
{
    InputState& s = state();
    s.scrollX += offsetX;
    s.scrollY += offsetY;
}

void InputManager::onCharEvent(GLFWwindow* /*window*/, unsigned int codepoint)
{
    // Inside GLFW's event poll: an exception must not unwind through C
    // code. Only growing the text past its reserved room can fail.
    try {
        appendUtf8(state().typedText, codepoint);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "[InputManager] Typed character dropped: %s\n", error.what());
        std::fflush(stderr);
    }
}

void InputManager::placeCursor(double x, double y)
{
    InputState& s = state();
    s.cursorX = x;
    s.cursorY = y;
}

bool InputManager::isMouseDown(MouseButton button)
{
    return state().buttonsDown[buttonSlot(button)];
}

bool InputManager::wasMousePressed(MouseButton button)
{
    return state().buttonsPressed[buttonSlot(button)];
}

bool InputManager::wasMouseReleased(MouseButton button)
{
    return state().buttonsReleased[buttonSlot(button)];
}

types::Vec2 InputManager::getMousePos()
{
    const InputState& s = state();
    return {static_cast<float>(s.cursorX), static_cast<float>(s.cursorY)};
}

types::Vec2 InputManager::getMouseDelta()
{
    const InputState& s = state();
    return {static_cast<float>(s.cursorDeltaX), static_cast<float>(s.cursorDeltaY)};
}

types::Vec2 InputManager::getScroll()
{
    const InputState& s = state();
    return {static_cast<float>(s.scrollX), static_cast<float>(s.scrollY)};
}

const std::string& InputManager::getTypedText()
{
    return state().typedText;
}

void InputManager::createMouseAction(const std::string& name, InputTrigger trigger, std::vector<MouseButton> buttons)
{
    if (trigger != Press && trigger != Hold && trigger != Release)
        throw std::invalid_argument("[InputManager] Not an input trigger: " + std::to_string(static_cast<int>(trigger))
                                    + " (InputTrigger has Press 0, Hold 1, Release 2).");
    for (const MouseButton button : buttons)
        buttonSlot(button);
    InputAction& stored = state().actions[name].definition;
    stored.buttons = std::move(buttons);
    stored.trigger = trigger;
}

} // namespace velmora
