// The hidden window every drawing benchmark draws in (needs a display; Xvfb works).
#pragma once

#include <cstdio>

#include "platform/raylib.h"
#include "render/canvas.h"

// False, with a message, when no window can be opened.
inline bool OpenBenchWindow(const char* title) {
    SetTraceLogLevel(LOG_WARNING);
    SetConfigFlags(FLAG_WINDOW_HIDDEN);
    InitWindow(kCanvasWidth, kCanvasHeight, title);
    if (IsWindowReady()) return true;
    std::fprintf(stderr, "no window (is DISPLAY set?)\n");
    return false;
}
