#include "persist/settings.h"

#include <cctype>

#include "app/key_bindings.h"
#include "core/key_value.h"
#include "game/game.h"
#include "net/ice_settings.h"
#include "persist/atomic_file.h"
#include "persist/data_file.h"
#include "persist/data_path.h"
#include "persist/game_settings.h"

std::string SanitizeName(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (out.size() >= kMaxNameLength) break;
        char u = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        bool letterOrDigit = (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9');
        if (letterOrDigit || (u == ' ' && !out.empty())) out.push_back(u);
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

void ParseSettings(const std::string& text, std::string& playerName, std::string& lobbyUrl) {
    ForEachKeyValueLine(text, [&](const std::string& key, const std::string& value) {
        if (key == "name") {
            playerName = SanitizeName(value);
        } else if (key == "lobby" && !value.empty()) {
            lobbyUrl = value;
        }
    });
}

std::string FormatSettings(const std::string& playerName, const std::string& lobbyUrl) {
    std::string text = "name=" + playerName + "\n";
    if (lobbyUrl != kDefaultLobbyUrl) text += "lobby=" + lobbyUrl + "\n";
    return text;
}

void LoadSettings(Game& game) {
    MenuState& menu = game.menu;
    if (std::optional<std::string> text = ReadFileHead(DataPath(kSettingsFile), kSettingsReadLimit, "\n")) {
        ParseSettings(*text, menu.playerName, menu.lobbyUrl);
        ParseIceSettings(*text, game.ice);
        ParseGameSettings(*text, game.settings);
        ParseKeyBindings(*text, game.keyBindings);
        ParseQualitySettings(*text, game.quality);
    }
    // The login name would be shown to strangers in the public list of games: the default
    // stays "PLAYER" until the player types a name.
    if (menu.playerName.empty()) menu.playerName = "PLAYER";
    menu.storedName = menu.playerName;
    menu.storedLobbyUrl = menu.lobbyUrl;
}

void SaveSettings(const Game& game) {
    if (game.options.autotest) return;
    // A failed write keeps the old file and the in-memory values; the next edit tries again.
    std::string text = FormatSettings(game.menu.storedName, game.menu.storedLobbyUrl) + FormatIceSettings(game.ice) +
                       FormatGameSettings(game.settings) + FormatKeyBindings(game.keyBindings) +
                       FormatQualitySettings(game.quality);
    const std::string path = DataPath(kSettingsFile);
    SaveLock lock;
    if (!WriteFileAtomic(path, text) && lock.held()) RemoveStaleTemporaries(path);
}
