// Player shots, enemy bullets and the collision pass.
// Every effect leaves as a game event; nothing here plays a sound or makes a spark.
#include "match/shots.h"

#include <algorithm>
#include <cmath>

#include "core/vector_math.h"
#include "match/match.h"
#include "match/player.h"
#include "match/scoring.h"

namespace {

bool Appeared(const Enemy& e) { return e.alive && e.age >= kMaterialiseTime; }

void ShotsAgainstEnemies(Match& match, PlayerShot& shot) {
    for (Enemy& enemy : match.world.enemies) {
        if (!ShotHitsEnemy(shot.pos, enemy)) continue;
        shot.alive = false;
        enemy.hitFlash = 0.08f;
        enemy.hp -= 1;
        if (enemy.hp <= 0) {
            killEnemy(match, enemy, shot.owner, true);
        } else {
            GameEvent e;
            e.op = EventOp::EnemyHit;
            e.type = static_cast<uint8_t>(enemy.kind);
            e.pos = shot.pos;
            emitEvent(match.world, e);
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
bool ShipTouched(Match& match, int slot) {
    const Vector2 pos = match.world.players[slot].pos;
    for (const Enemy& enemy : match.world.enemies) {
        if (!Appeared(enemy)) continue;
        const float limit = enemy.radius * 0.85f + 8.8f;
        if (wm::DistanceSq(pos, enemy.pos) < limit * limit) return true;
    }
    for (EnemyBullet& b : match.world.bullets) {
        if (!b.alive) continue;
        const float limit = b.radius * 0.85f + 7.7f;
        if (wm::DistanceSq(pos, b.pos) < limit * limit) {
            // With the god option the bullet still disappears; only the hit is refused.
            b.alive = false;
            return true;
        }
    }
    return match.world.boss.active && bossTouches(match.world.boss, pos, 8.8f);
}

}  // namespace

VolleyShot VolleyShotAt(Vector2 p, Vector2 d, Vector2 shipVel, int side) {
    return {{p.x + 14.0f * d.x + 6.0f * side * -d.y, p.y + 14.0f * d.y + 6.0f * side * d.x},
            {0.2f * shipVel.x + kShotSpeed * d.x, 0.2f * shipVel.y + kShotSpeed * d.y}};
}

void FireVolley(Match& match, int slot, Vector2 d, Vector2 p, int16_t tag) {
    const Vector2 shipVel = match.world.players[slot].vel;
    for (int s = -1; s <= 1; s += 2) {
        PlayerShot shot;
        shot.id = match.nextShotId;
        match.nextShotId = match.nextShotId == 65535 ? 1 : static_cast<uint16_t>(match.nextShotId + 1);
        shot.owner = static_cast<uint8_t>(slot);
        shot.tag = tag;
        const VolleyShot v = VolleyShotAt(p, d, shipVel, s);
        shot.pos = v.pos;
        shot.vel = v.vel;
        match.world.shots.push_back(shot);
    }
    GameEvent e;
    e.op = EventOp::PlayerFired;
    e.type = static_cast<uint8_t>(slot);
    e.pos = p;
    e.dir = d;
    emitEvent(match.world, e);
}

void updatePlayerShots(Match& match, float dt) {
    for (PlayerShot& shot : match.world.shots) {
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
            emitEvent(match.world, e);
        }
    }
}

void updateEnemyBullets(Match& match, float dt) {
    for (EnemyBullet& b : match.world.bullets) {
        if (!b.alive) continue;
        b.pos.x += b.vel.x * dt;
        b.pos.y += b.vel.y * dt;
        b.age += dt;
        if (b.kind == kBulletDecelerating) {
            const float k = std::exp(-0.6f * dt);
            b.vel.x *= k;
            b.vel.y *= k;
        }
        const Vector2 p = b.pos;
        if (b.age > b.life || p.x < -40 || p.x > kArenaWidth + 40 || p.y < -40 || p.y > kArenaHeight + 40) b.alive = false;
    }
}

void ResolveCollisions(Match& match) {
    // Indexing, not iterators: the versus rival hit may clear bullets, never shots,
    // but killEnemy may not touch the shot array either way.
    for (size_t i = 0; i < match.world.shots.size(); ++i) {
        if (!match.world.shots[i].alive) continue;
        ShotsAgainstEnemies(match, match.world.shots[i]);
        PlayerShot& shot = match.world.shots[i];
        if (!shot.alive) continue;
        if (match.world.boss.active) {
            bossShotHit(match.world, shot);
            continue;
        }
        if (match.world.mode != GameMode::Versus) continue;
        const int rival = 1 - shot.owner;
        if (ShotHitsShip(shot.pos, match.world.players[rival])) {
            shot.alive = false;
            DestroyPlayer(match, rival, shot.owner);
        }
    }
    for (int slot = 0; slot < 2; ++slot) {
        const Player& p = match.world.players[slot];
        if (ShipInPlay(p) && p.invulnerable <= 0 && ShipTouched(match, slot)) DestroyPlayer(match, slot, -1);
    }
}
