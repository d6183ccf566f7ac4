// The frame step's time handling and screen rules: the dt clamp, feedback decay,
// slow motion, hit-stop, the online overrides, pause and the end-of-game keys.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "app/frame.h"
#include "game/game.h"
#include "persist/highscores.h"
#include "core/rng.h"

namespace {

TEST(FrameTime, ClampedToAFifteenth) {
    EXPECT_EQ(ClampFrameTime(0.5f), 1.0f / 15.0f);
    EXPECT_EQ(ClampFrameTime(-0.1f), 0.0f);
    EXPECT_EQ(ClampFrameTime(0.01f), 0.01f);
}

class FrameTest : public ::testing::Test {
protected:
    std::unique_ptr<Game> owner = std::make_unique<Game>();
    Game& game = *owner;
    HighScores scores;
    PlayerInput inputs[2] = {};
    MenuKeys none;

    void SetUp() override {
        game.seeds.seed(3);
        game.particles.rng.seed(3);
        game.run.automated = false;
        game.profile.lobbyUrl = "http://127.0.0.1:9/lumivex/lobby/api.php";  // the end screen's ticket request
        game.StartGame(GameMode::Solo, NetRole::None);
        game.match.world.levelPhase = LevelPhase::Playing;
        game.match.world.markers.assign(1, SpawnMarker{1e9f, EnemyKind::Wanderer, {50, 50}});
        inputs[0].move = {1, 0};
    }
};

TEST_F(FrameTest, FeedbackDecaysWithRealTime) {
    game.fx.shake = 1;
    game.fx.flash = 0.1f;
    game.fx.multiplierFlash[1] = 1;
    AdvanceFeedback(game, 0.1f);
    EXPECT_FLOAT_EQ(game.fx.shake, 0.83f);
    EXPECT_EQ(game.fx.flash, 0);
    EXPECT_FLOAT_EQ(game.fx.multiplierFlash[1], 0.75f);
}

// The camera jitter takes three numbers every frame, shaking or not, from the effects'
// generator alone: the match's sequence never depends on the shake.
TEST_F(FrameTest, EveryFrameTakesExactlyThreeShakeNumbersFromTheEffects) {
    for (float shake : {0.0f, 0.8f}) {
        game.fx.shake = shake;
        Rng expected = game.particles.rng;
        const Rng world = game.match.world.rng;
        const float want[3] = {expected.uniform(), expected.uniform(), expected.uniform()};
        AdvanceFeedback(game, 0.01f);
        EXPECT_EQ(game.particles.rng.s0, expected.s0) << shake;
        EXPECT_EQ(game.particles.rng.s1, expected.s1) << shake;
        for (int i = 0; i < 3; ++i) EXPECT_EQ(game.fx.shakeNoise[i], want[i]);
        EXPECT_EQ(game.match.world.rng.s0, world.s0);
        EXPECT_EQ(game.match.world.rng.s1, world.s1);
    }
}

TEST_F(FrameTest, PausingOfflineFreezesTheWorldUntilResumed) {
    const float x0 = game.match.world.players[0].pos.x;
    MenuKeys pause;
    pause.pause = true;
    RunMatchScreen(game, scores, 0.1f, pause, inputs);
    EXPECT_TRUE(game.paused);
    EXPECT_EQ(game.match.world.players[0].pos.x, x0);
    RunMatchScreen(game, scores, 0.1f, none, inputs);
    EXPECT_EQ(game.match.world.players[0].pos.x, x0);
    MenuKeys confirm;
    confirm.confirm = true;
    RunMatchScreen(game, scores, 0.1f, confirm, inputs);  // the resuming frame does not move either
    EXPECT_FALSE(game.paused);
    EXPECT_EQ(game.match.world.players[0].pos.x, x0);
    RunMatchScreen(game, scores, 0.1f, none, inputs);
    EXPECT_GT(game.match.world.players[0].pos.x, x0);
}

TEST_F(FrameTest, AutomatedRunIgnoresThePauseKey) {
    game.run.automated = true;
    MenuKeys pause;
    pause.pause = true;
    RunMatchScreen(game, scores, 0.1f, pause, inputs);
    EXPECT_FALSE(game.paused);
}

// The frame whose step ends a run enters it in the App's table, so that frame's end screen
// already shows the entry; the end screen's frames enter nothing more.
TEST_F(FrameTest, TheFrameThatEndsARunEntersItOnce) {
    game.run.automated = true;  // no high-score files
    scores.solo = {500};
    game.match.world.players[0].score = 900;
    game.match.over = true;
    RunMatchScreen(game, scores, 0.01f, none, inputs);
    ASSERT_EQ(game.screen, Screen::GameOver);
    EXPECT_EQ(scores.solo, (std::vector<int32_t>{900, 500}));
    EXPECT_TRUE(game.newRecord);
    RunMatchScreen(game, scores, 0.01f, none, inputs);
    EXPECT_EQ(scores.solo, (std::vector<int32_t>{900, 500}));
    EXPECT_TRUE(game.newRecord);
}

TEST_F(FrameTest, EndScreenIgnoresConfirmForItsFirstSecondThenRestarts) {
    game.match.world.players[0].score = 10;
    game.run.automated = true;  // no high-score files
    game.EndGame();
    game.run.automated = false;
    MenuKeys confirm;
    confirm.confirm = true;
    RunMatchScreen(game, scores, 1.0f, confirm, inputs);
    EXPECT_EQ(game.screen, Screen::GameOver);
    RunMatchScreen(game, scores, 0.3f, confirm, inputs);
    EXPECT_EQ(game.screen, Screen::Playing);
    EXPECT_EQ(game.match.world.players[0].score, 0);
}

TEST_F(FrameTest, AutomatedRunRestartsByItself) {
    game.run.automated = true;
    game.EndGame();
    for (int i = 0; i < 31; ++i) RunMatchScreen(game, scores, 0.1f, none, inputs);
    EXPECT_EQ(game.screen, Screen::GameOver);
    for (int i = 0; i < 3; ++i) RunMatchScreen(game, scores, 0.1f, none, inputs);
    EXPECT_EQ(game.screen, Screen::Playing);
}

TEST_F(FrameTest, BackOnTheEndScreenReturnsToTheMenu) {
    game.run.automated = true;
    game.EndGame();
    MenuKeys back;
    back.back = true;
    RunMatchScreen(game, scores, 1.3f, back, inputs);
    EXPECT_EQ(game.screen, Screen::Menu);
}

}  // namespace
