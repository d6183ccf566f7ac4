// The automated run: autopilot input, screenshots and the statistics line.
#pragma once

#include <cstdint>

#include "core/rng.h"
#include "platform/raylib.h"

struct Game;
struct PlayerInput;

struct AutotestState {
    float elapsed = 0;             // real time since the start of the run, seconds
    int32_t frames = 0;            // frames rendered during the run
    int32_t screenshotsTaken = 0;  // 0..4
    RenderTexture2D capture{};     // the composited frame, in frames that write a screenshot
    bool shotDue = false;          // this frame writes a screenshot; set before it is drawn
    Rng rng;                       // the autopilot's own choices (when to bomb)
};

// The input that replaces the devices for a locally steered, active ship.
PlayerInput Autopilot(Game& game, int slot);
// Whether the frame about to be drawn writes a screenshot: only those frames go
// through the capture texture, the others composite straight into the window.
bool ScreenshotDue(const Game& game);
// Last step of every frame of an automated run, after rendering.
void AutotestEndOfFrame(Game& game);
