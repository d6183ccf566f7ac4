// SDL -> raylib code tables and the text decoder, without a window.
#include <SDL_gamecontroller.h>
#include <SDL_mouse.h>
#include <SDL_scancode.h>
#include <gtest/gtest.h>

#include "platform/input_map.h"
#include "platform/raylib.h"

using namespace platform;

// Scancodes are SDL's physical key positions; the last four cases show that unmapped keys,
// negative codes and SDL_NUM_SCANCODES itself all give KEY_NULL, so the lookup is bounded at both
// ends.
TEST(InputMap, KeysFollowPhysicalPositions) {
    struct Case {
        int scancode;
        int key;
    } cases[] = {
        {SDL_SCANCODE_A, KEY_A},           {SDL_SCANCODE_Z, KEY_Z},
        {SDL_SCANCODE_W, KEY_W},           {SDL_SCANCODE_0, KEY_ZERO},
        {SDL_SCANCODE_1, KEY_ONE},         {SDL_SCANCODE_9, KEY_NINE},
        {SDL_SCANCODE_ESCAPE, KEY_ESCAPE}, {SDL_SCANCODE_RETURN, KEY_ENTER},
        {SDL_SCANCODE_KP_ENTER, KEY_KP_ENTER}, {SDL_SCANCODE_BACKSPACE, KEY_BACKSPACE},
        {SDL_SCANCODE_SPACE, KEY_SPACE},   {SDL_SCANCODE_TAB, KEY_TAB},
        {SDL_SCANCODE_UP, KEY_UP},         {SDL_SCANCODE_DOWN, KEY_DOWN},
        {SDL_SCANCODE_LEFT, KEY_LEFT},     {SDL_SCANCODE_RIGHT, KEY_RIGHT},
        {SDL_SCANCODE_F1, KEY_F1},         {SDL_SCANCODE_F11, KEY_F11},
        {SDL_SCANCODE_F12, KEY_F12},       {SDL_SCANCODE_LSHIFT, KEY_LEFT_SHIFT},
        {SDL_SCANCODE_RSHIFT, KEY_RIGHT_SHIFT}, {SDL_SCANCODE_RCTRL, KEY_RIGHT_CONTROL},
        {SDL_SCANCODE_LALT, KEY_LEFT_ALT}, {SDL_SCANCODE_GRAVE, KEY_GRAVE},
        {SDL_SCANCODE_KP_0, KEY_KP_0},     {SDL_SCANCODE_KP_9, KEY_KP_9},
        {SDL_SCANCODE_KP_MINUS, KEY_KP_SUBTRACT}, {SDL_SCANCODE_EQUALS, KEY_EQUAL},
        {SDL_SCANCODE_APOSTROPHE, KEY_APOSTROPHE}, {SDL_SCANCODE_PAGEDOWN, KEY_PAGE_DOWN},
        {SDL_SCANCODE_UNKNOWN, KEY_NULL},  {SDL_SCANCODE_VOLUMEUP, KEY_NULL},
        {-1, KEY_NULL},                    {SDL_NUM_SCANCODES, KEY_NULL},
    };
    // The scancode is streamed into each failure message so a bad row can be found in the table.
    for (const Case& c : cases) EXPECT_EQ(KeyFromScancode(c.scancode), c.key) << "scancode " << c.scancode;
}

TEST(InputMap, MouseButtons) {
    EXPECT_EQ(MouseButtonFromSdl(SDL_BUTTON_LEFT), MOUSE_BUTTON_LEFT);
    EXPECT_EQ(MouseButtonFromSdl(SDL_BUTTON_RIGHT), MOUSE_BUTTON_RIGHT);
    EXPECT_EQ(MouseButtonFromSdl(SDL_BUTTON_MIDDLE), MOUSE_BUTTON_MIDDLE);
    // SDL's extra buttons X1 and X2 map to raylib's side and extra buttons; a button number SDL
    // does not define gives -1.
    EXPECT_EQ(MouseButtonFromSdl(SDL_BUTTON_X1), MOUSE_BUTTON_SIDE);
    EXPECT_EQ(MouseButtonFromSdl(SDL_BUTTON_X2), MOUSE_BUTTON_EXTRA);
    EXPECT_EQ(MouseButtonFromSdl(9), -1);
}

// SDL names face buttons after their labels and raylib after their position, so A, the bottom face
// button, becomes RIGHT_FACE_DOWN and the d-pad is the left face; MISC1 and INVALID have no raylib
// button.
TEST(InputMap, GamepadButtonsUseRaylibsLayout) {
    struct Case {
        int sdl;
        int button;
    } cases[] = {
        {SDL_CONTROLLER_BUTTON_A, GAMEPAD_BUTTON_RIGHT_FACE_DOWN},
        {SDL_CONTROLLER_BUTTON_B, GAMEPAD_BUTTON_RIGHT_FACE_RIGHT},
        {SDL_CONTROLLER_BUTTON_X, GAMEPAD_BUTTON_RIGHT_FACE_LEFT},
        {SDL_CONTROLLER_BUTTON_Y, GAMEPAD_BUTTON_RIGHT_FACE_UP},
        {SDL_CONTROLLER_BUTTON_BACK, GAMEPAD_BUTTON_MIDDLE_LEFT},
        {SDL_CONTROLLER_BUTTON_GUIDE, GAMEPAD_BUTTON_MIDDLE},
        {SDL_CONTROLLER_BUTTON_START, GAMEPAD_BUTTON_MIDDLE_RIGHT},
        {SDL_CONTROLLER_BUTTON_LEFTSTICK, GAMEPAD_BUTTON_LEFT_THUMB},
        {SDL_CONTROLLER_BUTTON_RIGHTSTICK, GAMEPAD_BUTTON_RIGHT_THUMB},
        {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, GAMEPAD_BUTTON_LEFT_TRIGGER_1},
        {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, GAMEPAD_BUTTON_RIGHT_TRIGGER_1},
        {SDL_CONTROLLER_BUTTON_DPAD_UP, GAMEPAD_BUTTON_LEFT_FACE_UP},
        {SDL_CONTROLLER_BUTTON_DPAD_DOWN, GAMEPAD_BUTTON_LEFT_FACE_DOWN},
        {SDL_CONTROLLER_BUTTON_DPAD_LEFT, GAMEPAD_BUTTON_LEFT_FACE_LEFT},
        {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, GAMEPAD_BUTTON_LEFT_FACE_RIGHT},
        {SDL_CONTROLLER_BUTTON_MISC1, GAMEPAD_BUTTON_UNKNOWN},
        {SDL_CONTROLLER_BUTTON_INVALID, GAMEPAD_BUTTON_UNKNOWN},
    };
    for (const Case& c : cases) EXPECT_EQ(GamepadButtonFromSdl(c.sdl), c.button) << "SDL button " << c.sdl;
}

TEST(InputMap, GamepadAxes) {
    EXPECT_EQ(GamepadAxisFromSdl(SDL_CONTROLLER_AXIS_LEFTX), GAMEPAD_AXIS_LEFT_X);
    EXPECT_EQ(GamepadAxisFromSdl(SDL_CONTROLLER_AXIS_RIGHTY), GAMEPAD_AXIS_RIGHT_Y);
    EXPECT_EQ(GamepadAxisFromSdl(SDL_CONTROLLER_AXIS_TRIGGERLEFT), GAMEPAD_AXIS_LEFT_TRIGGER);
    EXPECT_EQ(GamepadAxisFromSdl(SDL_CONTROLLER_AXIS_TRIGGERRIGHT), GAMEPAD_AXIS_RIGHT_TRIGGER);
    // An axis SDL marks invalid maps to -1, as an unknown mouse button does.
    EXPECT_EQ(GamepadAxisFromSdl(SDL_CONTROLLER_AXIS_INVALID), -1);

    // Raw values are SDL's signed 16-bit axis readings. Sticks scale to -1..1, so 16384 gives
    // about 0.5; triggers, which SDL reports from 0 up, are stretched so that 0 is -1 and 32767 is
    // 1, which puts 16384 near 0 and a stray -5 within tolerance of -1.
    struct Case {
        int axis, raw;
        float value;
    } cases[] = {
        {GAMEPAD_AXIS_LEFT_X, 0, 0},           {GAMEPAD_AXIS_LEFT_X, 32767, 1},
        {GAMEPAD_AXIS_LEFT_Y, -32768, -1},     {GAMEPAD_AXIS_RIGHT_X, 16384, 0.5f},
        {GAMEPAD_AXIS_LEFT_TRIGGER, 0, -1},    {GAMEPAD_AXIS_LEFT_TRIGGER, 32767, 1},
        {GAMEPAD_AXIS_RIGHT_TRIGGER, 16384, 0}, {GAMEPAD_AXIS_RIGHT_TRIGGER, -5, -1},
    };
    for (const Case& c : cases) EXPECT_NEAR(GamepadAxisValue(c.axis, c.raw), c.value, 1e-3f);

    // A stick reading of 0.05 is treated as drift and zeroed while 0.2 passes unchanged, so the
    // cut-off lies somewhere between the two.
    EXPECT_EQ(GamepadAxisWithDrift(GAMEPAD_AXIS_LEFT_X, 0.05f), 0.0f);
    EXPECT_EQ(GamepadAxisWithDrift(GAMEPAD_AXIS_LEFT_Y, -0.2f), -0.2f);
    EXPECT_EQ(GamepadAxisWithDrift(GAMEPAD_AXIS_LEFT_TRIGGER, 0.05f), 0.05f);  // triggers keep their travel
}

// Each invalid or cut-short sequence becomes one U+FFFD, and decoding resumes at the next byte
// that can start a character instead of swallowing it.
TEST(InputMap, Utf8DecodesTypedText) {
    struct Case {
        const char* text;
        std::vector<int> codepoints;
    } cases[] = {
        {"AZ", {'A', 'Z'}},
        {"\xC3\xA9", {0xE9}},                          // é
        {"\xE2\x82\xAC!", {0x20AC, '!'}},               // €!
        {"\xF0\x9F\x98\x80", {0x1F600}},               // emoji
        {"\xC3", {0xFFFD}},                            // cut short
        {"\xC3" "A", {0xFFFD, 'A'}},                   // resynchronises on the next lead byte
        {"\xC0\xAF", {0xFFFD}},                        // overlong slash
        {"\xFF" "b", {0xFFFD, 'b'}},
    };
    for (const Case& c : cases) {
        // out has room for eight code points, more than any case needs, and only the first n
        // returned are compared.
        int out[8] = {};
        int n = DecodeUtf8(c.text, out, 8);
        EXPECT_EQ(std::vector<int>(out, out + n), c.codepoints) << c.text;
    }
    // Six ASCII bytes go into room for two: the return value counts what was written, not how much
    // text there was.
    int out[2] = {};
    EXPECT_EQ(DecodeUtf8("abcdef", out, 2), 2);  // never writes past the room it is given
}
