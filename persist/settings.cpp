#include "persist/settings.h"

#include <cctype>
#include <cstdlib>

#include "game/game.h"
#include "app/key_bindings.h"
#include "net/ice_settings.h"
#include "persist/game_settings.h"
#include "persist/atomic_file.h"
#include "persist/data_path.h"
#include "persist/key_value.h"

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
    std::string path = DataPath("settings.txt");
    if (FileExists(path.c_str())) {
        if (char* text = LoadFileText(path.c_str())) {
            ParseSettings(text, game.menu.playerName, game.menu.lobbyUrl);
            ParseIceSettings(text, game.ice);
            ParseGameSettings(text, game.settings);
            ParseKeyBindings(text, game.keyBindings);
            UnloadFileText(text);
        }
    }
    std::string& name = game.menu.playerName;
    if (name.empty() || name == "PLAYER") {
        const char* user = std::getenv("USERNAME");
        if (!user) user = std::getenv("USER");
        name = user ? SanitizeName(user) : std::string();
        if (name.empty()) name = "PLAYER";
    }
}

void SaveSettings(const Game& game) {
    if (game.options.autotest) return;
    // A failed write keeps the old file and the in-memory values; the next edit tries again.
    std::string text = FormatSettings(game.menu.playerName, game.menu.lobbyUrl) + FormatIceSettings(game.ice) +
                       FormatGameSettings(game.settings) + FormatKeyBindings(game.keyBindings);
    WriteFileAtomic(DataPath("settings.txt"), text);
}
