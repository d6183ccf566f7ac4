// The canvas: the fixed picture every frame is drawn on before it is scaled and
// letterboxed to the window. It shows the whole arena, one pixel per arena unit.
#pragma once

#include "world/arena.h"

inline constexpr int kCanvasWidth = static_cast<int>(kArenaWidth);
inline constexpr int kCanvasHeight = static_cast<int>(kArenaHeight);
// Where the arena's centre shows when the camera is at rest.
inline constexpr Vector2 kCanvasCentre{kCanvasWidth / 2.0f, kCanvasHeight / 2.0f};
