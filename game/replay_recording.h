// The Game's recording of the matches this machine steps (solo, local co-op and versus, and an
// online host's): begun with the match, one frame per match frame, saved at its end off the
// frame thread.
#pragma once

#include <cstdint>

struct Game;
struct HighScores;
struct PlayerInput;

void BeginRecording(Game& game, uint64_t matchSeed);
// After the match's frame: the real frame time and the inputs it consumed.
void RecordFrame(Game& game, float dt, const PlayerInput inputs[2]);
// Closes the recording with the match's result and writes it: in an automated run only its
// first match, to the --record path (never to the data folder); otherwise to the recent matches and, when the
// match's score is in its table of `tables` (a finished run just entered; null for a match
// left before its end), as that entry's run. `wait` writes before
// returning (at shutdown); otherwise a background thread writes.
void SaveRecording(Game& game, const HighScores* tables, bool wait);
