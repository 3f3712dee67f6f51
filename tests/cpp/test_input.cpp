// InputManager: the key map built from made-up keyboard layouts, and key and
// action state driven by key events fed straight into the callback.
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

int fakeScancode(int code)
{
    const auto found = g_Layout.find(code);
    return found != g_Layout.end() && found->second.empty() ? -1 : code + 1000;
}

const char* fakeName(int code, int scancode)
{
    EXPECT_EQ(scancode, code + 1000);
    const auto found = g_Layout.find(code);
    return found == g_Layout.end() ? nullptr : found->second.c_str();
}

std::map<int, std::string> usLayout()
{
    std::map<int, std::string> layout;
    for (char c = 'a'; c <= 'z'; ++c)
        layout[c - 'a' + GLFW_KEY_A] = std::string(1, c);
    for (char c = '0'; c <= '9'; ++c)
        layout[c - '0' + GLFW_KEY_0] = std::string(1, c);
    layout[GLFW_KEY_MINUS] = "-";
    return layout;
}

void useLayout(std::map<int, std::string> layout)
{
    g_Layout = std::move(layout);
    InputManager::buildKeyMap(fakeScancode, fakeName);
}

void press(int code) { InputManager::onKeyEvent(nullptr, code, 0, GLFW_PRESS, 0); }
void release(int code) { InputManager::onKeyEvent(nullptr, code, 0, GLFW_RELEASE, 0); }
void repeat(int code) { InputManager::onKeyEvent(nullptr, code, 0, GLFW_REPEAT, 0); }

class Input : public ::testing::Test {
protected:
    void SetUp() override
    {
        useLayout(usLayout());
        InputManager::beginFrame();
    }
    // The state is process-wide: leave every key up and no edges behind.
    void TearDown() override
    {
        useLayout(usLayout());
        for (int code = GLFW_KEY_SPACE; code <= GLFW_KEY_LAST; ++code)
            release(code);
        InputManager::beginFrame();
    }
};

struct LayoutCase {
    const char* what;
    std::map<int, std::string> changes;         // applied over the US layout
    std::vector<std::pair<Key, int>> expected;  // member -> bound code (-1: none)
};

TEST_F(Input, KeyMapFollowsThePrintedCharacter)
{
    std::map<int, std::string> cyrillic;
    const char* letters[] = {"ф", "и", "с", "в", "у", "а", "п", "р", "ш", "о", "л", "д", "ь",
                             "т", "щ", "з", "й", "к", "ы", "е", "г", "м", "ц", "ч", "н", "я"};
    for (int i = 0; i < 26; ++i)
        cyrillic[GLFW_KEY_A + i] = letters[i];
    std::map<int, std::string> keypad;
    for (int i = 0; i < 10; ++i)
        keypad[GLFW_KEY_KP_0 + i] = std::string(1, static_cast<char>('0' + i));

    std::map<int, std::string> arrowsNamedLikeLetters = {
        {GLFW_KEY_LEFT, "l"}, {GLFW_KEY_SPACE, "s"}, {GLFW_KEY_L, "?"}, {GLFW_KEY_S, "?"}};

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
        std::map<int, std::string> layout = usLayout();
        for (const auto& [code, name] : layoutCase.changes)
            layout[code] = name;
        useLayout(layout);
        for (const auto& [key, code] : layoutCase.expected) {
            EXPECT_EQ(InputManager::glfwCodeOf(key), code) << static_cast<int>(key);
            Key back{};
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
    g_Layout = {{GLFW_KEY_SPACE - 1, "a"}, {GLFW_KEY_LAST + 1, "b"}};
    InputManager::buildKeyMap(fakeScancode, fakeName);
    EXPECT_EQ(InputManager::glfwCodeOf(Key::A), -1);
    EXPECT_EQ(InputManager::glfwCodeOf(Key::B), -1);
    EXPECT_EQ(InputManager::glfwCodeOf(Key::Space), GLFW_KEY_SPACE);
}

TEST_F(Input, KeysFollowTheLayout)
{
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

TEST_F(Input, NonLatinLayoutLeavesLettersDeadButFixedKeysWork)
{
    std::map<int, std::string> layout = usLayout();
    for (int code = GLFW_KEY_A; code <= GLFW_KEY_Z; ++code)
        layout[code] = "ж";
    useLayout(layout);
    InputManager::createAction("nonlatin-letters", velmora::Hold, {Key::A, Key::Z});
    for (int code = GLFW_KEY_A; code <= GLFW_KEY_Z; ++code)
        press(code);
    for (int value = static_cast<int>(Key::A); value <= static_cast<int>(Key::Z); ++value) {
        EXPECT_FALSE(InputManager::isKeyDown(static_cast<Key>(value)));
        EXPECT_FALSE(InputManager::wasKeyPressed(static_cast<Key>(value)));
    }
    EXPECT_FALSE(InputManager::isActionActive("nonlatin-letters"));

    for (const Key key : {Key::Space, Key::Left, Key::Right, Key::Up, Key::Down, Key::LeftShift, Key::RightShift}) {
        press(static_cast<int>(key));
        EXPECT_TRUE(InputManager::isKeyDown(key)) << static_cast<int>(key);
    }
}

TEST_F(Input, TwoCodesWithOneNameDriveOneKeyButOnlyTheMappedCodeDrivesActions)
{
    std::map<int, std::string> layout = usLayout();
    layout[GLFW_KEY_KP_0] = "0";
    useLayout(layout);
    InputManager::createAction("keypad-zero", velmora::Press, {Key::Num0});

    press(GLFW_KEY_0);
    EXPECT_TRUE(InputManager::isKeyDown(Key::Num0));
    EXPECT_TRUE(InputManager::wasKeyPressed(Key::Num0));
    EXPECT_FALSE(InputManager::isActionActive("keypad-zero"));
    release(GLFW_KEY_0);
    EXPECT_FALSE(InputManager::isKeyDown(Key::Num0));
    EXPECT_TRUE(InputManager::wasKeyReleased(Key::Num0));

    InputManager::beginFrame();
    press(GLFW_KEY_KP_0);
    EXPECT_TRUE(InputManager::isKeyDown(Key::Num0));
    EXPECT_TRUE(InputManager::isActionActive("keypad-zero"));
}

TEST_F(Input, RepeatsChangeNothingAndEdgesLastOneFrame)
{
    InputManager::createAction("repeat-press", velmora::Press, {Key::D});
    press(GLFW_KEY_D);
    EXPECT_TRUE(InputManager::wasKeyPressed(Key::D));
    EXPECT_TRUE(InputManager::isActionActive("repeat-press"));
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

TEST_F(Input, ActionStateAcrossRedefinitionAndUnusualKeyLists)
{
    // A Hold action created while its key is already down waits for a press.
    press(GLFW_KEY_H);
    InputManager::createAction("late-hold", velmora::Hold, {Key::H});
    EXPECT_FALSE(InputManager::isActionActive("late-hold"));
    InputManager::beginFrame();
    press(GLFW_KEY_H);
    EXPECT_TRUE(InputManager::isActionActive("late-hold"));

    // Redefined with another trigger, the name keeps its state.
    InputManager::createAction("late-hold", velmora::Press, {Key::J});
    EXPECT_TRUE(InputManager::isActionActive("late-hold"));  // pressed in this frame
    InputManager::beginFrame();
    EXPECT_FALSE(InputManager::isActionActive("late-hold"));
    InputManager::createAction("late-hold", velmora::Hold, {Key::J});
    EXPECT_TRUE(InputManager::isActionActive("late-hold"));  // still held from H
    release(GLFW_KEY_H);                                     // H is no longer in it
    EXPECT_TRUE(InputManager::isActionActive("late-hold"));

    // Empty lists, keys the layout lacks and values that are no member
    // match no event and raise nothing.
    std::map<int, std::string> layout = usLayout();
    layout.erase(GLFW_KEY_K);
    useLayout(layout);
    InputManager::createAction("empty", velmora::Press, {});
    InputManager::createAction("unbound", velmora::Press, {Key::K, static_cast<Key>(1000), Key::K});
    for (int code = GLFW_KEY_SPACE; code <= GLFW_KEY_LAST; ++code)
        press(code);
    EXPECT_FALSE(InputManager::isActionActive("empty"));
    EXPECT_FALSE(InputManager::isActionActive("unbound"));
    EXPECT_FALSE(InputManager::isKeyDown(static_cast<Key>(1000)));
}

TEST_F(Input, UnknownActionRaisesEveryTimeAndIsNotCreated)
{
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            InputManager::isActionActive("never made");
            FAIL() << "no exception";
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), "Input action: never made does not exist.");
        }
        InputManager::createAction("made " + std::to_string(attempt), velmora::Hold, {Key::Space});
    }
}

} // namespace
