// Level generator, boss plans, wave release, formations and the level flow.
#include "world/level.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>

#include "tests/world/world_fixture.h"

namespace {

// One expected wave, with the WaveSpec enums stored as ints so the table can be written as plain
// numbers.
struct WaveRow {
    int formation, kind, altKind, altEvery, count;
};

// One expected plan: the generator's inputs followed by every field the test compares.
struct PlanCase {
    int32_t stage;
    uint64_t seed;
    int players;
    bool versus;
    const char* name;
    float hue;
    uint8_t modifiers;
    float speedMul, fireMul;
    int32_t hpBonus;
    std::vector<WaveRow> waves;
};

// Worked out from the rules with a separate float32 reference of the generator.
const PlanCase kPlanCases[] = {
    {1,
     0x1234567,
     1,
     false,
     "IRON ABYSS",
     116.72271728515625f,
     0,
     1.0f,
     1.0f,
     0,
     {{2, 1, 0, 0, 8}, {0, 0, 0, 0, 7}, {1, 1, 0, 0, 9}, {2, 1, 0, 0, 12}, {1, 0, 0, 0, 13}}},
    {1,
     0,
     1,
     false,
     "SHATTERED VORTEX",
     330.5421447753906f,
     0,
     1.0f,
     1.0f,
     0,
     {{0, 0, 0, 0, 6}, {2, 1, 0, 0, 8}, {0, 0, 0, 0, 7}, {2, 1, 0, 0, 12}, {1, 1, 0, 0, 13}}},
    {3,
     0xDEADBEEF,
     2,
     false,
     "SHATTERED LATTICE",
     31.37049674987793f,
     0,
     1.0700000524520874f,
     1.1399999856948853f,
     0,
     {{4, 0, 0, 0, 15}, {4, 2, 0, 0, 16}, {3, 3, 3, 2, 14}, {2, 0, 0, 0, 16}, {3, 0, 0, 0, 16}, {1, 1, 1, 3, 24}}},
    {9,
     0x9E3779B97F4A7C15ull,
     1,
     false,
     "SOLAR GRID",
     320.17388916015625f,
     kModBlackHoles,
     1.2799999713897705f,
     1.559999942779541f,
     0,
     {{1, 0, 0, 3, 17},
      {2, 6, 0, 0, 8},
      {0, 0, 2, 4, 16},
      {5, 0, 0, 0, 21},
      {3, 0, 0, 3, 17},
      {1, 1, 0, 0, 20},
      {0, 3, 3, 2, 18},
      {7, 4, 1, 0, 6},
      {3, 0, 0, 0, 19},
      {7, 4, 1, 0, 6},
      {2, 0, 1, 4, 31}}},
    {14,
     77,
     2,
     true,
     "TWISTED CORE",
     340.25439453125f,
     kModArmored | kModBlackHoles,
     1.4550000429153442f,
     1.9100000858306885f,
     2,
     {{4, 0, 0, 0, 20},
      {7, 4, 1, 0, 4},
      {0, 6, 0, 0, 8},
      {4, 5, 0, 0, 7},
      {5, 0, 0, 0, 22},
      {2, 1, 6, 4, 20},
      {2, 2, 0, 0, 20},
      {0, 2, 6, 3, 20},
      {4, 2, 0, 0, 23},
      {1, 5, 0, 0, 7},
      {6, 0, 0, 0, 21},
      {7, 4, 1, 0, 4},
      {1, 0, 1, 4, 31}}},
    {25,
     0xABCDEF01,
     1,
     false,
     "VOID CASCADE",
     281.6967468261719f,
     kModArmored | kModBlackHoles,
     1.600000023841858f,
     2.4000000953674316f,
     3,
     {{1, 0, 0, 0, 30},
      {7, 4, 1, 0, 6},
      {0, 2, 0, 4, 28},
      {5, 2, 0, 0, 32},
      {7, 4, 1, 0, 6},
      {2, 1, 0, 0, 32},
      {4, 5, 1, 3, 10},
      {4, 1, 0, 0, 31},
      {6, 0, 0, 0, 28},
      {7, 4, 1, 0, 6},
      {2, 1, 0, 3, 32},
      {2, 0, 0, 0, 32},
      {3, 0, 1, 4, 28},
      {1, 5, 1, 3, 10},
      {2, 0, 0, 0, 41}}},
    {7,
     0x5EED,
     2,
     false,
     "SOLAR CIRCUIT",
     8.506551742553711f,
     kModGunners,
     1.2100000381469727f,
     1.4200000762939453f,
     0,
     {{0, 5, 0, 0, 6},
      {4, 5, 0, 4, 7},
      {4, 0, 0, 0, 24},
      {3, 0, 3, 3, 22},
      {7, 4, 1, 0, 9},
      {1, 6, 0, 4, 12},
      {5, 0, 0, 0, 27},
      {1, 5, 0, 0, 8},
      {1, 2, 0, 0, 35}}},
};

// Expected spawn interval indexed by formation value; for example formation 7, the black hole,
// uses 0.15 s, as in the escort test.
float FormationInterval(Formation f) {
    static constexpr float kIntervals[8] = {0.12f, 0.02f, 0.06f, 0.07f, 0.03f, 0.09f, 0.22f, 0.15f};
    return kIntervals[static_cast<int>(f)];
}

// One FNV-1a pass over `size` bytes, continuing from `h` so calls can be chained.
uint64_t Fnv(uint64_t h, const void* data, size_t size) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < size; ++i) {
        h ^= bytes[i];
        h *= 0x100000001B3ull;
    }
    return h;
}
// Hashes the bytes of a copy of v.
template <typename T>
uint64_t FnvValue(uint64_t h, T v) {
    return Fnv(h, &v, sizeof v);
}

}  // namespace

TEST(GenerateLevel, MatchesWorkedPlans) {
    for (const PlanCase& c : kPlanCases) {
        SCOPED_TRACE(c.name);
        // Each worked plan is regenerated from its stage, seed, player count and versus flag and
        // compared field by field, including every wave's spawn interval.
        const LevelPlan plan = generateLevel(c.stage, c.seed, c.players, c.versus);
        EXPECT_EQ(plan.stage, c.stage);
        EXPECT_EQ(plan.name, c.name);
        EXPECT_FLOAT_EQ(plan.hue, c.hue);
        EXPECT_EQ(plan.modifiers, c.modifiers);
        EXPECT_FLOAT_EQ(plan.speedMul, c.speedMul);
        EXPECT_FLOAT_EQ(plan.fireMul, c.fireMul);
        EXPECT_EQ(plan.hpBonus, c.hpBonus);
        ASSERT_EQ(plan.waves.size(), c.waves.size());
        for (size_t i = 0; i < c.waves.size(); ++i) {
            SCOPED_TRACE(i);
            const WaveSpec& w = plan.waves[i];
            EXPECT_EQ(static_cast<int>(w.formation), c.waves[i].formation);
            EXPECT_EQ(static_cast<int>(w.kind), c.waves[i].kind);
            EXPECT_EQ(static_cast<int>(w.altKind), c.waves[i].altKind);
            EXPECT_EQ(w.altEvery, c.waves[i].altEvery);
            EXPECT_EQ(w.count, c.waves[i].count);
            EXPECT_FLOAT_EQ(w.interval, FormationInterval(w.formation));
        }
    }
}

// Pins every field of 320 plans; the same value comes from the float32 reference.
TEST(GenerateLevel, PlanHashIsPinned) {
    // Starts from the FNV offset basis. The loop order and field order fix the result, so any
    // change to how plans are generated changes the pinned value.
    uint64_t h = 0xCBF29CE484222325ull;
    for (uint64_t seed : {uint64_t{1}, uint64_t{0xC0FFEE}}) {
        for (int players : {1, 2}) {
            for (bool versus : {false, true}) {
                for (int32_t stage = 1; stage <= 40; ++stage) {
                    const LevelPlan p = generateLevel(stage, seed, players, versus);
                    h = Fnv(h, p.name.data(), p.name.size());
                    h = FnvValue(h, p.hue);
                    h = FnvValue(h, p.modifiers);
                    h = FnvValue(h, p.speedMul);
                    h = FnvValue(h, p.fireMul);
                    h = FnvValue(h, p.hpBonus);
                    // The wave count is hashed as int32 so the result does not depend on the width
                    // of size_t.
                    h = FnvValue(h, static_cast<int32_t>(p.waves.size()));
                    for (const WaveSpec& w : p.waves) {
                        h = FnvValue(h, w.formation);
                        h = FnvValue(h, w.kind);
                        h = FnvValue(h, w.altKind);
                        h = FnvValue(h, w.altEvery);
                        h = FnvValue(h, w.count);
                        h = FnvValue(h, w.interval);
                    }
                }
            }
        }
    }
    EXPECT_EQ(h, 0x32dfa650ce5a66eaull);
}

// A plan must depend only on its arguments: 1000 extra draws from the shared generator must not
// change the name, hue or wave counts.
TEST(GenerateLevel, DoesNotDependOnTheSharedGenerator) {
    SharedRng().seed(1);
    const LevelPlan a = generateLevel(6, 99, 1, false);
    for (int i = 0; i < 1000; ++i) SharedRng().next();
    const LevelPlan b = generateLevel(6, 99, 1, false);
    EXPECT_EQ(a.name, b.name);
    EXPECT_EQ(a.hue, b.hue);
    ASSERT_EQ(a.waves.size(), b.waves.size());
    for (size_t i = 0; i < a.waves.size(); ++i) EXPECT_EQ(a.waves[i].count, b.waves[i].count);
}

// For stage 1 solo, the base counts of the five waves are 6, 7, 7, 8, 8, adjusted by formation.
// Scatter keeps the base; Ring uses max(b + 2, 8); Corners rounds to max((b/4)·4 + 4, 8). So b = 7
// gives Ring 9 or Corners 8, and b = 8 gives Ring 10 or Corners 12. The last wave is Ring 13 or
// Corners 15.
TEST(GenerateLevel, StageOneSoloFollowsItsRulesForAnySeed) {
    const int32_t base[5] = {6, 7, 7, 8, 8};
    for (uint64_t seed = 1; seed < 400; seed += 3) {
        const LevelPlan p = generateLevel(1, seed * 0x9E3779B97F4A7C15ull, 1, false);
        ASSERT_EQ(p.modifiers, 0);
        ASSERT_EQ(p.waves.size(), 5u);
        for (int i = 0; i < 5; ++i) {
            const WaveSpec& w = p.waves[static_cast<size_t>(i)];
            EXPECT_TRUE(w.kind == EnemyKind::Wanderer || w.kind == EnemyKind::Chaser);
            EXPECT_EQ(w.altEvery, 0);
            const int b = base[i];
            int want = 0;
            switch (w.formation) {
                case Formation::Scatter: want = b; break;
                case Formation::Ring: want = std::max(b + 2, 8); break;
                case Formation::Corners: want = std::max((b / 4) * 4 + 4, 8); break;
                default: ADD_FAILURE() << "formation " << static_cast<int>(w.formation); break;
            }
            if (i == 4) {
                EXPECT_TRUE(w.formation == Formation::Ring || w.formation == Formation::Corners);
                EXPECT_EQ(w.count, w.formation == Formation::Ring ? 13 : 15);
            } else {
                EXPECT_EQ(w.count, want);
            }
        }
    }
}

TEST(GenerateLevel, WaveCapsAndBlackHolePlacement) {
    for (int32_t stage = 1; stage <= 60; ++stage) {
        for (uint64_t seed : {3ull, 1001ull, 0xFEEDFACEull}) {
            const LevelPlan p = generateLevel(stage, seed, 2, false);
            // With s = stage − 1, black holes number 0 up to s 4, 1 up to s 13, then 2. With the
            // black-hole modifier it is 2 when s ≤ 4, otherwise one more. Ordinary waves number
            // min(5 + s/2, 12), plus 1 with Swarm. Stage 9 with the modifier gives s 8: 2 holes
            // and 9 ordinary, matching SOLAR GRID's 11 waves.
            const int32_t s = stage - 1;
            const bool swarm = p.modifiers & kModSwarm;
            const bool holesBit = p.modifiers & kModBlackHoles;
            int holes = 0;
            for (size_t i = 0; i < p.waves.size(); ++i) {
                if (p.waves[i].formation != Formation::BlackHole) continue;
                ++holes;
                // A black-hole wave is never first or last, and it always pairs a BlackHole with a
                // Chaser escort.
                EXPECT_NE(i, 0u);
                EXPECT_NE(i, p.waves.size() - 1);
                EXPECT_EQ(p.waves[i].kind, EnemyKind::BlackHole);
                EXPECT_EQ(p.waves[i].altKind, EnemyKind::Chaser);
            }
            int wantHoles = s <= 4 ? 0 : (s <= 13 ? 1 : 2);
            if (holesBit) wantHoles = s <= 4 ? 2 : wantHoles + 1;
            EXPECT_EQ(holes, wantHoles) << "stage " << stage;
            const int ordinary = static_cast<int>(p.waves.size()) - holes;
            EXPECT_EQ(ordinary, std::min(5 + s / 2, 12) + (swarm ? 1 : 0));
            EXPECT_LE(ordinary, 13);
            EXPECT_GE(p.hue, 0.0f);
            EXPECT_LT(p.hue, 360.0f);
        }
    }
}

TEST(GenerateLevel, LaterStagesCanCarryTwoModifiers) {
    int two = 0;
    for (uint64_t seed = 1; seed <= 200; ++seed) {
        const uint8_t m = generateLevel(20, seed, 1, false).modifiers;
        // m & (m − 1) clears the lowest set bit, so it is non-zero only when two or more modifier
        // bits are set.
        if (m && (m & (m - 1))) ++two;
    }
    EXPECT_GT(two, 0);
    // Stage 2 must carry no modifiers for any of the seeds.
    for (uint64_t seed = 1; seed <= 200; ++seed) EXPECT_EQ(generateLevel(2, seed, 1, false).modifiers, 0);
}

TEST(GenerateBoss, PlansForTheFirstSevenBosses) {
    struct Case {
        int32_t number;
        int players;
        const char* name;
        uint8_t kind;
        int32_t hp;
        float hue;
    };
    // Kinds cycle 0, 1, 2 with the boss number, adding MK2 and MK3 on later rounds, and each kind
    // keeps its hue (18, 160, 290). Hit points grow with the number and are higher for two
    // players, e.g. 240 solo and 396 for two.
    const Case cases[] = {
        {1, 1, "HEXACORE", 0, 240, 18},         {1, 2, "HEXACORE", 0, 396, 18},
        {2, 1, "SERPENT", 1, 269, 160},         {2, 2, "SERPENT", 1, 445, 160},
        {3, 1, "TWIN PRISMS", 2, 515, 290},     {3, 2, "TWIN PRISMS", 2, 850, 290},
        {4, 1, "HEXACORE MK2", 0, 542, 18},     {4, 2, "HEXACORE MK2", 0, 894, 18},
        {5, 1, "SERPENT MK2", 1, 509, 160},     {5, 2, "SERPENT MK2", 1, 840, 160},
        {6, 1, "TWIN PRISMS MK2", 2, 868, 290}, {6, 2, "TWIN PRISMS MK2", 2, 1432, 290},
        {7, 1, "HEXACORE MK3", 0, 844, 18},     {7, 2, "HEXACORE MK3", 0, 1393, 18},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number * 10 + c.players);
        const BossPlan p = generateBoss(c.number, c.players);
        EXPECT_EQ(p.name, c.name);
        EXPECT_EQ(p.kind, c.kind);
        EXPECT_EQ(p.hp, c.hp);
        EXPECT_EQ(p.hue, c.hue);
        EXPECT_EQ(p.number, c.number);
        EXPECT_EQ(p.planNumber, c.number);
    }
}

TEST(PickEnemyKind, FrequenciesFollowTheWeightTable) {
    struct Case {
        int32_t s;
        uint8_t mods;
        float weights[kEnemyKindCount];  // Wanderer, Chaser, Dodger, Splitter, BlackHole, Gunner, Dasher
    };
    // Each row gives s, the modifier bits and a weight per kind. Dodger appears from s 1, Splitter
    // from s 2 and Gunner (12) from s 3, while the Gunner modifier makes it 30 from s 0. Dasher
    // has weight 14 at s 9, and BlackHole never appears. At s 0, for example, Wanderer should come
    // up 40/74 ≈ 0.541 of the time.
    const Case cases[] = {
        {0, 0, {40, 34, 0, 0, 0, 0, 0}},
        {0, kModGunners, {40, 34, 0, 0, 0, 30, 0}},
        {1, 0, {40, 34, 22, 0, 0, 0, 0}},
        {2, kModGunners, {40, 34, 22, 16, 0, 30, 0}},
        {3, 0, {40, 34, 22, 16, 0, 12, 0}},
        {9, 0, {40, 34, 22, 16, 0, 12, 14}},
        {9, kModGunners, {40, 34, 22, 16, 0, 30, 14}},
    };
    constexpr int kDraws = 200000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.s * 100 + c.mods);
        // A local Rng seeded per case keeps these draws apart from the shared generator.
        Rng rng;
        rng.seed(static_cast<uint64_t>(c.s) + 17);
        int hits[kEnemyKindCount] = {};
        for (int i = 0; i < kDraws; ++i) hits[static_cast<int>(pickEnemyKind(rng, c.s, c.mods))]++;
        float total = 0;
        for (float w : c.weights) total += w;
        for (int k = 0; k < kEnemyKindCount; ++k) {
            // Over 200000 draws each frequency must be within 0.006 of weight ÷ total.
            EXPECT_NEAR(static_cast<float>(hits[k]) / kDraws, c.weights[k] / total, 0.006f) << "kind " << k;
        }
    }
}

TEST(ModifierLabel, JoinsSetBitsInOrder) {
    const std::pair<uint8_t, const char*> cases[] = {
        {0, ""},
        {kModFastEnemies, "FAST ENEMIES"},
        {kModFastEnemies | kModSwarm, "FAST ENEMIES  SWARM"},
        {kModBlackHoles | kModArmored, "ARMORED  BLACK HOLES"},
        {0x1F, "FAST ENEMIES  ARMORED  SWARM  GUNNERS  BLACK HOLES"},
    };
    // Labels are joined by two spaces in bit order, not in the order the flags are written:
    // BlackHoles | Armored prints ARMORED first.
    for (const auto& [bits, text] : cases) EXPECT_EQ(modifierLabel(bits), text);
}

TEST(LevelNumbering, BossLevelsAndStages) {
    const struct {
        int32_t level, stage;
        bool boss;
    } cases[] = {{1, 1, false}, {3, 3, false}, {4, 3, true}, {5, 4, false}, {8, 6, true}, {9, 7, false}, {12, 9, true}};
    for (const auto& c : cases) {
        EXPECT_EQ(IsBossLevel(c.level), c.boss) << c.level;
        EXPECT_EQ(StageOfLevel(c.level), c.stage) << c.level;
    }
}

// ---- Wave release and the level flow ----------------------------------------

class LevelFlowTest : public WorldTest {
protected:
    // Builds n Scatter waves of `count` Wanderers 0.1 s apart and enters Playing. A fresh
    // WorldState resets the wave index, the elapsed time and the last wave count.
    void UseWaves(int n, int count, int32_t stage = 1) {
        world.level = stage;
        world.plan = LevelPlan{};
        world.plan.stage = stage;
        for (int i = 0; i < n; ++i) {
            WaveSpec w;
            w.formation = Formation::Scatter;
            w.kind = EnemyKind::Wanderer;
            w.count = count;
            w.interval = 0.1f;
            world.plan.waves.push_back(w);
        }
        world.levelPhase = LevelPhase::Playing;
        world.state = WorldState{};
    }
};

// The intro lasts 2.6 s. After 2.7 s the phase is Playing with no wave released yet, and the very
// next frame releases wave 0 and queues its markers.
TEST_F(LevelFlowTest, FirstWaveComesAtOnceAfterTheIntro) {
    startLevel(world, 1);
    EXPECT_EQ(world.levelPhase, LevelPhase::Intro);
    EXPECT_FLOAT_EQ(world.phaseTimer, 2.6f);
    EXPECT_EQ(Events(EventOp::LevelStart).size(), 1u);
    Step(2.7f);
    EXPECT_EQ(world.levelPhase, LevelPhase::Playing);
    EXPECT_EQ(world.state.waveIndex, 0);
    Step(1.0f / 60);
    EXPECT_EQ(world.state.waveIndex, 1);
    EXPECT_FALSE(world.markers.empty());
}

// A large elapsed time forces wave 0 out at once, recording its 6 as lastWaveCount. With an empty
// field, 1.6 s is not yet enough but 1.61 s is. With three markers alive only the timer releases:
// for stage 1 that is max(5, 10 − 0.15) = 9.85 s, so 9.84 s holds and 9.86 s releases.
TEST_F(LevelFlowTest, ReleaseWaitsForTheFieldOrTheTimer) {
    UseWaves(4, 6);
    world.state.waveElapsed = 100;
    updateWaves(world, 0.01f);
    ASSERT_EQ(world.state.waveIndex, 1);
    EXPECT_EQ(world.state.lastWaveCount, 6);
    // An empty field still waits 1.6 s.
    world.markers.clear();
    updateWaves(world, 1.6f);
    EXPECT_EQ(world.state.waveIndex, 1);
    updateWaves(world, 0.01f);
    EXPECT_EQ(world.state.waveIndex, 2);
    // Three enemies alive (q = 2 after a small wave): only the timer releases, at max(5, 10 - 0.15 stage).
    world.markers.resize(3);
    updateWaves(world, 4.0f);
    EXPECT_EQ(world.state.waveIndex, 2);
    updateWaves(world, 5.84f);
    EXPECT_EQ(world.state.waveIndex, 2);
    updateWaves(world, 0.02f);
    EXPECT_EQ(world.state.waveIndex, 3);
}

// After a 20-enemy wave, 5 left alive is few enough to release after 1.7 s, but 26 alive is not.
TEST_F(LevelFlowTest, BigWavesReleaseTheNextOneEarlier) {
    UseWaves(3, 20);
    world.state.lastWaveCount = 20;  // q = 5
    world.markers.resize(5);
    updateWaves(world, 1.7f);
    EXPECT_EQ(world.state.waveIndex, 1);
    world.markers.resize(6 + 20);
    updateWaves(world, 1.7f);
    EXPECT_EQ(world.state.waveIndex, 1);
}

// Waves must stay held both with no ship on the field and on level 4, a boss level.
TEST_F(LevelFlowTest, NoReleaseWithoutAFightingShipOrOnABossLevel) {
    UseWaves(2, 6);
    world.state.waveElapsed = 100;
    RemoveShips();
    updateWaves(world, 0.1f);
    EXPECT_EQ(world.state.waveIndex, 0);
    PlaceShip(0, {640, 360});
    world.level = 4;
    updateWaves(world, 0.1f);
    EXPECT_EQ(world.state.waveIndex, 0);
}

// Trimming the plan to one wave makes index 1 its end. Clearing the field on the next step enters
// Cleared, pays 2000 at stage 2 (the next test pays 3000 at stage 3), clears bullets and emits
// LevelCleared with type 0. After 3.3 s level 3's intro begins.
TEST_F(LevelFlowTest, ClearingALevelPaysTheBonusAndStartsTheNext) {
    world.levelSeed = 12345;
    startLevel(world, 2);
    world.plan.waves.resize(1);
    Step(3.0f);
    Step(0.01f);
    ASSERT_EQ(world.state.waveIndex, 1);
    world.markers.clear();
    world.enemies.clear();
    world.bullets.resize(5);
    world.players[0].score = 0;
    Step(0.01f);
    EXPECT_EQ(world.levelPhase, LevelPhase::Cleared);
    EXPECT_EQ(world.players[0].score, 2000);
    EXPECT_TRUE(world.bullets.empty());
    ASSERT_EQ(Events(EventOp::LevelCleared).size(), 1u);
    EXPECT_EQ(Events(EventOp::LevelCleared)[0].type, 0);
    Run(3.3f, 0.05f);
    EXPECT_EQ(world.level, 3);
    EXPECT_EQ(world.levelPhase, LevelPhase::Intro);
}

// In Coop a slot that is out with no lives comes back alive with one life when the level is
// cleared. The stage-3 bonus of 3000 goes only to slot 0.
TEST_F(LevelFlowTest, OutPlayersReturnWhenTheLevelIsCleared) {
    world.mode = GameMode::Coop;
    PlaceShip(1, {700, 300});
    world.players[1].alive = false;
    world.players[1].out = true;
    world.players[1].lives = 0;
    world.level = 3;
    world.plan.stage = 3;
    levelCleared(match);
    EXPECT_FALSE(world.players[1].out);
    EXPECT_TRUE(world.players[1].alive);
    EXPECT_EQ(world.players[1].lives, 1);
    EXPECT_EQ(world.players[1].score, 0);  // the bonus went only to the slot still in the game
    EXPECT_EQ(world.players[0].score, 3000);
}

// Level 8 hosts boss 2: the plan has no waves, the name SERPENT, hue 230, stage 6 and a 3.4 s
// intro with a BossLevelStart event. After the intro the boss is active, and no markers appear
// during the fight. With its clock at 5 the boss takes lethal damage, is gone within 2.7 s, the
// level is Cleared and LevelCleared carries type 1.
TEST_F(LevelFlowTest, BossLevelHasNoWavesAndEndsThroughTheBoss) {
    startLevel(world, 8);
    EXPECT_TRUE(world.plan.waves.empty());
    EXPECT_EQ(world.plan.name, "SERPENT");
    EXPECT_EQ(world.plan.hue, 230);
    EXPECT_EQ(world.plan.stage, 6);
    EXPECT_FLOAT_EQ(world.phaseTimer, 3.4f);
    EXPECT_EQ(Events(EventOp::BossLevelStart).size(), 1u);
    Step(3.5f);
    ASSERT_TRUE(world.boss.active);
    EXPECT_EQ(world.boss.number, 2);
    Run(2.0f);
    EXPECT_EQ(world.levelPhase, LevelPhase::Playing);
    EXPECT_TRUE(world.markers.empty());
    world.boss.clock = 5;
    damageBoss(world, 10000, world.boss.pos, 0, -1);
    Run(2.7f);
    EXPECT_FALSE(world.boss.active);
    EXPECT_EQ(world.levelPhase, LevelPhase::Cleared);
    EXPECT_EQ(world.players[0].score, 5 + 2 * 5000);
    EXPECT_EQ(Events(EventOp::LevelCleared).back().type, 1);
}

// Versus starts the ships at x 320 and 960, each with 2 bombs, slot 1 invulnerable for 2.6 s, and
// two PlayerSpawned events. Once every wave is done, the level starts the waves over instead of
// clearing: index 0, waveCycles 1, waveElapsed −1.5, and speedMul raised by 0.08 up to a cap of 2.
TEST_F(LevelFlowTest, VersusStartsTheWavesOverInsteadOfClearing) {
    world.mode = GameMode::Versus;
    PlaceShip(1, {900, 360});
    startLevel(world, 1);
    EXPECT_EQ(world.players[0].pos.x, 320);
    EXPECT_EQ(world.players[1].pos.x, 960);
    EXPECT_FLOAT_EQ(world.players[1].invulnerable, 2.6f);
    EXPECT_EQ(world.players[0].bombs, 2);
    EXPECT_EQ(Events(EventOp::PlayerSpawned).size(), 2u);
    const float speed = world.plan.speedMul;
    world.state.waveIndex = static_cast<int32_t>(world.plan.waves.size());
    world.levelPhase = LevelPhase::Playing;
    Step(0.01f);
    EXPECT_EQ(world.levelPhase, LevelPhase::Playing);
    EXPECT_EQ(world.state.waveIndex, 0);
    EXPECT_EQ(world.state.waveCycles, 1);
    EXPECT_FLOAT_EQ(world.state.waveElapsed, -1.5f);
    EXPECT_FLOAT_EQ(world.plan.speedMul, std::min(2.0f, speed + 0.08f));
}

// When the Cleared pause runs out in Versus with a match winner set, the match is over and
// phaseTimer is pushed past 1e8.
TEST_F(LevelFlowTest, VersusMatchEndsWhenThePauseRunsOut) {
    world.mode = GameMode::Versus;
    PlaceShip(1, {900, 360});
    startLevel(world, 1);
    world.levelPhase = LevelPhase::Cleared;
    world.phaseTimer = 0.01f;
    world.matchWinner = 1;
    Step(0.02f);
    EXPECT_TRUE(match.over);
    EXPECT_GT(world.phaseTimer, 1e8f);
}

// ---- Formations -------------------------------------------------------------

TEST_F(LevelFlowTest, FormationsStayInsideTheArenaAndAlternateKinds) {
    // Each formation 0–7 with 12 enemies must keep every marker inside [40,1240] × [40,680].
    // Formation 7 adds the hole to its 12 escorts, giving 13 markers. The others, with altEvery 3,
    // make every third marker (j % 3 == 2) a Dasher.
    for (int f = 0; f <= 7; ++f) {
        SCOPED_TRACE(f);
        world.markers.clear();
        WaveSpec w;
        w.formation = static_cast<Formation>(f);
        w.kind = f == 7 ? EnemyKind::BlackHole : EnemyKind::Wanderer;
        w.altKind = f == 7 ? EnemyKind::Chaser : EnemyKind::Dasher;
        w.altEvery = f == 7 ? 0 : 3;
        w.count = 12;
        w.interval = 0.1f;
        spawnWave(world, w);
        ASSERT_EQ(world.markers.size(), f == 7 ? 13u : 12u);
        for (const SpawnMarker& m : world.markers) {
            EXPECT_GE(m.pos.x, 40);
            EXPECT_LE(m.pos.x, 1240);
            EXPECT_GE(m.pos.y, 40);
            EXPECT_LE(m.pos.y, 680);
        }
        if (f == 7) continue;
        for (int j = 0; j < 12; ++j) {
            const EnemyKind want = j % 3 == 2 ? EnemyKind::Dasher : EnemyKind::Wanderer;
            EXPECT_EQ(world.markers[static_cast<size_t>(j)].kind, want);
        }
    }
}

// A Ring of 10 is placed 300 units from the ship, with marker j due at j × 0.02 s. It also raises
// a single "INCOMING" banner carrying type 3, aux 34 and value 140.
TEST_F(LevelFlowTest, RingSurroundsTheShipAndAnnouncesItself) {
    PlaceShip(0, {640, 360});
    WaveSpec w;
    w.formation = Formation::Ring;
    w.count = 10;
    w.interval = 0.02f;
    spawnWave(world, w);
    for (size_t j = 0; j < world.markers.size(); ++j) {
        const SpawnMarker& m = world.markers[j];
        EXPECT_NEAR(std::hypot(m.pos.x - 640, m.pos.y - 360), 300, 0.01f);
        EXPECT_FLOAT_EQ(m.delay, static_cast<float>(j) * 0.02f);
    }
    const auto banners = Events(EventOp::Banner);
    ASSERT_EQ(banners.size(), 1u);
    EXPECT_EQ(banners[0].text, "INCOMING");
    EXPECT_EQ(banners[0].type, 3);
    EXPECT_EQ(banners[0].aux, 34);
    EXPECT_EQ(banners[0].value, 140);
}

// Each case gives a ship position and the fixed wall coordinate expected. A ship on the left gets
// the wall at x 1230, on the right at x 50, at the top y 670, at the bottom y 50. At (640,80) the
// left, right and bottom edges are all 640 away, and left wins. Vertical walls space 8 markers at
// 720 × (j + 0.5)/8: 45, 135 and so on.
TEST_F(LevelFlowTest, WallRisesOnTheSideFarthestFromTheShip) {
    const struct {
        Vector2 ship;
        float x, y;  // fixed coordinate of the wall: x or y (-1 for the free one)
    } cases[] = {{{200, 360}, 1230, -1},
                 {{1000, 360}, 50, -1},
                 {{640, 40}, -1, 670},
                 {{640, 690}, -1, 50},
                 {{640, 80}, 50, -1}};  // the last one ties left, right and bottom: left wins
    for (const auto& c : cases) {
        world.markers.clear();
        PlaceShip(0, c.ship);
        WaveSpec w;
        w.formation = Formation::Wall;
        w.count = 8;
        w.interval = 0.07f;
        spawnWave(world, w);
        ASSERT_EQ(world.markers.size(), 8u);
        for (size_t j = 0; j < 8; ++j) {
            const SpawnMarker& m = world.markers[j];
            if (c.x >= 0) {
                EXPECT_EQ(m.pos.x, c.x);
                EXPECT_FLOAT_EQ(m.pos.y, 720.0f * (static_cast<float>(j) + 0.5f) / 8.0f);
            } else {
                EXPECT_EQ(m.pos.y, c.y);
            }
        }
    }
}

// Each of the 8 markers lies within 40 units of corner j % 4. The first four are due at 0 and the
// next four at 4 × 0.06 = 0.24 s, one delay step per group of four.
TEST_F(LevelFlowTest, CornersComeInFoursAndBlackHolesBringTheirEscort) {
    WaveSpec w;
    w.formation = Formation::Corners;
    w.count = 8;
    w.interval = 0.06f;
    spawnWave(world, w);
    const Vector2 corners[4] = {{70, 70}, {1210, 70}, {70, 650}, {1210, 650}};
    for (size_t j = 0; j < 8; ++j) {
        const SpawnMarker& m = world.markers[j];
        EXPECT_LE(std::hypot(m.pos.x - corners[j % 4].x, m.pos.y - corners[j % 4].y), 40.001f);
        EXPECT_FLOAT_EQ(m.delay, j < 4 ? 0.0f : 4 * 0.06f);
    }
    world.markers.clear();
    // The hole is due at 0, and its 4 escorts follow at 0.6 + (j − 1) × 0.15: 0.6, 0.75, 0.9 and
    // 1.05 s.
    WaveSpec hole{Formation::BlackHole, EnemyKind::BlackHole, EnemyKind::Chaser, 0, 0, 4, 0.15f};
    spawnWave(world, hole);
    ASSERT_EQ(world.markers.size(), 5u);
    EXPECT_EQ(world.markers[0].kind, EnemyKind::BlackHole);
    EXPECT_EQ(world.markers[0].delay, 0);
    for (size_t j = 1; j < 5; ++j) {
        EXPECT_EQ(world.markers[j].kind, EnemyKind::Chaser);
        EXPECT_FLOAT_EQ(world.markers[j].delay, static_cast<float>(j - 1) * 0.15f + 0.6f);
    }
}
