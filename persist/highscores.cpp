#include "persist/highscores.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <functional>

#include "game/game.h"
#include "persist/atomic_file.h"
#include "persist/data_path.h"

std::vector<int32_t> ParseHighScores(const char* text) {
    std::vector<int32_t> table;
    const char* p = text;
    while (true) {
        char* end = nullptr;
        errno = 0;
        long long v = std::strtoll(p, &end, 10);
        if (end == p) break;
        v = std::clamp<long long>(v, INT32_MIN, INT32_MAX);
        if (v > 0) table.push_back(static_cast<int32_t>(v));
        p = end;
        while (*p == '\n' || *p == '\r' || *p == ' ') ++p;
        if (*p == '\0') break;
    }
    std::sort(table.begin(), table.end(), std::greater<int32_t>());
    if (table.size() > kHighScoreSlots) table.resize(kHighScoreSlots);
    return table;
}

std::string FormatHighScores(const std::vector<int32_t>& table) {
    std::string text;
    for (int32_t score : table) text += std::to_string(score) + "\n";
    return text;
}

void LoadHighScores(const std::string& fileName, std::vector<int32_t>& table) {
    table.clear();
    std::string path = DataPath(fileName);
    if (!FileExists(path.c_str())) return;
    char* text = LoadFileText(path.c_str());
    if (!text) return;
    table = ParseHighScores(text);
    UnloadFileText(text);
}

void SaveHighScores(const Game& game) {
    if (game.options.autotest) return;
    // Failures are silent: the tables stay in memory and the next game end saves again.
    WriteFileAtomic(DataPath(kSoloScoresFile), FormatHighScores(game.scores.solo));
    WriteFileAtomic(DataPath(kCoopScoresFile), FormatHighScores(game.scores.coop));
}
