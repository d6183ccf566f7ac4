// SDL code -> raylib code tables. Keys follow the physical position (SDL scancodes),
// like GLFW's key tokens, so W A S D stay in place on any keyboard layout.
#include "platform/input_map.h"

#include <SDL_gamecontroller.h>
#include <SDL_mouse.h>
#include <SDL_scancode.h>

#include <array>

#include "platform/raylib.h"

namespace platform {
namespace {

// Built at compile time; every scancode not assigned below stays 0, which is KEY_NULL.
constexpr std::array<short, SDL_NUM_SCANCODES> BuildKeyTable() {
    std::array<short, SDL_NUM_SCANCODES> t{};
    // Letters, digits, F keys and keypad digits are consecutive in both enumerations, so one
    // offset loop covers each run, e.g. SDL_SCANCODE_A + 2 maps to KEY_A + 2, KEY_C (67).
    for (int i = 0; i < 26; i++) t[SDL_SCANCODE_A + i] = (short)(KEY_A + i);
    // SDL places 0 after 9 while raylib places KEY_ZERO before KEY_ONE, so the loops cover 1..9
    // and 0 is assigned on its own; the keypad is handled the same way.
    for (int i = 0; i < 9; i++) t[SDL_SCANCODE_1 + i] = (short)(KEY_ONE + i);
    t[SDL_SCANCODE_0] = KEY_ZERO;
    for (int i = 0; i < 12; i++) t[SDL_SCANCODE_F1 + i] = (short)(KEY_F1 + i);
    for (int i = 0; i < 9; i++) t[SDL_SCANCODE_KP_1 + i] = (short)(KEY_KP_1 + i);
    t[SDL_SCANCODE_KP_0] = KEY_KP_0;
    t[SDL_SCANCODE_RETURN] = KEY_ENTER;
    t[SDL_SCANCODE_ESCAPE] = KEY_ESCAPE;
    t[SDL_SCANCODE_BACKSPACE] = KEY_BACKSPACE;
    t[SDL_SCANCODE_TAB] = KEY_TAB;
    t[SDL_SCANCODE_SPACE] = KEY_SPACE;
    t[SDL_SCANCODE_MINUS] = KEY_MINUS;
    t[SDL_SCANCODE_EQUALS] = KEY_EQUAL;
    t[SDL_SCANCODE_LEFTBRACKET] = KEY_LEFT_BRACKET;
    t[SDL_SCANCODE_RIGHTBRACKET] = KEY_RIGHT_BRACKET;
    t[SDL_SCANCODE_BACKSLASH] = KEY_BACKSLASH;
    t[SDL_SCANCODE_SEMICOLON] = KEY_SEMICOLON;
    t[SDL_SCANCODE_APOSTROPHE] = KEY_APOSTROPHE;
    t[SDL_SCANCODE_GRAVE] = KEY_GRAVE;
    t[SDL_SCANCODE_COMMA] = KEY_COMMA;
    t[SDL_SCANCODE_PERIOD] = KEY_PERIOD;
    t[SDL_SCANCODE_SLASH] = KEY_SLASH;
    t[SDL_SCANCODE_CAPSLOCK] = KEY_CAPS_LOCK;
    t[SDL_SCANCODE_PRINTSCREEN] = KEY_PRINT_SCREEN;
    t[SDL_SCANCODE_SCROLLLOCK] = KEY_SCROLL_LOCK;
    t[SDL_SCANCODE_PAUSE] = KEY_PAUSE;
    t[SDL_SCANCODE_INSERT] = KEY_INSERT;
    t[SDL_SCANCODE_HOME] = KEY_HOME;
    t[SDL_SCANCODE_PAGEUP] = KEY_PAGE_UP;
    t[SDL_SCANCODE_DELETE] = KEY_DELETE;
    t[SDL_SCANCODE_END] = KEY_END;
    t[SDL_SCANCODE_PAGEDOWN] = KEY_PAGE_DOWN;
    t[SDL_SCANCODE_RIGHT] = KEY_RIGHT;
    t[SDL_SCANCODE_LEFT] = KEY_LEFT;
    t[SDL_SCANCODE_DOWN] = KEY_DOWN;
    t[SDL_SCANCODE_UP] = KEY_UP;
    t[SDL_SCANCODE_NUMLOCKCLEAR] = KEY_NUM_LOCK;
    t[SDL_SCANCODE_KP_DIVIDE] = KEY_KP_DIVIDE;
    t[SDL_SCANCODE_KP_MULTIPLY] = KEY_KP_MULTIPLY;
    t[SDL_SCANCODE_KP_MINUS] = KEY_KP_SUBTRACT;
    t[SDL_SCANCODE_KP_PLUS] = KEY_KP_ADD;
    t[SDL_SCANCODE_KP_ENTER] = KEY_KP_ENTER;
    t[SDL_SCANCODE_KP_PERIOD] = KEY_KP_DECIMAL;
    t[SDL_SCANCODE_KP_EQUALS] = KEY_KP_EQUAL;
    t[SDL_SCANCODE_APPLICATION] = KEY_KB_MENU;
    t[SDL_SCANCODE_LCTRL] = KEY_LEFT_CONTROL;
    t[SDL_SCANCODE_LSHIFT] = KEY_LEFT_SHIFT;
    t[SDL_SCANCODE_LALT] = KEY_LEFT_ALT;
    t[SDL_SCANCODE_LGUI] = KEY_LEFT_SUPER;
    t[SDL_SCANCODE_RCTRL] = KEY_RIGHT_CONTROL;
    t[SDL_SCANCODE_RSHIFT] = KEY_RIGHT_SHIFT;
    t[SDL_SCANCODE_RALT] = KEY_RIGHT_ALT;
    t[SDL_SCANCODE_RGUI] = KEY_RIGHT_SUPER;
    return t;
}

constexpr std::array<short, SDL_NUM_SCANCODES> kKeys = BuildKeyTable();

// Indexed by SDL_GameControllerButton from A (0) to DPAD_RIGHT in SDL's order; the trailing
// comments name the SDL button of each entry.
constexpr int kGamepadButtons[SDL_CONTROLLER_BUTTON_DPAD_RIGHT + 1] = {
    GAMEPAD_BUTTON_RIGHT_FACE_DOWN,   // A
    GAMEPAD_BUTTON_RIGHT_FACE_RIGHT,  // B
    GAMEPAD_BUTTON_RIGHT_FACE_LEFT,   // X
    GAMEPAD_BUTTON_RIGHT_FACE_UP,     // Y
    GAMEPAD_BUTTON_MIDDLE_LEFT,       // back
    GAMEPAD_BUTTON_MIDDLE,            // guide
    GAMEPAD_BUTTON_MIDDLE_RIGHT,      // start
    GAMEPAD_BUTTON_LEFT_THUMB,
    GAMEPAD_BUTTON_RIGHT_THUMB,
    GAMEPAD_BUTTON_LEFT_TRIGGER_1,   // left shoulder
    GAMEPAD_BUTTON_RIGHT_TRIGGER_1,  // right shoulder
    GAMEPAD_BUTTON_LEFT_FACE_UP,     // d-pad
    GAMEPAD_BUTTON_LEFT_FACE_DOWN,
    GAMEPAD_BUTTON_LEFT_FACE_LEFT,
    GAMEPAD_BUTTON_LEFT_FACE_RIGHT,
};

}  // namespace

int KeyFromScancode(int scancode) {
    // Guards the table index: negative or too-large scancodes give KEY_NULL.
    if (scancode < 0 || scancode >= SDL_NUM_SCANCODES) return KEY_NULL;
    return kKeys[scancode];
}

int MouseButtonFromSdl(int button) {
    switch (button) {
        case SDL_BUTTON_LEFT: return MOUSE_BUTTON_LEFT;
        case SDL_BUTTON_RIGHT: return MOUSE_BUTTON_RIGHT;
        case SDL_BUTTON_MIDDLE: return MOUSE_BUTTON_MIDDLE;
        case SDL_BUTTON_X1: return MOUSE_BUTTON_SIDE;
        case SDL_BUTTON_X2: return MOUSE_BUTTON_EXTRA;
        // Other SDL buttons have no raylib code here, so MOUSE_BUTTON_FORWARD and
        // MOUSE_BUTTON_BACK are never produced.
        default: return -1;
    }
}

int GamepadButtonFromSdl(int button) {
    // SDL buttons past DPAD_RIGHT map to GAMEPAD_BUTTON_UNKNOWN, which ReadGamepads skips.
    if (button < 0 || button > SDL_CONTROLLER_BUTTON_DPAD_RIGHT) return GAMEPAD_BUTTON_UNKNOWN;
    return kGamepadButtons[button];
}

// SDL orders the axes as raylib does: left x/y, right x/y, left and right trigger.
int GamepadAxisFromSdl(int axis) {
    // Identity inside the six SDL axes; anything else is -1.
    if (axis < SDL_CONTROLLER_AXIS_LEFTX || axis > SDL_CONTROLLER_AXIS_TRIGGERRIGHT) return -1;
    return axis;
}

float GamepadAxisValue(int axis, int raw) {
    // Dividing by 32767 leaves SDL's minimum of -32768 slightly below -1, which the clamp
    // corrects.
    float value = raw / 32767.0f;
    if (value < -1) value = -1;
    if (value > 1) value = 1;
    // Negative trigger values are clamped to 0 and 0..1 is stretched to -1..1, e.g. raw 0 gives
    // -1, 16384 about 0 and 32767 gives 1.
    if (axis == GAMEPAD_AXIS_LEFT_TRIGGER || axis == GAMEPAD_AXIS_RIGHT_TRIGGER) {
        if (value < 0) value = 0;
        return value * 2 - 1;
    }
    return value;
}

float GamepadAxisWithDrift(int axis, float value) {
    bool trigger = axis == GAMEPAD_AXIS_LEFT_TRIGGER || axis == GAMEPAD_AXIS_RIGHT_TRIGGER;
    // Triggers are exempt because they rest at -1, not 0, so a band around 0 would zero a
    // half-pulled trigger; a stick at 0.05 reads 0, at -0.1 it stays -0.1.
    if (!trigger && value > -0.1f && value < 0.1f) return 0;
    return value;
}

int DecodeUtf8(const char* text, int* codepoints, int maxCount) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    int count = 0;
    // Stops at the terminator or once maxCount code points are written, whichever comes first.
    while (*p && count < maxCount) {
        unsigned c = *p;
        int extra = 0;
        unsigned cp = 0xFFFD;
        if (c < 0x80) {
            cp = c;
        } else if ((c & 0xE0) == 0xC0) {
            extra = 1;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3;
            cp = c & 0x07;
        } else {
            // A stray continuation byte or a lead byte of 0xF8 and up becomes one U+FFFD and
            // consumes exactly one byte.
            codepoints[count++] = 0xFFFD;
            p++;
            continue;
        }
        p++;
        int i = 0;
        // Stops at the first byte that is not 10xxxxxx; the terminator is not one, so decoding
        // never reads past the string.
        for (; i < extra && (p[i] & 0xC0) == 0x80; i++) cp = (cp << 6) | (p[i] & 0x3F);
        if (i < extra) {
            cp = 0xFFFD;  // truncated sequence: resynchronise on the byte that broke it
        } else {
            static constexpr unsigned kMin[4] = {0, 0x80, 0x800, 0x10000};
            // Rejects overlong forms (C0 80 decodes to 0, below the two-byte minimum 0x80), values
            // past U+10FFFF and UTF-16 surrogates.
            if (cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
        }
        // Skips only the continuation bytes consumed, so after a truncated sequence the byte that
        // broke it is decoded next.
        p += i;
        codepoints[count++] = (int)cp;
    }
    return count;
}

}  // namespace platform
