// Shots and bullets: movement and expiry, the collision pass, splitting, the
// bullet cap and the shot id counter.
#include <cmath>

#include "game_fixture.h"

namespace {

using ShotTest = MatchTest;

// Builds a shot with the fixed id 1. It moves right at 950 by default and belongs to slot 0 unless
// another owner is given. The reference it returns points into the shots vector, so any later
// push_back can make it invalid.
PlayerShot& ShotAt(Game& game, Vector2 pos, Vector2 vel = {950, 0}, int owner = 0) {
    PlayerShot s;
    s.id = 1;
    s.pos = pos;
    s.vel = vel;
    s.owner = static_cast<uint8_t>(owner);
    game.match.world.shots.push_back(s);
    return game.match.world.shots.back();
}

// Two enemies overlap the shot. Only the first one in vector order loses a point of health, and
// the shot dies after that one hit.
TEST_F(ShotTest, ShotHitsOnlyTheFirstOfOverlappingEnemies) {
    Start(GameMode::Solo);
    AddEnemy(EnemyKind::Chaser, {300, 300}).hp = 3;
    AddEnemy(EnemyKind::Chaser, {302, 300}).hp = 3;
    ShotAt(game, {301, 300});
    RecordEvents();
    ResolveCollisions(game.match);
    EXPECT_FALSE(game.match.world.shots[0].alive);
    EXPECT_EQ(game.match.world.enemies[0].hp, 2);
    EXPECT_EQ(game.match.world.enemies[1].hp, 3);
    // The hit enemy flashes for 0.08 and is pushed with a speed of 40 in the direction the shot
    // was moving, which is +x here.
    EXPECT_FLOAT_EQ(game.match.world.enemies[0].hitFlash, 0.08f);
    EXPECT_NEAR(game.match.world.enemies[0].vel.x, 40, 1e-3);  // knocked along the shot
    ASSERT_EQ(Events(EventOp::EnemyHit).size(), 1u);
    // The hit event is placed at the shot's position, x 301, not at the enemy's.
    EXPECT_EQ(Events(EventOp::EnemyHit)[0].pos.x, 301);
}

// An enemy aged 0.5 is still appearing. It is left out of the collision pass, so the shot flies on
// and the ship sitting on the same spot survives.
TEST_F(ShotTest, AppearingEnemiesNeitherStopShotsNorHurtShips) {
    Start(GameMode::Solo);
    Enemy& e = AddEnemy(EnemyKind::Chaser, {300, 300});
    e.age = 0.5f;
    ShotAt(game, {300, 300});
    game.match.world.players[0].pos = {300, 300};
    ResolveCollisions(game.match);
    EXPECT_TRUE(game.match.world.shots[0].alive);
    EXPECT_TRUE(game.match.world.players[0].alive);
    EXPECT_TRUE(game.match.world.enemies[0].alive);
}

// While the ship is invulnerable, the bullet on it stays alive too. Once invulnerability is
// cleared, the same overlap kills both the ship and the bullet.
TEST_F(ShotTest, InvulnerableShipPassesThroughBullets) {
    Start(GameMode::Solo);
    game.match.world.players[0].invulnerable = 1;
    AddBullet(game.match.world.players[0].pos);
    ResolveCollisions(game.match);
    EXPECT_TRUE(game.match.world.players[0].alive);
    EXPECT_TRUE(game.match.world.bullets[0].alive);
    game.match.world.players[0].invulnerable = 0;
    ResolveCollisions(game.match);
    EXPECT_FALSE(game.match.world.players[0].alive);
    EXPECT_FALSE(game.match.world.bullets[0].alive);
}

// These cases bracket the contact distance. With a bullet radius of 10 it lies between 16.19 and
// 16.21, and with radius 0 it lies between 7.69 and 7.71. The two limits differ by 8.5, not by the
// full 10 of the radius.
TEST_F(ShotTest, ContactDistancesAreStrict) {
    const struct {
        float bulletRadius;
        float gap;
        bool hit;
    } cases[] = {{10, 16.19f, true}, {10, 16.21f, false}, {0, 7.69f, true}, {0, 7.71f, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.gap);
        // Each case restarts the match so that the ship is alive again.
        Start(GameMode::Solo);
        game.match.world.players[0].pos = {640, 360};
        AddBullet({640 + c.gap, 360}, {0, 0}, c.bulletRadius);
        ResolveCollisions(game.match);
        EXPECT_EQ(!game.match.world.players[0].alive, c.hit);
    }
}

// A shot passes through an invulnerable rival and keeps flying. Once the rival is hit for real,
// the shot dies with it.
TEST_F(ShotTest, VersusShotsHitTheRivalUnlessInvulnerable) {
    Start(GameMode::Versus);
    game.match.world.players[1].pos = {900, 360};
    game.match.world.players[1].invulnerable = 1;
    ShotAt(game, {905, 360});
    ResolveCollisions(game.match);
    EXPECT_TRUE(game.match.world.shots[0].alive);
    EXPECT_TRUE(game.match.world.players[1].alive);
    game.match.world.players[1].invulnerable = 0;
    RecordEvents();
    ResolveCollisions(game.match);
    EXPECT_FALSE(game.match.world.shots[0].alive);
    EXPECT_FALSE(game.match.world.players[1].alive);
    ASSERT_EQ(Events(EventOp::RivalHit).size(), 1u);
    // The RivalHit event's type matches the shot's owner, slot 0.
    EXPECT_EQ(Events(EventOp::RivalHit)[0].type, 0);
    // A shot never hurts its own ship.
    ShotAt(game, game.match.world.players[0].pos);
    ResolveCollisions(game.match);
    EXPECT_TRUE(game.match.world.players[0].alive);
}

// Killing a Splitter that is moving at (100, 0) queues two children in the spawn buffer. They are
// placed 14 above and below the parent, and each takes 0.6 of the parent's x speed (60) plus ±170
// on y.
TEST_F(ShotTest, SplitterSplitsOnceIntoTwoMovingChildren) {
    Start(GameMode::Solo);
    Enemy& s = AddEnemy(EnemyKind::Splitter, {400, 400});
    s.vel = {100, 0};
    killEnemy(game.match, s, 0, true);
    ASSERT_EQ(game.match.world.spawnBuffer.size(), 2u);
    const Enemy& a = game.match.world.spawnBuffer[0];
    const Enemy& b = game.match.world.spawnBuffer[1];
    EXPECT_TRUE(a.isChild && b.isChild);
    EXPECT_NEAR(a.pos.y, 414, 1e-3);
    EXPECT_NEAR(b.pos.y, 386, 1e-3);
    EXPECT_NEAR(a.vel.x, 60, 1e-3);
    EXPECT_NEAR(a.vel.y, 170, 1e-3);
    EXPECT_NEAR(b.vel.y, -170, 1e-3);

    // Merging moves the children into the enemy list, so the last enemy is a child, and a child
    // never splits again.
    mergeSpawnBuffer(game.match.world);
    Enemy& child = game.match.world.enemies.back();
    killEnemy(game.match, child, 0, true);
    EXPECT_TRUE(game.match.world.spawnBuffer.empty());
    Enemy& other = AddEnemy(EnemyKind::Splitter, {600, 400});
    // A kill passed with -1 and false queues no children at all.
    killEnemy(game.match, other, -1, false);
    EXPECT_TRUE(game.match.world.spawnBuffer.empty());
}

// A shot at x 1285 moving right is outside the field. Its expiry event is placed on the edge at x
// 1280, keeps its y of 100 and carries the owner (1) as its type.
TEST_F(ShotTest, ShotLeavingTheFieldExpiresAtTheEdge) {
    Start(GameMode::Solo);
    ShotAt(game, {1285, 100}, {950, 0}, 1);
    RecordEvents();
    updatePlayerShots(game.match, 0.01f);
    EXPECT_FALSE(game.match.world.shots[0].alive);
    const auto expired = Events(EventOp::ShotExpired);
    ASSERT_EQ(expired.size(), 1u);
    EXPECT_EQ(expired[0].pos.x, 1280);
    EXPECT_EQ(expired[0].pos.y, 100);
    EXPECT_EQ(expired[0].type, 1);

    ShotAt(game, {640, 360}, {0, 0});
    // A still shot at age 2.995 passes 3 s within one 0.01 s step and dies of age.
    game.match.world.shots.back().age = 2.995f;
    updatePlayerShots(game.match, 0.01f);
    EXPECT_FALSE(game.match.world.shots.back().alive);
}

// After one 0.1 s step, bullet 0 has moved 10 at its old speed and its speed has then fallen by
// exp(-0.06). Bullet 1's speed is unchanged, and bullet 2 has already left the field.
TEST_F(ShotTest, DeceleratingBulletsSlowAndAllDieWithoutEvents) {
    Start(GameMode::Solo);
    addEnemyBullet(game.match.world.bullets, {640, 100}, {100, 0}, 5, 2, 1.0f);
    addEnemyBullet(game.match.world.bullets, {640, 200}, {100, 0}, 5, 0, 0.5f);
    addEnemyBullet(game.match.world.bullets, {1315, 300}, {100, 0}, 5, 0, 9.0f);
    RecordEvents();
    updateEnemyBullets(game.match, 0.1f);
    EXPECT_NEAR(game.match.world.bullets[0].pos.x, 650, 1e-3);  // moved with the velocity before the step
    EXPECT_NEAR(game.match.world.bullets[0].vel.x, 100 * std::exp(-0.06f), 1e-3);
    EXPECT_EQ(game.match.world.bullets[1].vel.x, 100);
    EXPECT_FALSE(game.match.world.bullets[2].alive);
    // After 0.6 s in all, the bullet created with 0.5 has died and the one created with 1.0 is
    // still alive. No bullet death raises an event.
    for (int i = 0; i < 5; ++i) updateEnemyBullets(game.match, 0.1f);
    EXPECT_FALSE(game.match.world.bullets[1].alive);
    EXPECT_TRUE(game.match.world.bullets[0].alive);
    EXPECT_TRUE(AllEvents().empty());
}

// The cap counts every entry in the bullet list, including dead ones. The 701st add is dropped
// until the Step compacts the list down to nothing.
TEST_F(ShotTest, At700BulletsFurtherAddsAreDropped) {
    Start(GameMode::Solo);
    for (int i = 0; i < 700; ++i) AddBullet({-100, -100});
    for (EnemyBullet& b : game.match.world.bullets) b.alive = false;  // dead ones still count until compaction
    AddBullet({10, 10});
    EXPECT_EQ(game.match.world.bullets.size(), 700u);
    Step(0.01f);
    EXPECT_TRUE(game.match.world.bullets.empty());
    AddBullet({10, 10});
    EXPECT_EQ(game.match.world.bullets.size(), 1u);
}

// Shot ids start from the match counter and skip 0 when they wrap, so 65535 is followed by 1. The
// fourth FireVolley argument becomes each shot's tag.
TEST_F(ShotTest, ShotIdsWrapPastZero) {
    Start(GameMode::Solo);
    game.match.nextShotId = 65534;
    FireVolley(game.match, 0, {1, 0}, {640, 360}, 3);
    FireVolley(game.match, 0, {1, 0}, {640, 360}, 0);
    ASSERT_EQ(game.match.world.shots.size(), 4u);
    EXPECT_EQ(game.match.world.shots[0].id, 65534);
    EXPECT_EQ(game.match.world.shots[1].id, 65535);
    EXPECT_EQ(game.match.world.shots[2].id, 1);
    EXPECT_EQ(game.match.world.shots[3].id, 2);
    EXPECT_EQ(game.match.world.shots[0].tag, 3);
}

// The Step removes the dead second enemy, and the three survivors keep their order and ids.
TEST_F(ShotTest, CompactionKeepsOrder) {
    Start(GameMode::Solo);
    for (int i = 0; i < 4; ++i) AddEnemy(EnemyKind::Chaser, {100.0f + 200 * i, 600});
    game.match.world.enemies[1].alive = false;
    const uint16_t ids[] = {game.match.world.enemies[0].id, game.match.world.enemies[2].id, game.match.world.enemies[3].id};
    Step(0.001f);
    ASSERT_EQ(game.match.world.enemies.size(), 3u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(game.match.world.enemies[i].id, ids[i]);
}

}  // namespace
