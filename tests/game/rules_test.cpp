// Match rules: the start of a match, the ends of solo, co-op and versus games,
// scoring with extra lives and the multiplier, and the high-score tables.
#include "game_fixture.h"

namespace {

using RulesTest = MatchTest;

TEST_F(RulesTest, StartGameSetsUpBothSlotsPerMode) {
    game.profile.playerName = "ACE";
    // A negative start stage must still begin the match at level 1.
    game.run.startStage = -3;
    game.StartGame(GameMode::Solo, NetRole::None);
    EXPECT_EQ(game.screen, Screen::Playing);
    EXPECT_EQ(game.match.world.level, 1);
    // Only the lowest bit of the level seed is checked: it must come out set, so the seed is odd.
    EXPECT_EQ(game.match.world.levelSeed & 1, 1u);
    EXPECT_TRUE(game.match.world.players[0].active);
    EXPECT_FALSE(game.match.world.players[1].active);
    // Solo places slot 0 at x 640, which is midway across a field whose right edge the shot tests
    // expect at x 1280.
    EXPECT_EQ(game.match.world.players[0].pos.x, 640);
    // Solo takes slot 0's name from the profile, while the inactive slot 1 keeps the default "P2".
    EXPECT_EQ(game.match.world.players[0].name, "ACE");
    EXPECT_EQ(game.match.world.players[1].name, "P2");
    EXPECT_EQ(game.match.world.players[0].bombs, 3);
    // Every start sets a screen flash of 0.25.
    EXPECT_FLOAT_EQ(game.fx.flash, 0.25f);
    // The spawn count is kept so the restart below can be measured against it.
    const int32_t spawns = game.match.world.players[0].spawnCount;

    // A stage inside the range is used as given, and the score of 500 left from the last match
    // must be reset by the new start.
    game.run.startStage = 9;
    game.match.world.players[0].score = 500;
    game.StartGame(GameMode::Versus, NetRole::None);
    EXPECT_EQ(game.match.world.level, 9);
    EXPECT_TRUE(game.match.world.players[1].active);
    // Versus does not use the profile name, so slot 0 becomes "P1".
    EXPECT_EQ(game.match.world.players[0].name, "P1");
    EXPECT_EQ(game.match.world.players[0].score, 0);
    EXPECT_EQ(game.match.world.players[0].spawnCount, spawns + 2);  // the match start and the first round start
    // At the start of a round the two ships aim towards each other: slot 0 to the right and slot 1
    // to the left.
    EXPECT_EQ(game.match.world.players[0].aim.x, 1);
    EXPECT_EQ(game.match.world.players[1].aim.x, -1);
}

// Losing the last life starts a 2.2 s countdown. After 21 steps of 0.1 s (2.1 s) the game is still
// playing, and after two more (2.3 s) it has ended.
TEST_F(RulesTest, SoloGameEnds2Point2SecondsAfterTheLastLife) {
    Start(GameMode::Solo);
    game.match.world.players[0].score = 1200;
    game.match.world.players[0].lives = 1;
    // With one life, this destruction puts the ship out for good.
    DestroyPlayer(game.match, 0, -1);
    Step(0.1f, 21);
    EXPECT_EQ(game.screen, Screen::Playing);
    Step(0.1f, 2);
    EXPECT_EQ(game.screen, Screen::GameOver);
    // The end screen's own timer starts at 1.2.
    EXPECT_FLOAT_EQ(game.gameOverTimer, 1.2f);
    ASSERT_EQ(scores.solo.size(), 1u);
    // The 1200 points go into the empty solo table and become its best entry, so the run counts as
    // a new record.
    EXPECT_EQ(scores.solo[0], 1200);
    EXPECT_TRUE(game.newRecord);
}

// In co-op, one ship that is out, even for 5 s (10 steps of 0.5), leaves the last-stand timer at
// 0. The countdown runs only once both ships are out.
TEST_F(RulesTest, CoopWaitsUntilBothAreOutAtOnce) {
    Start(GameMode::Coop);
    game.match.world.players[0].out = true;
    game.match.world.players[0].alive = false;
    Step(0.5f, 10);
    EXPECT_EQ(game.match.lastStandTimer, 0);
    EXPECT_EQ(game.screen, Screen::Playing);
    game.match.world.players[1].out = true;
    game.match.world.players[1].alive = false;
    // 23 steps of 0.1 s give 2.3 s, just past the same 2.2 s delay that solo uses.
    Step(0.1f, 23);
    EXPECT_EQ(game.screen, Screen::GameOver);
}

// Both ships going out in the same step is a draw. It is stored as round winner 2, it adds no
// round win to either ship, it clears the bullets and it starts a 3.6 s Cleared phase.
TEST_F(RulesTest, VersusDrawChangesNoWinsAndTheNextRoundFollows) {
    Start(GameMode::Versus);
    AddBullet({100, 100});
    game.match.world.players[0].out = game.match.world.players[1].out = true;
    game.match.world.players[0].alive = game.match.world.players[1].alive = false;
    RecordEvents();
    Step(0.01f);
    EXPECT_EQ(game.match.world.roundWinner, 2);
    EXPECT_EQ(game.match.world.players[0].roundWins + game.match.world.players[1].roundWins, 0);
    EXPECT_EQ(game.match.world.levelPhase, LevelPhase::Cleared);
    EXPECT_FLOAT_EQ(game.match.world.phaseTimer, 3.6f);
    EXPECT_TRUE(game.match.world.bullets.empty());
    ASSERT_EQ(Events(EventOp::RoundOver).size(), 1u);
    // The RoundOver event carries the round winner, so 2 here as well.
    EXPECT_EQ(Events(EventOp::RoundOver)[0].type, 2);

    const int32_t level = game.match.world.level;
    // 37 steps of 0.1 s give 3.7 s, which is past the 3.6 s phase timer. The next level then
    // begins with no round winner and both ships alive again.
    Step(0.1f, 37);
    EXPECT_EQ(game.match.world.level, level + 1);
    EXPECT_EQ(game.match.world.roundWinner, -1);
    EXPECT_TRUE(game.match.world.players[0].alive && game.match.world.players[1].alive);
}

// With both ships on 2 wins, taking out slot 1 gives slot 0 its third win, and that win decides
// the whole match.
TEST_F(RulesTest, VersusMatchIsDecidedAtThreeWins) {
    Start(GameMode::Versus);
    game.match.world.players[0].roundWins = 2;
    game.match.world.players[1].roundWins = 2;
    game.match.world.players[1].out = true;
    game.match.world.players[1].alive = false;
    Step(0.01f);
    EXPECT_EQ(game.match.world.roundWinner, 0);
    EXPECT_EQ(game.match.world.players[0].roundWins, 3);
    EXPECT_EQ(game.match.world.matchWinner, 0);
    // A second RoundOver call for the round that has already ended must not give slot 1 a win.
    RoundOver(game.match, 1);  // a round ends once
    EXPECT_EQ(game.match.world.players[1].roundWins, 2);
    // 35 steps (3.5 s) are still too few. After 37 steps (3.7 s) the match has moved to the end
    // screen.
    Step(0.1f, 35);
    EXPECT_EQ(game.screen, Screen::Playing);
    Step(0.1f, 2);
    EXPECT_EQ(game.screen, Screen::GameOver);
    // A versus match writes to neither score table and never counts as a record.
    EXPECT_FALSE(game.newRecord);
    EXPECT_TRUE(scores.solo.empty());
    EXPECT_TRUE(scores.coop.empty());
}

// Each case sets up a table, ends a game with the given score and then checks the table. The table
// stays sorted from best to worst and holds at most five entries. A score of 0 is not added. A new
// record needs a score strictly above the old best, so a tie at 500 is added but is not a record.
TEST_F(RulesTest, HighScoreTablesKeepTheBestFive) {
    const struct {
        GameMode mode;
        std::vector<int32_t> before;
        int32_t score;
        std::vector<int32_t> after;
        bool record;
    } cases[] = {
        {GameMode::Solo, {}, 0, {}, false},
        {GameMode::Solo, {500, 100}, 600, {600, 500, 100}, true},
        {GameMode::Solo, {500, 100}, 500, {500, 500, 100}, false},
        {GameMode::Solo, {50, 40, 30, 20, 10}, 25, {50, 40, 30, 25, 20}, false},
        {GameMode::Solo, {50, 40, 30, 20, 10}, 5, {50, 40, 30, 20, 10}, false},
        {GameMode::Coop, {900}, 1000, {1000, 900}, true},
    };
    // The cases reuse one fixture, so each one restarts the game and overwrites its table before
    // scoring.
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        const auto& c = cases[i];
        Start(c.mode);
        std::vector<int32_t>& table = c.mode == GameMode::Solo ? scores.solo : scores.coop;
        table = c.before;
        if (c.mode == GameMode::Coop) {
            // The co-op total is split as score/2 and the rest, so an odd total puts the extra
            // point on slot 1. TotalScore must add the two halves back up to the case's score.
            game.match.world.players[0].score = c.score / 2;
            game.match.world.players[1].score = c.score - c.score / 2;
        } else {
            game.match.world.players[0].score = c.score;
        }
        EXPECT_EQ(game.TotalScore(), c.score);
        EndGame();
        EXPECT_EQ(table, c.after);
        EXPECT_EQ(game.newRecord, c.record);
        // BestScore reads the top of the mode's table and gives 0 when the table is empty.
        EXPECT_EQ(BestScore(scores, game.mode), table.empty() ? 0 : table[0]);
    }
}

// Extra lives are counted with an index into a list of score thresholds. A single large award is
// checked against every threshold it passes.
TEST_F(RulesTest, ExtraLivesForEveryThresholdCrossed) {
    Start(GameMode::Solo);
    RecordEvents();
    // 60000 points pass two thresholds. Lives go from the starting 3 to 5, and the index moves to
    // 2.
    AddScore(game.match, 0, 60000, {0, 0});
    EXPECT_EQ(game.match.world.players[0].lives, 5);
    EXPECT_EQ(game.match.world.players[0].nextLifeIndex, 2);
    EXPECT_EQ(Events(EventOp::ExtraLife).size(), 2u);
    // Each threshold still raises an ExtraLife event and moves the index, even once lives are
    // capped at 6.
    AddScore(game.match, 0, 1000000, {0, 0});  // four more thresholds: lives stop at 6
    EXPECT_EQ(game.match.world.players[0].lives, 6);
    EXPECT_EQ(game.match.world.players[0].nextLifeIndex, 6);
    EXPECT_EQ(Events(EventOp::ExtraLife).size(), 6u);
    // The index stops at 8, so the list has eight thresholds, and a further 5000000 points add no
    // event.
    AddScore(game.match, 0, 5000000, {0, 0});
    EXPECT_EQ(game.match.world.players[0].nextLifeIndex, 8);
    AddScore(game.match, 0, 5000000, {0, 0});  // past the last threshold nothing more
    EXPECT_EQ(Events(EventOp::ExtraLife).size(), 8u);

    // The ship is set to be out, with no lives and its progress reset, so that crossing the first
    // threshold (20000 points is enough) can be tested again.
    game.match.world.players[0].out = true;
    game.match.world.players[0].lives = 0;
    game.match.world.players[0].score = 0;
    game.match.world.players[0].nextLifeIndex = 0;
    AddScore(game.match, 0, 20000, {0, 0});
    EXPECT_EQ(game.match.world.players[0].lives, 0);  // out players earn the event, not the life
    EXPECT_EQ(Events(EventOp::ExtraLife).size(), 9u);
}

// A start stage of INT32_MAX is clamped to kMaxStage inside StartGame itself. The last stage is a
// boss level, and its boss starts at phase 0 with full health above 0.
TEST_F(RulesTest, HighestStartingStageKeepsTheBossAndScoresWhole) {
    // The stage option is clamped even when it did not come through the parser.
    game.run.startStage = INT32_MAX;
    game.StartGame(GameMode::Coop, NetRole::None);
    ASSERT_EQ(game.match.world.level, kMaxStage);
    ASSERT_TRUE(IsBossLevel(game.match.world.level));
    spawnBoss(game.match.world);
    EXPECT_GT(game.match.world.boss.hp, 0);
    EXPECT_EQ(game.match.world.boss.hp, game.match.world.boss.maxHp);  // a full bar
    EXPECT_EQ(game.match.world.boss.phase, 0);

    // A level bonus on a score close to the limit saturates instead of wrapping.
    game.match.world.players[0].score = INT32_MAX - 10;
    // Clearing the level adds a bonus to INT32_MAX - 10. The result is held at INT32_MAX instead
    // of wrapping round to a negative score, and later awards stay there too.
    levelCleared(game.match);
    EXPECT_EQ(game.match.world.players[0].score, INT32_MAX);
    AddScore(game.match, 0, 1000, {0, 0});
    EXPECT_EQ(game.match.world.players[0].score, INT32_MAX);
}

// Versus keeps no score: neither an award nor 30 kills change the score, the multiplier of 1 or
// the kill chain.
TEST_F(RulesTest, VersusHasNoScoreAndNoMultiplier) {
    Start(GameMode::Versus);
    AddScore(game.match, 0, 100, {0, 0});
    for (int i = 0; i < 30; ++i) RegisterKill(game.match, 0);
    EXPECT_EQ(game.match.world.players[0].score, 0);
    EXPECT_EQ(game.match.world.players[0].multiplier, 1);
    EXPECT_EQ(game.match.world.players[0].chainKills, 0);
}

// The multiplier starts at 1 and goes up by 1 every 12 kills in a chain. Each rise raises a
// MultiplierUp event that carries the new value.
TEST_F(RulesTest, MultiplierRisesEvery12KillsUpTo30AndResetsOnDeath) {
    Start(GameMode::Solo);
    RecordEvents();
    for (int i = 0; i < 11; ++i) RegisterKill(game.match, 0);
    EXPECT_EQ(game.match.world.players[0].multiplier, 1);
    RegisterKill(game.match, 0);
    EXPECT_EQ(game.match.world.players[0].multiplier, 2);
    ASSERT_EQ(Events(EventOp::MultiplierUp).size(), 1u);
    EXPECT_EQ(Events(EventOp::MultiplierUp)[0].value, 2);
    // 400 kills would reach 1 + 400/12 = 34, but the multiplier stops at 30. The events therefore
    // number 29, one for each value from 2 to 30.
    for (int i = 12; i < 400; ++i) RegisterKill(game.match, 0);
    EXPECT_EQ(game.match.world.players[0].multiplier, 30);
    EXPECT_EQ(Events(EventOp::MultiplierUp).size(), 29u);
    // Losing the ship resets the multiplier to 1 and starts the chain again, so the next kill
    // makes the chain 1.
    DestroyPlayer(game.match, 0, -1);
    EXPECT_EQ(game.match.world.players[0].multiplier, 1);
    RegisterKill(game.match, 0);
    EXPECT_EQ(game.match.world.players[0].chainKills, 1);
}

// With a multiplier of 3, a Dodger kill credited to slot 0 adds 3 × 3 = 9, so a Dodger is worth 3
// points before the multiplier.
TEST_F(RulesTest, KillScoresWithTheMultiplier) {
    Start(GameMode::Solo);
    game.match.world.players[0].multiplier = 3;
    Enemy& e = AddEnemy(EnemyKind::Dodger, {300, 300});
    killEnemy(game.match, e, 0, true);
    EXPECT_EQ(game.match.world.players[0].score, 3 * 3);
    EXPECT_EQ(game.match.world.players[0].chainKills, 1);
    Enemy& other = AddEnemy(EnemyKind::Dodger, {300, 300});
    // A kill passed with -1 and false adds nothing to slot 0's score.
    killEnemy(game.match, other, -1, false);
    EXPECT_EQ(game.match.world.players[0].score, 9);
}

// Leaving for the menu clears everything: enemies, bullets, shots and the boss are gone, both
// ships are dead and the mode is back to Solo.
TEST_F(RulesTest, ReturnToMenuEmptiesTheWorld) {
    Start(GameMode::Coop);
    AddEnemy(EnemyKind::Chaser, {100, 100});
    AddBullet({10, 10});
    FireVolley(game.match, 0, {1, 0}, {640, 360}, 0);
    game.match.world.boss.active = true;
    game.ReturnToMenu("CONNECTION LOST", "THE OTHER PLAYER LEFT");
    EXPECT_EQ(game.screen, Screen::Menu);
    EXPECT_EQ(game.mode, GameMode::Solo);
    EXPECT_TRUE(game.match.world.enemies.empty() && game.match.world.bullets.empty() && game.match.world.shots.empty());
    EXPECT_FALSE(game.match.world.boss.active);
    EXPECT_FALSE(game.match.world.players[0].alive || game.match.world.players[1].alive);
    // A title and text given to ReturnToMenu make the menu show them as a message first.
    EXPECT_EQ(game.menuReturn.to, MenuReturnTo::Message);
    EXPECT_EQ(game.menuReturn.title, "CONNECTION LOST");
    // An empty title and text send the player straight back to the title menu.
    game.ReturnToMenu("", "");
    EXPECT_EQ(game.menuReturn.to, MenuReturnTo::Title);
}

}  // namespace
