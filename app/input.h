// Input mapping: control schemes, the global keys of a frame, per-player input.
#pragma once

#include "platform/raylib.h"

struct ControlScheme {
};
struct MenuKeys {
};
struct PlayerInput {
};
