/*
 * Enters a finished run in its mode's high-score table, flags a new best, then writes the tables
 * and the recording.
 */
#include "game/high_score_entry.h"

#include "game/game.h"
#include "game/replay_recording.h"
#include "game/saved_data.h"
#include "persist/highscores.h"

void EnterEndedRun(Game& game, HighScores& scores) {
    if (!game.endedRun) return;
    const EndedRun run = *game.endedRun;
    game.endedRun.reset();
    // The comparison is strict, so tying the best is no new record.
    game.newRecord = BestScore(scores, run.mode) < run.total;
    EnterScore(scores, run.mode, run.total);
    SaveHighScores(game, scores);  // skipped in an automated run
    SaveRecording(game, &scores, false);
}
