// The particle pool: sparks, debris, thruster flames and beam sparks, drawn as
// short additive streaks. Purely visual; no rule of the game reads it.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "core/rng.h"
#include "platform/raylib.h"

struct Particle {
    Vector2 pos{};   // canvas units
    Vector2 vel{};   // units per second
    Color color{};   // the alpha byte is replaced when drawing
    float life = 0;  // seconds left
    float maxLife = 0;
    float size = 1;    // thickness / length scale
    float drag = 0;    // exponential velocity decay rate, 1/s
    uint8_t kind = 0;  // 0 streak, 2 streak with a white core; kFlareParticle may be added
};

// Added to the kind of a spark of a large-area burst (a death, a bomb, a boss's phase or
// death): such sparks together light much of the screen, so they are drawn dimmer with
// the player's flash setting.
inline constexpr uint8_t kFlareParticle = 0x80;
// How bright flare sparks are drawn at a flash setting of 0: still there, but too dim to
// make the bloom or to light a large area.
inline constexpr float kFlareParticleFloor = 0.3f;

inline constexpr int kMaxParticles = 30000;

// A pull with a swirl toward pos, rebuilt every frame from the black holes.
struct Attractor {
    Vector2 pos{};
    float strength = 0;
    float radius = 0;
};
// Attractors one particle step uses: every particle meets every attractor, so their number is
// the step's cost. A level holds at most three black holes; the rest of a larger list pulls nothing.
inline constexpr size_t kMaxAttractors = 8;

// Order is not meaningful: removals move the last particle into the freed slot.
// The storage for kMaxParticles is reserved once, so adds never allocate.
struct ParticlePool {
    std::vector<Particle> items;
    std::vector<Attractor> attractors;  // this frame's, kept to reuse the storage
    uint32_t added = 0;  // particles ever added (wrapping): the work an effect made, for budgets
    // The presentation's own generator (sparks, flames, recycling, the camera shake), never
    // the match's: effects and drawing cannot change the match's outcome.
    Rng rng;
    ParticlePool() {
        items.reserve(kMaxParticles);
        attractors.reserve(kMaxAttractors);
    }
};

// Appends p, or overwrites a random particle when the pool is full. Never fails.
void addParticle(ParticlePool& pool, const Particle& p);
// count sparks flying out of center with varied speed, life, size and hue.
void burst(ParticlePool& pool, Vector2 center, int count, Color color, float speedMin, float speedMax, float life,
           float size);
// count sparks spread evenly around a circle, flying outward at about speed.
void ring(ParticlePool& pool, Vector2 center, int count, Color color, float speed, float life, float size);
// Ages, attracts (the first kMaxAttractors), drags, moves and bounces every particle inside
// bounds; removes the dead.
void updateParticles(ParticlePool& pool, float dt, std::span<const Attractor> attractors, Rectangle bounds);
// Draws every particle; the caller has set additive blending. flareLevel (0..1, the
// player's flash setting) dims the flare sparks; at 1 they are drawn like the others.
void drawParticles(const ParticlePool& pool, float flareLevel = 1.0f);
// Marks the particles from index `from` to the end as flare sparks.
void markFlareParticles(ParticlePool& pool, size_t from);
void clearParticles(ParticlePool& pool);
