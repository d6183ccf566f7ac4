// Player shots, enemy bullets, the collision pass, enemy kills and scoring.
// Every effect leaves as a game event; nothing here plays a sound or makes a spark.
#include "game/shots.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "core/rng.h"
#include "game/game.h"
#include "world/world_math.h"

namespace {

constexpr int32_t kMaxMultiplier = 30;
constexpr int32_t kKillsPerMultiplier = 12;

bool Appeared(const Enemy& e) { return e.alive && e.age >= kMaterialiseTime; }

void ShotsAgainstEnemies(Game& game, PlayerShot& shot) {
    for (Enemy& enemy : game.enemies) {
        if (!Appeared(enemy)) continue;
        const float limit = enemy.radius + 4.0f;
        if (!(wm::DistanceSq(shot.pos, enemy.pos) < limit * limit)) continue;
        shot.alive = false;
        enemy.hitFlash = 0.08f;
        enemy.hp -= 1;
        if (enemy.hp <= 0) {
            killEnemy(game, enemy, shot.owner, true);
        } else {
            GameEvent e;
            e.op = EventOp::EnemyHit;
            e.type = static_cast<uint8_t>(enemy.kind);
            e.pos = shot.pos;
            emitEvent(game, e);
            const float speed = std::sqrt(wm::LengthSq(shot.vel));
            if (speed > 1e-6f) {
                enemy.vel.x += 40.0f * shot.vel.x / speed;
                enemy.vel.y += 40.0f * shot.vel.y / speed;
            }
        }
        return;
    }
}

// Whether the ship touches an enemy, a bullet or the boss, checked in that order; a
// bullet that hits disappears. The caller destroys the ship after the search, since
// that may empty the arrays searched here.
bool ShipTouched(Game& game, int slot) {
    const Vector2 pos = game.players[slot].pos;
    for (const Enemy& enemy : game.enemies) {
        if (!Appeared(enemy)) continue;
        const float limit = enemy.radius * 0.85f + 8.8f;
        if (wm::DistanceSq(pos, enemy.pos) < limit * limit) return true;
    }
    for (EnemyBullet& b : game.bullets) {
        if (!b.alive) continue;
        const float limit = b.radius * 0.85f + 7.7f;
        if (wm::DistanceSq(pos, b.pos) < limit * limit) {
            // With the god option the bullet still disappears; only the hit is refused.
            b.alive = false;
            return true;
        }
    }
    return game.boss.active && bossTouches(game.boss, pos, 8.8f);
}

}  // namespace

void FireVolley(Game& game, int slot, Vector2 d, Vector2 p, int16_t tag) {
    const Vector2 shipVel = game.players[slot].vel;
    for (int s = -1; s <= 1; s += 2) {
        PlayerShot shot;
        shot.id = game.nextShotId;
        game.nextShotId = game.nextShotId == 65535 ? 1 : static_cast<uint16_t>(game.nextShotId + 1);
        shot.owner = static_cast<uint8_t>(slot);
        shot.tag = tag;
        shot.pos = {p.x + 14.0f * d.x + 6.0f * s * -d.y, p.y + 14.0f * d.y + 6.0f * s * d.x};
        shot.vel = {0.2f * shipVel.x + kShotSpeed * d.x, 0.2f * shipVel.y + kShotSpeed * d.y};
        game.shots.push_back(shot);
    }
    GameEvent e;
    e.op = EventOp::PlayerFired;
    e.type = static_cast<uint8_t>(slot);
    e.pos = p;
    e.dir = d;
    emitEvent(game, e);
}

void updatePlayerShots(Game& game, float dt) {
    for (PlayerShot& shot : game.shots) {
        if (!shot.alive) continue;
        shot.pos.x += shot.vel.x * dt;
        shot.pos.y += shot.vel.y * dt;
        shot.age += dt;
        const Vector2 p = shot.pos;
        if (ShotLeftArena(p) || shot.age > kShotLifetime) {
            shot.alive = false;
            GameEvent e;
            e.op = EventOp::ShotExpired;
            e.type = shot.owner;
            e.pos = {std::clamp(p.x, 0.0f, kArenaWidth), std::clamp(p.y, 0.0f, kArenaHeight)};
            emitEvent(game, e);
        }
    }
}

void updateEnemyBullets(Game& game, float dt) {
    for (EnemyBullet& b : game.bullets) {
        if (!b.alive) continue;
        b.pos.x += b.vel.x * dt;
        b.pos.y += b.vel.y * dt;
        b.age += dt;
        if (b.kind == 2) {
            const float k = std::exp(-0.6f * dt);
            b.vel.x *= k;
            b.vel.y *= k;
        }
        const Vector2 p = b.pos;
        if (b.age > b.life || p.x < -40 || p.x > kArenaWidth + 40 || p.y < -40 || p.y > kArenaHeight + 40) b.alive = false;
    }
}

void ResolveCollisions(Game& game) {
    // Indexing, not iterators: the versus rival hit may clear bullets, never shots,
    // but killEnemy may not touch the shot array either way.
    for (size_t i = 0; i < game.shots.size(); ++i) {
        if (!game.shots[i].alive) continue;
        ShotsAgainstEnemies(game, game.shots[i]);
        PlayerShot& shot = game.shots[i];
        if (!shot.alive) continue;
        if (game.boss.active) {
            bossShotHit(WorldOf(game), shot);
            continue;
        }
        if (game.mode != GameMode::Versus) continue;
        const int rival = 1 - shot.owner;
        const Player& r = game.players[rival];
        if (r.alive && r.invulnerable <= 0 && wm::DistanceSq(shot.pos, r.pos) < 225.0f) {
            shot.alive = false;
            DestroyPlayer(game, rival, shot.owner);
        }
    }
    for (int slot = 0; slot < 2; ++slot) {
        const Player& p = game.players[slot];
        if (ShipInPlay(p) && p.invulnerable <= 0 && ShipTouched(game, slot)) DestroyPlayer(game, slot, -1);
    }
}

void killEnemy(Game& game, Enemy& enemy, int slot, bool allowSplit) {
    // Copies: a Splitter's children may grow the array the enemy lives in.
    const Vector2 pos = enemy.pos;
    const int32_t points = enemy.score;
    DestroyEnemy(WorldOf(game), enemy, allowSplit);
    if (slot >= 0) {
        AddScore(game, slot, points * game.players[slot].multiplier, pos);
        RegisterKill(game, slot);
    }
}

void AddScore(Game& game, int slot, int32_t points, Vector2 position) {
    if (slot < 0 || game.mode == GameMode::Versus) return;
    Player& p = game.players[slot];
    // Saturates: the bonuses of very high levels must not wrap a score negative.
    p.score = static_cast<int32_t>(std::min<int64_t>(static_cast<int64_t>(p.score) + points, INT32_MAX));
    if (game.floatingTexts.size() <= kMaxPopupTexts) {
        GameEvent e;
        e.op = EventOp::ScorePopup;
        e.value = points;
        e.pos = position;
        emitEvent(game, e);
    }
    while (p.nextLifeIndex <= 7 && p.score >= kExtraLifeThresholds[p.nextLifeIndex]) {
        p.nextLifeIndex += 1;
        if (!p.out) p.lives = std::min(p.lives + 1, 6);
        GameEvent e;
        e.op = EventOp::ExtraLife;
        e.type = static_cast<uint8_t>(slot);
        emitEvent(game, e);
    }
}

void RegisterKill(Game& game, int slot) {
    if (slot < 0 || game.mode == GameMode::Versus) return;
    Player& p = game.players[slot];
    p.chainKills += 1;
    const int32_t m = std::min(p.chainKills / kKillsPerMultiplier + 1, kMaxMultiplier);
    if (p.multiplier < m) {
        p.multiplier = m;
        GameEvent e;
        e.op = EventOp::MultiplierUp;
        e.type = static_cast<uint8_t>(slot);
        e.value = m;
        e.pos = p.pos;
        emitEvent(game, e);
    }
}
