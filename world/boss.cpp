// Bosses: creation, the shared pattern clock, the three kinds' movement and
// attacks, phases, damage, contact and the death sequence.
//
// Index: helpers, spawnBoss, shared patterns (fireRing, fireSpread,
// pickBossPattern, enterBossPhase), HEXACORE, SERPENT, TWIN PRISMS, death
// sequence and updateBoss, damage and contact.

#include "world/boss.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdio>

#include "core/color.h"
#include "core/rng.h"
#include "world/arena.h"
#include "world/world.h"
#include "core/vector_math.h"

namespace {

// Turrets and touch tests compare a point's angle around the core with a
// turret's ring angle within this window (a little over a tenth of the ring).
constexpr float kTurretArc = 0.26389378f;

// A plain straight boss bullet of radius 6.
void Bullet(World& world, Vector2 pos, Vector2 vel) { addEnemyBullet(world.bullets, pos, vel, 6, kBulletStraight, 7); }

Vector2 RandomDir(Rng& rng) { return wm::Dir(rng.uniform() * wm::kTau); }

// The boss number raises this by 0.16 a step, capped at 2.6 from number 11 on, and each phase
// multiplies it by a further 0.15. For example number 3 in phase 2 gives 1.32 × 1.3 = 1.716.
// Pauses and fire intervals are divided by it.
float Aggression(const Boss& b) {
    return std::min(2.6f, 1.0f + 0.16f * static_cast<float>(b.number - 1)) *
           (1.0f + 0.15f * static_cast<float>(b.phase));
}
// The number part is 200 + 18 per number, capped at 380 from number 10 on; each phase adds 20 more
// with no cap. For example number 3 in phase 1 gives 254 + 20 = 274.
float BulletSpeed(const Boss& b) {
    return std::min(380.0f, 200.0f + 18.0f * static_cast<float>(b.number)) + 20.0f * static_cast<float>(b.phase);
}

// Volley k of a pattern is due once patternClock reaches k x every; fires every
// due volley up to number last.
template <typename Fire>
void Volleys(Boss& b, int last, float every, Fire fire) {
    // The while loop fires every volley that has come due, so a long frame fires several at once
    // and none are skipped. With last 2 and every 0.4, volleys fire at 0, 0.4 and 0.8 s.
    // `shotsFired` counts the volleys, and pickBossPattern resets it to 0.
    while (b.shotsFired <= last && b.patternClock >= static_cast<float>(b.shotsFired) * every) {
        fire(b.shotsFired);
        b.shotsFired += 1;
    }
}

// The pause / pattern alternation shared by all kinds; step runs the current pattern.
template <typename Step>
void RunPatterns(World& world, float dt, float pauseBase, Step step) {
    // A negative pattern means a pause. The first pattern is picked only once the entry time has
    // passed, however short the pause.
    Boss& b = world.boss;
    if (b.pattern < 0) {
        b.patternTimer -= dt;
        if (b.patternTimer <= 0 && b.clock >= kBossEntryTime) pickBossPattern(world);
        return;
    }
    b.patternTimer -= dt;
    b.patternClock += dt;
    // When a pattern's time runs out it becomes `lastPattern`, which pickBossPattern will not
    // repeat next. The pause that follows is pauseBase divided by Aggression, with a floor of 0.45
    // s; for example 1.35 / 1.716 ≈ 0.79 s.
    if (b.patternTimer <= 0) {
        b.lastPattern = b.pattern;
        b.pattern = -1;
        b.patternTimer = std::max(0.45f, pauseBase / Aggression(b));
        return;
    }
    // Reached only while the pattern's timer is above zero, so the frame that ends a pattern fires
    // nothing.
    step();
}

// True within 90 units of any wall.
bool InSerpentMargin(Vector2 p) {
    return p.x < 90 || p.x > kArenaWidth - 90 || p.y < 90 || p.y > kArenaHeight - 90;
}

Vector2 ClosestOnSegment(Vector2 p, Vector2 a, Vector2 b) {
    const Vector2 ab = wm::Sub(b, a);
    const float len2 = wm::LengthSq(ab);
    // The projection onto the segment is clamped to t in 0..1. A zero-length segment returns `a`.
    const float t = len2 > 0 ? wm::Clamp(wm::Dot(wm::Sub(p, a), ab) / len2, 0, 1) : 0.0f;
    return wm::Add(a, wm::Scale(ab, t));
}

// ---- HEXACORE ---------------------------------------------------------------

void UpdateHexacore(World& world, float dt) {
    // During the entry the core heads for (640, 190) at rate 2.6. After that it follows a slow
    // Lissajous path around (640, 331.2), 290 wide and 150 tall, at a gentler rate that rises by
    // 0.25 each phase.
    Boss& b = world.boss;
    const float n = static_cast<float>(b.number);
    const float phase = static_cast<float>(b.phase);
    Vector2 target{640, 190};
    float rate = 2.6f;
    if (b.clock >= kBossEntryTime) {
        target = {640.0f + 290.0f * std::cos(0.33f * b.clock), 331.2f + 150.0f * std::sin(0.47f * b.clock)};
        rate = 0.7f + 0.25f * phase;
    }
    b.pos = wm::Add(b.pos, wm::Scale(wm::Sub(target, b.pos), wm::Approach(rate, dt)));
    b.angle += (0.6f + 0.3f * phase) * dt;

    // The turret ring turns one way in even phases and the other way in odd phases.
    const float s = b.phase % 2 == 0 ? 1.0f : -1.0f;
    b.ringAngle += s * (0.55f + 0.18f * phase + 0.04f * n) * dt;
    // A destroyed turret comes back after 11 − 0.8·number seconds, with a floor of 4.5: number 1
    // waits 10.2 s, and number 9 or more waits 4.5 s.
    const float respawnAfter = std::max(4.5f, 11.0f - 0.8f * n);
    const size_t count = b.parts.size();
    for (size_t i = 0; i < count; ++i) {
        BossPart& t = b.parts[i];
        // Every turret, including a dead or gap one, is moved onto the ring each frame. A
        // respawned turret therefore reappears in its slot.
        t.angle = b.ringAngle + static_cast<float>(i) * wm::kTau / static_cast<float>(count);
        t.pos = wm::Add(b.pos, wm::Scale(wm::Dir(t.angle), kTurretRingRadius));
        // Gap turrets are never alive and never respawn; only live or respawning slots count down.
        if (t.alive || t.flag == kTurretGap) continue;
        t.timer += dt;
        if (t.timer >= respawnAfter) {
            t.alive = true;
            t.hp = t.maxHp;
            t.timer = 0;
            emitEvent(world, EventOp::BossSpark, t.pos, 0, 1);
        }
    }

    const float V = BulletSpeed(b);
    RunPatterns(world, dt, 1.35f, [&] {
        switch (b.pattern) {
            case 0:
                Volleys(b, 2, 0.4f, [&](int k) {
                    // Each ring has 2·number + 12 bullets, capped at 34. Each further volley is
                    // turned by half a bullet spacing, so consecutive rings interleave.
                    const int ringCount = std::min(2 * b.number + 12, 34);
                    fireRing(world, b.pos, ringCount, V,
                             b.angle + static_cast<float>(k) * 0.5f * wm::kTau / static_cast<float>(ringCount), 7, kBulletStraight);
                });
                break;
            case 1:
            // Patterns 1 and 4 are a spiral with phase + 2 arms. It fires every 0.085 / Aggression
            // seconds, with `fireAccum` carrying the leftover time between frames. Pattern 4 adds
            // a counter-turning set of slower spokes. Here `shotsFired` counts emissions, and
            // every fourth one raises a fired event.
            case 4: {
                b.fireAccum += dt;
                const float every = 0.085f / Aggression(b);
                const int arms = b.phase + 2;
                while (b.fireAccum >= every) {
                    b.fireAccum -= every;
                    b.spiralAngle += 0.16f * s;
                    for (int j = 0; j < arms; ++j) {
                        const float spoke = static_cast<float>(j) * wm::kTau / static_cast<float>(arms);
                        const Vector2 d = wm::Dir(b.spiralAngle + spoke);
                        Bullet(world, wm::Add(b.pos, wm::Scale(d, 50)), wm::Scale(d, 0.85f * V));
                        if (b.pattern == 4) {
                            const Vector2 d2 = wm::Dir(spoke - b.spiralAngle + 0.3f);
                            Bullet(world, wm::Add(b.pos, wm::Scale(d2, 50)), wm::Scale(d2, 0.7f * V));
                        }
                    }
                    b.shotsFired += 1;
                    if (b.shotsFired % 4 == 0) emitEvent(world, EventOp::BossFired, b.pos);
                }
                break;
            }
            case 2:
                Volleys(b, 2, 0.5f, [&](int) {
                    for (const Player& p : world.players) {
                        // For each ship in play, a fan of 2·phase + 3 bullets spaced 0.16 radians
                        // apart is aimed at it: 3 bullets in phase 0 and 7 in phase 2.
                        if (ShipInPlay(p)) fireSpread(world, b.pos, p.pos, 2 * b.phase + 3, 0.16f, 1.1f * V, 6);
                    }
                });
                break;
            case 3:
                // Runs once per pattern. It places up to min(8, number + 2) chasers on a circle
                // 125 out, stopping before the live enemy count would reach 14. With 10 enemies
                // alive, at most 4 are spawned.
                if (b.shotsFired == 0) {
                    b.shotsFired = 1;
                    const int alive = AliveEnemyCount(world.enemies);
                    const int m = std::min(8, b.number + 2);
                    for (int i = 0; i < m && alive + i < 14; ++i) {
                        const float a = b.angle + static_cast<float>(i) * wm::kTau / static_cast<float>(m);
                        spawnEnemy(world, EnemyKind::Chaser, wm::Add(b.pos, wm::Scale(wm::Dir(a), 125)), false);
                    }
                }
                break;
            case 5:
                Volleys(b, 2, 0.5f, [&](int) {
                    // Each live turret fires a pair of bullets 0.15 radians either side of its
                    // outward angle.
                    for (const BossPart& t : b.parts) {
                        if (!t.alive) continue;
                        for (float off : {-0.15f, 0.15f}) {
                            const Vector2 d = wm::Dir(t.angle + off);
                            Bullet(world, wm::Add(t.pos, wm::Scale(d, 10)), wm::Scale(d, 0.9f * V));
                        }
                    }
                    emitEvent(world, EventOp::BossFired, b.pos);
                });
                break;
            default: break;
        }
    });
}

// ---- SERPENT ----------------------------------------------------------------

// The head's target: the nearest ship once the entry is over, else the centre.
Vector2 SerpentTarget(World& world, bool entered) {
    Vector2 target = kArenaCentre;
    if (entered) {
        // With no ship to chase (slot −1), the head keeps heading for the centre.
        const int slot = nearestPlayer(world.players, world.boss.pos);
        if (slot >= 0) target = world.players[slot].pos;
    }
    return target;
}

// The head: dash states first (a dash that ends here hands over to the cruise rule
// at once), then turning toward the desired heading, then moving at the state's speed.
void MoveSerpentHead(World& world, Vector2 target, bool entered, float dt) {
    Boss& b = world.boss;
    const float n = static_cast<float>(b.number);
    const float phase = static_cast<float>(b.phase);
    // Cruise speed is 150 + 15·number, capped at 280, plus 35 per phase. A wind-up moves at a
    // quarter of that and a dash at 3.1 times it.
    const float cruise = std::min(280.0f, 150.0f + 15.0f * n) + 35.0f * phase;

    float turnRate = 1.8f + 0.35f * phase + 0.05f * n;
    bool steer = true;
    float desired = 0;
    if (b.dashState == kSerpentWindUp) {
        b.dashTimer -= dt;
        // During a wind-up the dash direction keeps tracking the target until the last 0.3 s, then
        // it is locked. A zero-length offset keeps the old direction. The head turns toward it at
        // 7 radians a second.
        if (b.dashTimer > 0.3f) b.dashDir = wm::UnitOr(wm::Sub(target, b.pos), b.dashDir);
        desired = wm::Angle(b.dashDir);
        turnRate = 7;
        // When the wind-up ends, the dash starts facing exactly along the locked direction and
        // skips steering for this frame.
        if (b.dashTimer <= 0) {
            b.dashState = kSerpentDashing;
            b.dashTimer = 0.85f;
            emitEvent(world, EventOp::BossFired, b.pos);
            b.angle = wm::Angle(b.dashDir);
            steer = false;
        }
    } else if (b.dashState == kSerpentDashing) {
        b.angle = wm::Angle(b.dashDir);
        steer = false;
        b.dashTimer -= dt;
        // After the entry a dash ends early on reaching the 90-unit margin. Because the cruise
        // check below is a separate `if`, the head steers in the same frame the dash ends.
        if (b.dashTimer <= 0 || (entered && InSerpentMargin(b.pos))) b.dashState = kSerpentCruise;
    }
    if (b.dashState == kSerpentCruise) {
        steer = true;
        // Near a wall after the entry the head steers for the centre, not the ship, which pulls it
        // back out of the margin.
        const Vector2 goal = entered && InSerpentMargin(b.pos) ? kArenaCentre : target;
        desired = wm::Angle(wm::Sub(goal, b.pos));
    }
    if (steer) {
        const float limit = turnRate * dt;
        // Each frame the turn is limited to turnRate·dt toward the desired heading.
        b.angle += wm::Clamp(wm::AngleDiff(desired, b.angle), -limit, limit);
    }
    const float speed = b.dashState == kSerpentWindUp ? 0.25f * cruise : (b.dashState == kSerpentDashing ? 3.1f * cruise : cruise);
    b.vel = wm::Scale(wm::Dir(b.angle), speed);
    b.pos = wm::Add(b.pos, wm::Scale(b.vel, dt));
    // The head is clamped to the arena only after the entry, so it can first come in from its
    // spawn point above the top edge.
    if (entered) {
        b.pos.x = wm::Clamp(b.pos.x, b.radius, kArenaWidth - b.radius);
        b.pos.y = wm::Clamp(b.pos.y, b.radius, kArenaHeight - b.radius);
    }
}

// Each segment keeps its distance behind the one in front and faces it.
void FollowSerpentSegments(Boss& b) {
    Vector2 frontPos = b.pos;
    float frontRadius = b.radius;
    for (BossPart& seg : b.parts) {
        // Each segment is held at 0.78 of the two radii's sum from the one in front, so neighbours
        // overlap. The head (26) and a first segment of 17 stay 33.54 apart.
        const float keep = 0.78f * (frontRadius + seg.radius);
        const Vector2 back = wm::Sub(seg.pos, frontPos);
        const float d = wm::Length(back);
        if (d > 0.001f) {
            seg.pos = wm::Add(frontPos, wm::Scale(back, keep / d));
        } else {
            // A segment sitting exactly on the one in front has no direction of its own, so it is
            // put straight behind along the head's heading.
            seg.pos = wm::Sub(frontPos, wm::Scale(wm::Dir(b.angle), keep));
        }
        seg.angle = wm::Angle(wm::Sub(frontPos, seg.pos));
        frontPos = seg.pos;
        frontRadius = seg.radius;
    }
}

void UpdateSerpent(World& world, float dt) {
    Boss& b = world.boss;
    const bool entered = b.clock >= kBossEntryTime;
    const Vector2 target = SerpentTarget(world, entered);
    // Movement runs before the patterns, so this frame's fire starts from this frame's segment
    // positions.
    MoveSerpentHead(world, target, entered, dt);
    FollowSerpentSegments(b);

    const float V = BulletSpeed(b);
    RunPatterns(world, dt, 1.3f, [&] {
        Rng& rng = world.rng;
        const int segments = static_cast<int>(b.parts.size());
        switch (b.pattern) {
            case 0:
                // A broadside ripples from the first segment to the tail, one segment every 0.05
                // s. Each fires two bullets sideways, one from each flank. The pattern lasts 0.4 +
                // 0.05·segments seconds, so the last segment fires 0.45 s before the pattern ends.
                while (b.shotsFired < segments && b.patternClock >= 0.05f * static_cast<float>(b.shotsFired)) {
                    const BossPart& seg = b.parts[static_cast<size_t>(b.shotsFired)];
                    const Vector2 q{-std::sin(seg.angle), std::cos(seg.angle)};
                    Bullet(world, wm::Add(seg.pos, wm::Scale(q, seg.radius)), wm::Scale(q, 0.7f * V));
                    Bullet(world, wm::Sub(seg.pos, wm::Scale(q, seg.radius)), wm::Scale(q, -0.7f * V));
                    if (b.shotsFired % 5 == 0) emitEvent(world, EventOp::BossFired, seg.pos);
                    b.shotsFired += 1;
                }
                break;
            case 1:
                // Pattern 1 starts a dash whenever the head is cruising. It allows one dash per
                // pattern in phase 0 and two later, counted in `shotsFired`.
                if (b.dashState == kSerpentCruise && b.shotsFired < (b.phase == 0 ? 1 : 2)) {
                    b.dashState = kSerpentWindUp;
                    b.dashTimer = 0.9f;
                    b.dashDir = wm::UnitOr(wm::Sub(target, b.pos), wm::Dir(b.angle));
                    b.shotsFired += 1;
                }
                break;
            case 2:
                Volleys(b, 2, 0.4f, [&](int) {
                    const Vector2 muzzle = wm::Add(b.pos, wm::Scale(wm::Dir(b.angle), 30));
                    // The fan points from a muzzle 30 units ahead of the head toward the target.
                    // It falls back to straight down if the two coincide.
                    const Vector2 d = wm::UnitOr(wm::Sub(target, muzzle), {0, 1});
                    const Vector2 from = wm::Add(muzzle, wm::Scale(d, 24));
                    for (float a : {-0.4f, -0.2f, 0.0f, 0.2f, 0.4f}) {
                        Bullet(world, from, wm::Scale(wm::Rotate(d, a), 1.05f * V));
                    }
                    emitEvent(world, EventOp::BossFired, muzzle);
                });
                break;
            case 3:
                // Patterns 3 and 4 use the segments, and `back()` is not valid on an empty list.
                if (segments == 0) break;
                Volleys(b, 5, 0.33f,
                        [&](int) { addEnemyBullet(world.bullets, b.parts.back().pos, wm::Scale(RandomDir(rng), 60), 9, kBulletDecelerating, 7); });
                break;
            case 4:
                if (segments == 0) break;
                // The two volleys alternate: the first fires from the even segments and the second
                // from the odd ones. Each bullet flies away from the segments' centroid, and a
                // segment lying on the centroid fires in a random direction.
                Volleys(b, 1, 0.6f, [&](int k) {
                    Vector2 g{0, 0};
                    for (const BossPart& seg : b.parts) g = wm::Add(g, seg.pos);
                    g = wm::Scale(g, 1.0f / static_cast<float>(segments));
                    for (int i = k % 2; i < segments; i += 2) {
                        const BossPart& seg = b.parts[static_cast<size_t>(i)];
                        const Vector2 off = wm::Sub(seg.pos, g);
                        const Vector2 d = wm::Length(off) > 1e-6f ? wm::UnitOr(off, {0, 1}) : RandomDir(rng);
                        Bullet(world, wm::Add(seg.pos, wm::Scale(d, 12)), wm::Scale(d, 0.8f * V));
                    }
                    emitEvent(world, EventOp::BossFired, g);
                });
                break;
            default: break;
        }
    });
}

// ---- TWIN PRISMS ------------------------------------------------------------

// The centre drifts toward its target: a fixed point during the entry, then a slow
// Lissajous path.
void MoveTwinCentre(Boss& b, bool entered, float dt) {
    // During the entry the centre heads for (640, 302.4). After that it follows a Lissajous path
    // 200 by 110 around (640, 360). `pos` copies the centre, so code that uses the core position
    // follows it.
    Vector2 target{640, 302.4f};
    float rate = 2;
    if (entered) {
        target = {640.0f + 200.0f * std::cos(0.25f * b.clock), 360.0f + 110.0f * std::sin(0.37f * b.clock)};
        rate = 0.6f;
    }
    b.centre = wm::Add(b.centre, wm::Scale(wm::Sub(target, b.centre), wm::Approach(rate, dt)));
    b.pos = b.centre;
}

// One live prism's state: it orbits home, winds up aiming at the nearest ship,
// dashes along its aim until a wall or the time stops it, recovers toward home.
void StepPrism(World& world, BossPart& p, Vector2 home, float n, float dt) {
    switch (p.flag) {
        // An orbiting prism chases its moving home closely at rate 6.
        case kPrismOrbit: p.pos = wm::Add(p.pos, wm::Scale(wm::Sub(home, p.pos), wm::Approach(6, dt))); break;
        case kPrismWindUp: {
            p.pos = wm::Add(p.pos, wm::Scale(wm::Sub(home, p.pos), wm::Approach(2, dt)));
            p.timer -= dt;
            const int slot = nearestPlayer(world.players, p.pos);
            // With nobody to aim at the prism keeps its last aim.
            if (p.timer > 0.25f && slot >= 0) p.aim = wm::UnitOr(wm::Sub(world.players[slot].pos, p.pos), p.aim);
            if (p.timer <= 0) {
                p.flag = kPrismDash;
                p.timer = 0.6f;
            }
            break;
        }
        case kPrismDash: {
            // A dash moves at 840 + 30·number units a second for up to 0.6 s. At number 2 that is
            // 900 a second, at most 540 units.
            p.pos = wm::Add(p.pos, wm::Scale(p.aim, (840.0f + 30.0f * n) * dt));
            p.timer -= dt;
            const bool wall = p.pos.x < p.radius || p.pos.x > kArenaWidth - p.radius || p.pos.y < p.radius ||
                              p.pos.y > kArenaHeight - p.radius;
            // A prism that crosses a wall is pulled back inside by its radius and goes straight to
            // recovery.
            if (wall) {
                p.pos.x = wm::Clamp(p.pos.x, p.radius, kArenaWidth - p.radius);
                p.pos.y = wm::Clamp(p.pos.y, p.radius, kArenaHeight - p.radius);
            }
            if (wall || p.timer <= 0) {
                p.flag = kPrismRecover;
                p.timer = 0.9f;
            }
            break;
        }
        default:
            // Recovery eases home at rate 3 for 0.9 s, then the prism orbits again.
            p.pos = wm::Add(p.pos, wm::Scale(wm::Sub(home, p.pos), wm::Approach(3, dt)));
            p.timer -= dt;
            if (p.timer <= 0) p.flag = kPrismOrbit;
            break;
    }
}

// The ring turns (faster when enraged); every prism spins, the live ones step.
void StepPrisms(World& world, bool enraged, float dt) {
    Boss& b = world.boss;
    const float n = static_cast<float>(b.number);
    const float phase = static_cast<float>(b.phase);
    // The ring turns at 0.85 + 0.1·number radians a second, capped at 1.8, times 1 + 0.2·phase.
    // When enraged it turns 1.4 times faster.
    const float g = std::min(1.8f, 0.85f + 0.1f * n) * (1.0f + 0.2f * phase);
    b.ringAngle += (enraged ? 1.4f * g : g) * dt;
    // The orbit radius breathes between 120 and 210. At clock 0 it is 165, which is where
    // spawnBoss places the prisms.
    const float orbit = 165.0f + 45.0f * std::sin(0.6f * b.clock);
    for (size_t i = 0; i < b.parts.size(); ++i) {
        BossPart& p = b.parts[i];
        const Vector2 home =
            wm::Add(b.centre, wm::Scale(wm::Dir(b.ringAngle + static_cast<float>(i) * wm::kPi), orbit));
        // The two prisms spin opposite ways, faster each phase. A dead prism keeps spinning but is
        // no longer moved.
        p.angle += (i == 0 ? 1.0f : -1.0f) * (phase + 2.0f) * dt;
        if (p.alive) StepPrism(world, p, home, n, dt);
    }
}

// The beam between the prisms: off until both orbit and its pause ran out, then
// charging, then firing. Only while both prisms live and the entry is over.
void StepBeam(World& world, bool entered, bool enraged, float dt) {
    Boss& b = world.boss;
    const float n = static_cast<float>(b.number);
    // The beam stays off during the entry and whenever a prism is down, and its timer does not run
    // then. Enraged is true when there are fewer than two parts, so the reads of parts 0 and 1
    // below only happen with both present.
    if (!entered || enraged) {
        b.beamState = kBeamOff;
        return;
    }
    b.beamTimer -= dt;
    if (b.beamState == kBeamOff) {
        // Charging starts only when the pause has run out and both prisms are orbiting, so a beam
        // never starts while a prism winds up, dashes or recovers.
        if (b.beamTimer <= 0 && b.parts[0].flag == kPrismOrbit && b.parts[1].flag == kPrismOrbit) {
            b.beamState = kBeamCharging;
            b.beamTimer = 1.1f;
            emitEvent(world, EventOp::BossFired, b.centre, 0, 1);
        }
    } else if (b.beamState == kBeamCharging) {
        if (b.beamTimer <= 0) {
            b.beamState = kBeamFiring;
            // Charging lasts 1.1 s. Firing then lasts 2 + 0.25·number seconds, capped at 4.5, and
            // the next pause is 5.5 − 0.3·number seconds, with a floor of 2.5.
            b.beamTimer = std::min(4.5f, 2.0f + 0.25f * n);
        }
    } else if (b.beamTimer <= 0) {
        b.beamState = kBeamOff;
        b.beamTimer = std::max(2.5f, 5.5f - 0.3f * n);
    }
}

// Pattern 0: once, with the beam off, the orbiting prisms with a ship to aim at
// wind up: both when enraged or from phase 2, else the one nearer its ship.
void WindUpPrisms(World& world, bool enraged) {
    Boss& b = world.boss;
    // The wind-up is decided once per pattern. If the beam is not off at that moment, this pattern
    // winds up nothing.
    if (b.shotsFired != 0) return;
    b.shotsFired = 1;
    if (b.beamState != kBeamOff) return;
    bool eligible[2] = {false, false};
    float dist[2] = {1e9f, 1e9f};
    for (size_t i = 0; i < 2 && i < b.parts.size(); ++i) {
        const BossPart& p = b.parts[i];
        // A prism qualifies if it is alive, orbiting and has a ship to aim at. `nearestPlayer`
        // also fills in that ship's distance.
        eligible[i] = p.alive && p.flag == kPrismOrbit && nearestPlayer(world.players, p.pos, &dist[i]) >= 0;
    }
    const auto windUp = [&](size_t i) {
        b.parts[i].flag = kPrismWindUp;
        b.parts[i].timer = 0.75f;
    };
    if (enraged || b.phase >= 2) {
        for (size_t i = 0; i < 2; ++i) {
            if (eligible[i]) windUp(i);
        }
    } else if (eligible[0] && eligible[1]) {
        // Before phase 2, when both prisms qualify, only the nearer one winds up; a tie goes to
        // prism 0.
        windUp(dist[1] < dist[0] ? 1 : 0);
    } else if (eligible[0] || eligible[1]) {
        windUp(eligible[0] ? 0 : 1);
    }
}

void UpdateTwinPrisms(World& world, float dt) {
    Boss& b = world.boss;
    const bool entered = b.clock >= kBossEntryTime;
    // `enraged` is computed once and steers the ring speed, the beam and the wind-ups for the
    // whole frame.
    const bool enraged = b.parts.size() < 2 || !b.parts[0].alive || !b.parts[1].alive;

    MoveTwinCentre(b, entered, dt);
    StepPrisms(world, enraged, dt);
    StepBeam(world, entered, enraged, dt);

    const float V = BulletSpeed(b);
    RunPatterns(world, dt, 1.3f, [&] {
        switch (b.pattern) {
            case 0:
                WindUpPrisms(world, enraged);
                break;
            case 1:
                // Four volleys 0.35 s apart. In each, every live prism with a ship to aim at fires
                // three bullets 0.12 radians apart.
                Volleys(b, 3, 0.35f, [&](int) {
                    for (const BossPart& p : b.parts) {
                        if (!p.alive) continue;
                        const int slot = nearestPlayer(world.players, p.pos);
                        if (slot < 0) continue;
                        const Vector2 d = wm::UnitOr(wm::Sub(world.players[slot].pos, p.pos), {0, 1});
                        const Vector2 from = wm::Add(p.pos, wm::Scale(d, 24));
                        for (float a : {-0.12f, 0.0f, 0.12f}) Bullet(world, from, wm::Scale(wm::Rotate(d, a), V));
                        emitEvent(world, EventOp::BossFired, p.pos);
                    }
                });
                break;
            case 2:
                Volleys(b, 1, 0.6f, [&](int k) {
                    for (const BossPart& p : b.parts) {
                        if (!p.alive) continue;
                        // Two rings per live prism, each of number + 10 bullets capped at 24. The
                        // second ring is turned 0.3 radians.
                        fireRing(world, p.pos, std::min(24, b.number + 10), 0.9f * V,
                                 p.angle + 0.3f * static_cast<float>(k), 7, kBulletStraight);
                    }
                });
                break;
            case 3:
                // Runs once per pattern. Two dodgers and a dasher appear 60 units around the
                // centre, and only if at most 11 enemies are alive, so the count stays at most 14.
                if (b.shotsFired != 0) break;
                b.shotsFired = 1;
                if (AliveEnemyCount(world.enemies) <= 11) {
                    spawnEnemy(world, EnemyKind::Dodger, wm::Sub(b.centre, {60, 0}), false);
                    spawnEnemy(world, EnemyKind::Dodger, wm::Add(b.centre, {60, 0}), false);
                    spawnEnemy(world, EnemyKind::Dasher, wm::Add(b.centre, {0, 60}), false);
                }
                break;
            case 4: {
                b.fireAccum += dt;
                // Every 0.13 / Aggression seconds each live prism fires a four-way cross. The
                // cross turns with the prism's spin.
                const float every = 0.13f / Aggression(b);
                while (b.fireAccum >= every) {
                    b.fireAccum -= every;
                    for (const BossPart& p : b.parts) {
                        if (!p.alive) continue;
                        for (int i = 0; i < 4; ++i) {
                            const Vector2 d = wm::Dir(p.angle + static_cast<float>(i) * wm::kPi / 2);
                            Bullet(world, wm::Add(p.pos, wm::Scale(d, 30)), wm::Scale(d, 0.8f * V));
                        }
                    }
                    b.shotsFired += 1;
                    if (b.shotsFired % 3 == 0) emitEvent(world, EventOp::BossFired, b.centre);
                }
                break;
            }
            default: break;
        }
    });
}

// ---- Death sequence ---------------------------------------------------------

BossOutcome UpdateDeath(World& world, float dt) {
    // Every 0.14 s an explosion goes off: 60% of the time on a random part, otherwise around the
    // core. A dead Hexacore turret falls back to the core. The offset is sqrt(uniform) times the
    // spread, which spreads the blasts evenly over the disc rather than bunching them at the
    // middle.
    Boss& b = world.boss;
    Rng& rng = world.rng;
    b.deathTimer -= dt;
    b.angle += 2 * dt;
    b.fireAccum += dt;
    while (b.fireAccum >= 0.14f) {
        b.fireAccum -= 0.14f;
        const uint8_t aux = rng.uniform() < 0.5f ? 1 : 2;
        Vector2 centre = b.pos;
        float spread = 1.5f * b.radius;
        if (!b.parts.empty() && rng.uniform() < 0.6f) {
            const BossPart& p = b.parts[rng.next() % b.parts.size()];
            if (b.kind != static_cast<uint8_t>(BossKind::Hexacore) || p.alive) {
                centre = p.pos;
                spread = 6.0f + p.radius;
            }
        }
        const Vector2 d = RandomDir(rng);
        emitEvent(world, EventOp::BossExplosion, wm::Add(centre, wm::Scale(d, std::sqrt(rng.uniform()) * spread)), 0, aux);
    }
    // Until the timer runs out the outcome is the default one. After that the boss is inactive. In
    // Versus the outcome carries the last player to hit it, or 2 when none did.
    if (b.deathTimer > 0) return {};
    emitEvent(world, EventOp::BossDestroyed, b.pos);
    b.active = false;
    if (world.mode == GameMode::Versus) {
        const int hitter = world.state.lastBossHitter;
        return {false, true, hitter >= 0 ? hitter : 2};
    }
    return {true, false, -1};
}

}  // namespace

// ---- Creation ---------------------------------------------------------------

void spawnBoss(World& world) {
    // Builds a fresh boss from the current plan and replaces the old one entirely. Bosses below
    // number 4 have two phases; later ones have three. The first pattern comes no sooner than 2.4
    // s and no sooner than the entry time.
    const BossPlan& plan = world.state.bossPlan;
    Boss b;
    b.active = true;
    b.kind = plan.kind;
    b.number = plan.number;
    b.planNumber = plan.planNumber;
    b.name = plan.name;
    b.color = ColorFromHSV(plan.hue, 0.78f, 1.0f);
    b.hp = b.maxHp = plan.hp;
    b.phaseCount = b.number < 4 ? 2 : 3;
    b.pattern = -1;
    b.patternTimer = 2.4f;
    b.lastPattern = -1;
    b.dashDir = {1, 0};
    const int32_t n = b.number;
    switch (static_cast<BossKind>(b.kind)) {
        case BossKind::Hexacore: {
            b.pos = {640, -90};
            b.radius = 44;
            // A slot is a gap when i % gapEvery is 0. Below number 4 that is slots 0, 3, 6 and 9,
            // leaving 6 live turrets; numbers 4 to 6 leave 8; from number 7 only slot 0 is a gap,
            // leaving 9. Turret hp is 2·number + 5, capped at 30.
            const int gapEvery = n < 4 ? 3 : (n <= 6 ? 5 : 10);
            for (int i = 0; i < 10; ++i) {
                BossPart t;
                t.radius = 10;
                t.hp = t.maxHp = std::min(2 * n + 5, 30);
                t.flag = i % gapEvery == 0 ? kTurretGap : 0;
                t.alive = t.flag != kTurretGap;
                t.angle = static_cast<float>(i) * wm::kTau / 10.0f;
                t.pos = wm::Add(b.pos, wm::Scale(wm::Dir(t.angle), kTurretRingRadius));
                b.parts.push_back(t);
            }
            break;
        }
        case BossKind::Serpent: {
            b.pos = {640, -60};
            b.radius = 26;
            b.angle = wm::kPi / 2;
            // There are 2·number + 12 segments, capped at 28. They are stacked 24 apart above the
            // arena, their radius tapers from 17 down to 10, and the last one is the tail.
            const int w = std::min(2 * n + 12, 28);
            for (int i = 0; i < w; ++i) {
                BossPart seg;
                seg.pos = {640, -60.0f - 24.0f * static_cast<float>(i + 1)};
                seg.radius = 17.0f - 7.0f * static_cast<float>(i) / static_cast<float>(w - 1);
                seg.angle = wm::kPi / 2;
                seg.flag = i == w - 1 ? kSegmentTail : 0;
                b.parts.push_back(seg);
            }
            break;
        }
        case BossKind::TwinPrisms: {
            b.pos = b.centre = {640, -160};
            b.radius = 34;
            // The boss hp is split between the two prisms, with the odd point going to the second;
            // 101 splits into 50 and 51. Each starts 165 units either side of the centre, on its
            // orbit home.
            const int32_t half = b.hp / 2;
            const Vector2 at[2] = {{805, -160}, {475, -160}};
            const int32_t hp[2] = {half, b.hp - half};
            for (int i = 0; i < 2; ++i) {
                BossPart p;
                p.pos = at[i];
                p.radius = 34;
                p.hp = p.maxHp = hp[i];
                b.parts.push_back(p);
            }
            // The first beam waits 4 s, counted only from the end of the entry.
            b.beamTimer = 4;
            break;
        }
    }
    world.boss = std::move(b);
}

// ---- Shared patterns --------------------------------------------------------

void fireRing(World& world, Vector2 centre, int count, float speed, float phaseAngle, float radius, uint8_t kind) {
    // Bullets start 22 units out from the centre, evenly spaced from `phaseAngle`, and the whole
    // ring raises one fired event.
    for (int i = 0; i < count; ++i) {
        const Vector2 d = wm::Dir(phaseAngle + static_cast<float>(i) * wm::kTau / static_cast<float>(count));
        addEnemyBullet(world.bullets, wm::Add(centre, wm::Scale(d, 22)), wm::Scale(d, speed), radius, kind, 7);
    }
    emitEvent(world, EventOp::BossFired, centre);
}

void fireSpread(World& world, Vector2 from, Vector2 to, int count, float spreadAngle, float speed, float radius) {
    const Vector2 d = wm::UnitOr(wm::Sub(to, from), {0, 1});
    const Vector2 start = wm::Add(from, wm::Scale(d, 24));
    for (int i = 0; i < count; ++i) {
        // The fan is centred on the aim line. For 5 bullets at 0.16 apart the offsets are −0.32,
        // −0.16, 0, 0.16 and 0.32 radians. If `from` equals `to`, the fan aims straight down.
        const float a = (static_cast<float>(i) - static_cast<float>(count - 1) / 2.0f) * spreadAngle;
        addEnemyBullet(world.bullets, start, wm::Scale(wm::Rotate(d, a), speed), radius, kBulletStraight, 7);
    }
    emitEvent(world, EventOp::BossFired, from);
}

// Patterns 0 to 2 are always in the pool. Hexacore adds 5 in phase 0 from number 2 on; in later
// phases it adds 3 and 5, and 4 from phase 2. The other kinds add 3 from phase 1 and 4 from phase
// 2. The pool never holds fewer than three entries, so `size - 1` is never zero.
void pickBossPattern(World& world) {
    Boss& b = world.boss;
    Rng& rng = world.rng;
    int pool[6];
    int size = 0;
    const auto add = [&](int p) { pool[size++] = p; };
    add(0);
    add(1);
    add(2);
    if (b.kind == static_cast<uint8_t>(BossKind::Hexacore)) {
        if (b.phase == 0) {
            if (b.number >= 2) add(5);
        } else {
            add(3);
            if (b.phase >= 2) add(4);
            add(5);
        }
    } else {
        if (b.phase >= 1) add(3);
        if (b.phase >= 2) add(4);
    }
    size_t i = rng.next() % static_cast<uint64_t>(size);
    // If the draw repeats the last pattern, it moves on by 1 to size − 1 places. That picks one of
    // the other entries evenly.
    if (pool[i] == b.lastPattern)
        i = (i + 1 + rng.next() % static_cast<uint64_t>(size - 1)) % static_cast<size_t>(size);
    b.pattern = pool[i];
    b.shotsFired = 0;
    b.patternClock = 0;
    b.fireAccum = 0;
    // How long each pattern runs, by pattern index. The Serpent's broadside grows with its length,
    // and its dash pattern doubles to 3.8 s after phase 0.
    static constexpr float kHexacore[6] = {1.2f, 2.8f, 1.4f, 0.6f, 3.0f, 1.4f};
    static constexpr float kPrisms[5] = {2.4f, 1.4f, 1.3f, 0.6f, 2.4f};
    switch (static_cast<BossKind>(b.kind)) {
        case BossKind::Hexacore: b.patternTimer = kHexacore[b.pattern]; break;
        case BossKind::Serpent: {
            const float serpent[5] = {0.4f + 0.05f * static_cast<float>(b.parts.size()), b.phase == 0 ? 1.9f : 3.8f,
                                      1.3f, 2.1f, 1.2f};
            b.patternTimer = serpent[b.pattern];
            break;
        }
        case BossKind::TwinPrisms: b.patternTimer = kPrisms[b.pattern]; break;
    }
}

// Starts phase `p`, clamped to phaseCount. It gives 1.3 s of stagger, during which hits only
// spark, and clears every enemy bullet. It also ends any dash or beam, rearms every non-gap
// Hexacore turret, and restarts the patterns after a 1.6 s pause. With two phases, entering 1
// shows "PHASE 2" and entering 2 shows "FINAL PHASE".
void enterBossPhase(World& world, int32_t p) {
    Boss& b = world.boss;
    b.stagger = 1.3f;
    b.dashState = kSerpentCruise;
    b.phase = std::min(p, b.phaseCount);
    b.pattern = -1;
    b.patternTimer = 1.6f;
    b.beamState = kBeamOff;
    b.beamTimer = 2.5f;
    world.bullets.clear();
    if (b.kind == static_cast<uint8_t>(BossKind::Hexacore)) {
        for (BossPart& t : b.parts) {
            if (t.flag == kTurretGap) continue;
            t.alive = true;
            t.hp = t.maxHp;
            t.timer = 0;
        }
    }
    emitEvent(world, EventOp::BossPhase, b.pos);
    GameEvent banner;
    banner.op = EventOp::Banner;
    banner.type = kBannerAlarm;
    banner.aux = 40;
    banner.value = 170;
    banner.pos = {640, 300};
    banner.text = b.phase < b.phaseCount ? "PHASE " + std::to_string(b.phase + 1) : "FINAL PHASE";
    emitEvent(world, banner);
}

// ---- The step ---------------------------------------------------------------

BossOutcome updateBoss(World& world, float dt) {
    Boss& b = world.boss;
    if (!b.active) return {};
    b.clock += dt;
    // Flash and stagger timers run down before the death check, so they keep falling during the
    // death sequence too.
    b.hitFlash = std::max(0.0f, b.hitFlash - dt);
    b.stagger = std::max(0.0f, b.stagger - dt);
    for (BossPart& p : b.parts) p.hitFlash = std::max(0.0f, p.hitFlash - dt);
    if (b.deathTimer > 0) return UpdateDeath(world, dt);
    switch (static_cast<BossKind>(b.kind)) {
        case BossKind::Hexacore: UpdateHexacore(world, dt); break;
        case BossKind::Serpent: UpdateSerpent(world, dt); break;
        case BossKind::TwinPrisms: UpdateTwinPrisms(world, dt); break;
    }
    // `max(maxHp, 1)` keeps the division safe. With two phases, hp below 67% means phase 1 and
    // below 34% means phase 2; with three phases the steps are 75%, 50% and 25%. A big hit can
    // skip straight to the deepest phase in one call. Phases only ever go forward.
    const float ratio = static_cast<float>(b.hp) / static_cast<float>(std::max(b.maxHp, 1));
    int32_t target = 0;
    if (b.phaseCount == 2) {
        target = ratio < 0.34f ? 2 : (ratio < 0.67f ? 1 : 0);
    } else {
        target = ratio < 0.25f ? 3 : (ratio < 0.5f ? 2 : (ratio < 0.75f ? 1 : 0));
    }
    if (b.phase < target) enterBossPhase(world, target);
    return {};
}

// ---- Damage and contact -----------------------------------------------------

void damageBoss(World& world, int32_t amount, Vector2 hitPos, int player, int partIndex) {
    Boss& b = world.boss;
    // A boss that is inactive or already dying ignores damage. The index check still returns early
    // when the assert is compiled out.
    if (!b.active || b.deathTimer > 0) return;
    assert(partIndex < static_cast<int>(b.parts.size()) && "boss part index out of range");
    if (partIndex >= static_cast<int>(b.parts.size())) return;
    // Before the entry is over, or while staggered, a hit only sparks: no damage, no score and no
    // hitter recorded.
    if (b.clock < kBossEntryTime || b.stagger > 0) {
        emitEvent(world, EventOp::BossSpark, hitPos);
        return;
    }
    // Only slots 0 and 1 are recorded as the last hitter, which decides who gets a Versus kill.
    // Outside Versus each hit also scores 5.
    if (player >= 0 && player < 2) {
        world.state.lastBossHitter = player;
        if (world.mode != GameMode::Versus) world.players[player].score += 5;
    }
    if (partIndex < 0) {
        b.hp -= amount;
    } else {
        // A prism takes the damage itself, and the boss hp is then set to the sum of both prisms'
        // hp, negatives counted as 0. The core's hp always equals that sum.
        BossPart& prism = b.parts[static_cast<size_t>(partIndex)];
        prism.hitFlash = 0.06f;
        const bool wasAlive = prism.alive;
        prism.hp -= amount;
        const auto prismSum = [&] {
            int32_t sum = 0;
            for (const BossPart& p : b.parts) sum += std::max(p.hp, 0);
            return sum;
        };
        // When a prism dies while its twin lives, the boss jumps straight to its final phase. The
        // return skips the hit flash and the hit event for this shot.
        if (prism.hp < 1 && wasAlive) {
            prism.alive = false;
            prism.hp = 0;
            Rng& rng = world.rng;
            for (int i = 0; i < 3; ++i) {
                const Vector2 d = RandomDir(rng);
                emitEvent(world, EventOp::BossExplosion, wm::Add(prism.pos, wm::Scale(d, std::sqrt(rng.uniform()) * 20)), 0, 2);
            }
            b.hp = prismSum();
            if (b.hp > 0) {
                enterBossPhase(world, b.phaseCount);
                return;
            }
        } else {
            b.hp = prismSum();
        }
    }
    b.hitFlash = 0.06f;
    // The shared hit cooldown allows at most one hit event per 0.05 s, however many shots land.
    if (world.state.bossHitCooldown <= 0) {
        world.state.bossHitCooldown = 0.05f;
        emitEvent(world, EventOp::BossHit, hitPos);
    }
    if (b.hp > 0) return;
    b.hp = 0;
    // At zero hp a 2.6 s death sequence starts. All bullets are cleared, every live enemy is
    // destroyed, and the markers are cleared.
    b.deathTimer = 2.6f;
    b.pattern = -1;
    b.dashState = kSerpentCruise;
    b.beamState = kBeamOff;
    world.bullets.clear();
    for (Enemy& e : world.enemies) {
        if (e.alive) DestroyEnemy(world, e, false);
    }
    world.markers.clear();
}

// Shots get a 4-unit margin on the core's radius.
bool ShotHitsBossCore(const Boss& b, Vector2 shot) { return wm::Distance(shot, b.pos) < b.radius + 4; }

bool ShotHitsBossPart(const BossPart& part, Vector2 shot) {
    const float reach = part.radius + 4;
    return wm::DistanceSq(shot, part.pos) < reach * reach;
}

bool bossShotHit(World& world, PlayerShot& shot) {
    Boss& b = world.boss;
    if (!b.active || b.deathTimer > 0 || !shot.alive) return false;
    const float d = wm::Distance(shot.pos, b.pos);
    const int owner = shot.owner;
    switch (static_cast<BossKind>(b.kind)) {
        case BossKind::Hexacore: {
            // Hexacore turrets take shots on their own hp and never through damageBoss. Turret
            // hits score nothing and do not touch the boss hp, and a turret that reaches 0 hp
            // starts its respawn wait.
            if (ShotHitsBossCore(b, shot.pos)) {
                shot.alive = false;
                damageBoss(world, 1, shot.pos, owner, -1);
                return true;
            }
            // Turrets are found by a band 10 units either side of the ring radius plus the angle
            // window, not by distance to each turret.
            if (std::fabs(d - kTurretRingRadius) >= 10) return false;
            const float around = wm::Angle(wm::Sub(shot.pos, b.pos));
            for (BossPart& t : b.parts) {
                if (!t.alive || std::fabs(wm::AngleDiff(t.angle, around)) > kTurretArc) continue;
                shot.alive = false;
                t.hp -= 1;
                t.hitFlash = 0.08f;
                if (t.hp <= 0) {
                    t.alive = false;
                    t.timer = 0;
                    emitEvent(world, EventOp::BossSpark, t.pos, 0, 2);
                } else {
                    emitEvent(world, EventOp::BossSpark, shot.pos);
                }
                return true;
            }
            return false;
        }
        case BossKind::Serpent: {
            if (ShotHitsBossCore(b, shot.pos)) {
                shot.alive = false;
                damageBoss(world, 1, shot.pos, owner, -1);
                return true;
            }
            for (BossPart& seg : b.parts) {
                if (!ShotHitsBossPart(seg, shot.pos)) continue;
                shot.alive = false;
                // Only the head and the tail damage the Serpent. A body segment stops the shot
                // with a spark.
                if (seg.flag == kSegmentTail) {
                    seg.hitFlash = 0.06f;
                    damageBoss(world, 1, shot.pos, owner, -1);
                } else {
                    seg.hitFlash = 0.05f;
                    emitEvent(world, EventOp::BossSpark, shot.pos);
                }
                return true;
            }
            return false;
        }
        case BossKind::TwinPrisms:
            // The Twin Prisms core is not a target; shots count only against live prisms.
            for (size_t i = 0; i < b.parts.size(); ++i) {
                const BossPart& p = b.parts[i];
                if (!p.alive || !ShotHitsBossPart(p, shot.pos)) continue;
                shot.alive = false;
                damageBoss(world, 1, shot.pos, owner, static_cast<int>(i));
                return true;
            }
            return false;
    }
    return false;
}

// Ship contact uses shrunk radii: 0.9 for the Serpent's head, 0.85 for its segments and 0.8 for
// prisms. Near misses therefore do not count as touching.
bool bossTouches(const Boss& b, Vector2 p, float r) {
    if (!b.active || b.deathTimer > 0) return false;
    const float d = wm::Distance(p, b.pos);
    switch (static_cast<BossKind>(b.kind)) {
        case BossKind::Hexacore: {
            if (d < b.radius + r) return true;
            // Hexacore contact uses a band r + 8 either side of the ring radius.
            if (std::fabs(d - kTurretRingRadius) >= r + 8) return false;
            const float around = wm::Angle(wm::Sub(p, b.pos));
            for (const BossPart& t : b.parts) {
                if (t.alive && std::fabs(wm::AngleDiff(t.angle, around)) <= kTurretArc) return true;
            }
            return false;
        }
        case BossKind::Serpent: {
            if (d < 0.9f * b.radius + r) return true;
            for (const BossPart& seg : b.parts) {
                if (wm::Distance(p, seg.pos) < 0.85f * seg.radius + r) return true;
            }
            return false;
        }
        case BossKind::TwinPrisms: {
            for (const BossPart& prism : b.parts) {
                if (prism.alive && wm::Distance(p, prism.pos) < 0.8f * prism.radius + r) return true;
            }
            // While firing, the beam touches anything within r + 7 of the line between the two
            // live prisms.
            if (b.beamState == kBeamFiring && b.parts.size() == 2 && b.parts[0].alive && b.parts[1].alive) {
                const Vector2 c = ClosestOnSegment(p, b.parts[0].pos, b.parts[1].pos);
                return wm::Distance(p, c) < r + 7;
            }
            return false;
        }
    }
    return false;
}
