// Generated levels and the level flow: the seeded level and boss generators,
// wave release, wave formations, the intro / playing / cleared phases.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "world/enemies.h"

struct World;
struct Rng;

enum class Formation : uint8_t {
    Scatter = 0,
    Ring = 1,
    Corners = 2,
    Wall = 3,
    Cluster = 4,
    Spiral = 5,
    Swarm = 6,
    BlackHole = 7,
};

// LevelPlan::modifiers bits.
enum LevelModifier : uint8_t {
    kModFastEnemies = 1 << 0,  // speedMul + 0.22
    kModArmored = 1 << 1,      // hpBonus + 1
    kModSwarm = 1 << 2,        // larger waves and one more wave
    kModGunners = 1 << 3,      // gunners weigh 30 and may come from stage 1
    kModBlackHoles = 1 << 4,   // one more black-hole wave, also before stage 6
};

struct WaveSpec {
    Formation formation = Formation::Scatter;
    EnemyKind kind = EnemyKind::Wanderer;
    EnemyKind altKind = EnemyKind::Wanderer;
    uint8_t pad = 0;
    int32_t altEvery = 0;  // 0: none; else every altEvery-th enemy (from 1) is altKind
    int32_t count = 0;
    float interval = 0;  // seconds between consecutive enemies
};

// A level's content. The world's plan also holds the current level's fields:
// on a boss level it carries the boss name, hue 230, multipliers 1 and no waves.
struct LevelPlan {
    int32_t stage = 1;
    std::string name;
    float hue = 0;                // 0 <= hue < 360
    std::vector<WaveSpec> waves;  // in release order
    float speedMul = 1;
    float fireMul = 1;
    int32_t hpBonus = 0;
    uint8_t modifiers = 0;  // LevelModifier bits
};

struct BossPlan {
    uint8_t kind = 0;        // BossKind
    int32_t number = 1;      // 1 for the first boss
    int32_t planNumber = 1;  // second copy of number, sent to the guest
    int32_t hp = 0;
    float hue = 0;
    std::string name;
};

// Level-flow and world counters beyond the plan (world.state).
struct WorldState {
    int32_t waveIndex = 0;      // next wave to release
    float waveElapsed = 0;      // seconds since the last release
    int32_t lastWaveCount = 0;  // count of the last released wave
    int32_t waveCycles = 0;     // versus: times the wave list started over
    BossPlan bossPlan;
    int32_t lastBossHitter = -1;  // slot, -1 none
    float bossHitCooldown = 0;    // seconds until BossHit may sound again
    uint16_t nextEnemyId = 1;     // never 0; wraps 65535 -> 1; never reset
};

// Highest starting level: far above any level a player reaches, and low enough that every
// value derived from the level (boss hit points, bonuses) stays inside 32 bits.
inline constexpr int32_t kMaxStage = 1000000;

inline bool IsBossLevel(int32_t level) { return level % 4 == 0; }
// Normal levels up to this one (for a boss level, those before it).
inline int32_t StageOfLevel(int32_t level) { return level - level / 4; }
// Bosses up to this level: the boss number of a boss level.
inline int32_t BossNumberOfLevel(int32_t level) { return level / 4; }

LevelPlan generateLevel(int32_t stage, uint64_t seed, int players, bool versus);
BossPlan generateBoss(int32_t number, int players);
// s = stage - 1. Draws once from rng.
EnemyKind pickEnemyKind(Rng& rng, int32_t s, uint8_t modifiers);
// Labels of the set bits in bit order, joined by two spaces; "" for none.
std::string modifierLabel(uint8_t modifiers);

// What the level flow leaves to the match's owner after a step.
enum class LevelFlowOutcome : uint8_t {
    Continue = 0,
    MatchOver = 1,  // versus: the last round's pause ran out; the owner ends the game
    Cleared = 2,    // not versus: the last wave is beaten; the owner clears the level (levelCleared)
};

// Empties the arena for a match or a versus round: enemies, enemies about to appear, shots,
// bullets and the boss.
void ClearArena(World& world);
// Begins level n: plan, phase Intro, fresh wave state; in versus a new round.
void startLevel(World& world, int32_t n);
// The level flow, first thing in every world step: phase timers, the intro's
// end (and the boss's arrival), wave release and the level's end, the cleared
// phase's end (in versus: next round or the end of the match).
LevelFlowOutcome updateLevelFlow(World& world, float dt);
// Releases the next wave when its time has come or the field has thinned out.
void updateWaves(World& world, float dt);
// Lays one wave out as spawn markers (draws from the world's generator).
void spawnWave(World& world, const WaveSpec& spec);
