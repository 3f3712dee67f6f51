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
//
// The mouse (buttons, pointer, wheel) and typed text follow the same rules.
// Every table is a fixed array or is kept from frame to frame, so an event
// allocates nothing once the game runs (typed text beyond its reserved
// room aside).
// ---------------------------------------------------------------------------
#pragma once

#include "Input/Key.h"
#include "Input/MouseButton.h"
#include "Types/Vec2.h"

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
    // Addition: the mouse buttons that drive the action beside its keys.
    std::vector<inputs::MouseButton> buttons;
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

    // --- Additions: the mouse and typed text ---------------------------------

    // The window's callbacks, installed by Application::init. Never throw.
    static void onMouseButtonEvent(GLFWwindow* window, int button, int action, int mods);
    // Window coordinates: from the window's top-left corner, y down.
    static void onCursorEvent(GLFWwindow* window, double x, double y);
    static void onScrollEvent(GLFWwindow* window, double offsetX, double offsetY);
    // A Unicode code point as the layout and input method produced it.
    static void onCharEvent(GLFWwindow* window, unsigned int codepoint);
    // Where the pointer is when a window opens: later movement is measured
    // from there.
    static void placeCursor(double x, double y);

    // Throw std::invalid_argument for a value that is not a named button.
    static bool isMouseDown(inputs::MouseButton button);
    static bool wasMousePressed(inputs::MouseButton button);
    static bool wasMouseReleased(inputs::MouseButton button);
    // Where the pointer was at its latest event (window coordinates).
    static types::Vec2 getMousePos();
    // The movement, and the wheel offsets (y positive away from the user),
    // summed over the latest poll.
    static types::Vec2 getMouseDelta();
    static types::Vec2 getScroll();
    // The characters typed during the latest poll, in order, as UTF-8.
    static const std::string& getTypedText();

    // Defines or redefines the mouse buttons of an action (its keys stay);
    // the trigger is the action's, for keys and buttons alike. Throws
    // std::invalid_argument, changing nothing, for a trigger or a button
    // that is not a member.
    static void createMouseAction(const std::string& name, InputTrigger trigger,
                                  std::vector<inputs::MouseButton> buttons);
};

} // namespace velmora
