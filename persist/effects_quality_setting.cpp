// The effects-quality setting's names and its line in settings.txt.
#include "persist/effects_quality_setting.h"

#include "core/key_value.h"

// No default case, so Auto and any value outside the three give "auto".
const char* EffectsQualityName(EffectsQuality quality) {
    switch (quality) {
        case EffectsQuality::Full: return "full";
        case EffectsQuality::Reduced: return "reduced";
        case EffectsQuality::Auto: break;
    }
    return "auto";
}

// The match is exact and case-sensitive: "Full" or " full" returns false.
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
        // The result is ignored, so an unknown value leaves `quality` as it was.
        if (key == "quality") ParseEffectsQuality(TrimBlanks(value), quality);
    });
}

std::string FormatQualitySettings(EffectsQuality quality) {
    // The default writes no line, so a file without "quality" reads back as the default.
    if (quality == kDefaultEffectsQuality) return {};
    return std::string("quality=") + EffectsQualityName(quality) + "\n";
}
