// The players' ships.
#include "game/player.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/palette.h"
#include "core/rng.h"
#include "game/game.h"
#include "world/world_math.h"

namespace {

// Seconds of invulnerability after a respawn. This is longer than the 2.0 seconds that
// ResetPlayerForMatch grants at a match start.
constexpr float kSpawnInvulnerable = 2.6f;
// In versus a bomb clears enemies and bullets only within this distance of the ship; the other
// modes use kUnlimited.
constexpr float kVersusBombRadius = 330.0f;
// Infinity used as a radius: its square is also infinity, so every squared-distance test below
// passes and the whole arena is covered.
constexpr float kUnlimited = std::numeric_limits<float>::infinity();

// The slot goes into the event's type byte; used for the destroyed, rival-hit, spawned and
// returned events.
void EmitSlotEvent(Game& game, EventOp op, int slot, Vector2 pos) {
    GameEvent e;
    e.op = op;
    e.type = static_cast<uint8_t>(slot);
    e.pos = pos;
    emitEvent(game, e);
}

// Destroys an enemy without score and without splitting (bombs, a player's wreck).
void ClearEnemy(Game& game, Enemy& enemy, uint8_t aux) {
    enemy.alive = false;
    GameEvent e;
    e.op = EventOp::EnemyDestroyed;
    e.type = static_cast<uint8_t>(enemy.kind);
    e.aux = aux;
    e.pos = enemy.pos;
    emitEvent(game, e);
}

// The aux value is 2 when the clear comes from a player's death, otherwise 1 for a child enemy and
// 0 for any other. Enemies already dead are skipped, so none is reported twice.
void ClearEnemiesWithin(Game& game, Vector2 centre, float radius, bool byDeath) {
    const float r2 = radius * radius;
    for (Enemy& enemy : game.enemies) {
        if (!enemy.alive || wm::DistanceSq(enemy.pos, centre) > r2) continue;
        ClearEnemy(game, enemy, byDeath ? 2 : (enemy.isChild ? 1 : 0));
    }
}

// Unlike enemies, which are only flagged dead, bullets are erased from the vector. A bullet
// exactly on the radius is removed.
void RemoveBulletsWithin(Game& game, Vector2 centre, float radius) {
    const float r2 = radius * radius;
    std::erase_if(game.bullets, [&](const EnemyBullet& b) { return wm::DistanceSq(b.pos, centre) <= r2; });
}

}  // namespace

// spawnCount is the one field that survives: it is saved, the whole Player is default-constructed,
// and it is restored plus one. Slot 0 faces right and slot 1 left. An inactive slot is also not
// alive, and versus starts with 2 bombs, other modes with 3.
void ResetPlayerForMatch(Game& game, int slot, bool active, Vector2 pos, const std::string& name) {
    Player& p = game.players[slot];
    const int32_t spawns = p.spawnCount;
    p = Player{};
    p.pos = pos;
    p.aim = slot == 0 ? Vector2{1, 0} : Vector2{-1, 0};
    p.invulnerable = 2.0f;
    p.active = active;
    p.alive = active;
    p.bombs = game.mode == GameMode::Versus ? 2 : 3;
    p.spawnCount = spawns + 1;
    p.name = name;
}

void PlayerStep(Game& game, int slot, float dt, const PlayerInput& input) {
    Player& p = game.players[slot];
    // A dead ship only counts down. A ship that is out, or whose timer is already at zero, stays
    // dead until something else respawns it.
    if (!p.alive) {
        if (!p.out && p.respawnTimer > 0) {
            p.respawnTimer -= dt;
            if (p.respawnTimer <= 0) RespawnPlayer(game, slot);
        }
        return;
    }
    // The cooldown is not floored, so a long frame can leave it negative and the next volley comes
    // no sooner than one interval later.
    p.fireCooldown -= dt;
    p.invulnerable = std::max(0.0f, p.invulnerable - dt);

    SteerShip(p, input.move, dt);
    MoveShip(p, dt);
    const bool aiming = AimShip(p, input);

    // Firing is refused once the level is cleared. Recoil pushes against the volley: with d = (1,
    // 0), vel.x loses 9 units per second per volley.
    if (input.fire && p.fireCooldown <= 0 && game.levelPhase != LevelPhase::Cleared) {
        p.fireCooldown = kFireInterval;
        const Vector2 d = VolleyDirection(p, input, aiming);
        FireVolley(game, slot, d, p.pos, 0);
        p.vel.x -= d.x * kRecoil;
        p.vel.y -= d.y * kRecoil;
    }
}

// Frame-rate-independent easing: k = 1 - e^(-13 dt). At dt = 1/60, k is about 0.195, so the
// velocity closes about a fifth of the gap to the stick's target each frame.
void SteerShip(Player& p, Vector2 move, float dt) {
    const float k = 1.0f - std::exp(-kShipResponse * dt);
    p.vel.x += (move.x * kShipSpeed - p.vel.x) * k;
    p.vel.y += (move.y * kShipSpeed - p.vel.y) * k;
}

void MoveShip(Player& p, float dt) {
    p.pos.x += p.vel.x * dt;
    p.pos.y += p.vel.y * dt;
    // Only the position is clamped: a ship pressed into a wall keeps pushing.
    p.pos.x = std::clamp(p.pos.x, kShipMargin, kArenaWidth - kShipMargin);
    p.pos.y = std::clamp(p.pos.y, kShipMargin, kArenaHeight - kShipMargin);
}

// The input's aim wins when its squared length exceeds 0.01 (a length above 0.1), and it is copied
// as given, not normalised. Failing that, movement sets the aim to its unit direction. With
// neither, the last aim is kept.
bool AimShip(Player& p, const PlayerInput& input) {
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

// The angle is uniform in [-kFireSpread, kFireSpread] and rotates d0 by the standard 2D rotation.
// Each volley consumes one value from the shared generator.
Vector2 VolleyDirection(const Player& p, const PlayerInput& input, bool aiming) {
    const Vector2 d0 = aiming ? input.aim : p.aim;
    const float a = SharedRng().uniform() * (2 * kFireSpread) - kFireSpread;
    const float c = std::cos(a), s = std::sin(a);
    return {d0.x * c - d0.y * s, d0.x * s + d0.y * c};
}

void UseBomb(Game& game, int slot) {
    Player& p = game.players[slot];
    if (p.bombs <= 0 || !p.alive || game.levelPhase == LevelPhase::Cleared) {
        // A refused bomb clicks only for the local slot.
        if (slot == game.localSlot) playSound(game.audio, SndBlip, 0.4f, 0.5f);
        return;
    }
    p.bombs -= 1;
    const bool versus = game.mode == GameMode::Versus;
    const float radius = versus ? kVersusBombRadius : kUnlimited;
    ClearEnemiesWithin(game, p.pos, radius, false);
    // Outside versus, every queued spawn is dropped along with every enemy and bullet.
    if (!versus) game.spawnBuffer.clear();
    RemoveBulletsWithin(game, p.pos, radius);
    // A boss that is not already dying takes maxHp / 40 damage, or 1 when maxHp is below 80; for
    // example, maxHp 200 gives 5.
    if (!versus && game.boss.active && game.boss.deathTimer <= 0) {
        const int32_t maxHp = game.boss.maxHp;
        damageBoss(WorldOf(game), maxHp < 80 ? 1 : maxHp / 40, game.boss.pos, slot, -1);
    }
    GameEvent e;
    e.op = EventOp::BombDetonated;
    e.type = static_cast<uint8_t>(slot);
    e.aux = versus ? 1 : 0;
    e.pos = p.pos;
    emitEvent(game, e);
}

void DestroyPlayer(Game& game, int slot, int killer) {
    Player& p = game.players[slot];
    if (!p.alive || game.options.god) return;
    p.alive = false;
    p.lives -= 1;
    p.multiplier = 1;
    p.chainKills = 0;
    // With no lives left, the slot is marked out with a zero timer, so PlayerStep never respawns
    // it. Otherwise the countdown is 1.6 seconds in versus and 2.4 elsewhere. Multiplier and chain
    // reset on every death.
    if (p.lives <= 0) {
        p.lives = 0;
        p.out = true;
        p.respawnTimer = 0;
    } else {
        p.respawnTimer = game.mode == GameMode::Versus ? 1.6f : 2.4f;
    }
    EmitSlotEvent(game, EventOp::PlayerDestroyed, slot, p.pos);
    // RivalHit carries the killer's slot but the position of the ship that was hit.
    if (killer >= 0) EmitSlotEvent(game, EventOp::RivalHit, killer, p.pos);

    // The area cleared around the wreck depends on mode. Solo wipes every enemy, queued spawn,
    // shot and bullet. Co-op clears enemies within 240 and bullets within 260. Versus removes only
    // bullets within 140.
    switch (game.mode) {
        case GameMode::Solo:
            ClearEnemiesWithin(game, p.pos, kUnlimited, true);
            game.spawnBuffer.clear();
            game.shots.clear();
            game.bullets.clear();
            break;
        case GameMode::Coop:
            ClearEnemiesWithin(game, p.pos, 240.0f, true);
            RemoveBulletsWithin(game, p.pos, 260.0f);
            break;
        case GameMode::Versus:
            RemoveBulletsWithin(game, p.pos, 140.0f);
            break;
    }
}

// Lives, bombs and multiplier are left as they are; only the position, motion, invulnerability and
// flags are reset.
void RespawnPlayer(Game& game, int slot) {
    Player& p = game.players[slot];
    p.pos = ChooseSpawnPoint(game, slot);
    p.vel = {};
    p.invulnerable = kSpawnInvulnerable;
    p.respawnTimer = 0;
    p.alive = true;
    p.out = false;
    p.spawnCount += 1;
    EmitSlotEvent(game, EventOp::PlayerSpawned, slot, p.pos);
}

void ReturnOutPlayers(Game& game) {
    for (int slot = 0; slot < 2; ++slot) {
        Player& p = game.players[slot];
        // Only slots 0 and 1 are examined. Each returning ship emits PlayerSpawned from
        // RespawnPlayer and then PlayerReturned.
        if (!p.active || !p.out) continue;
        p.out = false;
        p.lives = 1;
        RespawnPlayer(game, slot);
        EmitSlotEvent(game, EventOp::PlayerReturned, slot, p.pos);
    }
}

Vector2 ChooseSpawnPoint(const Game& game, int slot) {
    // 1 - slot assumes the slot is 0 or 1.
    const Player& other = game.players[1 - slot];
    const bool otherAlive = other.alive;
    Vector2 best = kArenaCentre;
    float bestValue = -1e9f;
    for (int row = 0; row < 5; ++row) {
        for (int col = 0; col < 9; ++col) {
            // Grid points run x = 128 to 1152 in steps of 128 and y = 120 to 600 in steps of 120.
            const Vector2 c{128.0f * (col + 1), 120.0f * (row + 1)};
            float t = 1e9f;
            for (const Enemy& e : game.enemies) {
                if (e.alive) t = std::min(t, wm::Distance(c, e.pos));
            }
            for (const EnemyBullet& b : game.bullets) {
                // A bullet counts at 1.3 times its distance, so it threatens less than an enemy at
                // the same range.
                if (b.alive) t = std::min(t, 1.3f * wm::Distance(c, b.pos));
            }
            if (game.boss.active) t = std::min(t, wm::Distance(c, game.boss.pos) - game.boss.radius - 60.0f);
            // Safety is capped at 400, then a pull toward the centre of 0.05 per unit is applied.
            // For example, a point 300 from the nearest enemy and 200 from the centre scores 300 -
            // 10 = 290.
            float v = std::min(t, 400.0f);
            if (game.mode == GameMode::Versus && otherAlive) {
                // In versus a living rival counts as a threat at 0.6 of its distance. In co-op,
                // distance from the partner costs 0.15 per unit instead.
                v = std::min(400.0f, std::min(t, 0.6f * wm::Distance(c, other.pos)));
            }
            if (game.mode == GameMode::Coop && otherAlive) v -= 0.15f * wm::Distance(c, other.pos);
            v -= 0.05f * wm::Distance(c, kArenaCentre);
            // The strict comparison keeps the first point in row-major order on a tie.
            if (v > bestValue) {
                bestValue = v;
                best = c;
            }
        }
    }
    return best;
}
