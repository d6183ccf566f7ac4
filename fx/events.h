// Game events, floating texts and screen feedback. The simulation never makes a
// sound, a spark or a text itself: it emits a GameEvent, whose presentation is a
// pure function of the event, so host and guest show the same effects.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "platform/raylib.h"

struct Game;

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

struct GameEvent {
    EventOp op = EventOp::EnemySpawned;
    uint8_t type = 0;   // per op: an enemy kind, a player slot, a colour selector, a flag
    uint8_t aux = 0;    // second small parameter
    int32_t value = 0;  // a count or score per op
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

// Floating texts held at once; a new one past this recycles the oldest. The game's own texts
// stay far below it (score popups stop at 70), so only a flood of events reaches it.
inline constexpr size_t kMaxFloatingTexts = 128;

struct FloatingText {
    Vector2 pos{};
    Vector2 vel{0, -45};
    std::string text;
    float life = 0;
    float maxLife = 0;
    float size = 0;  // glyph height
    Color color{};
};

// Screen and time feedback of the events, owned by the Game (game.fx); frames decay it.
struct Feedback {
    float shake = 0;               // 0..1, camera jitter and chromatic aberration
    float flash = 0;               // 0..1, full-screen flash
    float hitStop = 0;             // seconds the world stands still
    float slowMo = 0;              // seconds of slow motion left
    float multiplierFlash[2] = {};  // per-slot HUD highlight, 0..1
};

// The online host's numbered events for the guest, owned by the Game (game.outbox).
struct EventOutbox {
    uint32_t nextSeq = 1;             // seq of the next queued event; never reset; 0 means "none acknowledged"
    std::deque<QueuedEvent> events;  // not yet acknowledged, oldest first
};

// Applies the event here and, on an online host, queues it numbered for the guest.
void emitEvent(Game& game, const GameEvent& e);
// The local presentation of an event: particles, grid kicks, shake, flash, hit-stop,
// slow motion, a sound, a floating text. The guest calls it for the host's events.
void applyEvent(Game& game, const GameEvent& e);
// Score popups appear only while at most this many floating texts exist; the scorer
// checks it before emitting, the guest again before showing.
inline constexpr size_t kMaxPopupTexts = 69;
void addFloatingText(Game& game, const std::string& text, Vector2 pos, float size, Color color, float life);
// Ages, moves and slows the texts; removes the expired ones keeping order.
void updateFloatingTexts(Game& game, float dt);
