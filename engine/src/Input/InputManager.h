// ---------------------------------------------------------------------------
// Velmora :: Input :: InputManager
//
// Polled keyboard state and named actions. All state is process-wide (GLFW
// delivers key events to a plain callback), so every operation is static and
// an InputManager object is only a way to reach them from Python.
//
// Timing: key events arrive inside the event poll at the end of
// Application::render; the next render starts with beginFrame, which clears
// the per-frame edges. Between two render calls a script therefore sees the
// presses and releases of the latest poll.
// ---------------------------------------------------------------------------
#pragma once

#include "Input/Key.h"

#include <cstdint>
#include <string>
#include <vector>

struct GLFWwindow;

namespace velmora {

// Which of an action's states is_action_active reports.
enum InputTrigger : int32_t {
    Press = 0,    // one of its keys was pressed since the last frame reset
    Hold = 1,     // the latest press or release among its keys was a press
    Release = 2,  // one of its keys was released since the last frame reset
};

struct InputAction {
    std::vector<inputs::Key> keys;  // in the order given; may repeat or be empty
    InputTrigger trigger = Press;
};

class InputManager {
public:
    // How the current layout names its keys (GLFW's lookups by default).
    using ScancodeLookup = int (*)(int key);
    using NameLookup = const char* (*)(int key, int scancode);

    // Rebuilds the translation between Key values and GLFW key codes from the
    // current layout: letters and digits follow the character printed on the
    // key; Space, the arrows and the shifts are fixed. Needs GLFW initialised.
    static void buildKeyMap();
    // The same with the layout's names read through the given lookups.
    static void buildKeyMap(ScancodeLookup scancodeOf, NameLookup nameOf);

    // The window's key callback. Never throws (GLFW is C).
    static void onKeyEvent(GLFWwindow* window, int key, int scancode, int action, int mods);
    // Start of a frame: forgets the previous poll's presses and releases.
    static void beginFrame();

    static bool isKeyDown(inputs::Key key);
    static bool wasKeyPressed(inputs::Key key);
    static bool wasKeyReleased(inputs::Key key);

    // Defines or redefines an action; a redefined action keeps its state.
    static void createAction(const std::string& name, InputTrigger trigger, std::vector<inputs::Key> keys);
    // Throws std::runtime_error for a name that was never created.
    static bool isActionActive(const std::string& action);

    // The GLFW key code bound to key on the current layout, -1 for none.
    static int glfwCodeOf(inputs::Key key);
    // Whether a GLFW key code belongs to a Key; the Key is stored in key.
    static bool keyOfGlfwCode(int code, inputs::Key& key);
};

} // namespace velmora
