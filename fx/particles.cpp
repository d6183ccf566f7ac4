// The particle pool. Every random value comes from the pool's own generator, never the
// match's, so the effects cannot change a match.
#include "fx/particles.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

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
    ++pool.added;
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

namespace {

struct Bounds {
    float left, right, top, bottom;
};

// Bounces one axis: below lo or (else) above hi clamps the position and reverses
// 60 % of the velocity.
void Bounce(float& pos, float& vel, float lo, float hi) {
    if (pos < lo) {
        pos = lo;
        vel = -0.6f * vel;
    } else if (pos > hi) {
        pos = hi;
        vel = -0.6f * vel;
    }
}

// One particle's attraction, drag, move and bounce.
void MoveParticle(Particle& p, float dt, std::span<const Attractor> attractors, const Bounds& b) {
    // Work on locals: the attractor loop would otherwise bounce the velocity through memory.
    float px = p.pos.x, py = p.pos.y, vx = p.vel.x, vy = p.vel.y;
    for (const Attractor& a : attractors) {
        const float fx = a.pos.x - px, fy = a.pos.y - py;
        const float h = fx * fx + fy * fy + 400.0f;
        // Sparks lie on both sides of the radius in no order, so a branch here is
        // mispredicted about every other particle; a pull times zero outside costs less.
        const float inside = static_cast<float>(a.radius * a.radius > h);
        const float k = a.strength / h * dt * inside;
        vx += k * fx - 0.35f * k * fy;
        vy += k * fy + 0.35f * k * fx;
    }
    const float damp = ApproxExpNeg(p.drag * dt);
    vx *= damp;
    vy *= damp;
    px += vx * dt;
    py += vy * dt;
    Bounce(px, vx, b.left, b.right);
    Bounce(py, vy, b.top, b.bottom);
    p.pos = {px, py};
    p.vel = {vx, vy};
}

#if defined(__SSE2__)

__m128 Select(__m128 mask, __m128 a, __m128 b) { return _mm_or_ps(_mm_and_ps(mask, a), _mm_andnot_ps(mask, b)); }

// Bounce on four lanes.
void Bounce(__m128& pos, __m128& vel, float lo, float hi) {
    const __m128 below = _mm_cmplt_ps(pos, _mm_set1_ps(lo));
    const __m128 above = _mm_andnot_ps(below, _mm_cmpgt_ps(pos, _mm_set1_ps(hi)));
    pos = Select(below, _mm_set1_ps(lo), Select(above, _mm_set1_ps(hi), pos));
    vel = Select(_mm_or_ps(below, above), _mm_mul_ps(_mm_set1_ps(-0.6f), vel), vel);
}

// MoveParticle on four particles at once, operation for operation the same, so
// each lane rounds exactly as the single-particle code does.
void MoveFour(Particle* p, float dt, std::span<const Attractor> attractors, const Bounds& b) {
    // pos and vel are adjacent: one load per particle, transposed to x, y, vx, vy lanes.
    __m128 px = _mm_loadu_ps(&p[0].pos.x), py = _mm_loadu_ps(&p[1].pos.x);
    __m128 vx = _mm_loadu_ps(&p[2].pos.x), vy = _mm_loadu_ps(&p[3].pos.x);
    _MM_TRANSPOSE4_PS(px, py, vx, vy);
    const __m128 t = _mm_set1_ps(dt);
    for (const Attractor& a : attractors) {
        const __m128 fx = _mm_sub_ps(_mm_set1_ps(a.pos.x), px), fy = _mm_sub_ps(_mm_set1_ps(a.pos.y), py);
        const __m128 h = _mm_add_ps(_mm_add_ps(_mm_mul_ps(fx, fx), _mm_mul_ps(fy, fy)), _mm_set1_ps(400.0f));
        const __m128 inside = _mm_and_ps(_mm_cmplt_ps(h, _mm_set1_ps(a.radius * a.radius)), _mm_set1_ps(1.0f));
        const __m128 k = _mm_mul_ps(_mm_mul_ps(_mm_div_ps(_mm_set1_ps(a.strength), h), t), inside);
        const __m128 swirl = _mm_mul_ps(_mm_set1_ps(0.35f), k);
        vx = _mm_add_ps(vx, _mm_sub_ps(_mm_mul_ps(k, fx), _mm_mul_ps(swirl, fy)));
        vy = _mm_add_ps(vy, _mm_add_ps(_mm_mul_ps(k, fy), _mm_mul_ps(swirl, fx)));
    }
    const __m128 x = _mm_mul_ps(_mm_set_ps(p[3].drag, p[2].drag, p[1].drag, p[0].drag), t);
    __m128 damp;
    if (_mm_movemask_ps(_mm_cmplt_ps(x, _mm_set1_ps(0.5f))) == 0xF) {
        __m128 s = _mm_sub_ps(_mm_set1_ps(1.0f / 24.0f), _mm_mul_ps(x, _mm_set1_ps(1.0f / 120.0f)));
        s = _mm_sub_ps(_mm_set1_ps(1.0f / 6.0f), _mm_mul_ps(x, s));
        s = _mm_sub_ps(_mm_set1_ps(0.5f), _mm_mul_ps(x, s));
        s = _mm_sub_ps(_mm_set1_ps(1.0f), _mm_mul_ps(x, s));
        damp = _mm_sub_ps(_mm_set1_ps(1.0f), _mm_mul_ps(x, s));
    } else {
        alignas(16) float lanes[4];
        _mm_store_ps(lanes, x);
        damp = _mm_set_ps(ApproxExpNeg(lanes[3]), ApproxExpNeg(lanes[2]), ApproxExpNeg(lanes[1]),
                          ApproxExpNeg(lanes[0]));
    }
    vx = _mm_mul_ps(vx, damp);
    vy = _mm_mul_ps(vy, damp);
    px = _mm_add_ps(px, _mm_mul_ps(vx, t));
    py = _mm_add_ps(py, _mm_mul_ps(vy, t));
    Bounce(px, vx, b.left, b.right);
    Bounce(py, vy, b.top, b.bottom);
    _MM_TRANSPOSE4_PS(px, py, vx, vy);
    _mm_storeu_ps(&p[0].pos.x, px);
    _mm_storeu_ps(&p[1].pos.x, py);
    _mm_storeu_ps(&p[2].pos.x, vx);
    _mm_storeu_ps(&p[3].pos.x, vy);
}

#endif

}  // namespace

void updateParticles(ParticlePool& pool, float dt, std::span<const Attractor> attractors, Rectangle bounds) {
    auto& items = pool.items;
    attractors = attractors.first(std::min(attractors.size(), kMaxAttractors));
    // Ageing first: each particle dies or moves independently of the others, so the
    // removals can run ahead of the movement without changing either.
    size_t count = items.size();
    for (size_t i = 0; i < count;) {
        Particle& p = items[i];
        p.life -= dt;
        if (p.life <= 0.0f) {
            // Swap-remove, then look at slot i again: it holds a particle this pass has not touched.
            p = items[count - 1];
            --count;
            continue;
        }
        ++i;
    }
    items.resize(count);

    const Bounds b{bounds.x, bounds.x + bounds.width, bounds.y, bounds.y + bounds.height};
    size_t i = 0;
#if defined(__SSE2__)
    static_assert(offsetof(Particle, vel) == offsetof(Particle, pos) + 2 * sizeof(float));
    for (; i + 4 <= count; i += 4) MoveFour(&items[i], dt, attractors, b);
#endif
    for (; i < count; ++i) MoveParticle(items[i], dt, attractors, b);
}

void drawParticles(const ParticlePool& pool, float flareLevel) {
    const float flareShown = 1.0f - (1.0f - kFlareParticleFloor) * (1.0f - std::clamp(flareLevel, 0.0f, 1.0f));
    for (const Particle& p : pool.items) {
        const float t = p.life / p.maxLife;
        const bool whiteCore = (p.kind & ~kFlareParticle) == 2;
        const float shown = (p.kind & kFlareParticle) != 0 ? flareShown : 1.0f;
        const unsigned char alpha = ClampByte((3.0f - 2.0f * t) * t * t * 255.0f * shown);
        const float speed = std::sqrt(p.vel.x * p.vel.x + p.vel.y * p.vel.y);
        const float len = std::clamp(0.035f * speed, 1.5f, 26.0f);
        Vector2 u{1.0f, 0.0f};
        if (speed > 0.001f) u = {p.vel.x / speed, p.vel.y / speed};
        const float halfLen = (0.4f + 0.6f * t) * len * p.size * 0.5f;
        const Vector2 a{p.pos.x - u.x * halfLen, p.pos.y - u.y * halfLen};
        const Vector2 b{p.pos.x + u.x * halfLen, p.pos.y + u.y * halfLen};
        const float width = (0.5f + 0.5f * t) * p.size * (whiteCore ? 1.6f : 2.2f);
        DrawLineEx(a, b, width, Color{p.color.r, p.color.g, p.color.b, alpha});
        if (whiteCore) DrawLineEx(a, b, width * 0.5f, Color{255, 255, 255, alpha});
    }
}

void markFlareParticles(ParticlePool& pool, size_t from) {
    for (size_t i = from; i < pool.items.size(); ++i) pool.items[i].kind |= kFlareParticle;
}

void clearParticles(ParticlePool& pool) { pool.items.clear(); }
