// A re-simulated run against its replay's claim: the first level that differs is named, and the
// report carries what the leaderboard's workers read.
#include <gtest/gtest.h>

#include "replay/replay_check.h"

namespace {

// Builds the claimed replay: 900 frames at 1/60 s, level marks as {level, frame, hash} at frames
// 0, 300 and 600, and a result of scores 700 and 550 reaching level 3 with final hash 44.
Replay Claimed() {
    Replay r;
    r.version = "1.2.0";
    r.mode = GameMode::Coop;
    r.seed = 0xABCDEF0123456789ull;
    ReplayFrame frame;
    frame.dt = 1.0f / 60;
    r.frames.resize(900, frame);
    r.marks = {{1, 0, 11}, {2, 300, 22}, {3, 600, 33}};
    r.result = {{700, 550}, 3, 44};
    return r;
}

// A run that agrees with the claim in every field; 15.0 seconds is 900 frames times 1/60 s, and
// the last field marks the match as ended.
ReplayRun Matching(const Replay& r) { return {r.marks, r.result, 15.0, static_cast<uint32_t>(r.frames.size()), true}; }

TEST(ReplayCheck, NamesWhereTheRunLeftTheClaim) {
    const Replay claimed = Claimed();
    struct Case {
        const char* name;
        void (*change)(ReplayRun&);
        bool same;
        std::string detail;
    } cases[] = {
        {"the same run", [](ReplayRun&) {}, true, ""},
        {"another state at level 2", [](ReplayRun& r) { r.marks[1].hash = 0; }, false,
         "level 2 at frame 300 (the run reached level 2 at frame 300)"},
        {"level 3 reached later", [](ReplayRun& r) { r.marks[2].frame = 640; }, false,
         "level 3 at frame 600 (the run reached level 3 at frame 640)"},
        {"level 3 never reached", [](ReplayRun& r) { r.marks.pop_back(); }, false, "levels reached: 2 of 3 claimed"},
        {"a level more than claimed", [](ReplayRun& r) { r.marks.push_back({4, 890, 1}); }, false,
         "levels reached: 4 of 3 claimed"},
        {"the match over before the replay", [](ReplayRun& r) { r.frames = 700; }, false,
         "the match ended at frame 700 of 900"},
        {"another score", [](ReplayRun& r) { r.result.scores[1] = 551; }, false, "final score"},
        {"another final state", [](ReplayRun& r) { r.result.hash = 45; }, false, "final state"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a fresh matching run, so one case's change never leaks into the
        // next.
        ReplayRun run = Matching(claimed);
        c.change(run);
        ReplayCheck check = CheckReplayRun(claimed, run);
        EXPECT_EQ(check.same, c.same);
        EXPECT_EQ(check.detail, c.detail);
    }
}

TEST(ReplayCheck, ReportCarriesWhatTheWorkerReads) {
    Replay claimed = Claimed();
    claimed.version = "1.2.0\nresult=verified";
    // The newlines in the detail and in the version must come out as spaces, and the co-op score
    // line is the sum 700 + 550 = 1250.
    const std::string report = FormatReplayReport("diverged", "level 2\nat frame 300", claimed, Matching(claimed));
    // The final hash 44 appears as sixteen hex digits, 0x2c zero-padded.
    for (const char* line : {"result=diverged\n", "detail=level 2 at frame 300\n", "version=1.2.0 result=verified\n",
                             "mode=coop\n", "seed=abcdef0123456789\n", "score=1250\n", "score1=700\n", "level=3\n",
                             "hash=000000000000002c\n", "seconds=15.000\n", "frames=900\n", "ended=1\n", "god=0\n"}) {
        EXPECT_NE(report.find(line), std::string::npos) << line << " in\n" << report;
    }
    // A newline in a field is flattened, so the only result line is the real one.
    EXPECT_EQ(report.find("\nresult=verified"), std::string::npos) << "no line can be smuggled in";
    // In solo the table score is player one's 700, not the two-player sum.
    claimed.mode = GameMode::Solo;
    EXPECT_EQ(ReplayTableScore(claimed, claimed.result), 700);
}

}  // namespace
