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
    RenderTexture2D capture{};     // receives a copy of every composited frame
    Rng rng;                       // the autopilot's own choices (when to bomb)
};

// The input that replaces the devices for a locally steered, active ship.
PlayerInput Autopilot(Game& game, int slot);
// Last step of every frame of an automated run, after rendering.
void AutotestEndOfFrame(Game& game);
