// The end of a solo or co-op run in its high-score table: the App's tables take the
// Game's ended run right after the step that ended it, so that frame's game-over screen
// already shows the entry.
#pragma once

struct Game;
struct HighScores;

// Takes game.endedRun, if any: enters its total in its mode's table (best first, at most
// kHighScoreSlots, positive totals only), sets game.newRecord, writes the tables (not in an
// automated run) and saves the recording, kept as the entry's run when it made the table.
void EnterEndedRun(Game& game, HighScores& scores);
