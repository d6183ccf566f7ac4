// Translation of SDL's key, mouse and game-controller codes into raylib's.
// Pure functions of their arguments, so the tables are tested without a window.
#pragma once

namespace platform {

int KeyFromScancode(int scancode);           // raylib KeyboardKey of an SDL_Scancode; KEY_NULL if none
int MouseButtonFromSdl(int button);          // raylib MouseButton of an SDL_BUTTON_* value; -1 if none
int GamepadButtonFromSdl(int button);        // raylib GamepadButton of an SDL_GameControllerButton
int GamepadAxisFromSdl(int axis);            // raylib GamepadAxis of an SDL_GameControllerAxis; -1 if none
float GamepadAxisValue(int axis, int raw);   // -1..1; triggers run from -1 released to 1 pressed
float GamepadAxisWithDrift(int axis, float value);  // sticks read 0 within 0.1 of rest, as raylib

// Decodes UTF-8 into code points, at most maxCount; malformed bytes become U+FFFD.
int DecodeUtf8(const char* text, int* codepoints, int maxCount);

}  // namespace platform
