// The players' ships.
#include "match/player.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/rng.h"
#include "core/vector_math.h"
#include "match/match.h"
#include "match/shots.h"

namespace {

constexpr float kSpawnInvulnerable = 2.6f;
constexpr float kVersusBombRadius = 330.0f;
// As a radius this makes r2 infinite, so every distance is within it and the whole arena is
// cleared.
constexpr float kUnlimited = std::numeric_limits<float>::infinity();

// Destroys an enemy without score and without splitting (bombs, a player's wreck).
void ClearEnemy(Match& match, Enemy& enemy, uint8_t aux) {
    enemy.alive = false;
    GameEvent e;
    e.op = EventOp::EnemyDestroyed;
    e.type = static_cast<uint8_t>(enemy.kind);
    e.aux = aux;
    e.pos = enemy.pos;
    emitEvent(match.world, e);
}

void ClearEnemiesWithin(Match& match, Vector2 centre, float radius, bool byDeath) {
    const float r2 = radius * radius;
    for (Enemy& enemy : match.world.enemies) {
        // Enemies exactly at the radius are cleared too (only a greater distance is skipped).
        if (!enemy.alive || wm::DistanceSq(enemy.pos, centre) > r2) continue;
        ClearEnemy(match, enemy, byDeath ? 2 : (enemy.isChild ? 1 : 0));
    }
}

void RemoveBulletsWithin(Match& match, Vector2 centre, float radius) {
    const float r2 = radius * radius;
    // Bullets are erased outright, with no event, including any already marked dead.
    std::erase_if(match.world.bullets, [&](const EnemyBullet& b) { return wm::DistanceSq(b.pos, centre) <= r2; });
}

}  // namespace

Vector2 MatchStartPosition(GameMode mode, int slot) {
    if (slot == 1) return {793.6f, 360.0f};
    // Solo's single ship starts at kArenaCentre; otherwise slot 0 starts at x 486.4 and slot 1 at
    // x 793.6, both at y 360.
    return mode == GameMode::Solo ? kArenaCentre : Vector2{486.4f, 360.0f};
}

void ResetPlayerForMatch(Player& p, int slot, GameMode mode, const std::string& name) {
    // spawnCount is read before the reset and restored plus one, so it keeps counting across
    // matches.
    const int32_t spawns = p.spawnCount;
    const bool active = slot == 0 || mode != GameMode::Solo;
    p = Player{};
    p.pos = MatchStartPosition(mode, slot);
    p.aim = slot == 0 ? Vector2{1, 0} : Vector2{-1, 0};
    // Start-of-match invulnerability, shorter than the 2.6 seconds after a respawn.
    p.invulnerable = 2.0f;
    p.active = active;
    p.alive = active;
    p.bombs = mode == GameMode::Versus ? 2 : 3;
    p.spawnCount = spawns + 1;
    p.name = name;
}

void PlayerStep(Match& match, int slot, float dt, const PlayerInput& input) {
    Player& p = match.world.players[slot];
    // A dead ship only counts down its respawn; an out ship has respawnTimer 0 and never respawns
    // here.
    if (!p.alive) {
        if (!p.out && p.respawnTimer > 0) {
            p.respawnTimer -= dt;
            if (p.respawnTimer <= 0) RespawnPlayer(match, slot);
        }
        return;
    }
    p.invulnerable = std::max(0.0f, p.invulnerable - dt);
    ShipStepRules rules;
    rules.canFire = match.world.levelPhase != LevelPhase::Cleared;
    // The volley leaves from p.pos after MoveShip has moved the ship this step, with tag 0.
    StepShip(p, input, dt, match.world.rng, rules, [&](Vector2 d) { FireVolley(match, slot, d, p.pos, 0); });
}

void SteerShip(Player& p, Vector2 move, float dt) {
    // k = 1 − e^(−13·dt): at dt = 1/60, k ≈ 0.195, so the velocity closes about 19.5% of its gap
    // to the stick each step. Two steps of dt/2 close the same gap as one of dt.
    const float k = 1.0f - std::exp(-kShipResponse * dt);
    p.vel.x += (move.x * kShipSpeed - p.vel.x) * k;
    p.vel.y += (move.y * kShipSpeed - p.vel.y) * k;
}

void MoveShip(Player& p, float dt) {
    p.pos.x += p.vel.x * dt;
    p.pos.y += p.vel.y * dt;
    // Only the position is clamped: a ship pressed into a wall keeps pushing.
    p.pos = IntoShipArea(p.pos);
}

bool AimShip(Player& p, const PlayerInput& input) {
    // A squared length above 0.01 means a length above 0.1. The input's aim is stored as given,
    // unnormalised. With neither aim nor movement the last aim stays.
    if (wm::LengthSq(input.aim) > 0.01f) {
        p.aim = input.aim;
        return true;
    }
    if (wm::LengthSq(input.move) > 0.01f) {
        const float len = std::sqrt(wm::LengthSq(input.move));
        p.aim = len > 1e-6f ? Vector2{input.move.x / len, input.move.y / len} : Vector2{};
    }
    return false;
}

Vector2 VolleyDirection(const Player& p, const PlayerInput& input, bool aiming, Rng& rng) {
    const Vector2 d0 = aiming ? input.aim : p.aim;
    // Exactly one draw per volley, so hosts and replays use the generator alike. a = uniform ×
    // 0.05 − 0.025; e.g. uniform 0.5 gives 0, no turn. The direction is then rotated by a.
    const float a = rng.uniform() * (2 * kFireSpread) - kFireSpread;
    const float c = std::cos(a), s = std::sin(a);
    return {d0.x * c - d0.y * s, d0.x * s + d0.y * c};
}

void UseBomb(Match& match, int slot) {
    Player& p = match.world.players[slot];
    if (p.bombs <= 0 || !p.alive || match.world.levelPhase == LevelPhase::Cleared) {
        // One bit per slot; e.g. a refused bomb of slot 1 sets bit value 2.
        match.refusedBombs |= static_cast<uint8_t>(1u << slot);
        return;
    }
    p.bombs -= 1;
    const bool versus = match.world.mode == GameMode::Versus;
    const float radius = versus ? kVersusBombRadius : kUnlimited;
    ClearEnemiesWithin(match, p.pos, radius, false);
    if (!versus) match.world.spawnBuffer.clear();
    RemoveBulletsWithin(match, p.pos, radius);
    // Outside versus a boss not yet dying loses maxHp/40, but 1 when maxHp is below 80; e.g. maxHp
    // 400 loses 10.
    if (!versus && match.world.boss.active && match.world.boss.deathTimer <= 0) {
        const int32_t maxHp = match.world.boss.maxHp;
        damageBoss(match.world, maxHp < 80 ? 1 : maxHp / 40, match.world.boss.pos, slot, -1);
    }
    GameEvent e;
    e.op = EventOp::BombDetonated;
    e.type = static_cast<uint8_t>(slot);
    e.aux = versus ? 1 : 0;
    e.pos = p.pos;
    emitEvent(match.world, e);
}

void DestroyPlayer(Match& match, int slot, int killer) {
    Player& p = match.world.players[slot];
    // With the god option this returns before any change: no life, multiplier or event is lost.
    if (!p.alive || match.config.godMode) return;
    p.alive = false;
    p.lives -= 1;
    p.multiplier = 1;
    p.chainKills = 0;
    // The last life makes the ship out with respawnTimer 0, so no countdown brings it back; only
    // ReturnOutPlayers does.
    if (p.lives <= 0) {
        p.lives = 0;
        p.out = true;
        p.respawnTimer = 0;
    } else {
        p.respawnTimer = match.world.mode == GameMode::Versus ? 1.6f : 2.4f;
    }
    emitEvent(match.world, EventOp::PlayerDestroyed, p.pos, static_cast<uint8_t>(slot));
    if (killer >= 0) emitEvent(match.world, EventOp::RivalHit, p.pos, static_cast<uint8_t>(killer));

    // The wreck clears enemies with aux 2: all of them in Solo (with pending spawns, shots and
    // bullets), those within 240 in Coop. In Versus it clears only nearby bullets.
    switch (match.world.mode) {
        case GameMode::Solo:
            ClearEnemiesWithin(match, p.pos, kUnlimited, true);
            match.world.spawnBuffer.clear();
            match.world.shots.clear();
            match.world.bullets.clear();
            break;
        case GameMode::Coop:
            ClearEnemiesWithin(match, p.pos, 240.0f, true);
            RemoveBulletsWithin(match, p.pos, 260.0f);
            break;
        case GameMode::Versus:
            RemoveBulletsWithin(match, p.pos, 140.0f);
            break;
    }
}

void RespawnPlayer(Match& match, int slot) {
    Player& p = match.world.players[slot];
    p.pos = ChooseSpawnPoint(match, slot);
    p.vel = {};
    p.invulnerable = kSpawnInvulnerable;
    p.respawnTimer = 0;
    p.alive = true;
    p.out = false;
    p.spawnCount += 1;
    emitEvent(match.world, EventOp::PlayerSpawned, p.pos, static_cast<uint8_t>(slot));
}

void ReturnOutPlayers(Match& match) {
    for (int slot = 0; slot < 2; ++slot) {
        Player& p = match.world.players[slot];
        // Only active, out slots return, each with one life. PlayerReturned is emitted after
        // RespawnPlayer's PlayerSpawned.
        if (!p.active || !p.out) continue;
        p.out = false;
        p.lives = 1;
        RespawnPlayer(match, slot);
        emitEvent(match.world, EventOp::PlayerReturned, p.pos, static_cast<uint8_t>(slot));
    }
}

Vector2 ChooseSpawnPoint(const Match& match, int slot) {
    const Player& other = match.world.players[1 - slot];
    const bool otherAlive = other.alive;
    Vector2 best = kArenaCentre;
    float bestValue = -1e9f;
    for (int row = 0; row < 5; ++row) {
        for (int col = 0; col < 9; ++col) {
            // The 45 candidates lie at x 128 to 1152 step 128 and y 120 to 600 step 120.
            const Vector2 c{128.0f * (col + 1), 120.0f * (row + 1)};
            float t = 1e9f;
            for (const Enemy& e : match.world.enemies) {
                if (e.alive) t = std::min(t, wm::Distance(c, e.pos));
            }
            for (const EnemyBullet& b : match.world.bullets) {
                // Bullets count as 1.3 times their distance, so they weigh less than enemies at
                // the same range.
                if (b.alive) t = std::min(t, 1.3f * wm::Distance(c, b.pos));
            }
            // The boss counts from its edge plus 60 units, so a point near it can score negative.
            if (match.world.boss.active) t = std::min(t, wm::Distance(c, match.world.boss.pos) - match.world.boss.radius - 60.0f);
            // Safety is capped at 400, so beyond that range the centre and partner terms decide.
            float v = std::min(t, 400.0f);
            if (match.world.mode == GameMode::Versus && otherAlive) {
                // In Versus a living rival at distance d also caps the safety at 0.6·d.
                v = std::min(400.0f, std::min(t, 0.6f * wm::Distance(c, other.pos)));
            }
            // In Coop every unit away from a living partner costs 0.15, pulling the ship toward
            // them.
            if (match.world.mode == GameMode::Coop && otherAlive) v -= 0.15f * wm::Distance(c, other.pos);
            v -= 0.05f * wm::Distance(c, kArenaCentre);
            // Strictly greater: on a tie the earlier point, row by row from the top left, is kept.
            if (v > bestValue) {
                bestValue = v;
                best = c;
            }
        }
    }
    return best;
}
