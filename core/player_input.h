// What one ship's controls ask for in one frame, as the match consumes it.
#pragma once

#include "core/vector2.h"

struct PlayerInput {
    Vector2 move{};         // desired movement, length at most 1
    Vector2 aim{};          // unit aim direction, or zero when this input does not aim
    bool fire = false;      // fire this frame (the ship applies its own fire interval)
    bool bomb = false;      // set only in the frame of the press
    bool mouseAim = false;  // aim comes from the mouse cursor
};
