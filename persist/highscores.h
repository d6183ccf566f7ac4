// The two high-score tables (solo, co-op) and their files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/modes.h"

inline constexpr size_t kHighScoreSlots = 5;
inline constexpr const char* kSoloScoresFile = "highscores.txt";
inline constexpr const char* kCoopScoresFile = "highscores_coop.txt";

// Only this much of a high-score file is read: five scores take a few dozen bytes.
inline constexpr size_t kHighScoresReadLimit = 4096;

// Each table sorted best first, at most five positive scores.
struct HighScores {
    std::vector<int32_t> solo;  // highscores.txt
    std::vector<int32_t> coop;  // highscores_coop.txt, local and online co-op
    // Each table as its file was last read or written: what the table holds beyond
    // these are this run's own new scores, which a save merges into the file.
    std::vector<int32_t> soloOnDisk;
    std::vector<int32_t> coopOnDisk;
};

// Reads scores from a high-score file's text: integers separated by LF, CR or
// spaces, up to the first token that is not a number; values above 0 kept,
// sorted descending, the best five. Out-of-range numbers saturate at 32 bits.
std::vector<int32_t> ParseHighScores(const char* text);

// The file text of a table: each entry in decimal followed by LF.
std::string FormatHighScores(const std::vector<int32_t>& table);

// Empties the table, then fills it from the data file `fileName` when it can be read.
void LoadHighScores(const std::string& fileName, std::vector<int32_t>& table);

// Reads both tables at start-up.
void LoadHighScoreTables(HighScores& scores);

// The table a match of `mode` enters: co-op's for co-op, else solo's.
std::vector<int32_t>& ScoreTable(HighScores& scores, GameMode mode);
const std::vector<int32_t>& ScoreTable(const HighScores& scores, GameMode mode);
// The best score of that table; 0 when empty.
int32_t BestScore(const HighScores& scores, GameMode mode);
// Enters a total in that table, best first, keeping at most kHighScoreSlots; a total of 0
// or less is not entered.
void EnterScore(HighScores& scores, GameMode mode, int32_t total);

// Writes both tables. Under the save lock each file is read again and this run's new scores
// are merged into it, so two instances on one PC keep each other's scores; the tables in
// memory take the merged result.
void SaveHighScores(HighScores& scores);
