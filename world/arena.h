// The arena: a fixed 1280 x 720 field in world units, origin at the top left.
#pragma once

#include "core/vector2.h"

inline constexpr float kArenaWidth = 1280.0f;
inline constexpr float kArenaHeight = 720.0f;
inline constexpr Vector2 kArenaCentre{kArenaWidth / 2, kArenaHeight / 2};
