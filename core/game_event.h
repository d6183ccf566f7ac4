// Game events: the record of everything noteworthy the simulation does. The world and the
// match emit them; the effects present them; the online host sends them to the guest.
#pragma once

#include <cstdint>
#include <deque>
#include <string>

#include "core/vector2.h"

enum class EventOp : uint8_t {
    EnemySpawned = 0,
    EnemyHit = 1,
    EnemyDestroyed = 2,
    EnemyAbsorbed = 3,
    ShotExpired = 4,
    PlayerFired = 5,
    PlayerDestroyed = 6,
    PlayerSpawned = 7,
    BombDetonated = 8,
    MultiplierUp = 9,
    ExtraLife = 10,
    ScorePopup = 11,
    Banner = 12,
    EnemyFired = 13,
    BossSpark = 14,
    BossHit = 15,
    BossFired = 16,
    BossPhase = 17,
    BossExplosion = 18,
    BossDestroyed = 19,
    BossLevelStart = 20,
    LevelStart = 21,
    LevelCleared = 22,
    PlayerReturned = 23,
    RoundOver = 24,
    RivalHit = 25,
};
inline constexpr int kEventOpCount = 26;

// GameEvent::type of a Banner: the colour of its text (one byte on the wire).
enum BannerColour : uint8_t {
    kBannerText = 0,
    kBannerPopup = 1,
    kBannerGold = 2,
    kBannerAlarm = 3,
    kBannerCyan = 4,
    kBannerLime = 5,
    kBannerWhite = 6,
    kBannerClear = 7,
};

struct GameEvent {
    EventOp op = EventOp::EnemySpawned;
    uint8_t type = 0;   // per op: an enemy kind, a player slot, a BannerColour, a flag
    uint8_t aux = 0;    // second small parameter (Banner: text size)
    int32_t value = 0;  // a count or score per op (Banner: life in hundredths of a second)
    Vector2 pos{};
    Vector2 dir{};      // PlayerFired only
    std::string text;   // Banner only
};

// An event kept by the online host until the guest acknowledges it.
struct QueuedEvent {
    uint32_t seq = 0;
    float time = 0;  // the host's netClock when emitted
    GameEvent event;
};

// The online host's numbered events for the guest, owned by the Game (game.outbox).
struct EventOutbox {
    uint32_t nextSeq = 1;             // seq of the next queued event; never reset; 0 means "none acknowledged"
    std::deque<QueuedEvent> events;  // not yet acknowledged, oldest first
};
