// Bosses: creation, phases, damage rules, turrets, prisms, summons, the beam,
// pattern choice and the death sequence.
#include "world/boss.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "tests/world/world_fixture.h"
#include "world/level.h"

namespace {

// Full turn in radians as a float; PlaceTurrets spaces ten turrets kTau/10 apart, and the ring
// tests aim at multiples of that step.
constexpr float kTau = 6.28318530717959f;

}  // namespace

// Fixture that puts a boss straight into the fixture's world without going through the level flow.
// `boss` is a reference to world.boss, so every test reads and edits the live boss through it.
class BossTest : public WorldTest {
protected:
    // Bound once to world.boss, so whatever spawnBoss builds there is what the tests see through
    // this reference.
    Boss& boss = world.boss;

    // A boss of the given number, past its entry, standing at `at`.
    void Spawn(int32_t number, Vector2 at = {640, 300}, int players = 1) {
        // Level is number × 4 because the LevelNumbering cases make every fourth level a boss
        // level: boss 1 plays on level 4, boss 2 on level 8.
        world.level = number * 4;
        // The plan is stored before spawnBoss, which builds the boss from world.state.bossPlan.
        // The player count raises the hit points, e.g. boss 1 has 240 solo and 396 with two
        // players.
        world.state.bossPlan = generateBoss(number, players);
        spawnBoss(world);
        // A clock of 2 puts the boss past its entry. The damage test shows a clock of 1.0 ignores
        // damage while 2.0 takes it.
        boss.clock = 2;
        // Setting pos and centre together makes `at` the boss's starting spot.
        boss.pos = boss.centre = at;
        // Only the Hexacore gets the fixed turret layout; the other kinds keep the parts spawnBoss
        // gave them.
        if (boss.kind == static_cast<uint8_t>(BossKind::Hexacore)) PlaceTurrets();
        // Spawn events are dropped so each test counts only the events its own actions cause.
        ClearEvents();
    }
    // Ring angle 0: turret i sits at angle i x 2pi/10 around the core.
    void PlaceTurrets() {
        // With the ring angle at zero, turret i's angle is exactly i·kTau/10, which the ring tests
        // rely on to aim at turret i.
        boss.ringAngle = 0;
        for (size_t i = 0; i < boss.parts.size(); ++i) {
            BossPart& t = boss.parts[i];
            t.angle = static_cast<float>(i) * kTau / 10;
            // 88 is the ring radius and also OnRing's default r, so OnRing(i·kTau/10) lands on the
            // centre of turret i.
            t.pos = {boss.pos.x + 88 * std::cos(t.angle), boss.pos.y + 88 * std::sin(t.angle)};
        }
    }
    // A shot flying straight up at 950 units per second; `owner` is the player slot credited with
    // any hit.
    PlayerShot ShotAt(Vector2 p, int owner = 0) {
        PlayerShot s;
        s.pos = p;
        s.vel = {0, -950};
        s.owner = static_cast<uint8_t>(owner);
        return s;
    }
    // Point at `angle` around the boss position at radius r. Tests use r = 40 to reach the core
    // and r = 130 to stand outside the ring.
    Vector2 OnRing(float angle, float r = 88) {
        return {boss.pos.x + r * std::cos(angle), boss.pos.y + r * std::sin(angle)};
    }
};

// Each case gives a boss number, its gap turret indices and the hit points of every turret. Boss 1
// has gaps at 0, 3, 6 and 9 with 7 hp each; boss 4 has gaps at 0 and 5 with 13 hp; bosses 7 and 13
// have only gap 0, with 19 and 30 hp. A gap shows as flag 1 and alive false.
TEST_F(BossTest, TurretGapsAndHitPointsGrowWithTheBossNumber) {
    const struct {
        int32_t number;
        std::set<int> gaps;
        int32_t hp;
    } cases[] = {{1, {0, 3, 6, 9}, 7}, {4, {0, 5}, 13}, {7, {0}, 19}, {13, {0}, 30}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        Spawn(c.number);
        // Bosses numbered below 4 have two phases and later ones three.
        EXPECT_EQ(boss.phaseCount, c.number < 4 ? 2 : 3);
        ASSERT_EQ(boss.parts.size(), 10u);
        for (int i = 0; i < 10; ++i) {
            const BossPart& t = boss.parts[static_cast<size_t>(i)];
            const bool gap = c.gaps.count(i) > 0;
            EXPECT_EQ(t.flag, gap ? 1 : 0) << i;
            EXPECT_EQ(t.alive, !gap) << i;
            EXPECT_EQ(t.maxHp, c.hp);
        }
    }
}

// Boss 2 is a Serpent of sixteen parts whose last part carries flag 1 and is the tail; the head
// has radius 17 and the tail radius 10. Boss 3 is two prisms sharing the boss hit points: the solo
// total of 515 gives the first prism 515/2 = 257 and the second the remaining 258. The beam timer
// starts at 4.
TEST_F(BossTest, SerpentAndPrismsAreBuiltFromThePlan) {
    Spawn(2);
    ASSERT_EQ(boss.parts.size(), 16u);
    EXPECT_EQ(boss.parts.back().flag, 1);
    EXPECT_FLOAT_EQ(boss.parts.front().radius, 17);
    EXPECT_FLOAT_EQ(boss.parts.back().radius, 10);
    Spawn(3);
    ASSERT_EQ(boss.parts.size(), 2u);
    EXPECT_EQ(boss.parts[0].hp + boss.parts[1].hp, boss.hp);
    EXPECT_EQ(boss.parts[0].hp, 515 / 2);
    EXPECT_FLOAT_EQ(boss.beamTimer, 4);
}

// Phase boundaries are fractions of max hp, and hp must fall strictly below them. Boss 1 (max
// 240): 240 × 0.67 = 160.8, so 160 is phase 1 and 162 is phase 0; 240 × 0.34 = 81.6, so 81 is
// phase 2. Boss 4 (max 542): 406.5, 271 and 135.5, so 271 is still phase 1 and 270 is phase 2.
TEST_F(BossTest, PhasesFollowTheRemainingHitPoints) {
    const struct {
        int32_t number;
        int32_t hp;
        int32_t phase;
    } cases[] = {
        {1, 162, 0}, {1, 160, 1}, {1, 82, 1},  {1, 81, 2},                // thirds: 0.67 and 0.34
        {4, 407, 0}, {4, 406, 1}, {4, 271, 1}, {4, 270, 2}, {4, 135, 3},  // quarters
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number * 1000 + c.hp);
        Spawn(c.number);
        boss.hp = c.hp;
        // A tiny step lets updateBoss compare hp with the boundaries while barely advancing the
        // fight.
        updateBoss(world, 0.001f);
        EXPECT_EQ(boss.phase, c.phase);
    }
}

// Boss 4 (max 542) is knocked from full health straight to 200 or 100 hp. 200 is below 271, giving
// phase 2; 100 is below 135.5, giving phase 3. Only one banner and one BossPhase event are
// expected, naming the phase it lands in, not one for each boundary crossed.
TEST_F(BossTest, ADropPastTwoThresholdsJumpsToTheLaterPhase) {
    const struct {
        int32_t hp;
        int32_t phase;
        const char* banner;
    } cases[] = {{200, 2, "PHASE 3"}, {100, 3, "FINAL PHASE"}};
    for (const auto& c : cases) {
        Spawn(4);
        // Damage is the gap between max hp and the target hp, credited to player slot 0.
        damageBoss(world, boss.maxHp - c.hp, boss.pos, 0, -1);
        updateBoss(world, 0.001f);
        EXPECT_EQ(boss.phase, c.phase);
        EXPECT_EQ(BannerTexts(), std::vector<std::string>{c.banner});
        EXPECT_EQ(Events(EventOp::BossPhase).size(), 1u);
    }
}

// enterBossPhase is called directly. The expectations are: a dead turret comes back at full hp
// while gap turrets stay dead, enemy bullets are cleared, the pattern resets to -1 with a 1.6 s
// pattern timer, and the banner reads "PHASE 2" for phase index 1. Damage right after the change
// is absorbed by the stagger: hp stays the same and a BossSpark is emitted instead.
TEST_F(BossTest, APhaseChangeRestoresTurretsClearsBulletsAndStaggers) {
    Spawn(1);
    boss.parts[1].alive = false;
    boss.parts[1].hp = 0;
    boss.parts[1].timer = 3;
    world.bullets.resize(30);
    enterBossPhase(world, 1);
    EXPECT_TRUE(boss.parts[1].alive);
    EXPECT_EQ(boss.parts[1].hp, boss.parts[1].maxHp);
    EXPECT_FALSE(boss.parts[0].alive);  // gaps stay gaps
    EXPECT_TRUE(world.bullets.empty());
    EXPECT_EQ(boss.pattern, -1);
    EXPECT_FLOAT_EQ(boss.patternTimer, 1.6f);
    EXPECT_EQ(BannerTexts(), std::vector<std::string>{"PHASE 2"});
    const int32_t hp = boss.hp;
    damageBoss(world, 5, boss.pos, 0, -1);
    EXPECT_EQ(boss.hp, hp);
    EXPECT_EQ(Events(EventOp::BossSpark).size(), 1u);
}

// While the clock is 1.0 the boss is still entering, so 3 damage changes nothing and no hitter is
// recorded. At 2.0, two hits of 3 take 240 to 234, give slot 0 a score of 10 and record it as the
// last hitter. In Versus, slot 1 is recorded as hitter but gains no score.
TEST_F(BossTest, NoDamageDuringTheEntryAndCreditOnlyOutsideVersus) {
    Spawn(1);
    boss.clock = 1.0f;
    damageBoss(world, 3, boss.pos, 0, -1);
    EXPECT_EQ(boss.hp, 240);
    EXPECT_EQ(world.state.lastBossHitter, -1);
    boss.clock = 2.0f;
    damageBoss(world, 3, boss.pos, 0, -1);
    damageBoss(world, 3, boss.pos, 0, -1);
    EXPECT_EQ(boss.hp, 234);
    EXPECT_EQ(world.players[0].score, 10);
    EXPECT_EQ(world.state.lastBossHitter, 0);
    EXPECT_EQ(Events(EventOp::BossHit).size(), 1u);  // the cooldown holds the second
    world.mode = GameMode::Versus;
    // Versus needs a second ship before slot 1 can be the damaging player.
    PlaceShip(1, {900, 600});
    damageBoss(world, 3, boss.pos, 1, -1);
    EXPECT_EQ(world.players[1].score, 0);
    EXPECT_EQ(world.state.lastBossHitter, 1);
}

// Shots are walked around boss 1's ring. The gap at angle 0 lets a shot through and it stays
// alive. Turret 1 absorbs a shot, losing one hp while the boss loses none, and a second shot kills
// it. The spark events carry aux 0 for the hit and 2 for the kill. A dead turret lets shots pass,
// and a shot at radius 40 reaches the core for one point of damage.
TEST_F(BossTest, ShotsPassGapsAndDeadTurretsAndReachTheCore) {
    Spawn(1);
    const int32_t hp = boss.hp;
    // Turret 0 is a gap.
    PlayerShot gapShot = ShotAt(OnRing(0));
    EXPECT_FALSE(bossShotHit(world, gapShot));
    EXPECT_TRUE(gapShot.alive);
    // Turret 1 takes the shot without hurting the boss.
    boss.parts[1].hp = 2;
    // 0.2 rad at radius 88 is about 17.6 units along the ring from turret 1's centre, and it still
    // has to count as a hit.
    PlayerShot turretShot = ShotAt(OnRing(kTau / 10 + 0.2f));
    EXPECT_TRUE(bossShotHit(world, turretShot));
    EXPECT_FALSE(turretShot.alive);
    EXPECT_EQ(boss.parts[1].hp, 1);
    EXPECT_EQ(boss.hp, hp);
    PlayerShot killShot = ShotAt(OnRing(kTau / 10));
    EXPECT_TRUE(bossShotHit(world, killShot));
    EXPECT_FALSE(boss.parts[1].alive);
    const auto sparks = Events(EventOp::BossSpark);
    ASSERT_EQ(sparks.size(), 2u);
    EXPECT_EQ(sparks[0].aux, 0);
    EXPECT_EQ(sparks[1].aux, 2);
    PlayerShot passShot = ShotAt(OnRing(kTau / 10));
    EXPECT_FALSE(bossShotHit(world, passShot));
    PlayerShot coreShot = ShotAt(OnRing(0, 40));
    EXPECT_TRUE(bossShotHit(world, coreShot));
    EXPECT_EQ(boss.hp, hp - 1);
}

// For boss 1 the respawn wait is max(4.5, 11 − 0.8 × 1) = 10.2 s. Stepping to 0.1 s short of that
// leaves the turret dead; twenty more 10 ms steps carry past it. The turret must return at full
// hp, announced by a BossSpark with aux 1, while gap 0 stays dead.
TEST_F(BossTest, DeadTurretsComeBackAfterTheirDelay) {
    Spawn(1);
    boss.parts[1].alive = false;
    boss.parts[1].hp = 0;
    const float wait = std::max(4.5f, 11 - 0.8f * 1);
    // Summing 0.01 in float is inexact, so the checks keep a 0.1 s margin on each side of the
    // wait.
    for (float t = 0; t < wait - 0.1f; t += 0.01f) updateBoss(world, 0.01f);
    EXPECT_FALSE(boss.parts[1].alive);
    for (int i = 0; i < 20; ++i) updateBoss(world, 0.01f);
    EXPECT_TRUE(boss.parts[1].alive);
    EXPECT_EQ(boss.parts[1].hp, boss.parts[1].maxHp);
    bool announced = false;
    for (const GameEvent& e : Events(EventOp::BossSpark)) announced = announced || e.aux == 1;
    EXPECT_TRUE(announced);
    EXPECT_FALSE(boss.parts[0].alive);
}

// A shot on a body segment is consumed (bossShotHit returns true) but boss hp is unchanged, and
// the segment flashes for 0.05 s. A shot on the last part, the tail, costs the boss one hp.
TEST_F(BossTest, SerpentBodyDeflectsAndTheTailHurts) {
    Spawn(2);
    updateBoss(world, 0.001f);  // lays the body out behind the head
    const int32_t hp = boss.hp;
    PlayerShot body = ShotAt(boss.parts[3].pos);
    EXPECT_TRUE(bossShotHit(world, body));
    EXPECT_EQ(boss.hp, hp);
    EXPECT_FLOAT_EQ(boss.parts[3].hitFlash, 0.05f);
    PlayerShot tail = ShotAt(boss.parts.back().pos);
    EXPECT_TRUE(bossShotHit(world, tail));
    EXPECT_EQ(boss.hp, hp - 1);
}

// The boss's hp is the sum of the prisms' hp, so killing prism 0 leaves it equal to prism 1's hp.
// The kill must jump to phase == phaseCount with a single "FINAL PHASE" banner and three
// BossExplosion events.
TEST_F(BossTest, KillingOnePrismForcesTheFinalPhaseAndEnragesTheOther) {
    Spawn(3);
    boss.parts[0].hp = 1;
    const int32_t other = boss.parts[1].hp;
    PlayerShot shot = ShotAt(boss.parts[0].pos);
    EXPECT_TRUE(bossShotHit(world, shot));
    EXPECT_FALSE(boss.parts[0].alive);
    EXPECT_EQ(boss.hp, other);
    EXPECT_EQ(boss.phase, boss.phaseCount);
    EXPECT_EQ(BannerTexts(), std::vector<std::string>{"FINAL PHASE"});
    EXPECT_EQ(Events(EventOp::BossExplosion).size(), 3u);
    // Enraged: no beam, and the survivor dashes whenever the dash pattern comes.
    boss.stagger = 0;
    boss.beamState = 2;
    boss.pattern = 0;
    boss.shotsFired = 0;
    boss.patternTimer = 1;
    updateBoss(world, 0.01f);
    EXPECT_EQ(boss.beamState, 0);
    EXPECT_EQ(boss.parts[1].flag, 1);
    // The last prism's death starts the death sequence.
    boss.parts[1].hp = 1;
    PlayerShot last = ShotAt(boss.parts[1].pos);
    EXPECT_TRUE(bossShotHit(world, last));
    EXPECT_EQ(boss.hp, 0);
    EXPECT_FLOAT_EQ(boss.deathTimer, 2.6f);
}

// Before the final phase only one prism dashes. With the ship parked on prism 1, prism 1 gets flag
// 1 and prism 0 keeps flag 0.
TEST_F(BossTest, OnlyTheNearerPrismDashesBeforeTheFinalPhase) {
    Spawn(3);
    // One short update runs before prism 1's position is read for the ship.
    updateBoss(world, 0.001f);
    PlaceShip(0, boss.parts[1].pos);
    boss.pattern = 0;
    boss.shotsFired = 0;
    boss.patternTimer = 1;
    updateBoss(world, 0.01f);
    EXPECT_EQ(boss.parts[0].flag, 0);
    EXPECT_EQ(boss.parts[1].flag, 1);
    // With nobody to aim at, a winding-up prism keeps its aim.
    RemoveShips();
    boss.parts[1].aim = {0, 1};
    updateBoss(world, 0.01f);
    EXPECT_EQ(boss.parts[1].aim.x, 0);
    EXPECT_EQ(boss.parts[1].aim.y, 1);
}

// Each case gives a boss number, the live enemies already present and the summons expected from
// pattern 3 over two updates. Boss 7 summons 8 on an empty field, 4 with 10 alive and none with
// 14. Boss 1 summons 2 with 12 alive. Boss 3 summons 3 with 11 alive and none with 12.
TEST_F(BossTest, SummonsRespectTheirCaps) {
    const struct {
        int32_t number;
        int alive;
        size_t summoned;
    } cases[] = {{7, 0, 8}, {7, 10, 4}, {7, 14, 0}, {1, 12, 2}, {3, 11, 3}, {3, 12, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number * 100 + c.alive);
        Spawn(c.number);
        world.enemies.clear();
        world.spawnBuffer.clear();
        for (int i = 0; i < c.alive; ++i) AddEnemy(EnemyKind::Wanderer, {100.0f + 40 * i, 650});
        // One extra enemy is added dead to show that the cap counts only live enemies.
        AddEnemy(EnemyKind::Wanderer, {100, 100}).alive = false;  // the dead do not count
        boss.pattern = 3;
        boss.shotsFired = 0;
        boss.patternTimer = 1;
        updateBoss(world, 0.01f);
        updateBoss(world, 0.01f);
        // Summoned enemies are counted in spawnBuffer, where they wait before joining
        // world.enemies.
        EXPECT_EQ(world.spawnBuffer.size(), c.summoned);
    }
}

// Prisms sit at (400,300) and (800,300) with the beam at state 2, and each probe has radius 8.8. A
// point 5 units off the line touches; one 20 units off does not; (850,305) lies beyond prism 1 and
// misses; (430,300) hits prism 0 itself. At beam state 1 the line does not hurt, and a dead prism
// also turns it off.
TEST_F(BossTest, TheBeamKillsAlongTheLineBetweenThePrisms) {
    Spawn(3);
    boss.parts[0].pos = {400, 300};
    boss.parts[1].pos = {800, 300};
    boss.beamState = 2;
    EXPECT_TRUE(bossTouches(world.boss, {600, 305}, 8.8f));
    EXPECT_FALSE(bossTouches(world.boss, {600, 320}, 8.8f));
    EXPECT_FALSE(bossTouches(world.boss, {850, 305}, 8.8f));
    EXPECT_TRUE(bossTouches(world.boss, {430, 300}, 8.8f));  // the prism itself
    boss.beamState = 1;
    EXPECT_FALSE(bossTouches(world.boss, {600, 305}, 8.8f));
    boss.beamState = 2;
    boss.parts[1].alive = false;
    EXPECT_FALSE(bossTouches(world.boss, {600, 305}, 8.8f));
}

// The core is hit at radius 40, and turret 1 sits at angle kTau/10 on the 88 ring. The gap at
// angle 0 is empty, and radius 130 is clear of the ring.
TEST_F(BossTest, TouchingTheHexacoreRing) {
    Spawn(1);
    EXPECT_TRUE(bossTouches(world.boss, OnRing(1.0f, 40), 8.8f));
    EXPECT_TRUE(bossTouches(world.boss, OnRing(kTau / 10), 8.8f));
    EXPECT_FALSE(bossTouches(world.boss, OnRing(0), 8.8f));  // a gap
    EXPECT_FALSE(bossTouches(world.boss, OnRing(kTau / 10, 130), 8.8f));
}

// For each boss number and phase, 300 picks are made, each with lastPattern set to the previous
// pick. No pick may repeat the one before, and together the picks must cover exactly the listed
// pool. For example, boss 4 adds pattern 5 in phase 0, and Hexacore phase 1 adds 3 and 5.
TEST_F(BossTest, PatternsComeFromThePoolAndNeverRepeatBackToBack) {
    const struct {
        int32_t number, phase;
        std::set<int> pool;
    } cases[] = {
        {1, 0, {0, 1, 2}}, {4, 0, {0, 1, 2, 5}}, {1, 1, {0, 1, 2, 3, 5}}, {4, 2, {0, 1, 2, 3, 4, 5}},
        {2, 0, {0, 1, 2}}, {2, 1, {0, 1, 2, 3}}, {3, 2, {0, 1, 2, 3, 4}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number * 10 + c.phase);
        Spawn(c.number);
        boss.phase = c.phase;
        std::set<int> seen;
        for (int i = 0; i < 300; ++i) {
            boss.lastPattern = boss.pattern;
            pickBossPattern(world);
            EXPECT_NE(boss.pattern, boss.lastPattern);
            seen.insert(boss.pattern);
        }
        EXPECT_EQ(seen, c.pool);
    }
    // A Serpent drawing pattern 0 must set its timer to 0.4 + 0.05 × 16 = 1.2 s; 16 is the
    // Serpent's part count from the plan test.
    Spawn(2);
    boss.lastPattern = 1;
    // With lastPattern 1, picking repeats until pattern 0 comes up.
    do {
        pickBossPattern(world);
    } while (boss.pattern != 0);
    EXPECT_FLOAT_EQ(boss.patternTimer, 0.4f + 0.05f * 16);
}

// With no ships the Serpent must move toward (640,360). It starts hypot(340, 60) ≈ 345.3 away and
// must be more than 100 units closer after 60 steps, one second in all.
TEST_F(BossTest, SerpentHeadsForTheCentreWithNobodyToChase) {
    Spawn(2, {300, 300});
    boss.angle = 0;
    RemoveShips();
    const float before = std::hypot(boss.pos.x - 640, boss.pos.y - 360);
    for (int i = 0; i < 60; ++i) updateBoss(world, 1.0f / 60);
    EXPECT_LT(std::hypot(boss.pos.x - 640, boss.pos.y - 360), before - 100);
}

// Smoke test for bosses 1 to 6, each run for 1200 frames (20 s). At frame 600 hp drops to a fifth
// of max, below every last boundary (0.2 < 0.25 and < 0.34), so each boss must end in its final
// phase and still be active. Bullets must stay within kMaxEnemyBullets, the boss must have fired,
// and every part position must be finite.
TEST_F(BossTest, EveryKindFightsForAWhileWithinTheBulletCap) {
    for (int32_t n = 1; n <= 6; ++n) {
        SCOPED_TRACE(n);
        world.bullets.clear();
        Spawn(n);
        for (int i = 0; i < 1200; ++i) {
            updateBoss(world, 1.0f / 60);
            updateEnemyBullets(match, 1.0f / 60);
            // Dead bullets are erased each frame so the cap check counts only live ones.
            std::erase_if(world.bullets, [](const EnemyBullet& b) { return !b.alive; });
            if (i == 600) boss.hp = boss.maxHp / 5;
        }
        EXPECT_TRUE(boss.active);
        EXPECT_EQ(boss.phase, boss.phaseCount);
        EXPECT_LE(world.bullets.size(), kMaxEnemyBullets);
        EXPECT_FALSE(Events(EventOp::BossFired).empty());
        for (const BossPart& p : boss.parts) {
            EXPECT_TRUE(std::isfinite(p.pos.x) && std::isfinite(p.pos.y));
        }
    }
}

// Lethal damage must set hp to 0 and start a 2.6 s death timer. It also kills both enemies (two
// EnemyDestroyed events) without the Splitter splitting, and clears markers and bullets. 150
// frames (2.5 s) later the boss is still active and exploding. Ten more frames pass 2.6 s: the
// boss is gone, one BossDestroyed event is emitted and the level is Cleared.
TEST_F(BossTest, DeathSequenceClearsTheFieldThenEndsTheLevel) {
    Spawn(1);
    AddEnemy(EnemyKind::Chaser, {100, 100});
    AddEnemy(EnemyKind::Splitter, {200, 100});
    world.markers.push_back({1.0f, EnemyKind::Chaser, {500, 500}});
    world.bullets.resize(10);
    damageBoss(world, 1000, boss.pos, 0, -1);
    EXPECT_EQ(boss.hp, 0);
    EXPECT_FLOAT_EQ(boss.deathTimer, 2.6f);
    EXPECT_EQ(AliveEnemies(), 0);
    EXPECT_TRUE(world.spawnBuffer.empty());  // no split at a boss's death
    EXPECT_TRUE(world.markers.empty());
    EXPECT_TRUE(world.bullets.empty());
    EXPECT_EQ(Events(EventOp::EnemyDestroyed).size(), 2u);
    // Dying bosses take no damage and harm nobody.
    PlayerShot s = ShotAt(boss.pos);
    EXPECT_FALSE(bossShotHit(world, s));
    EXPECT_FALSE(bossTouches(world.boss, boss.pos, 8.8f));
    for (int i = 0; i < 150; ++i) StepBoss(1.0f / 60);
    EXPECT_TRUE(boss.active);
    EXPECT_FALSE(Events(EventOp::BossExplosion).empty());
    for (int i = 0; i < 10; ++i) StepBoss(1.0f / 60);
    EXPECT_FALSE(boss.active);
    EXPECT_EQ(Events(EventOp::BossDestroyed).size(), 1u);
    EXPECT_EQ(world.levelPhase, LevelPhase::Cleared);
}

// Slot 0 lands the first hit and slot 1 the lethal one. 200 frames (about 3.3 s) outlast the 2.6 s
// death timer, and the round goes to slot 1 as the last hitter.
TEST_F(BossTest, InVersusTheLastHitterWinsTheRound) {
    world.mode = GameMode::Versus;
    PlaceShip(1, {900, 600});
    Spawn(1);
    damageBoss(world, 10, boss.pos, 0, -1);
    // Stagger is cleared so the lethal hit cannot be absorbed, as it was after the phase change.
    boss.stagger = 0;
    damageBoss(world, 1000, boss.pos, 1, -1);
    for (int i = 0; i < 200; ++i) StepBoss(1.0f / 60);
    EXPECT_FALSE(boss.active);
    EXPECT_EQ(world.roundWinner, 1);
    EXPECT_EQ(world.players[1].roundWins, 1);
}
