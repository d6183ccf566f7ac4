/*
 * Keeps the solo and co-op tables of positive scores, best first. ParseHighScores and
 * FormatHighScores convert between file text and vector, and LoadHighScores reads through
 * ReadFileHead with a size limit. EnterScore changes only memory. SaveHighScores holds the
 * SaveLock while, for each table, it merges this run's new scores into a fresh read of the file
 * and writes the result atomically. The OnDisk copies record what each file last held, which is
 * how new scores are told apart from old ones.
 */
#include "persist/highscores.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <functional>
#include <iterator>

#include "persist/atomic_file.h"
#include "persist/data_file.h"
#include "persist/data_path.h"

std::vector<int32_t> ParseHighScores(const char* text) {
    std::vector<int32_t> table;
    const char* p = text;
    while (true) {
        char* end = nullptr;
        errno = 0;
        long long v = std::strtoll(p, &end, 10);
        // end == p means no number starts here: "500\n300\nabc\n200" stops after 300.
        if (end == p) break;
        // strtoll saturates at the long long range; the clamp then saturates at 32 bits.
        v = std::clamp<long long>(v, INT32_MIN, INT32_MAX);
        // Zero and negative numbers are consumed but not kept.
        if (v > 0) table.push_back(static_cast<int32_t>(v));
        p = end;
        while (*p == '\n' || *p == '\r' || *p == ' ') ++p;
        // Trailing separators end the loop here without another strtoll call.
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
    // Cutting after a separator drops a number split at the 4096-byte edge instead of reading its
    // first digits as a smaller score.
    if (std::optional<std::string> text = ReadFileHead(DataPath(fileName), kHighScoresReadLimit, "\n\r ")) {
        table = ParseHighScores(text->c_str());
    }
}

void LoadHighScoreTables(HighScores& scores) {
    LoadHighScores(kSoloScoresFile, scores.solo);
    LoadHighScores(kCoopScoresFile, scores.coop);
    scores.soloOnDisk = scores.solo;
    scores.coopOnDisk = scores.coop;
}

namespace {

// Re-reads the file, adds the scores `table` holds beyond `onDisk` (multiset difference:
// this run's new ones) and writes the best five back; both vectors then describe the file.
// `locked`: the save lock is held, so a failed write may sweep stale temporaries.
void MergeAndSave(const char* fileName, std::vector<int32_t>& table, std::vector<int32_t>& onDisk, bool locked) {
    std::vector<int32_t> added;
    // Both vectors are sorted best first, matching the comparator. For table {900,500,500,300} and
    // onDisk {500,300}, added is {900,500}.
    std::set_difference(table.begin(), table.end(), onDisk.begin(), onDisk.end(), std::back_inserter(added),
                        std::greater<int32_t>());
    // Reloading picks up scores another instance saved since this run last read the file.
    LoadHighScores(fileName, onDisk);
    std::vector<int32_t> merged;
    // For a file now holding {700,500,300} and added {900,500}, merged is {900,700,500,500,300},
    // cut to five.
    std::merge(onDisk.begin(), onDisk.end(), added.begin(), added.end(), std::back_inserter(merged),
               std::greater<int32_t>());
    if (merged.size() > kHighScoreSlots) merged.resize(kHighScoreSlots);
    // The table takes the merged result even if the write below fails.
    table = merged;
    const std::string path = DataPath(fileName);
    // A failed write leaves onDisk as the file is, so the new scores are tried again next time.
    if (WriteFileAtomic(path, FormatHighScores(merged))) {
        onDisk = std::move(merged);
    } else if (locked) {
        // Only under the lock, where no other instance's temporary can be live; WriteFileAtomic
        // has already removed its own.
        RemoveStaleTemporaries(path);
    }
}

}  // namespace

std::vector<int32_t>& ScoreTable(HighScores& scores, GameMode mode) {
    return mode == GameMode::Coop ? scores.coop : scores.solo;
}

const std::vector<int32_t>& ScoreTable(const HighScores& scores, GameMode mode) {
    return mode == GameMode::Coop ? scores.coop : scores.solo;
}

int32_t BestScore(const HighScores& scores, GameMode mode) {
    const std::vector<int32_t>& table = ScoreTable(scores, mode);
    return table.empty() ? 0 : table.front();
}

void EnterScore(HighScores& scores, GameMode mode, int32_t total) {
    if (total <= 0) return;
    std::vector<int32_t>& table = ScoreTable(scores, mode);
    // upper_bound with greater puts a tie after equal scores: entering 300 into {500,300} gives
    // {500,300,300}.
    table.insert(std::upper_bound(table.begin(), table.end(), total, std::greater<int32_t>()), total);
    if (table.size() > kHighScoreSlots) table.resize(kHighScoreSlots);
}

void SaveHighScores(HighScores& scores) {
    SaveLock lock;
    // One lock covers both files. When it is not held, both saves still go ahead, but without the
    // sweep.
    MergeAndSave(kSoloScoresFile, scores.solo, scores.soloOnDisk, lock.held());
    MergeAndSave(kCoopScoresFile, scores.coop, scores.coopOnDisk, lock.held());
}
