// What the world's rules act on for one call, handed over by the match's owner (the Game
// builds it with WorldOf). The world never sees its owner: it changes the records below
// and reports what happened, as events at once and as outcomes of its steps.
// It holds references: a const WorldContext still writes what it refers to.
#pragma once

#include <cstdint>
#include <vector>

#include "core/game_event.h"
#include "core/modes.h"
#include "world/boss.h"
#include "world/enemies.h"
#include "world/level.h"
#include "world/projectiles.h"
#include "world/ships.h"

// Takes every event the world emits, at the moment it happens: presenting it draws from
// the shared generator, so the order of events and world draws is part of the rules.
struct EventSink {
    void* owner = nullptr;
    void (*emit)(void* owner, const GameEvent& e) = nullptr;
};

struct WorldContext {
    // The world's records.
    std::vector<Enemy>& enemies;
    std::vector<Enemy>& spawnBuffer;  // enemies created this step, merged after it
    std::vector<SpawnMarker>& markers;
    std::vector<EnemyBullet>& bullets;
    Boss& boss;
    LevelPlan& plan;
    WorldState& state;
    // The level flow's counters.
    int32_t& level;
    LevelPhase& levelPhase;
    float& phaseTimer;
    float& phaseElapsed;
    int32_t& roundWinner;
    const int32_t& matchWinner;
    const uint64_t& levelSeed;
    // The ships the world aims at, pulls and resets, and their shots it dodges and bends.
    Players& players;
    std::vector<PlayerShot>& shots;
    GameMode mode;
    NetRole netRole;
    int localSlot;
    EventSink events;
};

inline void emitEvent(const WorldContext& world, const GameEvent& e) { world.events.emit(world.events.owner, e); }
