// Enemy creation, spawn markers, each kind's rule in a small scene, black holes
// and the separation pass.
#include "world/enemies.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/world/world_fixture.h"

namespace {

// Straight-line distance between two points.
float Dist(Vector2 a, Vector2 b) { return std::hypot(a.x - b.x, a.y - b.y); }

}  // namespace

class EnemiesTest : public WorldTest {};

// The plan sets hpBonus 1, speed ×1.3 and fire ×1.5. Each spawn must land only in spawnBuffer with
// the next id, the case's radius, hp and score, age 0, the kind's colour at full alpha, an angle
// in [0, 2π), and one EnemySpawned event whose type is the kind.
TEST_F(EnemiesTest, SpawnTakesTheKindTableAndTheLevelValues) {
    world.plan.hpBonus = 1;
    world.plan.speedMul = 1.3f;
    world.plan.fireMul = 1.5f;
    const struct {
        EnemyKind kind;
        float radius;
        int32_t hp, score;
    } cases[] = {
        {EnemyKind::Wanderer, 15, 2, 1}, {EnemyKind::Chaser, 14, 2, 2},      {EnemyKind::Dodger, 13, 2, 3},
        {EnemyKind::Splitter, 21, 3, 4}, {EnemyKind::BlackHole, 20, 15, 20}, {EnemyKind::Gunner, 16, 3, 5},
        {EnemyKind::Dasher, 13, 2, 4},
    };
    // Ids are expected to run on one by one from nextEnemyId.
    uint16_t id = world.state.nextEnemyId;
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        ClearEvents();
        spawnEnemy(world, c.kind, {500, 300}, false);
        const Enemy& e = world.spawnBuffer.back();
        EXPECT_EQ(e.id, id++);
        EXPECT_EQ(e.radius, c.radius);
        EXPECT_EQ(e.hp, c.hp);
        EXPECT_EQ(e.score, c.score);
        EXPECT_EQ(e.age, 0);
        EXPECT_EQ(e.speedMul, 1.3f);
        const Color want = kEnemyKinds[static_cast<int>(c.kind)].color;
        EXPECT_EQ(e.color.r, want.r);
        EXPECT_EQ(e.color.g, want.g);
        EXPECT_EQ(e.color.b, want.b);
        EXPECT_EQ(e.color.a, 255);
        EXPECT_GE(e.angle, 0);
        EXPECT_LT(e.angle, 6.2832f);
        ASSERT_EQ(Events(EventOp::EnemySpawned).size(), 1u);
        EXPECT_EQ(Events(EventOp::EnemySpawned)[0].type, static_cast<uint8_t>(c.kind));
    }
    EXPECT_TRUE(world.enemies.empty());  // only the spawn buffer grows
    // Index 5 is the Gunner, the sixth case. Its first action timer must lie in [1.6/1.5 + 0.7,
    // 2.8/1.5 + 0.7), about [1.767, 2.567), and its wander x is ±1.
    const Enemy& gunner = world.spawnBuffer[5];
    EXPECT_GE(gunner.actionTimer, 1.6f / 1.5f + 0.7f);
    EXPECT_LT(gunner.actionTimer, 2.8f / 1.5f + 0.7f);
    EXPECT_TRUE(gunner.wander.x == 1 || gunner.wander.x == -1);
    // Index 3 is the Splitter, whose speed must be 105 × 1.3 = 136.5.
    const Enemy& splitter = world.spawnBuffer[3];
    EXPECT_NEAR(std::hypot(splitter.vel.x, splitter.vel.y), 105 * 1.3f, 1e-3f);
}

// After 65535 the counter wraps, and the next id must be 1, not 0.
TEST_F(EnemiesTest, IdsSkipZeroWhenTheCounterWraps) {
    world.state.nextEnemyId = 65535;
    spawnEnemy(world, EnemyKind::Chaser, {100, 100}, false);
    spawnEnemy(world, EnemyKind::Chaser, {100, 100}, false);
    EXPECT_EQ(world.spawnBuffer[0].id, 65535);
    EXPECT_EQ(world.spawnBuffer[1].id, 1);
}

TEST_F(EnemiesTest, MaterialisingEnemiesStayPut) {
    // Added with false, so the Chaser starts out materialising.
    Enemy& chaser = AddEnemy(EnemyKind::Chaser, {300, 360}, false);
    const Vector2 start = chaser.pos;
    // 41 steps of 1/60 s add up to 0.683 s, and the enemy still has not moved; two more steps
    // (0.717 s in all) must move it right, toward the ship.
    for (int i = 0; i < 41; ++i) updateEnemies(world, 1.0f / 60);  // 0.683 s
    EXPECT_EQ(world.enemies[0].pos.x, start.x);
    for (int i = 0; i < 2; ++i) updateEnemies(world, 1.0f / 60);
    EXPECT_GT(world.enemies[0].pos.x, start.x);  // toward the ship
}

// Killing a Splitter buffers two children without EnemySpawned events. Each child is isChild with
// age already at kMaterialiseTime, hp 1, score 2 and radius 11, so it moves on its first update.
// Killing a child buffers nothing.
TEST_F(EnemiesTest, SplitterChildrenActAtOnceAndNeverSplitAgain) {
    Enemy& s = AddEnemy(EnemyKind::Splitter, {400, 300});
    s.vel = {100, 0};
    ClearEvents();
    killEnemy(match, world.enemies[0], 0, true);
    ASSERT_EQ(world.spawnBuffer.size(), 2u);
    EXPECT_TRUE(Events(EventOp::EnemySpawned).empty());
    mergeSpawnBuffer(world);
    const Vector2 before = world.enemies[1].pos;
    for (size_t i = 1; i < 3; ++i) {
        const Enemy& c = world.enemies[i];
        EXPECT_TRUE(c.isChild);
        EXPECT_EQ(c.age, kMaterialiseTime);
        EXPECT_EQ(c.hp, 1);
        EXPECT_EQ(c.score, 2);
        EXPECT_EQ(c.radius, 11);
    }
    updateEnemies(world, 1.0f / 60);
    EXPECT_NE(world.enemies[1].pos.x, before.x);
    killEnemy(match, world.enemies[1], 0, true);
    EXPECT_TRUE(world.spawnBuffer.empty());
}

// From x 1262 at 720 units/s, one 1/60 s step would reach 1274, past 1280 − 13 = 1267. The Dasher
// is clamped to 1267, bounced to −216 units/s (0.3 of 720), and put in state 2 with a 0.6 s timer.
TEST_F(EnemiesTest, DasherBouncesOffTheWallIntoRecovery) {
    Enemy& d = AddEnemy(EnemyKind::Dasher, {1262, 360});
    d.state = 1;
    d.actionTimer = 0.4f;
    d.vel = {720, 0};
    updateEnemies(world, 1.0f / 60);
    const Enemy& e = world.enemies[0];
    EXPECT_EQ(e.state, 2);
    EXPECT_FLOAT_EQ(e.actionTimer, 0.6f);
    EXPECT_FLOAT_EQ(e.vel.x, -216);
    EXPECT_EQ(e.pos.x, 1280 - 13);
}

// A timer of 0.01 runs out in a 0.02 step, starting a dash (state 1) at 720 units/s toward the
// ship on its right. 31 more steps (about 0.52 s) bring recovery (state 2), and 40 more (about
// 0.67 s) bring it back to state 0.
TEST_F(EnemiesTest, DasherCyclesAimDashRecover) {
    Enemy& d = AddEnemy(EnemyKind::Dasher, {300, 360});
    d.actionTimer = 0.01f;
    updateEnemies(world, 0.02f);
    EXPECT_EQ(world.enemies[0].state, 1);
    EXPECT_NEAR(world.enemies[0].vel.x, 720, 1e-3f);  // straight at the ship
    for (int i = 0; i < 31; ++i) updateEnemies(world, 1.0f / 60);
    EXPECT_EQ(world.enemies[0].state, 2);
    for (int i = 0; i < 40; ++i) updateEnemies(world, 1.0f / 60);
    EXPECT_EQ(world.enemies[0].state, 0);
}

// The shot count rises with stage: 1 at stage 1, 2 at stage 6, 3 at stage 9. With no ships the
// timer runs below zero in state 1 but nothing fires. Once a ship returns, the very next update
// fires once, resets the timer to at least 2.1 s, and every bullet has radius 6, life 7 and speed
// 250.
TEST_F(EnemiesTest, GunnerFiresAsSoonAsATargetReturns) {
    const struct {
        int32_t stage;
        size_t shots;
    } cases[] = {{1, 1}, {6, 2}, {9, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stage);
        world.enemies.clear();
        world.bullets.clear();
        ClearEvents();
        world.plan.stage = c.stage;
        Enemy& g = AddEnemy(EnemyKind::Gunner, {300, 360});
        g.actionTimer = 0.1f;
        RemoveShips();
        for (int i = 0; i < 20; ++i) updateEnemies(world, 1.0f / 60);
        EXPECT_EQ(world.enemies[0].state, 1);
        EXPECT_LT(world.enemies[0].actionTimer, 0);
        EXPECT_TRUE(world.bullets.empty());
        PlaceShip(0, {640, 360});
        updateEnemies(world, 1.0f / 60);
        EXPECT_EQ(world.bullets.size(), c.shots);
        EXPECT_EQ(Events(EventOp::EnemyFired).size(), 1u);
        EXPECT_GE(world.enemies[0].actionTimer, 2.1f);
        for (const EnemyBullet& b : world.bullets) {
            EXPECT_EQ(b.radius, 6);
            EXPECT_EQ(b.life, 7);
            EXPECT_NEAR(std::hypot(b.vel.x, b.vel.y), 250, 1e-3f);
        }
    }
}

// With no target a Chaser only slows down. The expected x speed is 255 × exp(−1.1/60), about
// 250.4, and its angle stays 0.
TEST_F(EnemiesTest, ChasersCoastWithoutATarget) {
    Enemy& c = AddEnemy(EnemyKind::Chaser, {300, 300});
    c.vel = {300, 0};
    RemoveShips();
    const float dt = 1.0f / 60;
    updateEnemies(world, dt);
    EXPECT_NEAR(world.enemies[0].vel.x, 255 * std::exp(-1.1f * dt), 1e-3f);
    EXPECT_EQ(world.enemies[0].angle, 0);
}

// The Dodger sits 5 units below the line of a shot fired rightward at y 360. It must move down,
// away from that line, faster than 10 units/s, with no x velocity.
TEST_F(EnemiesTest, DodgerSidestepsAShotComingAtIt) {
    AddEnemy(EnemyKind::Dodger, {400, 365});
    RemoveShips();
    PlayerShot shot;
    shot.pos = {300, 360};
    shot.vel = {950, 0};
    world.shots.push_back(shot);
    updateEnemies(world, 1.0f / 60);
    EXPECT_GT(world.enemies[0].vel.y, 10);  // away from the shot's line
    EXPECT_NEAR(world.enemies[0].vel.x, 0, 1e-4f);
}

// A Wanderer at x 10 moving left must flip to rightward and be clamped to x 15, its radius. A
// Chaser placed at (−50,800) must be clamped to (14, 706), its radius 14 inside 1280 × 720.
TEST_F(EnemiesTest, WanderersBounceAndEveryoneStaysInside) {
    Enemy& w = AddEnemy(EnemyKind::Wanderer, {10, 300});
    w.wander = {-1, 0};
    w.vel = {-115, 0};
    w.turnTimer = 10;
    Enemy& c = AddEnemy(EnemyKind::Chaser, {-50, 800});
    c.vel = {0, 0};
    updateEnemies(world, 1.0f / 60);
    EXPECT_GT(world.enemies[0].wander.x, 0);
    EXPECT_GT(world.enemies[0].vel.x, 0);
    EXPECT_EQ(world.enemies[0].pos.x, 15);
    EXPECT_EQ(world.enemies[1].pos.x, 14);
    EXPECT_EQ(world.enemies[1].pos.y, 720 - 14);
}

// A Wanderer 5 units away is swallowed in one step. Each case starts from (hp, radius): (12, 20)
// grows to 13 and 21.3; (30, 30) keeps hp 30 but grows to 31.3; (25, 47.5) gains hp but stops at
// radius 48. The only event is an EnemyAbsorbed naming the Wanderer, with no EnemyDestroyed.
TEST_F(EnemiesTest, BlackHoleSwallowsUpToItsCaps) {
    const struct {
        int32_t hp;
        float radius;
        int32_t wantHp;
        float wantRadius;
    } cases[] = {{12, 20, 13, 21.3f}, {30, 30, 30, 31.3f}, {25, 47.5f, 26, 48}};
    for (const auto& c : cases) {
        world.enemies.clear();
        ClearEvents();
        Enemy& hole = AddEnemy(EnemyKind::BlackHole, {640, 150});
        hole.hp = c.hp;
        hole.radius = c.radius;
        Enemy& w = AddEnemy(EnemyKind::Wanderer, {645, 150});
        w.turnTimer = 10;
        updateEnemies(world, 1.0f / 60);
        EXPECT_FALSE(world.enemies[1].alive);
        EXPECT_EQ(world.enemies[0].hp, c.wantHp);
        EXPECT_FLOAT_EQ(world.enemies[0].radius, c.wantRadius);
        ASSERT_EQ(Events(EventOp::EnemyAbsorbed).size(), 1u);
        EXPECT_EQ(Events(EventOp::EnemyAbsorbed)[0].type, static_cast<uint8_t>(EnemyKind::Wanderer));
        EXPECT_TRUE(Events(EventOp::EnemyDestroyed).empty());
    }
}

// With remoteSlot −1 both ships are pulled. Ship 0, 200 units below the hole, gains −95000/300 ×
// 0.01 ≈ −3.17 in y. Ship 1, 200 units to the right, gains the same in x. The shot, 100 units to
// the left, gains 160000/180 × 0.01 ≈ 8.89 in x.
TEST_F(EnemiesTest, BlackHolePullsShipsAndShots) {
    AddEnemy(EnemyKind::BlackHole, {640, 160});
    PlaceShip(0, {640, 360});
    PlaceShip(1, {840, 160});
    PlayerShot shot;
    shot.pos = {540, 160};
    shot.vel = {0, 0};
    world.shots.push_back(shot);
    const float dt = 0.01f;
    world.remoteSlot = -1;
    updateEnemies(world, dt);
    EXPECT_NEAR(world.players[0].vel.y, -95000.0f / 300 * dt, 1e-3f);
    EXPECT_NEAR(world.players[1].vel.x, -95000.0f / 300 * dt, 1e-3f);
    EXPECT_NEAR(world.shots[0].vel.x, 160000.0f / 180 * dt, 1e-3f);
    // On the host the guest's ship pulls itself in its own prediction.
    world.remoteSlot = 1;
    world.players[1].vel = {0, 0};
    updateEnemies(world, dt);
    EXPECT_EQ(world.players[1].vel.x, 0);
}

// A 1e-4 step keeps ordinary movement negligible, so only the separation pass shows. The pair 10
// units apart is pushed 6.3 units each way. The coincident pair stays together. The pair
// containing a materialising enemy is not moved at all.
TEST_F(EnemiesTest, SeparationPushesOverlapsButNotCoincidentOrNewEnemies) {
    RemoveShips();
    AddEnemy(EnemyKind::Chaser, {400, 400});
    AddEnemy(EnemyKind::Chaser, {410, 400});
    AddEnemy(EnemyKind::Chaser, {800, 400});
    AddEnemy(EnemyKind::Chaser, {800, 400});
    AddEnemy(EnemyKind::Chaser, {600, 200}, false);
    AddEnemy(EnemyKind::Chaser, {605, 200});
    for (Enemy& e : world.enemies) e.vel = {0, 0};
    updateEnemies(world, 1e-4f);
    EXPECT_NEAR(world.enemies[0].pos.x, 400 - 6.3f, 1e-3f);
    EXPECT_NEAR(world.enemies[1].pos.x, 410 + 6.3f, 1e-3f);
    EXPECT_EQ(world.enemies[2].pos.x, world.enemies[3].pos.x);
    EXPECT_EQ(world.enemies[4].pos.x, 600);
    EXPECT_EQ(world.enemies[5].pos.x, 605);
}

// In one 0.1 s step the markers due at 0.05 and 0.01 spawn, and the one at 0.5 drops to 0.4. The
// Chaser's marker was 20 units from the ship and must be moved at least 220 away, while the far
// Dodger keeps x 1000. With no ships, markers must not count down.
TEST_F(EnemiesTest, MarkersComeDueAndMoveAwayFromShips) {
    world.markers.push_back({0.05f, EnemyKind::Chaser, {660, 360}});
    world.markers.push_back({0.5f, EnemyKind::Wanderer, {100, 100}});
    world.markers.push_back({0.01f, EnemyKind::Dodger, {1000, 600}});
    updateSpawnMarkers(world, 0.1f);
    ASSERT_EQ(world.markers.size(), 1u);
    EXPECT_FLOAT_EQ(world.markers[0].delay, 0.4f);
    ASSERT_EQ(world.spawnBuffer.size(), 2u);
    for (const Enemy& e : world.spawnBuffer) {
        if (e.kind == EnemyKind::Chaser) {
            EXPECT_GE(Dist(e.pos, world.players[0].pos), 220);
        }
        if (e.kind == EnemyKind::Dodger) {
            EXPECT_EQ(e.pos.x, 1000);
        }
    }
    RemoveShips();
    updateSpawnMarkers(world, 1.0f);
    EXPECT_FLOAT_EQ(world.markers[0].delay, 0.4f);
}

TEST_F(EnemiesTest, SpawnPointFallsBackToTheTopEdge) {
    // No point can be 5000 units from the ship, so the fallback is the top edge at y 50 with x in
    // [50, 1230]. A 300-unit request is always met.
    const Vector2 p = pickSpawnPoint(world, 5000);
    EXPECT_EQ(p.y, 50);
    EXPECT_GE(p.x, 50);
    EXPECT_LE(p.x, 1230);
    for (int i = 0; i < 50; ++i) EXPECT_GE(Dist(pickSpawnPoint(world, 300), world.players[0].pos), 300);
}
