// Player shots, enemy bullets, the collision pass, enemy kills and scoring.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/raylib.h"

struct Game;
struct Enemy;

struct PlayerShot {
    uint16_t id = 0;  // from Game::nextShotId; never 0
    Vector2 pos{};
    Vector2 vel{};
    float age = 0;
    bool alive = true;
    uint8_t owner = 0;  // slot
    int16_t tag = 0;    // 0 for local shots; the guest's volley number for shots fired on its behalf
};

struct EnemyBullet {
    Vector2 pos{};
    Vector2 vel{};
    float radius = 0;
    float age = 0;
    float life = 0;
    uint8_t kind = 0;  // 2 = decelerating; others fly straight
    bool alive = true;
};

inline constexpr size_t kMaxEnemyBullets = 700;
inline constexpr float kShotSpeed = 950.0f;    // player shots, units per second
inline constexpr float kShotLifetime = 3.0f;   // seconds before a player shot expires
inline constexpr int32_t kExtraLifeThresholds[8] = {20000, 60000, 150000, 300000, 600000, 1000000, 1500000, 2500000};

// Two shots side by side along unit direction d from ship position p, then a PlayerFired event.
void FireVolley(Game& game, int slot, Vector2 d, Vector2 p, int16_t tag);
void updatePlayerShots(Game& game, float dt);
void updateEnemyBullets(Game& game, float dt);
// Ignored when 700 bullets (dead ones included) are already stored.
void addEnemyBullet(Game& game, Vector2 pos, Vector2 vel, float radius, uint8_t kind, float life);
// Shots against enemies, the boss and (versus) the rival; then ships against enemies, bullets, boss.
void ResolveCollisions(Game& game);
// Destroys an enemy of the live list; slot is the player credited (-1 none). May split a Splitter.
void killEnemy(Game& game, Enemy& enemy, int slot, bool allowSplit);
// Points for a slot (not in versus), with popup text and extra lives.
void AddScore(Game& game, int slot, int32_t points, Vector2 position);
// One more kill in the chain; the multiplier rises every 12 kills up to 30.
void RegisterKill(Game& game, int slot);
