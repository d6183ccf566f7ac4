// The effects-quality setting and the automatic choice between the two chains.
#include "render/effects_quality.h"

#include <algorithm>
#include <cctype>

#include "platform/gpu.h"
#include "render/postfx.h"

bool IsSoftwareRenderer(const std::string& rendererName) {
    std::string name = rendererName;
    // Lower-cases a copy, passing each char through unsigned char so tolower never gets a negative
    // value; the match ignores case, so "SwiftShader" finds "swiftshader".
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const char* soft : {"llvmpipe", "softpipe", "swiftshader"}) {
        if (name.find(soft) != std::string::npos) return true;
    }
    return false;
}

bool FrameBudgetWatch::Add(float frameSeconds) {
    // The first grace seconds are only counted down, never judged; the frame that takes grace
    // below zero is not judged either.
    if (grace > 0) {
        grace -= frameSeconds;
        return false;
    }
    window += frameSeconds;
    if (frameSeconds > kBudget) slow += frameSeconds;
    if (window < kWindow) return false;
    // Judged once per full window: 3.1 s seen with 2.8 s in frames over 1/30 s gives 2.8 >= 0.9 x
    // 3.1 = 2.79, so over budget; both sums then restart.
    const bool overBudget = slow >= kSlowShare * window;
    window = 0;
    slow = 0;
    return overBudget;
}


bool ChooseReducedEffects(EffectsQuality active, bool reducedNow) {
    switch (active) {
        case EffectsQuality::Full: return false;
        case EffectsQuality::Reduced: return true;
        case EffectsQuality::Auto: break;
    }
    const char* renderer = GetGpuRendererName();
    if (!IsSoftwareRenderer(renderer)) return false;
    // Logs only on the switch from the full chain, so calls made while already reduced stay quiet.
    if (!reducedNow) TraceLog(LOG_WARNING, "POSTFX: software renderer (%s), effects quality reduced", renderer);
    return true;
}

void WatchFrameBudget(PostFx& postfx, FrameBudgetWatch& watch, EffectsQuality active, float frameSeconds) {
    // Once reduced, no more frames are added, and nothing here switches back to the full chain.
    if (active != EffectsQuality::Auto || postfx.reduced) return;
    if (!watch.Add(frameSeconds)) return;
    TraceLog(LOG_WARNING, "POSTFX: frames over %.0f ms for %.0f s, effects quality reduced",
             FrameBudgetWatch::kBudget * 1000.0f, FrameBudgetWatch::kWindow);
    postfx.SetReduced(true);
}
