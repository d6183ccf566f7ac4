#include "persist/settings.h"

#include "core/key_value.h"
#include "persist/atomic_file.h"
#include "persist/data_file.h"
#include "persist/data_path.h"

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

StoredSettings LoadSettings() {
    StoredSettings stored;
    if (std::optional<std::string> text = ReadFileHead(DataPath(kSettingsFile), kSettingsReadLimit, "\n")) {
        ParseSettings(*text, stored.playerName, stored.lobbyUrl);
        ParseIceSettings(*text, stored.ice);
        ParseGameSettings(*text, stored.options);
        ParseKeyBindings(*text, stored.keys);
        ParseQualitySettings(*text, stored.quality);
    }
    // The login name would be shown to strangers in the public list of games: the default
    // stays "PLAYER" until the player types a name.
    if (stored.playerName.empty()) stored.playerName = kDefaultPlayerName;
    return stored;
}

void SaveSettings(const StoredSettings& stored) {
    // A failed write keeps the old file and the in-memory values; the next edit tries again.
    std::string text = FormatSettings(stored.playerName, stored.lobbyUrl) + FormatIceSettings(stored.ice) +
                       FormatGameSettings(stored.options) + FormatKeyBindings(stored.keys) +
                       FormatQualitySettings(stored.quality);
    const std::string path = DataPath(kSettingsFile);
    SaveLock lock;
    if (!WriteFileAtomic(path, text) && lock.held()) RemoveStaleTemporaries(path);
}
