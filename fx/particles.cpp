// The particle pool. Every random value comes from the pool's own generator, never the
// match's, so the effects cannot change a match.
#include "fx/particles.h"

#include <algorithm>
#include <cmath>

#include "core/rng.h"
#include "core/vector_math.h"

namespace {

unsigned char ClampByte(float v) {
    if (!(v > 0.0f)) return 0;
    if (v > 255.0f) return 255;
    return static_cast<unsigned char>(v);
}

// e^-x for the small x of one frame's drag (x = drag x dt, under 0.5 in play): a
// fifth-order series, within 3e-5 of std::exp there and several times cheaper,
// which keeps a full pool's update well inside its budget.
float ApproxExpNeg(float x) {
    if (!(x < 0.5f)) return std::exp(-x);
    return 1.0f - x * (1.0f - x * (0.5f - x * (1.0f / 6.0f - x * (1.0f / 24.0f - x * (1.0f / 120.0f)))));
}

}  // namespace

void addParticle(ParticlePool& pool, const Particle& p) {
    auto& items = pool.items;
    if (items.size() < static_cast<size_t>(kMaxParticles)) {
        items.push_back(p);
        return;
    }
    // A full pool recycles: a big explosion must never fail or grow the storage.
    items[pool.rng.next() % items.size()] = p;
}

void burst(ParticlePool& pool, Vector2 center, int count, Color color, float speedMin, float speedMax, float life,
           float size) {
    Rng& rng = pool.rng;
    for (int i = 0; i < count; ++i) {
        Particle p;
        const float len = std::sqrt(rng.uniform()) * 3.0f;
        const float a = rng.uniform() * wm::kTau;
        p.pos = {center.x + len * std::cos(a), center.y + len * std::sin(a)};
        const float base = speedMin + rng.uniform() * (speedMax - speedMin);
        const float r4 = rng.uniform();
        const float r5 = rng.uniform();
        const float r6 = rng.uniform();
        const float speed = base * (0.35f + 0.65f * r4 * r5 + 0.4f * r6);
        const float b = rng.uniform() * wm::kTau;
        p.vel = {speed * std::cos(b), speed * std::sin(b)};
        p.life = p.maxLife = life * (0.55f + 0.7f * rng.uniform());
        p.size = size * (0.7f + 0.7f * rng.uniform());
        p.drag = 1.4f + 1.2f * rng.uniform();
        if (rng.uniform() < 0.18f) {
            p.kind = 2;
            p.color = WHITE;
            p.size *= 0.7f;
        } else {
            p.kind = 0;
            const float offset = rng.uniform() * 24.0f - 12.0f;
            const Vector3 hsv = ColorToHSV(color);
            const float sat = std::clamp((0.75f + 0.25f * rng.uniform()) * hsv.y, 0.0f, 1.0f);
            p.color = ColorFromHSV(hsv.x + offset, sat, 1.0f);
        }
        addParticle(pool, p);
    }
}

void ring(ParticlePool& pool, Vector2 center, int count, Color color, float speed, float life, float size) {
    Rng& rng = pool.rng;
    for (int i = 0; i < count; ++i) {
        Particle p;
        const float angle =
            (static_cast<float>(i) + rng.uniform() * 0.6f - 0.3f) * wm::kTau / static_cast<float>(count);
        const float v = speed * (0.92f + 0.16f * rng.uniform());
        p.vel = {std::cos(angle) * v, std::sin(angle) * v};
        p.pos = center;
        p.color = color;
        p.life = p.maxLife = life * (0.8f + 0.4f * rng.uniform());
        p.size = size;
        p.drag = 1.2f;
        p.kind = 0;
        addParticle(pool, p);
    }
}

void updateParticles(ParticlePool& pool, float dt, std::span<const Attractor> attractors, Rectangle bounds) {
    auto& items = pool.items;
    const float left = bounds.x, right = bounds.x + bounds.width;
    const float top = bounds.y, bottom = bounds.y + bounds.height;
    size_t count = items.size();
    size_t i = 0;
    while (i < count) {
        Particle& p = items[i];
        p.life -= dt;
        if (p.life <= 0.0f) {
            // Swap-remove, then look at slot i again: it holds a particle this pass has not touched.
            p = items[count - 1];
            --count;
            continue;
        }
        // Work on locals: the attractor loop would otherwise bounce the velocity through memory.
        float px = p.pos.x, py = p.pos.y, vx = p.vel.x, vy = p.vel.y;
        for (const Attractor& a : attractors) {
            const float fx = a.pos.x - px, fy = a.pos.y - py;
            const float h = fx * fx + fy * fy + 400.0f;
            if (a.radius * a.radius > h) {
                const float k = a.strength / h * dt;
                vx += k * fx - 0.35f * k * fy;
                vy += k * fy + 0.35f * k * fx;
            }
        }
        const float damp = ApproxExpNeg(p.drag * dt);
        vx *= damp;
        vy *= damp;
        px += vx * dt;
        py += vy * dt;
        if (px < left) {
            px = left;
            vx = -0.6f * vx;
        } else if (px > right) {
            px = right;
            vx = -0.6f * vx;
        }
        if (py < top) {
            py = top;
            vy = -0.6f * vy;
        } else if (py > bottom) {
            py = bottom;
            vy = -0.6f * vy;
        }
        p.pos = {px, py};
        p.vel = {vx, vy};
        ++i;
    }
    items.resize(count);
}

void drawParticles(const ParticlePool& pool) {
    for (const Particle& p : pool.items) {
        const float t = p.life / p.maxLife;
        const unsigned char alpha = ClampByte((3.0f - 2.0f * t) * t * t * 255.0f);
        const float speed = std::sqrt(p.vel.x * p.vel.x + p.vel.y * p.vel.y);
        const float len = std::clamp(0.035f * speed, 1.5f, 26.0f);
        Vector2 u{1.0f, 0.0f};
        if (speed > 0.001f) u = {p.vel.x / speed, p.vel.y / speed};
        const float halfLen = (0.4f + 0.6f * t) * len * p.size * 0.5f;
        const Vector2 a{p.pos.x - u.x * halfLen, p.pos.y - u.y * halfLen};
        const Vector2 b{p.pos.x + u.x * halfLen, p.pos.y + u.y * halfLen};
        const float width = (0.5f + 0.5f * t) * p.size * (p.kind == 2 ? 1.6f : 2.2f);
        DrawLineEx(a, b, width, Color{p.color.r, p.color.g, p.color.b, alpha});
        if (p.kind == 2) DrawLineEx(a, b, width * 0.5f, Color{255, 255, 255, alpha});
    }
}

void clearParticles(ParticlePool& pool) { pool.items.clear(); }
