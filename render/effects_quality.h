// The effects-quality setting: which post-processing chain draws the frame. "full" is
// the whole chain, "reduced" the cheaper one (see postfx.h), "auto" picks reduced on a
// renderer that draws on the CPU or once frames stay over budget. Kept in settings.txt
// as "quality"; "--quality" overrides it for one run.
#pragma once

#include <cstdint>
#include <string>

struct Game;

enum class EffectsQuality : uint8_t { Full, Reduced, Auto };

inline constexpr EffectsQuality kDefaultEffectsQuality = EffectsQuality::Auto;

// "full", "reduced" or "auto".
const char* EffectsQualityName(EffectsQuality quality);

// One of the three names, exactly; false (and quality untouched) for anything else.
bool ParseEffectsQuality(const std::string& text, EffectsQuality& quality);

// Applies the "quality" line of settings.txt (LF or CR LF; other keys are left to their
// owners). An unknown value keeps the current setting.
void ParseQualitySettings(const std::string& text, EffectsQuality& quality);

// The settings.txt line when the setting differs from the default, else "".
std::string FormatQualitySettings(EffectsQuality quality);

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

// The setting in force: the command line's for this run, else the stored one.
EffectsQuality ActiveEffectsQuality(const Game& game);

// Whether the setting in force wants the reduced chain. "auto" asks the renderer and,
// when that makes it pick reduced over a full chain, says so in the log.
bool ChooseReducedEffects(const Game& game);

// Per frame, with the unclamped frame time: "auto" on the full chain switches to the
// reduced one after a window of slow frames, and says so in the log.
void WatchFrameBudget(Game& game, float frameSeconds);
