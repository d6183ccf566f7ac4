// The two high-score tables (solo, co-op) and their files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct Game;

inline constexpr size_t kHighScoreSlots = 5;
inline constexpr const char* kSoloScoresFile = "highscores.txt";
inline constexpr const char* kCoopScoresFile = "highscores_coop.txt";

// Each table sorted best first, at most five positive scores.
struct HighScores {
    std::vector<int32_t> solo;  // highscores.txt
    std::vector<int32_t> coop;  // highscores_coop.txt, local and online co-op
};

// Reads scores from a high-score file's text: integers separated by LF, CR or
// spaces, up to the first token that is not a number; values above 0 kept,
// sorted descending, the best five. Out-of-range numbers saturate at 32 bits.
std::vector<int32_t> ParseHighScores(const char* text);

// The file text of a table: each entry in decimal followed by LF.
std::string FormatHighScores(const std::vector<int32_t>& table);

// Empties the table, then fills it from the data file `fileName` when it can be read.
void LoadHighScores(const std::string& fileName, std::vector<int32_t>& table);

// Writes both tables; nothing in an automated run.
void SaveHighScores(const Game& game);
