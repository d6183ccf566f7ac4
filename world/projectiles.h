// The shots the ships fire and the bullets enemies and bosses fire: plain records the
// world moves, dodges, bends and collides.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/vector2.h"
#include "world/arena.h"

struct PlayerShot {
    uint16_t id = 0;  // from Match::nextShotId; never 0
    Vector2 pos{};
    Vector2 vel{};
    float age = 0;
    bool alive = true;
    uint8_t owner = 0;  // slot
    int16_t tag = 0;    // 0 for local shots; the guest's volley number for shots fired on its behalf
};

// EnemyBullet::kind: how a bullet flies after it is fired.
enum BulletKind : uint8_t { kBulletStraight = 0, kBulletDecelerating = 2 };

struct EnemyBullet {
    Vector2 pos{};
    Vector2 vel{};
    float radius = 0;
    float age = 0;
    float life = 0;
    uint8_t kind = kBulletStraight;  // BulletKind
    bool alive = true;
};

inline constexpr size_t kMaxEnemyBullets = 700;

// A ship's shot ends once it is more than 10 units past an arena edge.
inline bool ShotLeftArena(Vector2 p) {
    return p.x < -10 || p.x > kArenaWidth + 10 || p.y < -10 || p.y > kArenaHeight + 10;
}

// Ignored when 700 bullets (dead ones included) are already stored.
void addEnemyBullet(std::vector<EnemyBullet>& bullets, Vector2 pos, Vector2 vel, float radius, uint8_t kind,
                    float life);
