// The effects-quality setting and the automatic choice between the two chains.
#include "render/effects_quality.h"

#include <algorithm>
#include <cctype>

#include "core/key_value.h"
#include "game/game.h"
#include "platform/gpu.h"

const char* EffectsQualityName(EffectsQuality quality) {
    switch (quality) {
        case EffectsQuality::Full: return "full";
        case EffectsQuality::Reduced: return "reduced";
        case EffectsQuality::Auto: break;
    }
    return "auto";
}

bool ParseEffectsQuality(const std::string& text, EffectsQuality& quality) {
    for (EffectsQuality q : {EffectsQuality::Full, EffectsQuality::Reduced, EffectsQuality::Auto}) {
        if (text == EffectsQualityName(q)) {
            quality = q;
            return true;
        }
    }
    return false;
}

void ParseQualitySettings(const std::string& text, EffectsQuality& quality) {
    ForEachKeyValueLine(text, [&](const std::string& key, const std::string& value) {
        if (key == "quality") ParseEffectsQuality(TrimBlanks(value), quality);
    });
}

std::string FormatQualitySettings(EffectsQuality quality) {
    if (quality == kDefaultEffectsQuality) return {};
    return std::string("quality=") + EffectsQualityName(quality) + "\n";
}

bool IsSoftwareRenderer(const std::string& rendererName) {
    std::string name = rendererName;
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const char* soft : {"llvmpipe", "softpipe", "swiftshader"}) {
        if (name.find(soft) != std::string::npos) return true;
    }
    return false;
}

bool FrameBudgetWatch::Add(float frameSeconds) {
    if (grace > 0) {
        grace -= frameSeconds;
        return false;
    }
    window += frameSeconds;
    if (frameSeconds > kBudget) slow += frameSeconds;
    if (window < kWindow) return false;
    const bool overBudget = slow >= kSlowShare * window;
    window = 0;
    slow = 0;
    return overBudget;
}

EffectsQuality ActiveEffectsQuality(const Game& game) { return game.options.quality.value_or(game.quality); }

bool ChooseReducedEffects(const Game& game) {
    switch (ActiveEffectsQuality(game)) {
        case EffectsQuality::Full: return false;
        case EffectsQuality::Reduced: return true;
        case EffectsQuality::Auto: break;
    }
    const char* renderer = GetGpuRendererName();
    if (!IsSoftwareRenderer(renderer)) return false;
    if (!game.postfx.reduced) TraceLog(LOG_WARNING, "POSTFX: software renderer (%s), effects quality reduced", renderer);
    return true;
}

void WatchFrameBudget(Game& game, float frameSeconds) {
    if (ActiveEffectsQuality(game) != EffectsQuality::Auto || game.postfx.reduced) return;
    if (!game.frameBudget.Add(frameSeconds)) return;
    TraceLog(LOG_WARNING, "POSTFX: frames over %.0f ms for %.0f s, effects quality reduced",
             FrameBudgetWatch::kBudget * 1000.0f, FrameBudgetWatch::kWindow);
    game.postfx.SetReduced(true);
}
