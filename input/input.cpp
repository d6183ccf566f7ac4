// Input mapping. Two players can share one PC: one on keyboard and mouse, the
// other on the IJKL block with the arrow keys, each optionally with a gamepad.
#include "input/input.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "core/vector_math.h"

namespace {

// A stick counts as a held menu direction past 0.6 of its travel; a held direction fires at once,
// again after 0.4 s, then every 0.12 s.
constexpr float kMenuStickThreshold = 0.6f;
constexpr float kFirstRepeat = 0.4f;
constexpr float kNextRepeat = 0.12f;

// Radial dead zone: below deadZone nothing; the remaining travel maps to 0..1.
Vector2 StickWithDeadZone(const DeviceState::Pad& pad, int axisX, int axisY, float deadZone) {
    const Vector2 raw{pad.axes[axisX], pad.axes[axisY]};
    const float m = wm::Length(raw);
    if (m < deadZone) return {};
    // Example with deadZone 0.2: a raw magnitude of 0.6 gives (0.6 - 0.2) / 0.8 = 0.5 along the
    // raw direction, and the min caps corner readings above 1 at full length.
    const float scaled = std::min((m - deadZone) / (1.0f - deadZone), 1.0f);
    return {raw.x / m * scaled, raw.y / m * scaled};
}

Vector2 DirectionOrZero(Vector2 v) {
    const float len = wm::Length(v);
    // The negated test also sends a NaN length to the zero vector, so callers never divide by a
    // tiny or undefined length.
    if (!(len > 1e-6f)) return {};
    return {v.x / len, v.y / len};
}

bool IsBindingDown(const DeviceState& d, const KeyBinding& b) {
    for (int key : b.keys) {
        // Zero marks an empty binding slot, and indices outside the snapshot are skipped, so a
        // binding never reads past keyDown.
        if (key > 0 && key < kDeviceKeys && d.keyDown[key]) return true;
    }
    return false;
}

bool IsBindingPressed(const DeviceState& d, const KeyBinding& b) {
    for (int key : b.keys) {
        if (key > 0 && key < kDeviceKeys && d.keyPressed[key]) return true;
    }
    return false;
}

// Movement from a layout's four move keys; opposite keys cancel.
void AddMoveKeys(const DeviceState& d, const KeyLayout& keys, float& x, float& y) {
    // Adds into the caller's x and y, so a scheme with both layouts can reach 2 on an axis;
    // ReadPlayerInput scales that back to length 1.
    if (IsBindingDown(d, keys[KeyAction::MoveUp])) y -= 1;
    if (IsBindingDown(d, keys[KeyAction::MoveDown])) y += 1;
    if (IsBindingDown(d, keys[KeyAction::MoveLeft])) x -= 1;
    if (IsBindingDown(d, keys[KeyAction::MoveRight])) x += 1;
}

void MouseAim(const DeviceState& d, Vector2 ship, Vector2 mouse, bool& latch, PlayerInput& in) {
    const Vector2 delta = d.mouseDelta;
    const bool leftDown = d.mouseDown[MOUSE_BUTTON_LEFT];
    // Any mouse movement or a held left button turns the latch on, and it stays on across still
    // frames until ReadPlayerInput clears it when keys or the right stick aim.
    if (delta.x != 0.0f || delta.y != 0.0f || leftDown) latch = true;
    if (!latch) return;
    in.aim = DirectionOrZero({mouse.x - ship.x, mouse.y - ship.y});
    in.mouseAim = true;
    if (leftDown) in.fire = true;
}

}  // namespace

DeviceState CaptureDevices() {
    DeviceState d;
    for (int k = 0; k < kDeviceKeys; ++k) {
        d.keyDown[k] = IsKeyDown(k);
        d.keyPressed[k] = IsKeyPressed(k);
        d.keyRepeated[k] = IsKeyPressedRepeat(k);
    }
    d.firstPressedKey = GetKeyPressed();
    // Drains the whole character queue each frame; characters beyond the 16 slots of typed are
    // dropped, not kept for later.
    for (int c = GetCharPressed(); c != 0; c = GetCharPressed()) {
        if (d.typedCount < static_cast<int>(std::size(d.typed))) d.typed[d.typedCount++] = c;
    }
    const bool ctrl = d.keyDown[KEY_LEFT_CONTROL] || d.keyDown[KEY_RIGHT_CONTROL];
    const bool shift = d.keyDown[KEY_LEFT_SHIFT] || d.keyDown[KEY_RIGHT_SHIFT];
    if ((ctrl && d.keyPressed[KEY_V]) || (shift && d.keyPressed[KEY_INSERT])) {
        // The clipboard is read only on a paste keystroke; a null result leaves pasted empty.
        if (const char* clip = GetClipboardText()) d.pasted = clip;
    }
    for (int b = 0; b < kDeviceMouseButtons; ++b) {
        d.mouseDown[b] = IsMouseButtonDown(b);
        d.mousePressed[b] = IsMouseButtonPressed(b);
    }
    d.mouseDelta = GetMouseDelta();
    for (int i = 0; i < kDeviceGamepads; ++i) {
        DeviceState::Pad& pad = d.pads[i];
        pad.available = IsGamepadAvailable(i);
        if (!pad.available) continue;
        for (int b = 0; b < kDeviceGamepadButtons; ++b) {
            pad.down[b] = IsGamepadButtonDown(i, b);
            pad.pressed[b] = IsGamepadButtonPressed(i, b);
        }
        for (int a = 0; a < kDeviceGamepadAxes; ++a) pad.axes[a] = GetGamepadAxisMovement(i, a);
    }
    return d;
}

int CountGamepads() {
    int n = 0;
    for (int i = 0; i < kDeviceGamepads; ++i) {
        if (IsGamepadAvailable(i)) ++n;
    }
    return n;
}

void AssignControlSchemes(ControlScheme schemes[2], GameMode mode, NetRole role, int32_t localSlot) {
    AssignControlSchemes(schemes, mode, role, localSlot, CountGamepads());
}

void AssignControlSchemes(ControlScheme schemes[2], GameMode mode, NetRole role, int32_t localSlot,
                          int gamepadCount) {
    // Both slots are reset first so nothing from the previous match survives; an unset slot reads
    // no device and has gamepad -1.
    schemes[0] = ControlScheme{};
    schemes[1] = ControlScheme{};
    const int n = gamepadCount;
    // Solo and every online role steer one ship: the local slot gets keyboard, mouse, arrow aim
    // and pad 0 when any pad is counted, and the other slot stays empty.
    if (mode == GameMode::Solo || role != NetRole::None) {
        ControlScheme& s = schemes[localSlot];
        s.keyboardMouse = true;
        s.arrowAim = true;
        s.gamepad = n > 0 ? 0 : -1;
        return;
    }
    // The first player gets no arrow aim here, which leaves the arrows to the IJKL player's fire
    // keys.
    schemes[0].keyboardMouse = true;
    schemes[1].ijkl = true;
    // Pads are always read as indices 0 and 1; a lone pad goes to the IJKL player,
    // who otherwise shares the keyboard with the mouse player.
    if (n >= 2) {
        schemes[0].gamepad = 0;
        schemes[1].gamepad = 1;
    } else if (n == 1) {
        schemes[1].gamepad = 0;
    }
}

MenuKeys ReadMenuKeys(const DeviceState& devices, MenuKeyRepeat& repeat, float dt, bool textEntryActive) {
    bool held[4] = {};  // up, down, left, right
    bool padConfirm = false, padBack = false, padPause = false;
    // Every available pad drives the menu, with their directions and buttons ORed together.
    for (const DeviceState::Pad& pad : devices.pads) {
        if (!pad.available) continue;
        const float x = pad.axes[GAMEPAD_AXIS_LEFT_X];
        const float y = pad.axes[GAMEPAD_AXIS_LEFT_Y];
        held[0] |= y < -kMenuStickThreshold || pad.down[GAMEPAD_BUTTON_LEFT_FACE_UP];
        held[1] |= y > kMenuStickThreshold || pad.down[GAMEPAD_BUTTON_LEFT_FACE_DOWN];
        held[2] |= x < -kMenuStickThreshold || pad.down[GAMEPAD_BUTTON_LEFT_FACE_LEFT];
        held[3] |= x > kMenuStickThreshold || pad.down[GAMEPAD_BUTTON_LEFT_FACE_RIGHT];
        padConfirm |= pad.pressed[GAMEPAD_BUTTON_RIGHT_FACE_DOWN];
        padBack |= pad.pressed[GAMEPAD_BUTTON_RIGHT_FACE_RIGHT];
        padPause |= pad.pressed[GAMEPAD_BUTTON_MIDDLE_RIGHT];
    }

    bool fired[4] = {};
    for (int d = 0; d < 4; ++d) {
        // The first held frame fires and arms 0.4 s; later frames count down and fire with 0.12 s
        // rearmed. Held from time 0 at 60 fps, a direction fires at 0, near 0.4 and near 0.52 s,
        // and a release clears held so the next push fires at once.
        if (held[d] && !repeat.held[d]) {
            fired[d] = true;
            repeat.timer[d] = kFirstRepeat;
        } else if (held[d]) {
            repeat.timer[d] -= dt;
            if (repeat.timer[d] <= 0.0f) {
                fired[d] = true;
                repeat.timer[d] = kNextRepeat;
            }
        }
        repeat.held[d] = held[d];
    }

    // Letters double as menu keys only while no text field has the keyboard.
    const bool letters = !textEntryActive;
    // Read from the frame's device snapshot, never from the live keyboard.
    auto keyWentDown = [&](int key) { return devices.keyPressed[key]; };
    auto keyHeld = [&](int key) { return devices.keyDown[key]; };
    MenuKeys k;
    // Keyboard arrows and letters count only on the frame they go down; auto-repeat here applies
    // only to pad directions.
    k.up = fired[0] || keyWentDown(KEY_UP) || (letters && keyWentDown(KEY_W));
    k.down = fired[1] || keyWentDown(KEY_DOWN) || (letters && keyWentDown(KEY_S));
    k.left = fired[2] || keyWentDown(KEY_LEFT) || (letters && keyWentDown(KEY_A));
    k.right = fired[3] || keyWentDown(KEY_RIGHT) || (letters && keyWentDown(KEY_D));
    // Enter is kept apart so Alt+Enter can toggle fullscreen; that press also sets confirm, as
    // Escape sets both back and pause.
    const bool enter = keyWentDown(KEY_ENTER);
    k.confirm = padConfirm || enter || keyWentDown(KEY_KP_ENTER);
    const bool escape = keyWentDown(KEY_ESCAPE);
    k.back = padBack || escape;
    k.pause = padPause || escape || (letters && keyWentDown(KEY_P));
    k.musicToggle = letters && keyWentDown(KEY_M);
    k.fullscreenToggle = keyWentDown(KEY_F11) || (enter && keyHeld(KEY_LEFT_ALT));
    k.fpsToggle = keyWentDown(KEY_F3);
    // Only pad 0's Back button leaves, unlike the other pad buttons, which are read from any pad.
    k.leave = keyWentDown(KEY_Q) || keyWentDown(KEY_BACKSPACE) ||
              (devices.pads[0].available && devices.pads[0].pressed[GAMEPAD_BUTTON_MIDDLE_LEFT]);
    const int speedKeys[4] = {KEY_ONE, KEY_TWO, KEY_THREE, KEY_FOUR};
    for (int i = 0; i < 4; ++i) {
        if (keyWentDown(speedKeys[i])) k.playbackSpeed = i + 1;
    }
    k.skipLevel = keyWentDown(KEY_N);
    k.submitRun = keyWentDown(KEY_U);
    return k;
}

PlayerInput ReadPlayerInput(const DeviceState& devices, const ControlScheme& scheme, Vector2 shipPosition,
                            Vector2 mouse, bool& latch, const KeyBindings& keys) {
    PlayerInput in;
    // A pad index out of range or not connected means no pad; pad 0 is referenced only to keep the
    // reference valid and is read only when padOk.
    const bool padOk =
        scheme.gamepad >= 0 && scheme.gamepad < kDeviceGamepads && devices.pads[scheme.gamepad].available;
    const DeviceState::Pad& pad = devices.pads[padOk ? scheme.gamepad : 0];
    const KeyLayout& first = keys.players[0];
    const KeyLayout& second = keys.players[1];

    float x = 0, y = 0;
    if (scheme.keyboardMouse) AddMoveKeys(devices, first, x, y);
    if (scheme.ijkl) AddMoveKeys(devices, second, x, y);
    // Diagonals and doubled layouts are scaled to length 1: up plus right gives (0.707, -0.707),
    // and the right keys of both layouts give (1, 0).
    if (x * x + y * y > 1.0f) {
        const float len = std::sqrt(x * x + y * y);
        x /= len;
        y /= len;
    }
    in.move = {x, y};

    bool stickAim = false;
    if (padOk) {
        Vector2 left = StickWithDeadZone(pad, GAMEPAD_AXIS_LEFT_X, GAMEPAD_AXIS_LEFT_Y, 0.2f);
        const float ll = wm::Length(left);
        if (ll > 0.0f) {
            if (ll > 1.0f) left = {left.x / ll, left.y / ll};
            in.move = left;
        }
        // The right stick has a larger dead zone; pushing it aims and fires, and clears the mouse
        // latch so a still mouse does not take the aim back next frame.
        const Vector2 right = StickWithDeadZone(pad, GAMEPAD_AXIS_RIGHT_X, GAMEPAD_AXIS_RIGHT_Y, 0.3f);
        if (wm::Length(right) > 0.0f) {
            in.aim = DirectionOrZero(right);
            in.fire = true;
            if (scheme.keyboardMouse) latch = false;
            stickAim = true;
        }
        if (pad.down[GAMEPAD_BUTTON_RIGHT_TRIGGER_1] || pad.axes[GAMEPAD_AXIS_RIGHT_TRIGGER] > 0.0f) {
            in.fire = true;
        }
    }

    // Aim priority is right stick, then held fire keys, then the mouse; the mouse is consulted
    // only when no fire direction is held.
    if (!stickAim) {
        if (scheme.arrowAim || scheme.ijkl) {
            // Both layouts fire with the arrows by default, so a direction counts once.
            auto fireHeld = [&](KeyAction a) {
                return (scheme.arrowAim && IsBindingDown(devices, first[a])) ||
                       (scheme.ijkl && IsBindingDown(devices, second[a]));
            };
            float ax = 0, ay = 0;
            if (fireHeld(KeyAction::FireLeft)) ax -= 1;
            if (fireHeld(KeyAction::FireRight)) ax += 1;
            if (fireHeld(KeyAction::FireUp)) ay -= 1;
            if (fireHeld(KeyAction::FireDown)) ay += 1;
            // Opposite fire keys cancel to zero, which falls through to mouse aim for a
            // keyboard-and-mouse scheme.
            if (ax * ax + ay * ay > 0.0f) {
                in.aim = DirectionOrZero({ax, ay});
                in.fire = true;
                if (scheme.keyboardMouse) latch = false;
            } else if (scheme.keyboardMouse) {
                MouseAim(devices, shipPosition, mouse, latch, in);
            }
        } else if (scheme.keyboardMouse) {
            MouseAim(devices, shipPosition, mouse, latch, in);
        }
    }

    // Bomb is edge-triggered on every source; the pad's right face right button is also the menu's
    // back button.
    in.bomb = (scheme.keyboardMouse &&
               (IsBindingPressed(devices, first[KeyAction::Bomb]) || devices.mousePressed[MOUSE_BUTTON_RIGHT])) ||
              (scheme.ijkl && IsBindingPressed(devices, second[KeyAction::Bomb])) ||
              (padOk && (pad.pressed[GAMEPAD_BUTTON_LEFT_TRIGGER_1] || pad.pressed[GAMEPAD_BUTTON_LEFT_TRIGGER_2] ||
                         pad.pressed[GAMEPAD_BUTTON_RIGHT_FACE_RIGHT]));
    return in;
}
