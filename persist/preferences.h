// Preferences: what the program keeps of the player's choices from run to run besides the
// name and lobby: the options page's values, the keyboard players' keys, the effects quality
// (with the command line's quality for this run), the direct link's addresses and the
// high-score tables. Owned by
// the App; lower layers get the part they read.
#pragma once

#include <optional>

#include "input/key_bindings.h"
#include "net/ice_settings.h"
#include "persist/effects_quality_setting.h"
#include "persist/game_settings.h"
#include "persist/highscores.h"

struct Preferences {
    GameSettings settings;    // the options page's values
    KeyBindings keyBindings;  // the keyboard players' keys, read by ReadPlayerInput
    EffectsQuality quality = kDefaultEffectsQuality;  // "quality" of settings.txt
    std::optional<EffectsQuality> runQuality;         // --quality: wins over `quality` until the player picks one
    IceSettings ice;  // "stun", "iceaddr" and "turn" of settings.txt; hosting and joining take it
    HighScores scores;  // the solo and co-op tables: loaded at start, entered at each run's end
    bool settingsDirty = false;  // an option changed since settings.txt was last written
};

// The effects quality in force: the command line's for this run, else the stored one.
inline EffectsQuality ActiveEffectsQuality(const Preferences& prefs) { return prefs.runQuality.value_or(prefs.quality); }
