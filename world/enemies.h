// Enemies and their spawn markers: the seven kinds, creation, the per-step
// behaviour of every kind, black-hole pulls and the separation pass.
#pragma once

#include <cstdint>
#include <vector>

#include "core/vector2.h"

struct Player;
struct World;

enum class EnemyKind : uint8_t {
    Wanderer = 0,
    Chaser = 1,
    Dodger = 2,
    Splitter = 3,
    BlackHole = 4,
    Gunner = 5,
    Dasher = 6,
};
inline constexpr int kEnemyKindCount = 7;

// Seconds an enemy spends materialising: it neither moves, hits nor is hit.
inline constexpr float kMaterialiseTime = 0.7f;

struct Enemy {
    uint16_t id = 0;  // from WorldState::nextEnemyId; the guest matches enemies by it
    EnemyKind kind = EnemyKind::Wanderer;
    Vector2 pos{};
    Vector2 vel{};      // units per second
    float radius = 14;  // collision and drawing radius
    float angle = 0;    // facing, radians
    float spin = 0;     // rad/s added to angle
    float age = 0;      // seconds since creation
    int32_t hp = 1;
    float hitFlash = 0;  // seconds of white flash left
    Color color{255, 255, 255, 255};
    int32_t score = 1;  // before the killer's multiplier
    bool alive = true;
    bool isChild = false;   // born from a split
    Vector2 wander{1, 0};   // Wanderer: heading; Gunner: x = strafe sign
    float turnTimer = 0;    // Wanderer: next heading change; Gunner: next strafe reversal
    float clock = 0;        // seconds alive, for drawing
    float speedMul = 1;     // the level's speed multiplier at creation
    float actionTimer = 0;  // Gunner: next volley; Dasher: time left in the state
    int32_t state = 0;      // Gunner: GunnerState; Dasher: DasherState
    Vector2 aim{1, 0};      // Gunner, Dasher: unit aim
};

// Enemy::state of a Gunner: the last 0.45 s before a volley are its warning.
enum GunnerState : int32_t { kGunnerIdle = 0, kGunnerVolleyDue = 1 };
// Enemy::state of a Dasher.
enum DasherState : int32_t { kDasherAim = 0, kDasherDash = 1, kDasherRecover = 2 };

// A pending enemy laid out by a wave; becomes an enemy when delay runs out.
struct SpawnMarker {
    float delay = 0;  // seconds
    EnemyKind kind = EnemyKind::Wanderer;
    Vector2 pos{};
};

// The constant starting values of a kind (child splitters have their own).
struct EnemyKindInfo {
    Color color;
    float radius;
    int32_t hp;  // before the level's hpBonus
    int32_t score;
};
inline constexpr EnemyKindInfo kEnemyKinds[kEnemyKindCount] = {
    {{185, 85, 255, 255}, 15, 1, 1},   // Wanderer
    {{255, 50, 190, 255}, 14, 1, 2},   // Chaser
    {{70, 255, 130, 255}, 13, 1, 3},   // Dodger
    {{255, 150, 40, 255}, 21, 2, 4},   // Splitter
    {{255, 70, 60, 255}, 20, 12, 20},  // BlackHole (hp 12 + 3 x hpBonus)
    {{100, 145, 255, 255}, 16, 2, 5},  // Gunner
    {{230, 230, 255, 255}, 13, 1, 4},  // Dasher
};

// The body colour of a kind, also used by the effects; white for unknown values.
Color EnemyKindColor(uint8_t kind);

// Creates an enemy with the kind's starting values (draws from the world's generator)
// and appends it to the spawn buffer; emits EnemySpawned unless isChild.
void spawnEnemy(World& world, EnemyKind kind, Vector2 pos, bool isChild);
// A random point at least minDist from every active, alive ship (40 tries),
// else a random point on the line y = 50.
Vector2 pickSpawnPoint(World& world, float minDist);
// Counts markers down and turns the due ones into enemies, moving a marker that
// lies within 110 units of a ship. Runs only while some ship is active and alive.
void updateSpawnMarkers(World& world, float dt);
// Every live enemy's rule in list order, then the separation pass.
void updateEnemies(World& world, float dt);
// Live enemies (alive flag set) in the live list.
// A player shot at shot stops at this enemy: alive, settled, within its radius + 4.
bool ShotHitsEnemy(Vector2 shot, const Enemy& e);
// The settled black holes among enemies pull the ship (PullShipIntoHole).
void PullShipIntoHoles(Player& p, const std::vector<Enemy>& enemies, float dt);
int AliveEnemyCount(const std::vector<Enemy>& enemies);
// An enemy's end in the world: alive flag cleared, EnemyDestroyed, and a Splitter's two
// children when allowSplit (draws from the world's generator). Scoring is the killer's (killEnemy).
void DestroyEnemy(World& world, Enemy& enemy, bool allowSplit);
// Appends the spawn buffer to the live list, in order, and empties it.
void mergeSpawnBuffer(World& world);
