// The automated run: autopilot input, screenshots, the statistics line and, when asked,
// the count of flashes.
#pragma once

#include <cstdint>

#include "app/flash_meter.h"
#include "core/rng.h"
#include "platform/raylib.h"

struct App;
struct Game;
struct PlayerInput;

struct AutotestState {
    float elapsed = 0;             // real time since the start of the run, seconds
    int32_t frames = 0;            // frames rendered during the run
    int32_t screenshotsTaken = 0;  // 0..4
    RenderTexture2D capture{};     // the composited frame, in frames that write a screenshot
    bool shotDue = false;          // this frame writes a screenshot; set before it is drawn
    Rng rng;                       // the autopilot's own choices (when to bomb)
    FlashMeter flashes;            // with --flash-check: every frame shown, from the capture
};

// The input that replaces the devices for a locally steered, active ship.
PlayerInput Autopilot(const Game& game, AutotestState& run, int slot);
// Whether the frame about to be drawn writes a screenshot: only those frames go
// through the capture texture, the others composite straight into the window.
bool ScreenshotDue(const App& app);
// Last step of every frame of an automated run, after rendering.
void AutotestEndOfFrame(App& app);
