// The Game's records to and from settings.txt and the high-score files.
#include "game/saved_data.h"

#include "game/game.h"
#include "persist/highscores.h"
#include "persist/preferences.h"
#include "persist/settings.h"

// The in-use and stored copies of name and lobby start equal, so SaveSettings writes back what was
// read unless the stored pair changes.
void LoadSettings(Game& game, Preferences& prefs) {
    const StoredSettings stored = LoadSettings();
    game.profile.playerName = stored.playerName;
    game.profile.lobbyUrl = stored.lobbyUrl;
    game.profile.storedName = stored.playerName;
    game.profile.storedLobbyUrl = stored.lobbyUrl;
    prefs.ice = stored.ice;
    prefs.settings = stored.options;
    prefs.keyBindings = stored.keys;
    prefs.quality = stored.quality;
}

void SaveSettings(const Game& game, const Preferences& prefs) {
    // Only the stored name and lobby are written, so a value overriding the in-use pair is never
    // persisted.
    if (game.run.automated) return;
    SaveSettings(StoredSettings{.playerName = game.profile.storedName,
                                .lobbyUrl = game.profile.storedLobbyUrl,
                                .ice = prefs.ice,
                                .options = prefs.settings,
                                .keys = prefs.keyBindings,
                                .quality = prefs.quality});
}

// An automated run returns without calling the persist layer's SaveHighScores, so the high-score
// files stay untouched, as with settings.
void SaveHighScores(const Game& game, HighScores& scores) {
    if (game.run.automated) return;
    SaveHighScores(scores);
}
