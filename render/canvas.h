// The canvas: the fixed picture every frame is drawn on before it is scaled and
// letterboxed to the window. It shows the whole arena, one pixel per arena unit.
#pragma once

#include "world/arena.h"

inline constexpr int kCanvasWidth = static_cast<int>(kArenaWidth);
inline constexpr int kCanvasHeight = static_cast<int>(kArenaHeight);
