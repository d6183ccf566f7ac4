// Player shots, enemy bullets and the collision pass.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/vector2.h"
#include "world/projectiles.h"

struct Match;
struct Enemy;

inline constexpr float kShotSpeed = 950.0f;    // player shots, units per second
inline constexpr float kShotLifetime = 3.0f;   // seconds before a player shot expires

// One shot of a volley, side -1 or +1 of unit direction d from ship position p, carrying a fifth
// of the ship's velocity: the host's shots and the guest's predicted ones alike.
struct VolleyShot {
    Vector2 pos;
    Vector2 vel;
};
VolleyShot VolleyShotAt(Vector2 p, Vector2 d, Vector2 shipVel, int side);
// Two shots side by side along unit direction d from ship position p, then a PlayerFired event.
void FireVolley(Match& match, int slot, Vector2 d, Vector2 p, int16_t tag);
void updatePlayerShots(Match& match, float dt);
void updateEnemyBullets(Match& match, float dt);
// Shots against enemies, the boss and (versus) the rival; then ships against enemies, bullets, boss.
void ResolveCollisions(Match& match);
