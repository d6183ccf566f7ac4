// Recorded matches played again: a run recorded frame by frame re-plays to the same level
// hashes and result after a trip through the file, and any changed input or claim shows as a
// divergence named by its level.
#include <gtest/gtest.h>

#include <cmath>

#include "match/match_hash.h"
#include "replay/replay_codec.h"
#include "replay/replay_match.h"
#include "tests/match/scripted_match.h"

namespace {

// The scripted match, recorded as the game records it, with jittery frame times (hit-stop and
// slow motion come from the match's own events). Not in god mode: it ends.
Replay Record(GameMode mode, int maxFrames) {
    MatchConfig config = scripted::Config();
    config.mode = mode;
    config.godMode = false;
    config.names[0] = "ACE";
    Match match;
    StartMatch(match, config, scripted::kSeed);
    Replay replay;
    BeginReplay(replay, match, scripted::kSeed);
    for (int i = 0; i < maxFrames && !match.over; ++i) {
        PlayerInput inputs[2] = {scripted::Script(match.world, i), PlayerInput{}};
        if (mode == GameMode::Coop) inputs[1] = scripted::Script(match.world, i + 500);
        const float dt = 1.0f / 60 + 0.002f * std::sin(static_cast<float>(i) * 0.37f);
        StepMatchFrame(match, dt, inputs);
        RecordReplayFrame(replay, match, dt, inputs);
    }
    FinishReplay(replay, match);
    return replay;
}

TEST(ReplayMatch, ARecordedRunPlaysBackToTheSameHashes) {
    for (GameMode mode : {GameMode::Solo, GameMode::Coop}) {
        const Replay recorded = Record(mode, 60 * 600);
        ASSERT_GE(recorded.marks.size(), 3u) << "the run reaches a few levels";
        Replay back;
        ASSERT_EQ(DecodeReplay(EncodeReplay(recorded), back), ReplayError::None);
        const ReplayRun run = RunReplay(back);
        const ReplayCheck check = CheckReplayRun(back, run);
        EXPECT_TRUE(check.same) << check.detail;
        EXPECT_EQ(run.marks, recorded.marks);
        EXPECT_EQ(run.result, recorded.result);
        std::printf("replay of %s: %zu frames (%.0f s), %zu bytes, %zu levels, ended %d\n",
                    mode == GameMode::Solo ? "solo" : "co-op", recorded.frames.size(), run.seconds,
                    EncodeReplay(recorded).size(), recorded.marks.size(), run.ended);
    }
}

// A match started again on a used Match plays exactly as a fresh one: its replay, which starts
// from a fresh one, stays true.
TEST(ReplayMatch, ARestartedMatchPlaysAsAFreshOne) {
    MatchConfig config = scripted::Config();
    config.godMode = false;
    Match used;
    StartMatch(used, config, 1);
    for (int i = 0; i < 5000 && !used.over; ++i) {
        const PlayerInput inputs[2] = {scripted::Script(used.world, i), PlayerInput{}};
        StepMatchFrame(used, 1.0f / 60, inputs);
    }
    StartMatch(used, config, 2);
    Match fresh;
    StartMatch(fresh, config, 2);
    for (int i = 0; i < 4000 && !fresh.over; ++i) {
        const PlayerInput inputs[2] = {scripted::Script(fresh.world, i), PlayerInput{}};
        StepMatchFrame(used, 1.0f / 60, inputs);
        StepMatchFrame(fresh, 1.0f / 60, inputs);
        ASSERT_EQ(MatchHash(used), MatchHash(fresh)) << "frame " << i;
    }
}

TEST(ReplayMatch, TamperedRunsDiverge) {
    const Replay recorded = Record(GameMode::Solo, 60 * 120);
    ASSERT_GE(recorded.marks.size(), 2u);
    // The changes fall before the second level of the run; a divergence is named by it.
    const uint32_t level2 = recorded.marks[1].frame;
    const std::string second = "level " + std::to_string(recorded.marks[1].level);
    struct Case {
        const char* name;
        void (*change)(Replay&, uint32_t);
        bool input;
    } cases[] = {
        {"one bomb more", [](Replay& r, uint32_t at) { r.frames[at / 2].inputs[0].bomb = true; }, true},
        {"fire let go for a second",
         [](Replay& r, uint32_t at) {
             for (uint32_t i = at / 2; i < at / 2 + 60; ++i) r.frames[i].inputs[0].fire = false;
         },
         true},
        {"one frame longer", [](Replay& r, uint32_t at) { r.frames[at / 3].dt = kReplayMaxFrameTime; }, true},
        {"score edited", [](Replay& r, uint32_t) { r.result.scores[0] += 1000; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Replay tampered = recorded;
        c.change(tampered, level2);
        const ReplayCheck check = CheckReplayRun(tampered, RunReplay(tampered));
        EXPECT_FALSE(check.same);
        if (c.input) {
            EXPECT_TRUE(check.detail.rfind(second, 0) == 0 || check.detail.rfind("the match ended", 0) == 0)
                << check.detail;
        } else {
            EXPECT_EQ(check.detail, "final score");
        }
    }
}

}  // namespace
