// Ships: fire cadence, recoil, the wall clamp, aim, bombs, destruction per mode,
// respawn points, the return of players who are out, and the god option.
#include <cmath>

#include "game_fixture.h"

namespace {

using PlayerTest = MatchTest;

// Only aim and fire are set on a default input, so the ship moves by recoil alone.
PlayerInput Firing(Vector2 aim) {
    PlayerInput in;
    in.aim = aim;
    in.fire = true;
    return in;
}

// 240 frames at 240 Hz is one second. The first volley comes on frame 0, and later volleys come
// every 24 or 25 frames (0.100 to 0.104 s), with two shots per volley.
TEST_F(PlayerTest, HoldingFireAt240HzGivesAVolleyEvery24Or25Frames) {
    Start(GameMode::Solo);
    std::vector<int> volleys;
    for (int frame = 0; frame < 240; ++frame) {
        // Comparing the shot count before and after each step finds the frames that fired.
        const size_t before = game.match.world.shots.size();
        PlayerStep(game.match, 0, 1.0f / 240.0f, Firing({1, 0}));
        if (game.match.world.shots.size() > before) volleys.push_back(frame);
    }
    ASSERT_GE(volleys.size(), 9u);
    EXPECT_LE(volleys.size(), 11u);
    EXPECT_EQ(volleys[0], 0);
    for (size_t i = 1; i < volleys.size(); ++i) {
        const int gap = volleys[i] - volleys[i - 1];
        EXPECT_TRUE(gap == 24 || gap == 25) << gap;
    }
    EXPECT_EQ(game.match.world.shots.size(), 2 * volleys.size());
}

TEST_F(PlayerTest, NoFireWhileTheLevelIsCleared) {
    Start(GameMode::Solo);
    game.match.world.levelPhase = LevelPhase::Cleared;
    PlayerStep(game.match, 0, 0.01f, Firing({1, 0}));
    EXPECT_TRUE(game.match.world.shots.empty());
}

// The aim is straight up, (0, -1), so the recoil of speed 9 points down (+y). It may be tilted by
// at most 0.025 rad, which bounds |vel.x| at about 0.225.
TEST_F(PlayerTest, VolleyRecoilsAgainstTheAimWithinTheSpread) {
    Start(GameMode::Solo);
    PlayerStep(game.match, 0, 1.0f / 240.0f, Firing({0, -1}));
    const Player& p = game.match.world.players[0];
    // Movement input is zero and the ship was at rest: only the recoil moves it.
    EXPECT_NEAR(std::hypot(p.vel.x, p.vel.y), 9.0f, 1e-3);
    EXPECT_GT(p.vel.y, 8.99f * std::cos(0.025f));
    EXPECT_LE(std::fabs(p.vel.x), 9.0f * std::sin(0.025f) + 1e-4f);
    ASSERT_EQ(game.match.world.shots.size(), 2u);
    // Two shots side by side, 6 units either side of the aim line, 14 units ahead.
    EXPECT_NEAR(game.match.world.shots[0].pos.y, p.pos.y - 14, 0.5);
    EXPECT_NEAR(game.match.world.shots[1].pos.x - game.match.world.shots[0].pos.x, 12, 0.5);
    EXPECT_LT(game.match.world.shots[0].vel.y, -900);
}

// After a second of pushing right from x 1250, the ship stops at 1262 but keeps a rightward
// velocity above 400.
TEST_F(PlayerTest, WallClampKeepsTheVelocity) {
    Start(GameMode::Solo);
    game.match.world.players[0].pos = {1250, 360};
    PlayerInput right;
    right.move = {1, 0};
    for (int i = 0; i < 60; ++i) PlayerStep(game.match, 0, 1.0f / 60.0f, right);
    EXPECT_EQ(game.match.world.players[0].pos.x, 1262);
    EXPECT_GT(game.match.world.players[0].vel.x, 400);
}

TEST_F(PlayerTest, AimKeepsLastDirectionAndFollowsMovement) {
    Start(GameMode::Solo);
    PlayerInput in;
    in.aim = {0, 1};
    PlayerStep(game.match, 0, 0.01f, in);
    EXPECT_EQ(game.match.world.players[0].aim.y, 1);
    PlayerStep(game.match, 0, 0.01f, PlayerInput{});
    EXPECT_EQ(game.match.world.players[0].aim.y, 1);
    in = PlayerInput{};
    // The length of (0.05, 0.05) is about 0.071, under the 0.1 threshold. (-0.6, 0) is over it and
    // turns the aim to (-1, 0).
    in.move = {0.05f, 0.05f};  // below length 0.1: aim stays
    PlayerStep(game.match, 0, 0.01f, in);
    EXPECT_EQ(game.match.world.players[0].aim.y, 1);
    in.move = {-0.6f, 0};
    PlayerStep(game.match, 0, 0.01f, in);
    EXPECT_EQ(game.match.world.players[0].aim.x, -1);
    EXPECT_EQ(game.match.world.players[0].aim.y, 0);
}

// Two refused bombs: one with no bombs left, one with bombs but a destroyed ship. Neither may
// spend a bomb, kill anything or raise an event.
TEST_F(PlayerTest, BombWithoutBombsOrWhileDestroyedChangesNothing) {
    Start(GameMode::Solo);
    AddEnemy(EnemyKind::Chaser, {300, 300});
    RecordEvents();
    game.match.world.players[0].bombs = 0;
    UseBomb(game.match, 0);
    game.match.world.players[0].bombs = 2;
    game.match.world.players[0].alive = false;
    UseBomb(game.match, 0);
    EXPECT_EQ(game.match.world.players[0].bombs, 2);
    EXPECT_EQ(AliveEnemies(), 1);
    EXPECT_TRUE(AllEvents().empty());
}

// One bomb is spent, leaving 2. Field enemies, the spawn buffer and all enemy bullets are cleared
// with no score. Only the two field enemies raise EnemyDestroyed, and BombDetonated carries aux 0.
TEST_F(PlayerTest, BombClearsTheFieldOutsideVersus) {
    Start(GameMode::Solo);
    AddEnemy(EnemyKind::Splitter, {20, 20});
    AddEnemy(EnemyKind::Chaser, {1200, 700});
    spawnEnemy(game.match.world, EnemyKind::Chaser, {100, 100}, false);  // still in the spawn buffer
    AddBullet({1000, 100});
    RecordEvents();
    UseBomb(game.match, 0);
    EXPECT_EQ(game.match.world.players[0].bombs, 2);
    EXPECT_EQ(AliveEnemies(), 0);
    EXPECT_TRUE(game.match.world.spawnBuffer.empty());
    EXPECT_TRUE(game.match.world.bullets.empty());
    EXPECT_EQ(game.match.world.players[0].score, 0);  // no score for bombed enemies
    EXPECT_EQ(Events(EventOp::EnemyDestroyed).size(), 2u);
    const auto bomb = Events(EventOp::BombDetonated);
    ASSERT_EQ(bomb.size(), 1u);
    EXPECT_EQ(bomb[0].aux, 0);
}

// The reach is 330: the chaser at 320 dies and the one at 340 survives. The bullet at 325 goes and
// the one at 335 stays. The spawn buffer and the boss are untouched, and aux is 1.
TEST_F(PlayerTest, VersusBombReachesOnly330AndSparesTheBoss) {
    Start(GameMode::Versus);
    game.match.world.players[0].pos = {640, 360};
    AddEnemy(EnemyKind::Chaser, {640 + 320, 360});
    Enemy& far = AddEnemy(EnemyKind::Chaser, {640 - 340, 360});
    (void)far;
    AddBullet({640, 360 + 325});
    AddBullet({640, 360 - 335});
    spawnEnemy(game.match.world, EnemyKind::Chaser, {100, 100}, false);
    game.match.world.boss.active = true;
    game.match.world.boss.clock = 10;
    game.match.world.boss.hp = game.match.world.boss.maxHp = 400;
    game.match.world.boss.pos = {640, 200};
    RecordEvents();
    UseBomb(game.match, 0);
    EXPECT_EQ(game.match.world.players[0].bombs, 1);
    EXPECT_EQ(AliveEnemies(), 1);
    // enemies[0] is the near chaser, added first.
    EXPECT_FALSE(game.match.world.enemies[0].alive);
    EXPECT_EQ(game.match.world.bullets.size(), 1u);
    EXPECT_EQ(game.match.world.spawnBuffer.size(), 1u);
    EXPECT_EQ(game.match.world.boss.hp, 400);
    ASSERT_EQ(Events(EventOp::BombDetonated).size(), 1u);
    EXPECT_EQ(Events(EventOp::BombDetonated)[0].aux, 1);
}

TEST_F(PlayerTest, BombDamagesTheBossByItsSize) {
    const struct {
        int32_t maxHp;
        int32_t damage;
    } cases[] = {{79, 1}, {80, 2}, {400, 10}, {1000, 25}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.maxHp);
        Start(GameMode::Solo);
        game.match.world.boss = Boss{};
        game.match.world.boss.active = true;
        game.match.world.boss.clock = 10;  // past the entry, no stagger
        game.match.world.boss.hp = game.match.world.boss.maxHp = c.maxHp;
        game.match.world.boss.phaseCount = 1;
        game.match.world.boss.pos = {640, 200};
        UseBomb(game.match, 0);
        EXPECT_EQ(game.match.world.boss.hp, c.maxHp - c.damage);
    }
}

// Enemies sit 200 and 300 away, and bullets 130, 200 and 300 away. Solo clears everything,
// including the ship's own shots. Coop clears the enemy at 200 and bullets up to 200. Versus
// clears only the bullet at 130.
TEST_F(PlayerTest, DestructionClearsAroundTheWreckPerMode) {
    const struct {
        GameMode mode;
        int enemiesLeft;  // of: 200 away, 300 away
        size_t bulletsLeft;  // of: 130, 200, 300 away
        bool shotsCleared;
    } cases[] = {
        {GameMode::Solo, 0, 0, true},
        {GameMode::Coop, 1, 1, false},
        {GameMode::Versus, 2, 2, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        // Start resets the match on each pass, and the mode is set afterwards so every case has
        // the same setup. Drain at the end keeps events from leaking into the next case.
        Start(GameMode::Solo);
        game.match.world.mode = c.mode;
        game.match.world.players[0].pos = {640, 360};
        AddEnemy(EnemyKind::Chaser, {840, 360});
        AddEnemy(EnemyKind::Chaser, {940, 360});
        AddBullet({640, 490});
        AddBullet({640, 560});
        AddBullet({640, 660});
        // The volley puts player shots on the field, so whether they are cleared can be checked.
        FireVolley(game.match, 0, {1, 0}, {640, 360}, 0);
        RecordEvents();
        DestroyPlayer(game.match, 0, -1);
        EXPECT_FALSE(game.match.world.players[0].alive);
        // One life is lost, 3 to 2. The respawn timer is 1.6 s in versus and 2.4 s otherwise.
        EXPECT_EQ(game.match.world.players[0].lives, 2);
        EXPECT_EQ(AliveEnemies(), c.enemiesLeft);
        EXPECT_EQ(game.match.world.bullets.size(), c.bulletsLeft);
        EXPECT_EQ(game.match.world.shots.empty(), c.shotsCleared);
        for (const GameEvent& e : Events(EventOp::EnemyDestroyed)) EXPECT_EQ(e.aux, 2);
        EXPECT_FLOAT_EQ(game.match.world.players[0].respawnTimer, c.mode == GameMode::Versus ? 1.6f : 2.4f);
        Drain();
    }
}

// Losing the last life marks the ship out with no respawn timer and resets the multiplier and
// chain. A hit credited to slot 0 raises RivalHit with type 0.
TEST_F(PlayerTest, LastLifeMakesTheShipOutAndResetsTheChain) {
    Start(GameMode::Coop);
    Player& p = game.match.world.players[1];
    p.lives = 1;
    p.multiplier = 7;
    p.chainKills = 80;
    RecordEvents();
    DestroyPlayer(game.match, 1, 0);
    EXPECT_TRUE(p.out);
    EXPECT_EQ(p.lives, 0);
    EXPECT_EQ(p.multiplier, 1);
    EXPECT_EQ(p.chainKills, 0);
    EXPECT_EQ(p.respawnTimer, 0);
    ASSERT_EQ(Events(EventOp::RivalHit).size(), 1u);
    EXPECT_EQ(Events(EventOp::RivalHit)[0].type, 0);
    // A second destruction of a ship that is already down raises no further PlayerDestroyed.
    DestroyPlayer(game.match, 1, -1);  // already destroyed: nothing
    EXPECT_EQ(Events(EventOp::PlayerDestroyed).size(), 1u);
}

// A bullet 2 units from the ship is removed without a hit or any event. The chaser moved onto the
// ship leaves both ship and enemy alive.
TEST_F(PlayerTest, GodOptionRefusesHitsButBulletsStillVanish) {
    Start(GameMode::Solo);
    game.match.config.godMode = true;
    game.match.world.players[0].pos = {640, 360};
    AddBullet({642, 360});
    AddEnemy(EnemyKind::Chaser, {900, 600});
    RecordEvents();
    ResolveCollisions(game.match);
    EXPECT_TRUE(game.match.world.players[0].alive);
    EXPECT_EQ(game.match.world.players[0].lives, 3);
    EXPECT_FALSE(game.match.world.bullets[0].alive);
    EXPECT_TRUE(AllEvents().empty());
    game.match.world.enemies[0].pos = {640, 360};
    ResolveCollisions(game.match);
    EXPECT_TRUE(game.match.world.players[0].alive);
    EXPECT_TRUE(game.match.world.enemies[0].alive);
}

TEST_F(PlayerTest, RespawnCountsDownThenPicksTheSafestPoint) {
    Start(GameMode::Solo);
    AddEnemy(EnemyKind::Chaser, {640, 360});
    game.match.world.players[0].alive = false;
    game.match.world.players[0].respawnTimer = 0.05f;
    // The first 0.03 s leaves 0.02 s on the timer. The second step passes zero and respawns the
    // ship.
    PlayerStep(game.match, 0, 0.03f, PlayerInput{});
    EXPECT_FALSE(game.match.world.players[0].alive);
    PlayerStep(game.match, 0, 0.03f, PlayerInput{});
    const Player& p = game.match.world.players[0];
    ASSERT_TRUE(p.alive);
    // With an enemy at the centre the best candidate is just beyond 400 units from
    // it; of the two at equal value, the one scanned first (upper row) wins.
    EXPECT_EQ(p.pos.x, 256);
    EXPECT_EQ(p.pos.y, 240);
    // The ship comes back with 2.6 s of invulnerability.
    EXPECT_FLOAT_EQ(p.invulnerable, 2.6f);
}

TEST_F(PlayerTest, SpawnPointOnAnEmptyFieldIsTheCentreAndAvoidsTheVersusRival) {
    Start(GameMode::Solo);
    // With no enemies, the centre (640, 360) wins.
    const Vector2 c = ChooseSpawnPoint(game.match, 0);
    EXPECT_EQ(c.x, 640);
    EXPECT_EQ(c.y, 360);

    Start(GameMode::Versus);
    // The versus rival at the centre pushes the spawn point more than 300 units away.
    game.match.world.players[1].pos = {640, 360};
    const Vector2 v = ChooseSpawnPoint(game.match, 0);
    EXPECT_FALSE(v.x == 640 && v.y == 360);
    EXPECT_GT(std::hypot(v.x - 640, v.y - 360), 300);
}

TEST_F(PlayerTest, CoopPlayerWhoIsOutReturnsWithOneLifeWhenTheLevelIsCleared) {
    Start(GameMode::Coop);
    game.match.world.players[1].lives = 1;
    DestroyPlayer(game.match, 1, -1);
    ASSERT_TRUE(game.match.world.players[1].out);
    // Removing the last marker lets the next step count the level as cleared.
    game.match.world.markers.clear();  // the partner clears the level
    RecordEvents();
    Step(0.01f);
    EXPECT_EQ(game.match.world.levelPhase, LevelPhase::Cleared);
    EXPECT_TRUE(game.match.world.players[1].alive);
    EXPECT_FALSE(game.match.world.players[1].out);
    // The returning slot gets one life and one PlayerSpawned. Its PlayerReturned event carries
    // slot 1 as type.
    EXPECT_EQ(game.match.world.players[1].lives, 1);
    ASSERT_EQ(Events(EventOp::PlayerReturned).size(), 1u);
    EXPECT_EQ(Events(EventOp::PlayerReturned)[0].type, 1);
    EXPECT_EQ(Events(EventOp::PlayerSpawned).size(), 1u);
    EXPECT_EQ(game.match.world.players[0].lives, 3);  // slot 0 was never out
}

TEST_F(PlayerTest, NearestPlayerPrefersSlot0OnTies) {
    Start(GameMode::Coop);
    game.match.world.players[0].pos = {100, 100};
    game.match.world.players[1].pos = {300, 100};
    float d = 0;
    // Both ships are 100 from (200, 100) and slot 0 wins the tie. At x 201 slot 1 is nearer, 99
    // against 101.
    EXPECT_EQ(nearestPlayer(game.match.world.players, {200, 100}, &d), 0);
    EXPECT_FLOAT_EQ(d, 100);
    EXPECT_EQ(nearestPlayer(game.match.world.players, {201, 100}), 1);
    game.match.world.players[0].alive = game.match.world.players[1].alive = false;
    // With no ship alive, the result is -1 and the distance output is 1e9.
    EXPECT_EQ(nearestPlayer(game.match.world.players, {200, 100}, &d), -1);
    EXPECT_EQ(d, 1e9f);
}

}  // namespace
