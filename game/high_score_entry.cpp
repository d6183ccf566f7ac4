#include "game/high_score_entry.h"

#include <algorithm>
#include <functional>

#include "game/game.h"
#include "game/replay_recording.h"
#include "game/saved_data.h"
#include "persist/highscores.h"

void EnterEndedRun(Game& game, HighScores& scores) {
    if (!game.endedRun) return;
    const EndedRun run = *game.endedRun;
    game.endedRun.reset();
    std::vector<int32_t>& table = run.mode == GameMode::Solo ? scores.solo : scores.coop;
    const int32_t best = table.empty() ? 0 : table.front();
    game.newRecord = best < run.total;
    if (run.total > 0) {
        table.push_back(run.total);
        std::sort(table.begin(), table.end(), std::greater<int32_t>());
        if (table.size() > kHighScoreSlots) table.resize(kHighScoreSlots);
    }
    SaveHighScores(game, scores);  // skipped in an automated run
    SaveRecording(game, &scores, false);
}
