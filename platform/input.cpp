// Keyboard, mouse, text and game-controller input with raylib's frame semantics:
// events are polled at the end of EndDrawing, current and previous states sit side
// by side, and "pressed" means down now and up in the previous frame.
//
// Index: state, polling, keyboard, mouse, gamepads.
#include <SDL.h>

#include <cstring>

#include "platform/input_map.h"
#include "platform/platform_internal.h"
#include "platform/raylib.h"

namespace platform {
namespace {

// Raylib key codes index the key arrays directly, so each key code below 512 has its own slot.
constexpr int kMaxKeys = 512;
// Per-frame cap on queued key presses and on queued characters; entries beyond 16 in one frame are
// dropped.
constexpr int kQueueSize = 16;
constexpr int kMaxGamepads = 4;
constexpr int kMaxGamepadButtons = 32;
constexpr int kMaxGamepadAxes = 6;
constexpr int kMouseButtons = 8;

// One slot per open controller; instance is the SDL joystick instance that removal events name, -1
// while the slot is empty.
struct Gamepad {
    SDL_GameController* controller = nullptr;
    SDL_JoystickID instance = -1;
    // Indexed by raylib GamepadButton; axes are indexed by GamepadAxis and hold values already
    // scaled by GamepadAxisValue, before any deadzone.
    char current[kMaxGamepadButtons] = {};
    char previous[kMaxGamepadButtons] = {};
    float axes[kMaxGamepadAxes] = {};
};

// Current and previous copies sit side by side: PollInputEvents copies current into previous
// before applying new events, and the Pressed and Released tests compare the two.
struct InputState {
    char keys[kMaxKeys] = {};
    char previousKeys[kMaxKeys] = {};
    // Set only by auto-repeat key-down events of the current frame and cleared at each poll.
    char repeated[kMaxKeys] = {};
    // Keys freshly pressed this frame in arrival order, consumed by GetKeyPressed.
    int keyQueue[kQueueSize] = {};
    int keyQueueCount = 0;
    // Unicode code points typed this frame, decoded from SDL text events and consumed by
    // GetCharPressed.
    int charQueue[kQueueSize] = {};
    int charQueueCount = 0;

    char buttons[kMouseButtons] = {};
    char previousButtons[kMouseButtons] = {};
    Vector2 mouse{}, previousMouse{};
    // Sum of all wheel movement in this frame's events; reset at each poll.
    float wheel = 0;

    Gamepad gamepads[kMaxGamepads];
};

InputState input;

// ---- Gamepads: slots 0..3 in connection order; a slot frees up when its pad leaves.

void AddGamepad(int deviceIndex) {
    // A device already open in a slot is ignored, so a repeated added event does not take a second
    // slot; with all 4 slots full the device is never opened.
    SDL_JoystickID instance = SDL_JoystickGetDeviceInstanceID(deviceIndex);
    int freeSlot = -1;
    for (int i = 0; i < kMaxGamepads; i++) {
        if (input.gamepads[i].controller && input.gamepads[i].instance == instance) return;
        if (!input.gamepads[i].controller && freeSlot < 0) freeSlot = i;
    }
    if (freeSlot < 0) return;
    SDL_GameController* controller = SDL_GameControllerOpen(deviceIndex);
    if (!controller) {
        TraceLog(LOG_WARNING, "INPUT: cannot open game controller %d: %s", deviceIndex, SDL_GetError());
        return;
    }
    Gamepad& pad = input.gamepads[freeSlot];
    // Resetting the slot first clears button and axis state left by a pad that used it before.
    pad = Gamepad{};
    pad.controller = controller;
    pad.instance = instance;
    TraceLog(LOG_INFO, "INPUT: gamepad %d connected: %s", freeSlot, SDL_GameControllerName(controller));
}

void RemoveGamepad(SDL_JoystickID instance) {
    for (int i = 0; i < kMaxGamepads; i++) {
        Gamepad& pad = input.gamepads[i];
        // Every slot is checked, and the matching one is closed and emptied so AddGamepad can
        // reuse it.
        if (pad.controller && pad.instance == instance) {
            SDL_GameControllerClose(pad.controller);
            pad = Gamepad{};
            TraceLog(LOG_INFO, "INPUT: gamepad %d disconnected", i);
        }
    }
}

void ReadGamepads() {
    for (Gamepad& pad : input.gamepads) {
        // previous is updated before the new read, so a pressed edge lasts exactly one poll.
        std::memcpy(pad.previous, pad.current, sizeof pad.current);
        if (!pad.controller) continue;
        // Buttons are rebuilt from scratch each poll; SDL buttons without a raylib code
        // (GAMEPAD_BUTTON_UNKNOWN) are skipped.
        std::memset(pad.current, 0, sizeof pad.current);
        for (int b = 0; b < SDL_CONTROLLER_BUTTON_MAX; b++) {
            int mapped = GamepadButtonFromSdl(b);
            if (mapped != GAMEPAD_BUTTON_UNKNOWN && SDL_GameControllerGetButton(pad.controller, (SDL_GameControllerButton)b))
                pad.current[mapped] = 1;
        }
        for (int a = 0; a < SDL_CONTROLLER_AXIS_MAX; a++) {
            int mapped = GamepadAxisFromSdl(a);
            if (mapped < 0) continue;
            pad.axes[mapped] = GamepadAxisValue(mapped, SDL_GameControllerGetAxis(pad.controller, (SDL_GameControllerAxis)a));
        }
        // The analogue triggers also count as buttons once pulled a little, as raylib does.
        pad.current[GAMEPAD_BUTTON_LEFT_TRIGGER_2] = pad.axes[GAMEPAD_AXIS_LEFT_TRIGGER] > 0.1f;
        // Trigger axes run -1..1, so the 0.1 threshold lies just past half travel: raw 16384 gives
        // about 0.0 (not down), raw 19000 about 0.16 (down).
        pad.current[GAMEPAD_BUTTON_RIGHT_TRIGGER_2] = pad.axes[GAMEPAD_AXIS_RIGHT_TRIGGER] > 0.1f;
    }
}

void QueueChars(const char* text) {
    int room = kQueueSize - input.charQueueCount;
    // DecodeUtf8 writes at most room code points, so a long text event fills the queue and the
    // rest of it is dropped.
    if (room > 0) input.charQueueCount += DecodeUtf8(text, input.charQueue + input.charQueueCount, room);
}

void HandleKey(const SDL_KeyboardEvent& e) {
    int key = KeyFromScancode(e.keysym.scancode);
    // Unmapped scancodes give KEY_NULL (0) and are ignored, like any code outside the arrays.
    if (key <= 0 || key >= kMaxKeys) return;
    if (e.type == SDL_KEYUP) {
        input.keys[key] = 0;
        return;
    }
    // Auto-repeat events only set repeated; they neither re-queue the key nor touch keys, so
    // IsKeyPressed fires once per physical press.
    if (e.repeat) {
        input.repeated[key] = 1;
        return;
    }
    input.keys[key] = 1;
    if (input.keyQueueCount < kQueueSize) input.keyQueue[input.keyQueueCount++] = key;
    // Only a fresh press of the exit key sets the close flag; core.exitKey starts as KEY_ESCAPE.
    if (key == core.exitKey) core.shouldClose = true;
}

}  // namespace

void InitInput() {
    // Resets all state; the mouse starts at its real position in both copies so the first
    // GetMouseDelta is zero instead of a jump from the origin.
    input = InputState{};
    SDL_StartTextInput();
    int x = 0, y = 0;
    SDL_GetMouseState(&x, &y);
    input.mouse = input.previousMouse = Vector2{(float)x, (float)y};
    // A first poll takes in events already waiting, so state is current before the first frame.
    PollInputEvents();
}

void ShutdownInput() {
    SDL_StopTextInput();
    for (Gamepad& pad : input.gamepads)
        if (pad.controller) SDL_GameControllerClose(pad.controller);
    // Re-initialising drops the pointers of the controllers just closed.
    input = InputState{};
}

void PollInputEvents() {
    // The previous copies must be taken before the event loop below overwrites the current state,
    // or pressed and released edges would vanish.
    std::memcpy(input.previousKeys, input.keys, sizeof input.keys);
    std::memset(input.repeated, 0, sizeof input.repeated);
    // Queues hold only this frame's entries; anything not popped during the last frame is
    // discarded here.
    input.keyQueueCount = 0;
    input.charQueueCount = 0;
    std::memcpy(input.previousButtons, input.buttons, sizeof input.buttons);
    input.previousMouse = input.mouse;
    input.wheel = 0;

    SDL_Event e;
    // Drains every pending event; a key pressed and released within one poll ends with keys at 0,
    // so IsKeyPressed misses it while GetKeyPressed still returns it.
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
            case SDL_QUIT: core.shouldClose = true; break;
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_CLOSE) core.shouldClose = true;
                else if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) HandleWindowSizeChanged();
                break;
            case SDL_KEYDOWN:
            case SDL_KEYUP: HandleKey(e.key); break;
            case SDL_TEXTINPUT: QueueChars(e.text.text); break;
            case SDL_MOUSEMOTION: input.mouse = Vector2{(float)e.motion.x, (float)e.motion.y}; break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP: {
                int button = MouseButtonFromSdl(e.button.button);
                // Button state follows the latest event; SDL buttons with no raylib code (-1) are
                // skipped but their position still updates the mouse.
                if (button >= 0) input.buttons[button] = e.type == SDL_MOUSEBUTTONDOWN;
                input.mouse = Vector2{(float)e.button.x, (float)e.button.y};
                break;
            }
            // preciseY is fractional, and several wheel events in one frame add up.
            case SDL_MOUSEWHEEL: input.wheel += e.wheel.preciseY; break;
            case SDL_CONTROLLERDEVICEADDED: AddGamepad(e.cdevice.which); break;
            case SDL_CONTROLLERDEVICEREMOVED: RemoveGamepad(e.cdevice.which); break;
            default: break;
        }
    }
    // Gamepads are sampled after the events, so a pad added during this poll is read at once.
    ReadGamepads();
}

}  // namespace platform

using namespace platform;

namespace {

// KEY_NULL (0) and codes from 512 up are rejected, so invalid keys read as not down, and IsKeyUp
// reports them as up.
bool ValidKey(int key) { return key > 0 && key < kMaxKeys; }
bool ValidButton(int button) { return button >= 0 && button < kMouseButtons; }
// Null for indices outside 0..3 and for empty slots, which every gamepad query turns into false or
// 0.
const Gamepad* Pad(int gamepad) {
    if (gamepad < 0 || gamepad >= kMaxGamepads || !input.gamepads[gamepad].controller) return nullptr;
    return &input.gamepads[gamepad];
}

// Takes the oldest entry off a frame queue; 0 when it is empty.
int PopQueue(int* queue, int& count) {
    if (count == 0) return 0;
    int first = queue[0];
    // The remaining entries shift forward so queue[0] is always the oldest.
    std::memmove(queue, queue + 1, (size_t)(count - 1) * sizeof(int));
    count--;
    return first;
}

}  // namespace

// ---- Keyboard -----------------------------------------------------------------------------

bool IsKeyPressed(int key) { return ValidKey(key) && input.keys[key] && !input.previousKeys[key]; }
// True in any frame that saw an auto-repeat event for the key; the first press alone does not set
// it.
bool IsKeyPressedRepeat(int key) { return ValidKey(key) && input.repeated[key]; }
bool IsKeyDown(int key) { return ValidKey(key) && input.keys[key]; }
bool IsKeyReleased(int key) { return ValidKey(key) && !input.keys[key] && input.previousKeys[key]; }
bool IsKeyUp(int key) { return !IsKeyDown(key); }

// Keys pressed this frame in order, one per call; 0 when none is left.
int GetKeyPressed() { return PopQueue(input.keyQueue, input.keyQueueCount); }

// Same queue behaviour as GetKeyPressed, fed with code points decoded from SDL text events.
int GetCharPressed() { return PopQueue(input.charQueue, input.charQueueCount); }

// ---- Mouse ------------------------------------------------------------------------------------

bool IsMouseButtonPressed(int button) {
    return ValidButton(button) && input.buttons[button] && !input.previousButtons[button];
}
bool IsMouseButtonDown(int button) { return ValidButton(button) && input.buttons[button]; }
Vector2 GetMousePosition() { return input.mouse; }
// Movement between the last two polls, e.g. from (100, 50) to (110, 45) gives (10, -5).
Vector2 GetMouseDelta() {
    return Vector2{input.mouse.x - input.previousMouse.x, input.mouse.y - input.previousMouse.y};
}

// ---- Gamepads ------------------------------------------------------------------------------------

bool IsGamepadAvailable(int gamepad) { return Pad(gamepad) != nullptr; }

bool IsGamepadButtonPressed(int gamepad, int button) {
    const Gamepad* pad = Pad(gamepad);
    // Button 0 is GAMEPAD_BUTTON_UNKNOWN and is rejected along with codes of 32 and up.
    return pad && button > 0 && button < kMaxGamepadButtons && pad->current[button] && !pad->previous[button];
}

bool IsGamepadButtonDown(int gamepad, int button) {
    const Gamepad* pad = Pad(gamepad);
    return pad && button > 0 && button < kMaxGamepadButtons && pad->current[button];
}

float GetGamepadAxisMovement(int gamepad, int axis) {
    const Gamepad* pad = Pad(gamepad);
    if (!pad || axis < 0 || axis >= kMaxGamepadAxes) return 0;
    // The deadzone is applied here on read; the stored axes keep their scaled values.
    return GamepadAxisWithDrift(axis, pad->axes[axis]);
}
