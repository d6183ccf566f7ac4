// Input mapping: which devices steer which ship, the global keys of a frame,
// and one PlayerInput per locally steered ship.
#pragma once

#include <cstdint>
#include <string>

#include "input/key_bindings.h"
#include "core/modes.h"
#include "core/player_input.h"
#include "platform/raylib.h"

// The keys named below are the default bindings (see input/key_bindings.h).
struct ControlScheme {
    bool keyboardMouse = false;  // W A S D move, the mouse aims, Space / right button bombs (first keyboard player)
    bool arrowAim = false;       // the arrow keys aim and fire (the first keyboard player's fire keys)
    bool ijkl = false;           // I J K L move, arrows aim and fire, Right Shift / Right Control bomb (second)
    int32_t gamepad = -1;        // gamepad index read for this ship, -1 for none
};

struct MenuKeys {
    bool up = false;
    bool down = false;
    bool left = false;
    bool right = false;
    bool confirm = false;
    bool back = false;
    bool pause = false;
    bool musicToggle = false;
    bool fullscreenToggle = false;
    bool fpsToggle = false;     // F3
    bool leave = false;         // Q, Backspace or the first pad's Back: out of a paused match or a replay
    int32_t playbackSpeed = 0;  // 1 to 4 when that number key went down (a watched replay's speed), else 0
    bool skipLevel = false;     // N: a watched replay skips to the next level
    bool submitRun = false;     // U: the end screen sends the run to the online leaderboard
};

// Gamepad direction auto-repeat of ReadMenuKeys; lives for the whole run.
struct MenuKeyRepeat {
    bool held[4] = {};    // up, down, left, right held in the previous frame
    float timer[4] = {};  // seconds to the next repeat
};

inline constexpr int kDeviceKeys = 512;
inline constexpr int kDeviceMouseButtons = 3;
inline constexpr int kDeviceGamepads = 4;
inline constexpr int kDeviceGamepadButtons = 18;
inline constexpr int kDeviceGamepadAxes = 6;

// One frame's raw device state, captured once so that the mapping below is a pure
// function of it (and tests can hand it any state they like).
struct DeviceState {
    struct Pad {
        bool available = false;
        bool down[kDeviceGamepadButtons] = {};
        bool pressed[kDeviceGamepadButtons] = {};
        float axes[kDeviceGamepadAxes] = {};
    };
    bool keyDown[kDeviceKeys] = {};
    bool keyPressed[kDeviceKeys] = {};
    bool mouseDown[kDeviceMouseButtons] = {};
    bool mousePressed[kDeviceMouseButtons] = {};
    Vector2 mouseDelta{};
    Pad pads[kDeviceGamepads];
    bool keyRepeated[kDeviceKeys] = {};  // auto-repeating while held
    int firstPressedKey = 0;             // the first key that went down this frame (KEY_*), 0 for none
    int typed[16] = {};                  // Unicode code points typed this frame, in order
    int typedCount = 0;
    std::string pasted;  // clipboard text when Ctrl+V or Shift+Insert went down, else empty
};

// Reads keyboard, typed text, the clipboard on a paste key, mouse and gamepads 0..3 through
// the platform layer: the only read of the devices in a frame.
DeviceState CaptureDevices();

// Called at every match start: devices for both slots from the mode, role, this machine's
// slot and the pads connected (counted now when not given).
void AssignControlSchemes(ControlScheme schemes[2], GameMode mode, NetRole role, int32_t localSlot);
void AssignControlSchemes(ControlScheme schemes[2], GameMode mode, NetRole role, int32_t localSlot,
                          int gamepadCount);
// The global keys of this frame. Letter keys are ignored while a text field has the keyboard.
MenuKeys ReadMenuKeys(const DeviceState& devices, MenuKeyRepeat& repeat, float dt, bool textEntryActive);
// One ship's input. mouse is in canvas coordinates; latch (mouse-aim mode) is read and written.
// The keyboard players' keys come from `keys`.
PlayerInput ReadPlayerInput(const DeviceState& devices, const ControlScheme& scheme, Vector2 shipPosition,
                            Vector2 mouse, bool& latch, const KeyBindings& keys = kDefaultKeyBindings);
// Number of gamepad indices 0..3 that are available.
int CountGamepads();
