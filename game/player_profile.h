// The player's name and the lobby in use: what the online session, the leaderboard and
// settings.txt read, and what the menu's name entry edits.
#pragma once

#include <string>

#include "persist/settings.h"

struct PlayerProfile {
    std::string playerName = kDefaultPlayerName;  // 1 to 12 characters, persisted in settings.txt
    std::string lobbyUrl = kDefaultLobbyUrl;      // lobby endpoint, overridden by settings or --lobby
    // The name and lobby as settings.txt holds them, which is what SaveSettings writes:
    // --name and --lobby change only the values in use above, for this run.
    std::string storedName = kDefaultPlayerName;
    std::string storedLobbyUrl = kDefaultLobbyUrl;
};
