// A match and its replay, frame by frame. Recording, watching and verifying all step the match
// through StepMatchFrame, so the three cannot drift apart.
#pragma once

#include <cstdint>

#include "core/player_input.h"
#include "match/match.h"
#include "replay/replay.h"
#include "replay/replay_check.h"

// What a replay's match is started with.
MatchConfig ReplayMatchConfig(const Replay& replay);

// Starts a recording of a match just started with `seed`: the header and the first level's mark.
// The frames' array is reserved for a long match, so recording does not allocate every frame.
void BeginReplay(Replay& replay, const Match& match, uint64_t seed);
// After StepMatchFrame: the frame as the match consumed it, and a mark when a level began.
void RecordReplayFrame(Replay& replay, const Match& match, float dt, const PlayerInput inputs[2]);
// The claimed result: both scores, the level and the state hash after the last frame.
void FinishReplay(Replay& replay, const Match& match);

// The inputs of one recorded frame.
void ReplayInputs(const ReplayFrame& frame, PlayerInput inputs[2]);

// Starts `match` as the replay's match was started.
void StartReplayMatch(Match& match, const Replay& replay);
// Plays a replay from its start to its end (or the match's), headless; what it came to.
ReplayRun RunReplay(const Replay& replay);
