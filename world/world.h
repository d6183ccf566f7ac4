// The match's world: everything in the arena and the level flow's counters, the
// generator the world's rules draw from and the events of the current step. The world
// rules take it whole; its owner (the Match) presents nothing itself and reads the
// events after each step.
#pragma once

#include <cstdint>
#include <vector>

#include "core/game_event.h"
#include "core/modes.h"
#include "core/rng.h"
#include "world/boss.h"
#include "world/enemies.h"
#include "world/level.h"
#include "world/projectiles.h"
#include "world/ships.h"

struct World {
    // The rules this match plays by.
    GameMode mode = GameMode::Solo;
    int32_t remoteSlot = -1;  // the slot an online host's guest steers (its prediction pulls its ship); -1 none

    // The arena's records, in creation order.
    std::vector<Enemy> enemies;
    std::vector<Enemy> spawnBuffer;  // enemies created this step, merged after it
    std::vector<SpawnMarker> markers;
    std::vector<EnemyBullet> bullets;
    Boss boss;
    Players players;
    std::vector<PlayerShot> shots;

    // The level and the level flow's counters.
    LevelPlan plan;
    WorldState state;  // wave progress, boss plan, enemy ids
    int32_t level = 1;
    LevelPhase levelPhase = LevelPhase::Intro;
    float phaseTimer = 0;
    float phaseElapsed = 0;
    int32_t roundWinner = -1;
    int32_t matchWinner = -1;
    uint64_t levelSeed = 0;

    // Every random draw of the match, in the order its rules state.
    Rng rng;
    // What happened this step, in order, for the owner to present; cleared at the next step.
    std::vector<GameEvent> events;
};

inline void emitEvent(World& world, const GameEvent& e) { world.events.push_back(e); }
// The common small event: op at pos with its type (a kind or a slot) and aux bytes.
inline void emitEvent(World& world, EventOp op, Vector2 pos, uint8_t type = 0, uint8_t aux = 0) {
    GameEvent e;
    e.op = op;
    e.type = type;
    e.aux = aux;
    e.pos = pos;
    emitEvent(world, e);
}
