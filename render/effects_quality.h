// The automatic choice between the two post-processing chains: the setting in force, a
// software renderer, and the watch over real frame times that reduces the effects.
#pragma once

#include <string>

#include "persist/effects_quality_setting.h"

struct PostFx;

// True for GL_RENDERER names of software rasterisers: llvmpipe, softpipe, SwiftShader.
bool IsSoftwareRenderer(const std::string& rendererName);

// Watches real frame times for "auto": over budget means slower than 30 frames per second.
struct FrameBudgetWatch {
    static constexpr float kBudget = 1.0f / 30.0f;
    static constexpr float kWindow = 3.0f;      // seconds judged together
    static constexpr float kSlowShare = 0.9f;   // share of a window spent in slow frames
    float grace = 2.0f;  // start-up (loading, first shader runs) is not judged
    float window = 0;    // seconds seen in the current window
    float slow = 0;      // of which in frames over budget

    // Adds one frame of the given length; true once a whole window was over budget.
    bool Add(float frameSeconds);
};

// Whether the setting `active` wants the reduced chain. "auto" asks the renderer and, when
// that makes it pick reduced over a full chain (reducedNow false), says so in the log.
bool ChooseReducedEffects(EffectsQuality active, bool reducedNow);

// Per frame, with the unclamped frame time: with `active` "auto", the full chain switches to
// the reduced one after a window of slow frames, and says so in the log.
void WatchFrameBudget(PostFx& postfx, FrameBudgetWatch& watch, EffectsQuality active, float frameSeconds);
