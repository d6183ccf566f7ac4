// The per-frame effect steps. Draws come from the effects' own generator (particles.rng)
// in the order the effects list them.
#include "fx/emitters.h"

#include <cmath>

#include "core/palette.h"
#include "core/rng.h"
#include "fx/grid.h"
#include "fx/presentation.h"
#include "world/arena.h"
#include "core/vector_math.h"

namespace {

// The whole arena rectangle, anchored at the origin, handed to updateParticles on every
// ParticleStep.
constexpr Rectangle kArenaBounds{0, 0, kArenaWidth, kArenaHeight};

// A random direction scaled by maxLen x sqrt(rand): uniform over a disc.
Vector2 RandomInDisc(Rng& rng, float maxLen) {
    const float a = rng.uniform() * wm::kTau;
    // Taking the square root of the draw keeps points evenly spread by area: a draw of 0.25 gives
    // half of maxLen, so a quarter of the points land in the inner half-radius disc, which holds a
    // quarter of its area.
    const float len = maxLen * std::sqrt(rng.uniform());
    return {std::cos(a) * len, std::sin(a) * len};
}

bool IsBlackHole(const Enemy& e) { return e.alive && e.kind == EnemyKind::BlackHole; }

// Both prisms alive and the beam firing: the only time the beam exists.
bool BeamFiring(const Boss& boss) {
    // The size check is what allows BeamSparks and the beam branch of GridDisturbances to index
    // parts[0] and parts[1] without any further test.
    return boss.active && boss.kind == static_cast<uint8_t>(BossKind::TwinPrisms) && boss.beamState == kBeamFiring &&
           boss.parts.size() == 2 && boss.parts[0].alive && boss.parts[1].alive;
}

// Thruster particles are emitted at a rate of (90 + 0.25 × speed) per second, and the fractional
// remainder carries over in thrusterEmission. For example, speed 200 and dt 1/60 add 140/60 ≈
// 2.33, so two particles are emitted and 0.33 stays owed for the next frame.
void ThrusterFlames(const Presentation& fx, int slot, float dt) {
    const Player& ship = fx.players[slot];
    float& owed = fx.feedback.thrusterEmission[slot];
    const float s = wm::Length(ship.vel);
    // Written as !(s > 30) so that a NaN speed also returns early. Passing this test also keeps s
    // away from zero for the division below. When it returns, the owed fraction is left untouched.
    if (!ShipInPlay(ship) || !(s > 30.0f)) return;
    Rng& rng = fx.particles.rng;
    const Vector2 n{ship.vel.x / s, ship.vel.y / s};
    const Vector2 side{n.y, -n.x};
    // A single sideways offset is shared by every particle of this frame, so the flame sways with
    // the clock rather than per particle.
    const float wobble = 4.0f * std::sin(55.0f * fx.clock);
    owed += (90.0f + 0.25f * s) * dt;
    while (owed >= 1.0f) {
        owed -= 1.0f;
        Particle p;
        p.pos = {ship.pos.x - 9.0f * n.x + wobble * side.x, ship.pos.y - 9.0f * n.y + wobble * side.y};
        // Each particle takes six draws (back, two for the disc, life, size, colour), so changing
        // that count shifts every later draw from the shared generator.
        const float back = 120.0f + 180.0f * rng.uniform();
        const Vector2 jitter = RandomInDisc(rng, 45.0f);
        p.vel = {-n.x * back + jitter.x + 0.2f * ship.vel.x, -n.y * back + jitter.y + 0.2f * ship.vel.y};
        p.life = p.maxLife = 0.25f + 0.25f * rng.uniform();
        p.size = 0.55f + 0.35f * rng.uniform();
        p.drag = 3.5f;
        const float r = rng.uniform();
        // r blends each slot's colour. Slot 0 runs from (255,230,90) at r = 0 to (255,90,30) at r
        // = 1; any other slot runs from (200,255,120) to (40,220,170).
        if (slot == 0) {
            p.color = {255, static_cast<unsigned char>(230.0f - 140.0f * r),
                       static_cast<unsigned char>(90.0f - 60.0f * r), 255};
        } else {
            p.color = {static_cast<unsigned char>(200.0f - 160.0f * r), static_cast<unsigned char>(255.0f - 35.0f * r),
                       static_cast<unsigned char>(120.0f + 50.0f * r), 255};
        }
        p.kind = 0;
        addParticle(fx.particles, p);
    }
}

// Emits exactly two particles per black hole per call, independent of dt. They start 60 to 160
// units beyond the radius, and their velocity (-sin a, cos a) is perpendicular to the offset (cos
// a, sin a), so they begin by circling the hole.
void BlackHoleInflow(const Presentation& fx, const Enemy& hole) {
    Rng& rng = fx.particles.rng;
    for (int i = 0; i < 2; ++i) {
        Particle p;
        const float dist = hole.radius + 60.0f + 100.0f * rng.uniform();
        const float a = rng.uniform() * wm::kTau;
        p.pos = {hole.pos.x + dist * std::cos(a), hole.pos.y + dist * std::sin(a)};
        const float speed = 120.0f + 100.0f * rng.uniform();
        p.vel = {-std::sin(a) * speed, std::cos(a) * speed};
        p.life = p.maxLife = 0.8f + 0.8f * rng.uniform();
        p.size = 0.7f;
        p.drag = 0.4f;
        const float r = rng.uniform();
        p.color = {255, static_cast<unsigned char>(70.0f + 80.0f * r), static_cast<unsigned char>(60.0f - 20.0f * r),
                   255};
        p.kind = 0;
        addParticle(fx.particles, p);
    }
}

void DasherTrail(const Presentation& fx, const Enemy& dasher, float dt) {
    Rng& rng = fx.particles.rng;
    // The chance per frame is 60 × dt, which is 0.5 at dt 1/120, so the rate is roughly 60
    // particles per second. The draw is used up even when nothing is emitted.
    if (!(rng.uniform() < 60.0f * dt)) return;
    Particle p;
    p.pos = dasher.pos;
    const float back = 60.0f + 100.0f * rng.uniform();
    const Vector2 jitter = RandomInDisc(rng, 40.0f);
    p.vel = {-dasher.aim.x * back + jitter.x, -dasher.aim.y * back + jitter.y};
    p.life = p.maxLife = 0.35f;
    p.size = 0.8f;
    p.drag = 3.0f;
    p.color = {230, 230, 255, 255};
    p.kind = 0;
    addParticle(fx.particles, p);
}

// Called only when BeamFiring holds, so both parts exist. A zero-length beam falls back to the
// normal (0, 1) instead of dividing by zero.
void BeamSparks(const Presentation& fx) {
    const Boss& boss = fx.boss;
    Rng& rng = fx.particles.rng;
    const Vector2 a = boss.parts[0].pos, b = boss.parts[1].pos;
    const Vector2 d{b.x - a.x, b.y - a.y};
    const float len = wm::Length(d);
    const Vector2 normal = len > 0.0f ? Vector2{-d.y / len, d.x / len} : Vector2{0.0f, 1.0f};
    Color color = Whiten(boss.color, 0.4f);
    color.a = 255;
    for (int i = 0; i < 6; ++i) {
        if (!(rng.uniform() < 0.6f)) continue;
        Particle p;
        const float t = rng.uniform();
        p.pos = {a.x + d.x * t, a.y + d.y * t};
        // The speed along the normal is uniform in [-260, 260], so sparks fly off both sides of
        // the beam.
        const float speed = 520.0f * rng.uniform() - 260.0f;
        p.vel = {normal.x * speed, normal.y * speed};
        p.life = p.maxLife = 0.15f + 0.2f * rng.uniform();
        p.size = 0.8f;
        p.drag = 4.0f;
        p.color = color;
        p.kind = 2;
        addParticle(fx.particles, p);
    }
}

// The call order (slot 0, slot 1, black holes, dashers, beam) fixes the order in which the shared
// generator is drawn.
void AmbientEmitters(const Presentation& fx, float dt) {
    ThrusterFlames(fx, 0, dt);
    ThrusterFlames(fx, 1, dt);
    for (const Enemy& e : fx.enemies) {
        if (IsBlackHole(e)) BlackHoleInflow(fx, e);
    }
    for (const Enemy& e : fx.enemies) {
        if (e.alive && e.kind == EnemyKind::Dasher && e.state == kDasherDash) DasherTrail(fx, e, dt);
    }
    if (BeamFiring(fx.boss)) BeamSparks(fx);
}

// Runs even when dt is zero; every force below scales with dt, but the beam branch still takes six
// draws. Moving ships drag the grid along their velocity and pull it inward, and live shots push
// it out.
void GridDisturbances(const Presentation& fx, float dt) {
    Grid& grid = fx.grid;
    for (const Player& ship : fx.players) {
        const float speed = wm::Length(ship.vel);
        if (!ShipInPlay(ship) || !(speed > 30.0f)) continue;
        gridPush(grid, ship.pos, {0.45f * dt * ship.vel.x, 0.45f * dt * ship.vel.y}, 70.0f);
        gridImpulse(grid, ship.pos, -0.35f * speed * dt, 90.0f);
    }
    for (const PlayerShot& shot : fx.shots) {
        if (shot.alive) gridImpulse(grid, shot.pos, 180.0f * dt, 55.0f);
    }
    for (const Enemy& e : fx.enemies) {
        // Only fully materialised holes pull. A radius of 20 gives -(120 + 420) × dt = -540 × dt
        // over 300 units.
        if (IsBlackHole(e) && e.age >= kMaterialiseTime)
            gridImpulse(grid, e.pos, -(6.0f * e.radius + 420.0f) * dt, 300.0f);
    }
    const Boss& boss = fx.boss;
    if (!boss.active) return;
    gridImpulse(grid, boss.pos, -260.0f * dt, 260.0f);
    if (boss.kind == static_cast<uint8_t>(BossKind::Serpent)) {
        for (const BossPart& seg : boss.parts) gridImpulse(grid, seg.pos, 120.0f * dt, 60.0f);
    }
    if (BeamFiring(boss)) {
        Rng& rng = fx.particles.rng;
        const Vector2 a = boss.parts[0].pos, b = boss.parts[1].pos;
        for (int i = 0; i < 6; ++i) {
            const float t = rng.uniform();
            gridImpulse(grid, {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t}, 900.0f * dt, 70.0f);
        }
    }
}

// Fires about 1.2 ripples per second. Unlike the in-game disturbances, the force is a single kick
// that is not scaled by dt.
void MenuRipple(const Presentation& fx, float dt) {
    Rng& rng = fx.particles.rng;
    if (!(rng.uniform() < 1.2f * dt)) return;
    const float x = 100.0f + rng.uniform() * 1080.0f;
    const float y = 100.0f + rng.uniform() * 520.0f;
    const float radius = 120.0f + rng.uniform() * 140.0f;
    const float force = 150.0f + rng.uniform() * 250.0f;
    gridImpulse(fx.grid, {x, y}, force, radius);
}

}  // namespace

// The cap is checked before each push, so at most kMaxAttractors are kept, taken in enemy-list
// order. Strength grows linearly with radius: 20 gives 2.5e6 and 40 gives 5e6, each with reach
// 420.
void GatherAttractors(const std::vector<Enemy>& enemies, std::vector<Attractor>& out) {
    out.clear();
    for (const Enemy& e : enemies) {
        if (out.size() == kMaxAttractors) break;
        if (IsBlackHole(e) && e.age >= kMaterialiseTime) out.push_back({e.pos, 2500000.0f * e.radius / 20.0f, 420.0f});
    }
}

void EmitterStep(const Presentation& fx, float dt) {
    if (dt > 0.0f) AmbientEmitters(fx, dt);
    GridDisturbances(fx, dt);
}

// The attractors are rebuilt into fx.particles.attractors every frame, before integration reads
// them, so a hole that dies stops pulling on the next step.
void ParticleStep(const Presentation& fx, float dt) {
    if (fx.screen == Screen::Menu) MenuRipple(fx, dt);
    GatherAttractors(fx.enemies, fx.particles.attractors);
    updateParticles(fx.particles, dt, fx.particles.attractors, kArenaBounds);
    updateGrid(fx.grid, dt);
}
