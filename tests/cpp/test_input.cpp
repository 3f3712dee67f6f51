// InputManager: the key map built from made-up keyboard layouts, and key and
// action state driven by key events fed straight into the callback; the
// mouse, typed text and mouse actions likewise through their callbacks.
#include "Input/InputManager.h"

#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using velmora::InputManager;
using velmora::inputs::Key;

// The layout the lookups below report: GLFW key code -> printed name. A code
// that is absent has a scancode but no name; a name of "" has no scancode.
std::map<int, std::string> g_Layout;

// The offset of 1000 keeps scancodes apart from key codes, so code that mixes the two up is caught
// in fakeName. GLFW_KEY_A (65), for example, gets scancode 1065.
int fakeScancode(int code)
{
    const auto found = g_Layout.find(code);
    return found != g_Layout.end() && found->second.empty() ? -1 : code + 1000;
}

const char* fakeName(int code, int scancode)
{
    // Holds the caller to passing on the scancode that fakeScancode gave for the same code. A key
    // whose scancode is -1 fails here too, so the map builder has to skip such keys before asking
    // for a name.
    EXPECT_EQ(scancode, code + 1000);
    const auto found = g_Layout.find(code);
    // The pointer leads into g_Layout and stays valid until that entry is changed or the map is
    // replaced, so the layout must not change while a map is being built.
    return found == g_Layout.end() ? nullptr : found->second.c_str();
}

// Names the letters, the digits and minus. Keys left out, such as the arrows and the function
// keys, get a scancode but a null name.
std::map<int, std::string> usLayout()
{
    std::map<int, std::string> layout;
    // GLFW numbers its letter keys A to Z in a row, so the distance from 'a' picks the code: 'c'
    // is 2 past 'a' and lands on GLFW_KEY_A + 2, which is GLFW_KEY_C.
    for (char c = 'a'; c <= 'z'; ++c)
        layout[c - 'a' + GLFW_KEY_A] = std::string(1, c);
    for (char c = '0'; c <= '9'; ++c)
        layout[c - '0' + GLFW_KEY_0] = std::string(1, c);
    layout[GLFW_KEY_MINUS] = "-";
    return layout;
}

void useLayout(std::map<int, std::string> layout)
{
    // The layout has to be in place before the build, because both fakes read g_Layout while
    // buildKeyMap runs.
    g_Layout = std::move(layout);
    InputManager::buildKeyMap(fakeScancode, fakeName);
}

// Feeds the callback as GLFW would, with a null window and scancode 0: keys are told apart by
// their GLFW code alone. The event counts at once; no poll or beginFrame is needed before asking
// for the state.
void press(int code) { InputManager::onKeyEvent(nullptr, code, 0, GLFW_PRESS, 0); }
void release(int code) { InputManager::onKeyEvent(nullptr, code, 0, GLFW_RELEASE, 0); }
void repeat(int code) { InputManager::onKeyEvent(nullptr, code, 0, GLFW_REPEAT, 0); }

class Input : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A test may have left another key map behind, so every test starts from the US one and,
        // after beginFrame, without edges from earlier events.
        useLayout(usLayout());
        InputManager::beginFrame();
    }
    // The state is process-wide: leave every key up and no edges behind.
    void TearDown() override
    {
        // The US layout comes back before the releases: under a test's own layout some letters may
        // have no code at all, and a release could then not reach them.
        useLayout(usLayout());
        // Sweeps every code from 32 to 348, whichever keys the test pressed, so a new test needs
        // no cleanup of its own.
        for (int code = GLFW_KEY_SPACE; code <= GLFW_KEY_LAST; ++code)
            release(code);
        for (int button = 0; button <= GLFW_MOUSE_BUTTON_LAST; ++button)
            InputManager::onMouseButtonEvent(nullptr, button, GLFW_RELEASE, 0);
        // Must come last, since the releases above make edges themselves, which the next test
        // would otherwise see.
        InputManager::beginFrame();
    }
};

// One row of the key map test: the names to change, and the members worth checking after the
// change. Members that are not listed are not checked.
struct LayoutCase {
    const char* what;
    std::map<int, std::string> changes;         // applied over the US layout
    std::vector<std::pair<Key, int>> expected;  // member -> bound code (-1: none)
};

// Each case builds the map from a changed US layout and looks members up in both directions, from
// Key to GLFW code and back. The end of the test replaces the layout outright to check the limits
// of the code range.
TEST_F(Input, KeyMapFollowsThePrintedCharacter)
{
    // Each Latin letter's code gets a Cyrillic name, so no code prints a to z any more and the
    // letter members must end up unbound, while the digits keep their codes.
    std::map<int, std::string> cyrillic;
    const char* letters[] = {"ф", "и", "с", "в", "у", "а", "п", "р", "ш", "о", "л", "д", "ь",
                             "т", "щ", "з", "й", "к", "ы", "е", "г", "м", "ц", "ч", "н", "я"};
    for (int i = 0; i < 26; ++i)
        cyrillic[GLFW_KEY_A + i] = letters[i];
    // Both the digit row and the keypad now print 0 to 9. GLFW_KEY_KP_0 is 320 and GLFW_KEY_0 is
    // 48, so Num0 is expected on 320.
    std::map<int, std::string> keypad;
    for (int i = 0; i < 10; ++i)
        keypad[GLFW_KEY_KP_0 + i] = std::string(1, static_cast<char>('0' + i));

    // Left and Space print letters here, and the real L and S keys print something else. A builder
    // that trusted names alone would bind Left and Space to the letters and lose the fixed
    // members.
    std::map<int, std::string> arrowsNamedLikeLetters = {
        {GLFW_KEY_LEFT, "l"}, {GLFW_KEY_SPACE, "s"}, {GLFW_KEY_L, "?"}, {GLFW_KEY_S, "?"}};

    // In the row of odd names, "é" is one character but two bytes in UTF-8, "rr" is two
    // characters, and "" means no scancode; none of them may bind a letter. W is listed to show
    // that the neighbouring keys are untouched.
    const LayoutCase cases[] = {
        {"US", {}, {{Key::A, GLFW_KEY_A}, {Key::Z, GLFW_KEY_Z}, {Key::Num0, GLFW_KEY_0}, {Key::Num9, GLFW_KEY_9}}},
        {"Q and A swapped", {{GLFW_KEY_Q, "a"}, {GLFW_KEY_A, "q"}},
         {{Key::A, GLFW_KEY_Q}, {Key::Q, GLFW_KEY_A}, {Key::B, GLFW_KEY_B}}},
        {"non-Latin letters", cyrillic, {{Key::A, -1}, {Key::Q, -1}, {Key::Num1, GLFW_KEY_1}}},
        {"keypad digits: the higher code stays", keypad,
         {{Key::Num0, GLFW_KEY_KP_0}, {Key::Num9, GLFW_KEY_KP_9}}},
        {"multi-byte, missing and scancode-less names",
         {{GLFW_KEY_E, "é"}, {GLFW_KEY_R, "rr"}, {GLFW_KEY_T, ""}, {GLFW_KEY_APOSTROPHE, "é"}},
         {{Key::E, -1}, {Key::R, -1}, {Key::T, -1}, {Key::W, GLFW_KEY_W}}},
        {"upper-case names", {{GLFW_KEY_B, "B"}, {GLFW_KEY_5, "5"}}, {{Key::B, GLFW_KEY_B}, {Key::Num5, GLFW_KEY_5}}},
        {"fixed keys win over names", arrowsNamedLikeLetters,
         {{Key::Left, GLFW_KEY_LEFT}, {Key::Space, GLFW_KEY_SPACE}, {Key::Up, GLFW_KEY_UP},
          {Key::LeftShift, GLFW_KEY_LEFT_SHIFT}, {Key::RightShift, GLFW_KEY_RIGHT_SHIFT}}},
    };
    for (const LayoutCase& layoutCase : cases) {
        SCOPED_TRACE(layoutCase.what);
        // Starts afresh from the US layout for each case, so the changes of one row do not leak
        // into the next.
        std::map<int, std::string> layout = usLayout();
        for (const auto& [code, name] : layoutCase.changes)
            layout[code] = name;
        useLayout(layout);
        // The case's description and the member's number appear in a failure message, since many
        // members share these two checks.
        for (const auto& [key, code] : layoutCase.expected) {
            EXPECT_EQ(InputManager::glfwCodeOf(key), code) << static_cast<int>(key);
            Key back{};
            // An unbound member has no code to translate back, so the return trip is made for
            // bound ones alone.
            if (code != -1) {
                ASSERT_TRUE(InputManager::keyOfGlfwCode(code, back));
                EXPECT_EQ(back, key);
            }
        }
    }

    // A name no member carries binds nothing, and codes outside 32..348 are
    // never asked about.
    Key back{};
    EXPECT_FALSE(InputManager::keyOfGlfwCode(GLFW_KEY_MINUS, back));
    // Puts "a" on code 31 and "b" on code 349, one step outside each end of the range, and names
    // nothing else. If the sweep reached too far, A or B would be bound. Space needs no name and
    // stays bound.
    g_Layout = {{GLFW_KEY_SPACE - 1, "a"}, {GLFW_KEY_LAST + 1, "b"}};
    InputManager::buildKeyMap(fakeScancode, fakeName);
    EXPECT_EQ(InputManager::glfwCodeOf(Key::A), -1);
    EXPECT_EQ(InputManager::glfwCodeOf(Key::B), -1);
    EXPECT_EQ(InputManager::glfwCodeOf(Key::Space), GLFW_KEY_SPACE);
}

TEST_F(Input, KeysFollowTheLayout)
{
    // The lambda is called on the spot to swap the two names. The key at GLFW_KEY_Q then prints
    // "a", so the events below use the position and the queries use the printed letter.
    useLayout([] {
        auto layout = usLayout();
        layout[GLFW_KEY_Q] = "a";
        layout[GLFW_KEY_A] = "q";
        return layout;
    }());
    press(GLFW_KEY_Q);
    EXPECT_TRUE(InputManager::isKeyDown(Key::A));
    EXPECT_TRUE(InputManager::wasKeyPressed(Key::A));
    EXPECT_FALSE(InputManager::isKeyDown(Key::Q));
    press(GLFW_KEY_A);
    EXPECT_TRUE(InputManager::isKeyDown(Key::Q));
}

// With no Latin letter printed anywhere, letter events must set neither key state nor actions,
// while keys that do not depend on names go on working.
TEST_F(Input, NonLatinLayoutLeavesLettersDeadButFixedKeysWork)
{
    std::map<int, std::string> layout = usLayout();
    for (int code = GLFW_KEY_A; code <= GLFW_KEY_Z; ++code)
        layout[code] = "ж";
    useLayout(layout);
    // Creating an action on members that have no code is allowed; it simply finds no event to
    // match. Actions are not removed between tests and the state is process-wide, so each test
    // uses action names of its own.
    InputManager::createAction("nonlatin-letters", velmora::Hold, {Key::A, Key::Z});
    for (int code = GLFW_KEY_A; code <= GLFW_KEY_Z; ++code)
        press(code);
    for (int value = static_cast<int>(Key::A); value <= static_cast<int>(Key::Z); ++value) {
        EXPECT_FALSE(InputManager::isKeyDown(static_cast<Key>(value)));
        EXPECT_FALSE(InputManager::wasKeyPressed(static_cast<Key>(value)));
    }
    EXPECT_FALSE(InputManager::isActionActive("nonlatin-letters"));

    for (const Key key : {Key::Space, Key::Left, Key::Right, Key::Up, Key::Down, Key::LeftShift, Key::RightShift}) {
        // Passes the member's own number as the GLFW code, which works for these keys because
        // their Key values equal their GLFW codes.
        press(static_cast<int>(key));
        EXPECT_TRUE(InputManager::isKeyDown(key)) << static_cast<int>(key);
    }
}

// Key state goes from the event's code to a member, and several codes may lead to the same one. An
// action is matched the other way, through the single code its member maps to, so the two can
// differ for the same event.
TEST_F(Input, TwoCodesWithOneNameDriveOneKeyButOnlyTheMappedCodeDrivesActions)
{
    std::map<int, std::string> layout = usLayout();
    // Two codes now print "0": 48 on the digit row and 320 on the keypad. Num0 maps to 320, yet
    // events of either code reach Num0.
    layout[GLFW_KEY_KP_0] = "0";
    useLayout(layout);
    InputManager::createAction("keypad-zero", velmora::Press, {Key::Num0});

    press(GLFW_KEY_0);
    EXPECT_TRUE(InputManager::isKeyDown(Key::Num0));
    EXPECT_TRUE(InputManager::wasKeyPressed(Key::Num0));
    // The event carries code 48 while the action listens for 320, so the key is down and the
    // action is not active.
    EXPECT_FALSE(InputManager::isActionActive("keypad-zero"));
    release(GLFW_KEY_0);
    EXPECT_FALSE(InputManager::isKeyDown(Key::Num0));
    EXPECT_TRUE(InputManager::wasKeyReleased(Key::Num0));

    // Clears the edges of the first key, so what follows comes from the keypad press alone.
    InputManager::beginFrame();
    press(GLFW_KEY_KP_0);
    EXPECT_TRUE(InputManager::isKeyDown(Key::Num0));
    EXPECT_TRUE(InputManager::isActionActive("keypad-zero"));
}

TEST_F(Input, RepeatsChangeNothingAndEdgesLastOneFrame)
{
    // A Press action is active in the frame of the press and must not be started again by the
    // repeats that a held key sends.
    InputManager::createAction("repeat-press", velmora::Press, {Key::D});
    press(GLFW_KEY_D);
    EXPECT_TRUE(InputManager::wasKeyPressed(Key::D));
    EXPECT_TRUE(InputManager::isActionActive("repeat-press"));
    // Ends the frame of the press: the edges go, but the key stays down, which the repeats below
    // must not alter.
    InputManager::beginFrame();
    repeat(GLFW_KEY_D);
    repeat(GLFW_KEY_D);
    InputManager::onKeyEvent(nullptr, GLFW_KEY_D, 0, 7, 0);  // an action value GLFW may add later
    EXPECT_TRUE(InputManager::isKeyDown(Key::D));
    EXPECT_FALSE(InputManager::wasKeyPressed(Key::D));
    EXPECT_FALSE(InputManager::isActionActive("repeat-press"));
    // Unknown key codes are ignored.
    press(GLFW_KEY_UNKNOWN);
    press(GLFW_KEY_LAST + 50);
    EXPECT_FALSE(InputManager::wasKeyPressed(Key::D));
}

// An action keeps its state under its name, apart from its trigger and key list. Events change the
// state when they come in, and the trigger in force decides how it is read when asked.
TEST_F(Input, ActionStateAcrossRedefinitionAndUnusualKeyLists)
{
    // A Hold action created while its key is already down waits for a press.
    press(GLFW_KEY_H);
    // Creating the action does not look at which keys are down, so the H press made before it goes
    // unnoticed.
    InputManager::createAction("late-hold", velmora::Hold, {Key::H});
    EXPECT_FALSE(InputManager::isActionActive("late-hold"));
    InputManager::beginFrame();
    // Another press event without a release between: H was already down, but the action now exists
    // and takes the event.
    press(GLFW_KEY_H);
    EXPECT_TRUE(InputManager::isActionActive("late-hold"));

    // Redefined with another trigger, the name keeps its state.
    InputManager::createAction("late-hold", velmora::Press, {Key::J});
    EXPECT_TRUE(InputManager::isActionActive("late-hold"));  // pressed in this frame
    InputManager::beginFrame();
    EXPECT_FALSE(InputManager::isActionActive("late-hold"));
    // The held state set by H outlived both redefinitions, so reading it with Hold again gives
    // true, although J was never pressed.
    InputManager::createAction("late-hold", velmora::Hold, {Key::J});
    EXPECT_TRUE(InputManager::isActionActive("late-hold"));  // still held from H
    release(GLFW_KEY_H);                                     // H is no longer in it
    EXPECT_TRUE(InputManager::isActionActive("late-hold"));

    // Empty lists, keys the layout lacks and values that are no member
    // match no event and raise nothing.
    std::map<int, std::string> layout = usLayout();
    // Without a name K is unbound. The action below lists it twice, with a value that is no Key
    // between, to show that neither duplicates nor strangers upset the matching.
    layout.erase(GLFW_KEY_K);
    useLayout(layout);
    InputManager::createAction("empty", velmora::Press, {});
    InputManager::createAction("unbound", velmora::Press, {Key::K, static_cast<Key>(1000), Key::K});
    // Presses every code in the range, so an action that wrongly matched any of them would show up
    // as active.
    for (int code = GLFW_KEY_SPACE; code <= GLFW_KEY_LAST; ++code)
        press(code);
    EXPECT_FALSE(InputManager::isActionActive("empty"));
    EXPECT_FALSE(InputManager::isActionActive("unbound"));
    EXPECT_FALSE(InputManager::isKeyDown(static_cast<Key>(1000)));
}

TEST_F(Input, UnknownActionRaisesEveryTimeAndIsNotCreated)
{
    // The second attempt shows that the failed lookup of the first did not create the action.
    // Another action is created in between, so the lookup is also tried after the set of actions
    // has grown.
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            InputManager::isActionActive("never made");
            // Reached when nothing was thrown. FAIL ends the test at once, and an exception of a
            // type other than std::runtime_error is not caught here, so it fails the test as well.
            FAIL() << "no exception";
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), "Input action: never made does not exist.");
        }
        InputManager::createAction("made " + std::to_string(attempt), velmora::Hold, {Key::Space});
    }
}

// --- The rest of the keyboard, the mouse and typed text ------------------------

using velmora::inputs::MouseButton;

// Pairs each member with its GLFW constant instead of casting the member to int, so a wrong number
// on either side shows up.
const std::pair<Key, int> addedKeys[] = {
    {Key::Escape, GLFW_KEY_ESCAPE},     {Key::Enter, GLFW_KEY_ENTER},           {Key::Tab, GLFW_KEY_TAB},
    {Key::Backspace, GLFW_KEY_BACKSPACE}, {Key::Insert, GLFW_KEY_INSERT},     {Key::Delete, GLFW_KEY_DELETE},
    {Key::PageUp, GLFW_KEY_PAGE_UP},    {Key::PageDown, GLFW_KEY_PAGE_DOWN},    {Key::Home, GLFW_KEY_HOME},
    {Key::End, GLFW_KEY_END},           {Key::F1, GLFW_KEY_F1},                 {Key::F2, GLFW_KEY_F2},
    {Key::F3, GLFW_KEY_F3},             {Key::F4, GLFW_KEY_F4},                 {Key::F5, GLFW_KEY_F5},
    {Key::F6, GLFW_KEY_F6},             {Key::F7, GLFW_KEY_F7},                 {Key::F8, GLFW_KEY_F8},
    {Key::F9, GLFW_KEY_F9},             {Key::F10, GLFW_KEY_F10},               {Key::F11, GLFW_KEY_F11},
    {Key::F12, GLFW_KEY_F12},           {Key::LeftControl, GLFW_KEY_LEFT_CONTROL}, {Key::LeftAlt, GLFW_KEY_LEFT_ALT},
    {Key::LeftSuper, GLFW_KEY_LEFT_SUPER}, {Key::RightControl, GLFW_KEY_RIGHT_CONTROL},
    {Key::RightAlt, GLFW_KEY_RIGHT_ALT}, {Key::RightSuper, GLFW_KEY_RIGHT_SUPER},
};

TEST_F(Input, AddedKeysAreTranslatedOneToOneOnEveryLayout)
{
    // A layout that names some of these codes like letters, and one whose
    // letters are not Latin: the added keys keep their own codes either way.
    std::map<int, std::string> misleading = usLayout();
    // Escape and F1 print characters that belong to other members, and Tab has no scancode, which
    // for a letter key would mean no binding. The fixed members must ignore all of this.
    misleading[GLFW_KEY_ESCAPE] = "e";
    misleading[GLFW_KEY_F1] = "1";
    misleading[GLFW_KEY_TAB] = "";  // no scancode at all
    std::map<int, std::string> nonLatin = usLayout();
    for (int code = GLFW_KEY_A; code <= GLFW_KEY_Z; ++code)
        nonLatin[code] = "ж";
    for (const auto& layout : {usLayout(), misleading, nonLatin}) {
        useLayout(layout);
        // Defined anew under each layout, with two fixed keys that every layout can reach.
        InputManager::createAction("added-keys", velmora::Hold, {Key::Escape, Key::F12});
        for (const auto& [key, code] : addedKeys) {
            EXPECT_EQ(InputManager::glfwCodeOf(key), code) << code;
            // Press and release fall into one frame, so both edges are visible together while the
            // key itself is already up again.
            press(code);
            EXPECT_TRUE(InputManager::isKeyDown(key)) << code;
            EXPECT_TRUE(InputManager::wasKeyPressed(key)) << code;
            release(code);
            EXPECT_FALSE(InputManager::isKeyDown(key)) << code;
            EXPECT_TRUE(InputManager::wasKeyReleased(key)) << code;
        }
        // The layout's names still bind the letters they print.
        if (&layout == &misleading) {
            EXPECT_EQ(InputManager::glfwCodeOf(Key::E), GLFW_KEY_E);
            EXPECT_EQ(InputManager::glfwCodeOf(Key::Num1), GLFW_KEY_1);
        }
        // Drops the edges the loop left behind, so the action check starts from a clean frame with
        // all added keys up.
        InputManager::beginFrame();
        press(GLFW_KEY_ESCAPE);
        EXPECT_TRUE(InputManager::isActionActive("added-keys"));
        release(GLFW_KEY_ESCAPE);
        EXPECT_FALSE(InputManager::isActionActive("added-keys"));
        InputManager::beginFrame();
    }
}

TEST_F(Input, MouseButtonsFollowTheKeysEdgeRules)
{
    // Reads the three answers in a set order: down, pressed, released. The expected lists in the
    // cases below follow it.
    const auto states = [](MouseButton button) {
        return std::vector<bool>{InputManager::isMouseDown(button), InputManager::wasMousePressed(button),
                                 InputManager::wasMouseReleased(button)};
    };
    const auto event = [](int button, int action) { InputManager::onMouseButtonEvent(nullptr, button, action, 0); };
    struct Case {
        const char* what;
        std::vector<std::pair<int, int>> events;  // (GLFW button, action) within one poll
        std::vector<bool> right;                  // down, pressed, released of MouseButton::Right afterwards
        std::vector<bool> rightNextFrame;
    };
    // A click inside one poll must not get lost: the button is up again, but both edges show,
    // giving {false, true, true}. In the last case, button 4, the number past the last button and
    // -1 are events for no member and are ignored.
    const Case cases[] = {
        {"press", {{GLFW_MOUSE_BUTTON_RIGHT, GLFW_PRESS}}, {true, true, false}, {true, false, false}},
        {"click within one poll", {{GLFW_MOUSE_BUTTON_RIGHT, GLFW_PRESS}, {GLFW_MOUSE_BUTTON_RIGHT, GLFW_RELEASE}},
         {false, true, true}, {false, false, false}},
        {"repeat values and other buttons change nothing",
         {{GLFW_MOUSE_BUTTON_RIGHT, GLFW_REPEAT}, {GLFW_MOUSE_BUTTON_RIGHT, 7}, {GLFW_MOUSE_BUTTON_4, GLFW_PRESS},
          {GLFW_MOUSE_BUTTON_LAST + 1, GLFW_PRESS}, {-1, GLFW_PRESS}},
         {false, false, false}, {false, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& [button, action] : c.events)
            event(button, action);
        EXPECT_EQ(states(MouseButton::Right), c.right);
        EXPECT_EQ(states(MouseButton::Left), (std::vector<bool>{false, false, false}));
        // The pressed and released edges last one frame, while down stays as the events left it.
        // That is why a press gives {true, true, false} and then {true, false, false}.
        InputManager::beginFrame();
        EXPECT_EQ(states(MouseButton::Right), c.rightNextFrame);
        // The press case leaves the button down, so it is let go, and the edge of that release
        // dropped, before the next case.
        event(GLFW_MOUSE_BUTTON_RIGHT, GLFW_RELEASE);
        InputManager::beginFrame();
    }
    // A value that names no button is the caller's mistake, not "up".
    for (const int value : {3, 7, -1, 1000}) {
        EXPECT_THROW(InputManager::isMouseDown(static_cast<MouseButton>(value)), std::invalid_argument);
        EXPECT_THROW(InputManager::wasMousePressed(static_cast<MouseButton>(value)), std::invalid_argument);
        EXPECT_THROW(InputManager::wasMouseReleased(static_cast<MouseButton>(value)), std::invalid_argument);
    }
}

TEST_F(Input, PointerMovementAndWheelAreSummedOverOnePoll)
{
    // Gives the pointer a known start, and beginFrame then opens the frame in which the movement
    // is summed.
    InputManager::placeCursor(100, 50);
    InputManager::beginFrame();
    InputManager::onCursorEvent(nullptr, 110, 45);
    InputManager::onCursorEvent(nullptr, 130.5, 60);
    InputManager::onScrollEvent(nullptr, 0, 1);
    InputManager::onScrollEvent(nullptr, -0.5, 2);
    EXPECT_EQ(InputManager::getMousePos().x, 130.5f);
    EXPECT_EQ(InputManager::getMousePos().y, 60.0f);
    // The steps add up to the distance from the start: 10 + 20.5 = 30.5 across and -5 + 15 = 10
    // down. The wheel adds up likewise, 1 + 2 = 3. These numbers are exact as floats, so plain
    // equality will do.
    EXPECT_EQ(InputManager::getMouseDelta().x, 30.5f);
    EXPECT_EQ(InputManager::getMouseDelta().y, 10.0f);
    EXPECT_EQ(InputManager::getScroll().x, -0.5f);
    EXPECT_EQ(InputManager::getScroll().y, 3.0f);
    // The next frame forgets the movement and the wheel, not the position.
    InputManager::beginFrame();
    EXPECT_EQ(InputManager::getMouseDelta().x, 0.0f);
    EXPECT_EQ(InputManager::getMouseDelta().y, 0.0f);
    EXPECT_EQ(InputManager::getScroll().y, 0.0f);
    EXPECT_EQ(InputManager::getMousePos().x, 130.5f);
    // A new window places the pointer without a movement.
    InputManager::placeCursor(5, 5);
    EXPECT_EQ(InputManager::getMouseDelta().x, 0.0f);
    InputManager::onCursorEvent(nullptr, 4, 8);
    EXPECT_EQ(InputManager::getMouseDelta().x, -1.0f);
    EXPECT_EQ(InputManager::getMouseDelta().y, 3.0f);
}

TEST_F(Input, TypedTextIsTheLatestPollsCharactersAsUtf8)
{
    // One poll's character events and the bytes they should add up to. As an example, 0xE9 needs
    // two bytes: its upper bits give 0xC3 and its lower six give 0xA9.
    struct Case {
        const char* what;
        std::vector<unsigned int> codepoints;
        std::string text;
    };
    // The rejected values sit on the edges of the gaps: 0x7F and 0x9F end the control ranges,
    // 0xD800 and 0xDFFF bound the surrogates, and 0x110000 is one past the last code point. The
    // letters around them show that the rest of the text survives.
    const Case cases[] = {
        {"ASCII, in order", {'N', 'a', 'm', 'e', ' ', '1'}, "Name 1"},
        {"two, three and four bytes", {0xE9, 0x20AC, 0x65E5, 0x1F600}, "\xC3\xA9\xE2\x82\xAC\xE6\x97\xA5\xF0\x9F\x98\x80"},
        {"the last code point there is", {0x10FFFF}, "\xF4\x8F\xBF\xBF"},
        {"control characters are left out, as GLFW leaves them out", {'a', '\n', 0x7F, 0x85, 0x9F, 'b'}, "ab"},
        {"what cannot be text is left out", {0xD800, 0xDFFF, 0x110000, 0xFFFFFFFF, 'c'}, "c"},
        {"no characters", {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (unsigned int codepoint : c.codepoints)
            InputManager::onCharEvent(nullptr, codepoint);
        EXPECT_EQ(InputManager::getTypedText(), c.text);
        // Starting a frame empties the text, which also lets the next case begin with nothing.
        InputManager::beginFrame();
        EXPECT_EQ(InputManager::getTypedText(), "");
    }
    // A poll far longer than the room kept for it still arrives whole.
    std::string expected;
    // All 5000 characters arrive without a beginFrame between them. Each is one byte in UTF-8, so
    // the expected string can be built by plain appending.
    for (int i = 0; i < 5000; ++i) {
        InputManager::onCharEvent(nullptr, 'a' + i % 26);
        expected.push_back(static_cast<char>('a' + i % 26));
    }
    EXPECT_EQ(InputManager::getTypedText(), expected);
}

// Keys and buttons feed the same named actions. The steps build on each other: which buttons are
// down and which actions are held carries over from one block to the next, so their order matters.
TEST_F(Input, MouseActionsShareTheTriggerRulesAndTheNameWithKeys)
{
    const auto click = [](int button, int action) { InputManager::onMouseButtonEvent(nullptr, button, action, 0); };
    // Left serves two actions, so one click drives "m-shoot" with its press and "m-drop" with its
    // release.
    InputManager::createMouseAction("m-shoot", velmora::Press, {MouseButton::Left});
    InputManager::createMouseAction("m-aim", velmora::Hold, {MouseButton::Right, MouseButton::Middle});
    InputManager::createMouseAction("m-drop", velmora::Release, {MouseButton::Left});
    const auto active = [] {
        return std::vector<bool>{InputManager::isActionActive("m-shoot"), InputManager::isActionActive("m-aim"),
                                 InputManager::isActionActive("m-drop")};
    };
    EXPECT_EQ(active(), (std::vector<bool>{false, false, false}));
    click(GLFW_MOUSE_BUTTON_LEFT, GLFW_PRESS);
    click(GLFW_MOUSE_BUTTON_RIGHT, GLFW_PRESS);
    EXPECT_EQ(active(), (std::vector<bool>{true, true, false}));
    // The Press action ends with its frame, while "m-aim" goes on because Right has not been let
    // go.
    InputManager::beginFrame();
    EXPECT_EQ(active(), (std::vector<bool>{false, true, false}));
    // Hold: the latest press or release among its buttons decides.
    click(GLFW_MOUSE_BUTTON_MIDDLE, GLFW_PRESS);
    // Right is still down, yet the release of Middle ends "m-aim": the action follows the latest
    // event and does not count how many of its buttons are held.
    click(GLFW_MOUSE_BUTTON_MIDDLE, GLFW_RELEASE);
    click(GLFW_MOUSE_BUTTON_LEFT, GLFW_RELEASE);
    EXPECT_EQ(active(), (std::vector<bool>{false, false, true}));
    InputManager::beginFrame();

    // One action on a key and a button: create_action sets its keys,
    // create_mouse_action its buttons, each keeping the other's and the state.
    InputManager::createAction("m-fire", velmora::Press, {Key::Space});
    InputManager::createMouseAction("m-fire", velmora::Press, {MouseButton::Left});
    press(GLFW_KEY_SPACE);
    EXPECT_TRUE(InputManager::isActionActive("m-fire"));
    // Ends the activity that Space caused, so the next check can be met by the button alone.
    InputManager::beginFrame();
    click(GLFW_MOUSE_BUTTON_LEFT, GLFW_PRESS);
    EXPECT_TRUE(InputManager::isActionActive("m-fire"));
    // Replaces the key Space by F and the trigger by Hold. Left was pressed just before and is
    // still down, so the action reads as held until Left is released.
    InputManager::createAction("m-fire", velmora::Hold, {Key::F});  // buttons stay, state stays
    EXPECT_TRUE(InputManager::isActionActive("m-fire"));
    click(GLFW_MOUSE_BUTTON_LEFT, GLFW_RELEASE);
    EXPECT_FALSE(InputManager::isActionActive("m-fire"));
    InputManager::createMouseAction("m-fire", velmora::Hold, {});  // no buttons: only F now
    // Left no longer belongs to "m-fire", so this press does nothing for it. It also leaves Left
    // down for the end of the test.
    click(GLFW_MOUSE_BUTTON_LEFT, GLFW_PRESS);
    EXPECT_FALSE(InputManager::isActionActive("m-fire"));
    press(GLFW_KEY_F);
    EXPECT_TRUE(InputManager::isActionActive("m-fire"));

    // A trigger or button that is no member: refused, nothing created.
    EXPECT_THROW(InputManager::createMouseAction("m-bad", static_cast<velmora::InputTrigger>(3), {MouseButton::Left}),
                 std::invalid_argument);
    // One valid button does not save the call: a single bad value in the list refuses it as a
    // whole, and the lookup below confirms that "m-bad" was never made.
    EXPECT_THROW(InputManager::createMouseAction("m-bad", velmora::Press, {MouseButton::Left, static_cast<MouseButton>(5)}),
                 std::invalid_argument);
    EXPECT_THROW(InputManager::isActionActive("m-bad"), std::runtime_error);
    // Here the name already exists, so the refused call must also leave the earlier definition in
    // place.
    EXPECT_THROW(InputManager::createMouseAction("m-shoot", velmora::Hold, {static_cast<MouseButton>(-1)}),
                 std::invalid_argument);
    InputManager::beginFrame();
    // Left is still down from before, so it is released first to make the press that follows a
    // fresh one.
    click(GLFW_MOUSE_BUTTON_LEFT, GLFW_RELEASE);
    click(GLFW_MOUSE_BUTTON_LEFT, GLFW_PRESS);
    EXPECT_TRUE(InputManager::isActionActive("m-shoot"));  // still Press on Left
}

} // namespace
