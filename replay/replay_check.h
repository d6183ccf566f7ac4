// Checking a re-simulated run against what its replay claims, and the report the headless
// verifier prints for the leaderboard's workers: one key=value line each.
#pragma once

#include <string>
#include <vector>

#include "replay/replay.h"

// What re-running the match on a replay's seed and inputs produced.
struct ReplayRun {
    std::vector<ReplayMark> marks;  // the state hash as the match reached each level
    ReplayResult result;
    double seconds = 0;  // play time: the sum of the frame times
    uint32_t frames = 0;  // frames played: the match stops at its end
    bool ended = false;   // the match came to its end (a left match has no table score)
};

struct ReplayCheck {
    bool same = false;
    std::string detail;  // where the run left the claim: "level 3 at frame 812", "final score", ...
};

// Why the replay cannot be played again as it was played, or nullptr when it can. An online
// host's match steps the guest's ship from the guest's messages, which the replay does not hold:
// played again, that ship would stand idle and the run would come out another, so such a replay
// is neither verified nor watched.
const char* ReplayNotReplayable(const Replay& replay);

// Level marks first, in order, so a divergence is named by the first level it shows in; then
// the frames played (a match that ended sooner or later), the levels reached, the final result.
ReplayCheck CheckReplayRun(const Replay& replay, const ReplayRun& run);

// The score a table keeps for the run: both players' together (co-op), the first player's alone.
int64_t ReplayTableScore(const Replay& replay, const ReplayResult& result);

// Lines: result (verified, diverged, badfile, version, unsupported), detail, version, build,
// mode (solo, coop, versus), seed (16 hex digits), score, score1, score2, level, hash, seconds,
// frames, ended, god. `result` decides which of the others are meaningful.
std::string FormatReplayReport(const std::string& result, const std::string& detail, const Replay& replay,
                               const ReplayRun& run);
