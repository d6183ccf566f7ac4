// settings.txt: the player name and an optional lobby endpoint override; the file also
// carries the lines of other owners (the link's addresses, the options, the key bindings).
#pragma once

#include <cstddef>
#include <string>

#include "core/player_name.h"
#include "input/key_bindings.h"
#include "net/ice_settings.h"
#include "persist/effects_quality_setting.h"
#include "persist/game_settings.h"

inline constexpr const char* kSettingsFile = "settings.txt";
// Only this much of settings.txt is read: every setting fits many times over, and a
// huge file cannot slow the start down.
inline constexpr size_t kSettingsReadLimit = 16 * 1024;

// The built-in lobby endpoint; settings.txt stores "lobby" only when it differs.
inline constexpr const char* kDefaultLobbyUrl = "https://lobby.lumivex.example/lumivex/lobby/api.php";

// Applies the lines of a settings file to a name and a lobby URL: "name" always
// sets the name (sanitised, possibly empty), a non-empty "lobby" sets the URL.
// LF or CR LF line ends; unknown keys and lines without "=" are ignored.
void ParseSettings(const std::string& text, std::string& playerName, std::string& lobbyUrl);

// The text SaveSettings writes for these values.
std::string FormatSettings(const std::string& playerName, const std::string& lobbyUrl);

// Everything settings.txt holds; each part goes to the owner that uses it.
struct StoredSettings {
    std::string playerName = kDefaultPlayerName;
    std::string lobbyUrl = kDefaultLobbyUrl;
    IceSettings ice;
    GameSettings options;
    KeyBindings keys;
    EffectsQuality quality = kDefaultEffectsQuality;
};

// Reads settings.txt; an empty name becomes "PLAYER". Missing file: defaults.
StoredSettings LoadSettings();

// Writes settings.txt from the records; a failed write keeps the old file.
void SaveSettings(const StoredSettings& stored);
