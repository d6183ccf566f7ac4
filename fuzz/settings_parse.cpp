// Feeds arbitrary bytes to the settings and high-score parsers: they read files
// a user (or a broken disk) may have mangled, so no input may crash them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "input/key_bindings.h"
#include "persist/game_settings.h"
#include "persist/highscores.h"
#include "persist/settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);

    std::string name = kDefaultPlayerName, url = kDefaultLobbyUrl;
    ParseSettings(text, name, url);
    if (name.size() > kMaxNameLength) std::abort();
    for (char c : name) {
        bool ok = (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ';
        if (!ok) std::abort();
    }
    if (!name.empty() && (name.front() == ' ' || name.back() == ' ')) std::abort();

    // Options stay in range, key bindings stay usable, and what is written reads back the same.
    GameSettings options;
    ParseGameSettings(text, options);
    for (int32_t percent : {options.musicVolume, options.effectsVolume, options.shake, options.flash}) {
        if (percent < 0 || percent > 100 || percent % kPercentStep != 0) std::abort();
    }
    KeyBindings keys;
    ParseKeyBindings(text, keys);
    if (!ValidKeyBindings(keys)) std::abort();
    KeyBindings again;
    ParseKeyBindings(FormatKeyBindings(keys), again);
    if (!(again == keys)) std::abort();

    // The file loader hands the parser a NUL-terminated text, so embedded NULs end it early.
    std::vector<int32_t> table = ParseHighScores(text.c_str());
    if (table.size() > kHighScoreSlots) std::abort();
    for (size_t i = 0; i < table.size(); ++i) {
        if (table[i] <= 0) std::abort();
        if (i > 0 && table[i - 1] < table[i]) std::abort();
    }
    return 0;
}
