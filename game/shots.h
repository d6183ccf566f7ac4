// Player shots, enemy bullets, the collision pass, enemy kills and scoring.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/raylib.h"
#include "world/projectiles.h"

struct Game;
struct Enemy;

inline constexpr float kShotSpeed = 950.0f;    // player shots, units per second
inline constexpr float kShotLifetime = 3.0f;   // seconds before a player shot expires
inline constexpr int32_t kExtraLifeThresholds[8] = {20000, 60000, 150000, 300000, 600000, 1000000, 1500000, 2500000};

// Two shots side by side along unit direction d from ship position p, then a PlayerFired event.
void FireVolley(Game& game, int slot, Vector2 d, Vector2 p, int16_t tag);
void updatePlayerShots(Game& game, float dt);
void updateEnemyBullets(Game& game, float dt);
// Shots against enemies, the boss and (versus) the rival; then ships against enemies, bullets, boss.
void ResolveCollisions(Game& game);
// Destroys an enemy of the live list; slot is the player credited (-1 none). May split a Splitter.
void killEnemy(Game& game, Enemy& enemy, int slot, bool allowSplit);
// Points for a slot (not in versus), with popup text and extra lives.
void AddScore(Game& game, int slot, int32_t points, Vector2 position);
// One more kill in the chain; the multiplier rises every 12 kills up to 30.
void RegisterKill(Game& game, int slot);
