// World time against real time. Hit-stop stands the world still for a moment after a bomb or a
// black hole's death; slow motion runs it at 0.28 after a ship or a boss dies. Both follow from
// the match's own events, so a replay that stores only real frame times gets them back, and
// nothing a replay file says can slow the world down. Online both are off: the two screens run
// on one clock.
#pragma once

#include <vector>

#include "core/game_event.h"
#include "core/modes.h"

inline constexpr float kSlowMoScale = 0.28f;

struct TimeScale {
    float hitStop = 0;  // seconds the world still stands still
    float slowMo = 0;   // seconds of slow motion left
    float scale = 1;    // eases back to 1 after slow motion
};

// Advances by one frame's real time (seconds) and returns the world's time step for it.
float AdvanceTimeScale(TimeScale& time, float dt, bool online);
// The events of a step start hit-stop or slow motion.
void StartTimeEffects(TimeScale& time, const std::vector<GameEvent>& events, GameMode mode, bool online);
