// The match alone, linked without window, audio or network: the scripted match comes out
// bit for bit as pinned, and only the seed changes it.
#include <gtest/gtest.h>

#include <memory>

#include "tests/match/scripted_match.h"

namespace {

scripted::Outcome PlayBare(uint64_t seed) {
    auto match = std::make_unique<Match>();
    StartMatch(*match, scripted::Config(), seed);
    return scripted::Play(*match, [&](const PlayerInput inputs[2]) { StepMatch(*match, scripted::kDt, inputs); });
}

}  // namespace

TEST(MatchDeterminism, TheScriptedMatchComesOutAsPinned) {
    const scripted::Outcome a = PlayBare(scripted::kSeed);
    EXPECT_EQ(a.hash, scripted::kHash);
    EXPECT_GE(a.level, 5);  // ordinary levels cleared, the first boss beaten
    EXPECT_FALSE(a.over);
    EXPECT_TRUE(a.sawBoss);
    EXPECT_EQ(PlayBare(scripted::kSeed).hash, a.hash);
    EXPECT_NE(PlayBare(scripted::kSeed + 1).hash, a.hash);
}
