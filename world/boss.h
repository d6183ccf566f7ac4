// Bosses: HEXACORE, SERPENT and TWIN PRISMS, with their movement, attack
// patterns, phases, damage rules and death sequence.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/vector2.h"

struct World;
struct PlayerShot;

enum class BossKind : uint8_t { Hexacore = 0, Serpent = 1, TwinPrisms = 2 };

// Seconds of entry after creation: no pattern choice, no damage.
inline constexpr float kBossEntryTime = 1.6f;
// Radius of the HEXACORE's turret ring.
inline constexpr float kTurretRingRadius = 88.0f;

// A turret (HEXACORE), segment (SERPENT) or prism (TWIN PRISMS).
struct BossPart {
    Vector2 pos{};
    float angle = 0;  // turret: ring angle; segment: direction to the one in front; prism: spin
    float radius = 0;
    int32_t hp = 0;
    int32_t maxHp = 0;
    bool alive = true;
    float hitFlash = 0;
    float timer = 0;    // turret: respawn clock; prism: state timer
    int32_t flag = 0;   // turret: kTurretGap; segment: kSegmentTail; prism: PrismState
    Vector2 aim{1, 0};  // prisms
};

// HEXACORE: BossPart::flag of a turret that is a permanent gap (never respawns, not drawn); 0 otherwise.
inline constexpr int32_t kTurretGap = 1;
// SERPENT: BossPart::flag of the tail segment (the weak point); 0 otherwise.
inline constexpr int32_t kSegmentTail = 1;
// SERPENT: Boss::dashState.
enum SerpentDash : int32_t { kSerpentCruise = 0, kSerpentWindUp = 1, kSerpentDashing = 2 };
// TWIN PRISMS: BossPart::flag of a prism, and Boss::beamState.
enum PrismState : int32_t { kPrismOrbit = 0, kPrismWindUp = 1, kPrismDash = 2, kPrismRecover = 3 };
enum BeamState : int32_t { kBeamOff = 0, kBeamCharging = 1, kBeamFiring = 2 };

struct Boss {
    bool active = false;
    uint8_t kind = 0;  // BossKind
    int32_t number = 0;
    int32_t planNumber = 0;
    std::string name;
    Color color{};
    Vector2 pos{};    // HEXACORE core, SERPENT head, TWIN PRISMS centre
    Vector2 vel{};    // SERPENT head velocity
    float angle = 0;  // HEXACORE rotation, SERPENT heading
    float clock = 0;  // seconds since creation
    float radius = 0;
    int32_t hp = 0;
    int32_t maxHp = 0;
    int32_t phase = 0;
    int32_t phaseCount = 2;
    float hitFlash = 0;
    float stagger = 0;     // no damage while positive
    float deathTimer = 0;  // positive during the death sequence
    int32_t pattern = -1;  // -1 during a pause
    float patternTimer = 0;
    float patternClock = 0;
    float fireAccum = 0;
    float spiralAngle = 0;
    int32_t shotsFired = 0;
    int32_t lastPattern = -1;
    int32_t beamState = kBeamOff;  // TWIN PRISMS: BeamState
    float beamTimer = 0;
    float ringAngle = 0;    // HEXACORE ring rotation, TWIN PRISMS orbit angle
    Vector2 centre{};       // TWIN PRISMS
    int32_t dashState = kSerpentCruise;  // SERPENT: SerpentDash
    float dashTimer = 0;
    Vector2 dashDir{1, 0};
    std::vector<BossPart> parts;
};

// Creates the boss of the current boss plan (world.state.bossPlan).
void spawnBoss(World& world);
// What a boss step leaves to the match's owner.
struct BossOutcome {
    bool levelCleared = false;  // not versus: the death sequence ended; the owner clears the level
    bool roundOver = false;  // versus: the boss's death ends the round
    int winner = -1;         // then: the last hitter's slot, or 2 (a draw) when nobody hit it
};

// One step of an active boss: death sequence, or movement, patterns and phase.
BossOutcome updateBoss(World& world, float dt);
// Damage to the core (partIndex -1) or a prism; player -1 credits nobody.
void damageBoss(World& world, int32_t amount, Vector2 hitPos, int player, int partIndex);
// A player shot at shot touches the boss's core, or one of its parts (alive or not).
bool ShotHitsBossCore(const Boss& boss, Vector2 shot);
bool ShotHitsBossPart(const BossPart& part, Vector2 shot);
// Whether a live player shot that hit no enemy hits the boss; clears its alive flag then.
bool bossShotHit(World& world, PlayerShot& shot);
// Contact of a circle (p, r) with the boss's harmful parts.
bool bossTouches(const Boss& boss, Vector2 p, float r);
void enterBossPhase(World& world, int32_t p);
void pickBossPattern(World& world);
// count bullets evenly around centre, starting at phaseAngle; then BossFired.
void fireRing(World& world, Vector2 centre, int count, float speed, float phaseAngle, float radius, uint8_t kind);
// count bullets fanned around the direction from -> to; then BossFired.
void fireSpread(World& world, Vector2 from, Vector2 to, int count, float spreadAngle, float speed, float radius);
