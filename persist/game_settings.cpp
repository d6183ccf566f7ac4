// The options' lines of settings.txt.
#include "persist/game_settings.h"

#include <charconv>

#include "core/key_value.h"

namespace {

// Member pointers let one loop parse and format every key of a kind.
struct BoolKey {
    const char* key;
    bool GameSettings::*field;
};
struct PercentKey {
    const char* key;
    int32_t GameSettings::*field;
};

// This order is the order FormatGameSettings writes the lines in.
constexpr BoolKey kBoolKeys[] = {
    {"music", &GameSettings::music},
    {"fullscreen", &GameSettings::fullscreen},
    {"show_fps", &GameSettings::showFps},
    {"notice_seen", &GameSettings::noticeSeen},
};
constexpr PercentKey kPercentKeys[] = {
    {"music_volume", &GameSettings::musicVolume},
    {"effects_volume", &GameSettings::effectsVolume},
    {"shake", &GameSettings::shake},
    {"flash", &GameSettings::flash},
};

// A whole decimal number from 0 to 100 on a step, or -1.
int32_t ParsePercent(const std::string& text) {
    // Examples: "30" gives 30; "35" gives -1, off the step; "30x" gives -1, since end stops before
    // the x; "+30" gives -1, since from_chars takes no plus sign.
    int32_t value = -1;
    auto [end, err] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (err != std::errc() || end != text.data() + text.size()) return -1;
    if (value < 0 || value > 100 || value % kPercentStep != 0) return -1;
    return value;
}

}  // namespace

void ParseGameSettings(const std::string& text, GameSettings& settings) {
    // A bad value resets the field to its default rather than keeping the current one: "music=yes"
    // sets music to true even if it was false.
    const GameSettings defaults;
    ForEachKeyValueLine(text, [&](const std::string& key, const std::string& raw) {
        const std::string value = TrimBlanks(raw);
        for (const BoolKey& b : kBoolKeys) {
            if (key != b.key) continue;
            // Only "1" and "0" are read; "true" or "2" fall back to the default.
            settings.*b.field = value == "1" ? true : value == "0" ? false : defaults.*b.field;
        }
        for (const PercentKey& p : kPercentKeys) {
            if (key != p.key) continue;
            const int32_t percent = ParsePercent(value);
            settings.*p.field = percent >= 0 ? percent : defaults.*p.field;
        }
    });
}

std::string FormatGameSettings(const GameSettings& settings) {
    const GameSettings defaults;
    std::string text;
    for (const BoolKey& b : kBoolKeys) {
        // Only values that differ from the default are written: shake at 50 gives "shake=50\n".
        if (settings.*b.field != defaults.*b.field) text += std::string(b.key) + "=" + (settings.*b.field ? "1" : "0") + "\n";
    }
    for (const PercentKey& p : kPercentKeys) {
        if (settings.*p.field != defaults.*p.field) text += std::string(p.key) + "=" + std::to_string(settings.*p.field) + "\n";
    }
    return text;
}
