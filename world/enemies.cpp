// Enemies: creation, spawn markers, the per-kind rules, black holes and the
// separation pass.
//
// Index: creation (spawnEnemy, pickSpawnPoint, updateSpawnMarkers), kind rules,
// black hole, updateEnemies with the separation pass.

#include "world/enemies.h"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "core/rng.h"
#include "world/arena.h"
#include "world/world.h"
#include "core/vector_math.h"

namespace {

// Keeps the whole disc inside the arena by limiting the centre to [radius, size - radius] on each
// axis; updateEnemies runs it after every kind's rule, so the rules that only turn velocity inward
// still end each step with the body inside.
void ClampToArena(Enemy& e) {
    e.pos.x = wm::Clamp(e.pos.x, e.radius, kArenaWidth - e.radius);
    e.pos.y = wm::Clamp(e.pos.y, e.radius, kArenaHeight - e.radius);
}

// True when a disc of radius r at p would cross any wall, using the same bounds as ClampToArena;
// the Dasher tests its next position with it.
bool OutsideArena(Vector2 p, float r) { return p.x < r || p.x > kArenaWidth - r || p.y < r || p.y > kArenaHeight - r; }

// ---- Kind rules -------------------------------------------------------------

void UpdateWanderer(Rng& rng, Enemy& e, float dt) {
    // Heading changes come at random intervals: a draw of 0.5 gives a 1.2 s wait (0.5 × 1.2 + 0.6)
    // and a rotation of 0 rad, and the extremes give up to ±1.3 rad.
    e.turnTimer -= dt;
    if (e.turnTimer <= 0) {
        e.turnTimer = rng.uniform() * 1.2f + 0.6f;
        e.wander = wm::Rotate(e.wander, rng.uniform() * 2.6f - 1.3f);
    }
    const Vector2 desired = wm::Scale(e.wander, 115.0f * e.speedMul);
    // Velocity is not set to the desired value but moved part of the way toward it, by the
    // fraction wm::Approach(3, dt) of the gap, so heading changes curve instead of snapping.
    e.vel = wm::Add(e.vel, wm::Scale(wm::Sub(desired, e.vel), wm::Approach(3, dt)));
    e.pos = wm::Add(e.pos, wm::Scale(e.vel, dt));
    // The sign is forced inward with fabs rather than negated, so an enemy that stays past the
    // wall for several steps keeps heading back in instead of flipping every step.
    if (e.pos.x < e.radius) {
        e.wander.x = std::fabs(e.wander.x);
        e.vel.x = std::fabs(e.vel.x);
    } else if (e.pos.x > kArenaWidth - e.radius) {
        e.wander.x = -std::fabs(e.wander.x);
        e.vel.x = -std::fabs(e.vel.x);
    }
    if (e.pos.y < e.radius) {
        e.wander.y = std::fabs(e.wander.y);
        e.vel.y = std::fabs(e.vel.y);
    } else if (e.pos.y > kArenaHeight - e.radius) {
        e.wander.y = -std::fabs(e.wander.y);
        e.vel.y = -std::fabs(e.vel.y);
    }
}

void UpdateSplitter(Enemy& e, float dt) {
    // Splitters never steer: the velocity comes from spawnEnemy (105 or 170 × speedMul) or from
    // DestroyEnemy for children, and only the walls change its sign.
    e.pos = wm::Add(e.pos, wm::Scale(e.vel, dt));
    if (e.pos.x < e.radius)
        e.vel.x = std::fabs(e.vel.x);
    else if (e.pos.x > kArenaWidth - e.radius)
        e.vel.x = -std::fabs(e.vel.x);
    if (e.pos.y < e.radius)
        e.vel.y = std::fabs(e.vel.y);
    else if (e.pos.y > kArenaHeight - e.radius)
        e.vel.y = -std::fabs(e.vel.y);
}

void UpdateChaserOrDodger(World& world, Enemy& e, float dt, bool hasTarget, Vector2 target) {
    const bool dodger = e.kind == EnemyKind::Dodger;
    if (hasTarget) {
        const Vector2 to = wm::Sub(target, e.pos);
        const float d = wm::Length(to);
        // Dividing by d turns the offset into a unit direction, so the pull is 900 (Chaser) or
        // 1100 (Dodger) units/s² whatever the distance; at d near zero there is no direction and
        // the pull is skipped.
        if (d > 1e-6f) e.vel = wm::Add(e.vel, wm::Scale(to, (dodger ? 1100.0f : 900.0f) * dt / d));
    }
    if (dodger) {
        Vector2 push{0, 0};
        for (const PlayerShot& shot : world.shots) {
            if (!shot.alive) continue;
            const Vector2 r = wm::Sub(e.pos, shot.pos);
            const float rl2 = wm::LengthSq(r);
            // Only shots within 130 units that are heading toward the dodger count: a positive dot
            // product of the offset and the shot's velocity means the dodger lies ahead of the
            // shot.
            if (rl2 >= 130.0f * 130.0f || wm::Dot(r, shot.vel) <= 0) continue;
            const float speed = wm::Length(shot.vel);
            if (speed <= 1e-6f) continue;
            const Vector2 u = wm::Scale(shot.vel, 1.0f / speed);
            // The cross-product sign tells which side of the shot's line the dodger is on; pushing
            // along the perpendicular with that sign moves it further to the same side. For a shot
            // moving along +x, a dodger with larger y is pushed toward +y.
            const float side = r.y * u.x - r.x * u.y > 0 ? 1.0f : -1.0f;
            // The weight falls linearly from 1 at the shot to 0 at 130 units: a shot 65 units away
            // contributes 0.5.
            const float w = (1.0f - std::sqrt(rl2) / 130.0f) * side;
            push = wm::Add(push, wm::Scale(Vector2{-u.y, u.x}, w));
        }
        e.vel = wm::Add(e.vel, wm::Scale(push, 3200.0f * dt));
    }
    const float limit = (dodger ? 240.0f : 255.0f) * e.speedMul;
    const float speed = wm::Length(e.vel);
    // The cap keeps the direction and scales the length down to 255 (Chaser) or 240 (Dodger) times
    // speedMul.
    if (speed > limit) e.vel = wm::Scale(e.vel, limit / speed);
    // Drag is applied after the cap on every step: at dt = 1/60 the factor is about 0.982.
    e.vel = wm::Scale(e.vel, std::exp(-1.1f * dt));
    e.pos = wm::Add(e.pos, wm::Scale(e.vel, dt));
    // Only chasers face their motion, and only above 1 unit/s so a near-still chaser keeps a
    // steady facing; dodgers turn by their spin alone.
    if (!dodger && wm::LengthSq(e.vel) > 1) e.angle = wm::Angle(e.vel);
}

void UpdateGunner(World& world, Enemy& e, float dt, bool hasTarget, Vector2 target) {
    Rng& rng = world.rng;
    Vector2 desired{0, 0};
    if (hasTarget) {
        const Vector2 to = wm::Sub(target, e.pos);
        const float d = wm::Length(to);
        const Vector2 n = d > 1 ? wm::Scale(to, 1.0f / d) : Vector2{1, 0};
        // The radial speed holds the gunner near 270 units: at d = 400 it is 117, clamped to 95
        // toward the ship; at d = 200 it is -63, backing away.
        const float radial = wm::Clamp((d - 270.0f) * 0.9f, -95.0f, 95.0f);
        // The strafe of 55 units/s runs along the perpendicular, its sign taken from wander.x,
        // which the timer below reverses every 1.5 to 3 s.
        desired = wm::Add(wm::Scale(n, radial), wm::Scale(Vector2{-n.y, n.x}, 55.0f * e.wander.x));
        // Aim and facing change only while there is a target; without one the gunner keeps its
        // last aim.
        e.aim = n;
        e.angle = wm::Angle(n);
    }
    e.turnTimer -= dt;
    if (e.turnTimer <= 0) {
        e.turnTimer = rng.uniform() * 1.5f + 1.5f;
        e.wander.x = -e.wander.x;
    }
    e.vel = wm::Add(e.vel, wm::Scale(wm::Sub(wm::Scale(desired, e.speedMul), e.vel), wm::Approach(2.5f, dt)));
    e.pos = wm::Add(e.pos, wm::Scale(e.vel, dt));

    e.actionTimer -= dt;
    // The volley timer counts down continuously; above 0.45 s the gunner is idle, and the last
    // 0.45 s are flagged as the warning state.
    if (e.actionTimer >= 0.45f) {
        e.state = kGunnerIdle;
        return;
    }
    e.state = kGunnerVolleyDue;
    // With no target the timer keeps falling below zero, so the volley fires on the first step a
    // target exists again.
    if (e.actionTimer > 0 || !hasTarget) return;
    const float fireMul = world.plan.fireMul;
    // A draw of 0.5 at fireMul 1.7 gives the next volley after 2.6 / 1.7 ≈ 1.53 s.
    e.actionTimer = (rng.uniform() + 2.1f) / fireMul;
    const int32_t stage = world.plan.stage;
    // Shots per volley follow the plan's stage: one below stage 6, two for stages 6 to 8, three
    // from 9; the angle table chosen below has exactly that many entries.
    const int shots = stage < 6 ? 1 : (stage < 9 ? 2 : 3);
    static constexpr float kOne[] = {0.0f};
    static constexpr float kTwo[] = {-0.1f, 0.1f};
    static constexpr float kThree[] = {-0.2f, 0.0f, 0.2f};
    const float* angles = shots == 1 ? kOne : (shots == 2 ? kTwo : kThree);
    // Bullet speed is 250 × (0.85 + 0.15 × fireMul): 250 at fireMul 1, about 302 at fireMul 2.4.
    const float speed = std::min(380.0f, (0.15f * fireMul + 0.85f) * 250.0f);
    // Bullets start 18 units ahead along the aim.
    const Vector2 from = wm::Add(e.pos, wm::Scale(e.aim, 18));
    for (int i = 0; i < shots; ++i) {
        addEnemyBullet(world.bullets, from, wm::Scale(wm::Rotate(e.aim, angles[i]), speed), 6, kBulletStraight, 7);
    }
    emitEvent(world, EventOp::EnemyFired, e.pos);
}

void UpdateDasher(Enemy& e, float dt, bool hasTarget, Vector2 target) {
    e.actionTimer -= dt;
    // The dasher cycles aim, dash, recover and back to aim, with actionTimer holding the time left
    // in the current state.
    switch (e.state) {
        case kDasherAim:
            e.vel = wm::Scale(e.vel, std::exp(-4.0f * dt));
            e.pos = wm::Add(e.pos, wm::Scale(e.vel, dt));
            // The aim follows the ship only while more than 0.35 s of aiming remain; the aim stays
            // fixed for the last 0.35 s before the dash.
            if (hasTarget && e.actionTimer > 0.35f) e.aim = wm::UnitOr(wm::Sub(target, e.pos), {0, 0});
            e.angle = wm::Angle(e.aim);
            if (e.actionTimer <= 0) {
                e.state = kDasherDash;
                e.actionTimer = 0.5f;
                // A dash lasts 0.5 s at 720 units/s times speedMul along the fixed aim.
                e.vel = wm::Scale(e.aim, 720.0f * e.speedMul);
            }
            break;
        case kDasherDash: {
            const Vector2 next = wm::Add(e.pos, wm::Scale(e.vel, dt));
            // The next position is tested before moving: a dash that would leave the arena turns
            // into recovery with the velocity reversed at 30%, so the dasher bounces off the wall;
            // the move to next still happens and ClampToArena then limits it.
            if (OutsideArena(next, e.radius)) {
                e.state = kDasherRecover;
                e.actionTimer = 0.6f;
                e.vel = wm::Scale(e.vel, -0.3f);
            } else if (e.actionTimer <= 0) {
                e.state = kDasherRecover;
                e.actionTimer = 0.6f;
            }
            e.pos = next;
            break;
        }
        // Recovery, and any other state value, brakes hard and then starts a new aim phase.
        default:
            e.vel = wm::Scale(e.vel, std::exp(-5.0f * dt));
            e.pos = wm::Add(e.pos, wm::Scale(e.vel, dt));
            if (e.actionTimer <= 0) {
                e.state = kDasherAim;
                // The aim phase shortens with speed but never goes below 0.7 s: speedMul 1.22
                // gives about 0.94 s, speedMul 1.82 gives 0.7.
                e.actionTimer = std::max(0.7f, 1.15f / e.speedMul);
            }
            break;
    }
}

// The hole pulls ships, shots and other settled enemies, and swallows the
// enemies it draws in. Works by index: a swallow changes only flags.
void UpdateBlackHole(World& world, size_t holeIndex, float dt) {
    const Vector2 hole = world.enemies[holeIndex].pos;
    for (int slot = 0; slot < 2; ++slot) {
        Player& p = world.players[slot];
        if (!ShipInPlay(p)) continue;
        // The guest steers its own ship and applies the same pull in its prediction.
        if (slot == world.remoteSlot) continue;
        // Only the two player slots are pulled, and only ships in play.
        PullShipIntoHole(p, hole, dt);
    }
    for (PlayerShot& shot : world.shots) {
        if (!shot.alive) continue;
        const Vector2 to = wm::Sub(hole, shot.pos);
        const float d = wm::Length(to);
        // Shots between 1 and 360 units away are accelerated toward the hole by 160000 / (80 + d)
        // units/s²: 1000 at d = 80, 400 at d = 320.
        if (d > 1 && d < 360) shot.vel = wm::Add(shot.vel, wm::Scale(to, 160000.0f / (80.0f + d) * dt / d));
    }
    for (size_t j = 0; j < world.enemies.size(); ++j) {
        if (j == holeIndex) continue;
        Enemy& other = world.enemies[j];
        // Dead enemies, enemies still materialising and other holes are neither pulled nor
        // swallowed.
        if (!other.alive || other.age < kMaterialiseTime || other.kind == EnemyKind::BlackHole) continue;
        const Vector2 to = wm::Sub(hole, other.pos);
        const float d = wm::Length(to);
        if (d <= 1 || d >= 420) continue;
        const Vector2 u = wm::Scale(to, 1.0f / d);
        // Enemies between 1 and 420 units away are accelerated by 70000 / (100 + d): 350 at d =
        // 100, 140 at d = 400.
        other.vel = wm::Add(other.vel, wm::Scale(u, 70000.0f / (100.0f + d) * dt));
        // These two kinds set their own velocity each step, so the pull must move them directly.
        if (other.kind == EnemyKind::Wanderer || other.kind == EnemyKind::Splitter) {
            other.pos = wm::Add(other.pos, wm::Scale(u, 60.0f * dt));
        }
        Enemy& h = world.enemies[holeIndex];
        // The swallow distance uses d from before this step's move: a hole of radius 20 takes a
        // Chaser of radius 14 within 27 units, then grows by one hit point (at most 30) and 1.3
        // radius (at most 48).
        if (d < 0.5f * other.radius + h.radius) {
            other.alive = false;
            h.hp = std::min(h.hp + 1, 30);
            h.radius = std::min(h.radius + 1.3f, 48.0f);
            emitEvent(world, EventOp::EnemyAbsorbed, other.pos, static_cast<uint8_t>(other.kind));
        }
    }
}

// Pushed apart by the separation pass: alive, done materialising, not a black hole.
bool Separable(const Enemy& e) { return e.alive && e.age >= kMaterialiseTime && e.kind != EnemyKind::BlackHole; }

// Each unordered pair is checked once, and each enemy of an overlapping pair moves away by 35% of
// the overlap, so one pass removes 70% of it: radii 14 and 15 at distance 19 overlap by 10, each
// moves 3.5, and the pair ends 26 apart. Positions change in place, so later pairs see the moved
// positions.
void SeparateEnemies(std::vector<Enemy>& enemies) {
    const size_t n = enemies.size();
    for (size_t i = 0; i < n; ++i) {
        Enemy& a = enemies[i];
        if (!Separable(a)) continue;
        for (size_t j = i + 1; j < n; ++j) {
            Enemy& b = enemies[j];
            if (!Separable(b)) continue;
            const Vector2 v = wm::Sub(b.pos, a.pos);
            const float q = wm::LengthSq(v);
            const float reach = a.radius + b.radius;
            // Coincident enemies have no direction to be pushed along.
            if (q <= 0.01f || q >= reach * reach) continue;
            const float len = std::sqrt(q);
            const Vector2 p = wm::Scale(v, 0.35f * (reach - len) / len);
            a.pos = wm::Sub(a.pos, p);
            b.pos = wm::Add(b.pos, p);
        }
    }
}

}  // namespace

// ---- Creation ---------------------------------------------------------------

Color EnemyKindColor(uint8_t kind) {
    // Out-of-range kind values read no table entry and get white.
    return kind < kEnemyKindCount ? kEnemyKinds[kind].color : Color{255, 255, 255, 255};
}

void spawnEnemy(World& world, EnemyKind kind, Vector2 pos, bool isChild) {
    Rng& rng = world.rng;
    WorldState& w = world.state;
    const LevelPlan& plan = world.plan;
    Enemy e;
    e.id = w.nextEnemyId;
    // Ids wrap from 65535 back to 1, never reusing 0, which is Enemy's default id.
    w.nextEnemyId = w.nextEnemyId == 65535 ? 1 : static_cast<uint16_t>(w.nextEnemyId + 1);
    e.kind = kind;
    e.pos = pos;
    e.isChild = isChild;
    // Children start already materialised, so they move and can be hit at once.
    e.age = isChild ? kMaterialiseTime : 0.0f;
    // The multiplier is copied at creation: raising plan.speedMul later changes only enemies
    // spawned after that.
    e.speedMul = plan.speedMul;
    const auto k = static_cast<uint8_t>(kind);
    assert(k < kEnemyKindCount && "unknown enemy kind");
    // The assert stops debug builds; other builds fall back to a white enemy of radius 14, 1 hit
    // point and score 1.
    if (k < kEnemyKindCount) {
        const EnemyKindInfo& info = kEnemyKinds[k];
        e.color = info.color;
        e.radius = info.radius;
        e.hp = info.hp + plan.hpBonus;
        e.score = info.score;
    } else {
        e.color = {255, 255, 255, 255};
        e.radius = 14;
        e.hp = 1;
        e.score = 1;
    }
    e.angle = rng.uniform() * wm::kTau;
    switch (kind) {
        case EnemyKind::Wanderer: {
            e.spin = rng.uniform() * 6.0f - 3.0f;
            const float a = rng.uniform() * wm::kTau;
            e.wander = wm::Dir(a);
            e.turnTimer = rng.uniform() + 0.5f;
            break;
        }
        case EnemyKind::Dodger: e.spin = 7; break;
        case EnemyKind::Splitter: {
            float speed = 105;
            e.spin = 1.4f;
            // Child splitters replace the kind's values: smaller, faster and always 1 hit point
            // whatever the level's hpBonus.
            if (isChild) {
                e.radius = 11;
                e.hp = 1;
                e.score = 2;
                e.spin = 3;
                speed = 170;
            }
            const float b = rng.uniform() * wm::kTau;
            e.vel = wm::Scale(wm::Dir(b), speed * e.speedMul);
            break;
        }
        // Black holes ignore the table's hit points: with hpBonus 2 they start with 18.
        case EnemyKind::BlackHole: e.hp = 12 + 3 * plan.hpBonus; break;
        case EnemyKind::Gunner:
            // With a draw of 0.5 and fireMul 1 the first volley comes 2.9 s after materialising;
            // the countdown starts only once materialising ends.
            e.actionTimer = (rng.uniform() * 1.2f + 1.6f) / plan.fireMul + 0.7f;
            e.wander.x = rng.uniform() < 0.5f ? 1.0f : -1.0f;
            break;
        // The state is left at its default, the aim state, so the first aim phase lasts 0.8 to 1.4
        // s.
        case EnemyKind::Dasher: e.actionTimer = rng.uniform() * 0.6f + 0.8f; break;
        default: break;
    }
    // New enemies go to the spawn buffer, not to the live list, so callers looping over
    // world.enemies by index never see it grow; mergeSpawnBuffer moves them in.
    world.spawnBuffer.push_back(e);
    if (!isChild) emitEvent(world, EventOp::EnemySpawned, pos, k);
}

// Spawn points keep this far from the walls.
constexpr float kSpawnMargin = 50.0f;

Vector2 pickSpawnPoint(World& world, float minDist) {
    Rng& rng = world.rng;
    // Distances are compared squared, so no square root is needed per check.
    const float limit = minDist * minDist;
    for (int attempt = 0; attempt < 40; ++attempt) {
        // Each attempt draws x and y inside the 50-unit margin.
        const float x = kSpawnMargin + rng.uniform() * (kArenaWidth - 2 * kSpawnMargin);
        const float y = kSpawnMargin + rng.uniform() * (kArenaHeight - 2 * kSpawnMargin);
        bool refused = false;
        for (const Player& p : world.players) {
            // A point is refused if any ship in play lies closer than minDist; with no ship in
            // play the first point is taken.
            if (ShipInPlay(p) && limit > wm::DistanceSq(p.pos, {x, y})) refused = true;
        }
        if (!refused) return {x, y};
    }
    // After 40 refusals the point lies on the top margin at a random x, without the distance test.
    return {kSpawnMargin + rng.uniform() * (kArenaWidth - 2 * kSpawnMargin), kSpawnMargin};
}

bool ShotHitsEnemy(Vector2 shot, const Enemy& e) {
    const float limit = e.radius + 4.0f;
    // Enemies still materialising cannot be hit; an enemy of radius 14 is hit within 18 units.
    return e.alive && e.age >= kMaterialiseTime && wm::DistanceSq(shot, e.pos) < limit * limit;
}

void PullShipIntoHoles(Player& p, const std::vector<Enemy>& enemies, float dt) {
    for (const Enemy& e : enemies) {
        if (e.alive && e.kind == EnemyKind::BlackHole && e.age >= kMaterialiseTime) PullShipIntoHole(p, e.pos, dt);
    }
}

int AliveEnemyCount(const std::vector<Enemy>& enemies) {
    int n = 0;
    for (const Enemy& e : enemies) n += e.alive ? 1 : 0;
    return n;
}

void updateSpawnMarkers(World& world, float dt) {
    // While no ship is in play the markers neither count down nor spawn.
    if (!AnyShipInPlay(world.players)) return;
    std::vector<SpawnMarker>& markers = world.markers;
    // Removal moves the last marker into the freed place; that marker has not
    // been counted down yet, so the index stays.
    for (size_t i = 0; i < markers.size();) {
        markers[i].delay -= dt;
        if (markers[i].delay > 0) {
            ++i;
            continue;
        }
        Vector2 pos = markers[i].pos;
        const EnemyKind kind = markers[i].kind;
        float d = 0;
        // A marker due within 110 units of the nearest ship is moved to a point at least 220 units
        // from every ship in play.
        if (nearestPlayer(world.players, pos, &d) >= 0 && d < 110) pos = pickSpawnPoint(world, 220);
        spawnEnemy(world, kind, pos, false);
        // Swap-and-pop removal: the order of the remaining markers is not kept.
        markers[i] = markers.back();
        markers.pop_back();
    }
}

void DestroyEnemy(World& world, Enemy& enemy, bool allowSplit) {
    // The flag is cleared first, and the fields the children need are copied before spawning.
    enemy.alive = false;
    // Copies: spawning children may grow the arrays the caller iterates.
    const EnemyKind kind = enemy.kind;
    const Vector2 pos = enemy.pos;
    const Vector2 vel = enemy.vel;
    const bool isChild = enemy.isChild;

    GameEvent e;
    e.op = EventOp::EnemyDestroyed;
    e.type = static_cast<uint8_t>(kind);
    e.aux = isChild ? 1 : 0;
    e.pos = pos;
    emitEvent(world, e);

    // Only parent splitters split, and only when the caller allows it; children never split again.
    if (kind == EnemyKind::Splitter && !isChild && allowSplit) {
        Vector2 g;
        // The split runs across the direction of travel; a still splitter gets a random direction.
        const float speed = std::sqrt(wm::LengthSq(vel));
        if (speed > 1e-6f) {
            g = {vel.x / speed, vel.y / speed};
        } else {
            const float a = wm::kTau * world.rng.uniform();
            g = {std::cos(a), std::sin(a)};
        }
        const Vector2 m{-g.y, g.x};
        // The children sit 14 units either side of the parent, across its line of travel.
        spawnEnemy(world, EnemyKind::Splitter, {pos.x + 14.0f * m.x, pos.y + 14.0f * m.y}, true);
        spawnEnemy(world, EnemyKind::Splitter, {pos.x - 14.0f * m.x, pos.y - 14.0f * m.y}, true);
        // spawnEnemy appended the two children last, so they are the buffer's final two entries;
        // their random velocities are replaced: 60 forward plus 170 outward, so a parent moving
        // along +x gives (60, 170) and (60, -170).
        const size_t n = world.spawnBuffer.size();
        world.spawnBuffer[n - 2].vel = {60.0f * g.x + 170.0f * m.x, 60.0f * g.y + 170.0f * m.y};
        world.spawnBuffer[n - 1].vel = {60.0f * g.x - 170.0f * m.x, 60.0f * g.y - 170.0f * m.y};
    }
}

void mergeSpawnBuffer(World& world) {
    // Merged enemies land after the existing ones, in spawn order, so they act from the next
    // updateEnemies onward.
    world.enemies.insert(world.enemies.end(), world.spawnBuffer.begin(), world.spawnBuffer.end());
    world.spawnBuffer.clear();
}

// ---- The step ---------------------------------------------------------------

void updateEnemies(World& world, float dt) {
    // The loop reads the size on each pass; enemies spawned during the step go to the spawn
    // buffer, so the list does not grow under it.
    for (size_t i = 0; i < world.enemies.size(); ++i) {
        Enemy& e = world.enemies[i];
        if (!e.alive) continue;
        // Age, flash, spin and clock advance even while materialising, but the rule, the clamp and
        // the targeting wait until age reaches kMaterialiseTime.
        e.age += dt;
        e.hitFlash = std::max(0.0f, e.hitFlash - dt);
        e.angle += e.spin * dt;
        e.clock += dt;
        if (e.age < kMaterialiseTime) continue;

        // The target is the nearest player; with none, hasTarget is false and each rule runs
        // without steering.
        const int slot = nearestPlayer(world.players, e.pos);
        const bool hasTarget = slot >= 0;
        const Vector2 target = hasTarget ? world.players[slot].pos : Vector2{};
        switch (e.kind) {
            case EnemyKind::Wanderer: UpdateWanderer(world.rng, e, dt); break;
            case EnemyKind::Splitter: UpdateSplitter(e, dt); break;
            case EnemyKind::Chaser:
            case EnemyKind::Dodger: UpdateChaserOrDodger(world, e, dt, hasTarget, target); break;
            case EnemyKind::Gunner: UpdateGunner(world, e, dt, hasTarget, target); break;
            case EnemyKind::Dasher: UpdateDasher(e, dt, hasTarget, target); break;
            case EnemyKind::BlackHole: UpdateBlackHole(world, i, dt); break;
        }
        ClampToArena(world.enemies[i]);
    }
    // Separation runs once, after every enemy's rule, so it sees this step's final positions.
    SeparateEnemies(world.enemies);
}
