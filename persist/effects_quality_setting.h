// The effects-quality setting: which post-processing chain draws the frame. "full" is
// the whole chain, "reduced" the cheaper one, "auto" picks reduced on a renderer that
// draws on the CPU or once frames stay over budget (see render/effects_quality.h). Kept in
// settings.txt as "quality"; "--quality" overrides it for one run.
#pragma once

#include <cstdint>
#include <string>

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
