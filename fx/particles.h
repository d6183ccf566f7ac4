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
    uint8_t kind = 0;  // 0 streak, 2 streak with a white core
};

inline constexpr int kMaxParticles = 30000;

// A pull with a swirl toward pos, rebuilt every frame from the black holes.
struct Attractor {
    Vector2 pos{};
    float strength = 0;
    float radius = 0;
};

// Order is not meaningful: removals move the last particle into the freed slot.
// The storage for kMaxParticles is reserved once, so adds never allocate.
struct ParticlePool {
    std::vector<Particle> items;
    std::vector<Attractor> attractors;  // this frame's, kept to reuse the storage
    // The presentation's own generator (sparks, flames, recycling, the camera shake), never
    // the match's: effects and drawing cannot change the match's outcome.
    Rng rng;
    ParticlePool() {
        items.reserve(kMaxParticles);
        attractors.reserve(16);
    }
};

// Appends p, or overwrites a random particle when the pool is full. Never fails.
void addParticle(ParticlePool& pool, const Particle& p);
// count sparks flying out of center with varied speed, life, size and hue.
void burst(ParticlePool& pool, Vector2 center, int count, Color color, float speedMin, float speedMax, float life,
           float size);
// count sparks spread evenly around a circle, flying outward at about speed.
void ring(ParticlePool& pool, Vector2 center, int count, Color color, float speed, float life, float size);
// Ages, attracts, drags, moves and bounces every particle inside bounds; removes the dead.
void updateParticles(ParticlePool& pool, float dt, std::span<const Attractor> attractors, Rectangle bounds);
// Draws every particle; the caller has set additive blending.
void drawParticles(const ParticlePool& pool);
void clearParticles(ParticlePool& pool);
