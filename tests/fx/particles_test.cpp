// The particle pool: recycling when full, swap removal, border bounce, spawn shapes.
#include "fx/particles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <span>
#include <vector>

#include "core/rng.h"

namespace {

// The arena rectangle is the bounce boundary for every update in this file.
constexpr Rectangle kArena{0, 0, 1280, 720};

// The particle sits at height 100 and moves only along x. Its x position doubles as its identity
// in the pool tests.
Particle Make(float x, float life, float vx = 0) {
    Particle p;
    p.pos = {x, 100};
    p.vel = {vx, 0};
    p.life = p.maxLife = life;
    p.color = {10, 20, 30, 255};
    return p;
}

TEST(ParticlePool, StorageIsReservedOnceForTheHardCapacity) {
    ParticlePool pool;
    // The data pointer is taken before any add. It must still match after kMaxParticles + 500
    // adds, so the full capacity is reserved when the pool is built and never reallocated.
    const Particle* data = pool.items.data();
    for (int i = 0; i < kMaxParticles + 500; ++i) addParticle(pool, Make(static_cast<float>(i), 1));
    EXPECT_EQ(pool.items.size(), static_cast<size_t>(kMaxParticles));
    EXPECT_EQ(pool.items.data(), data);
}

// Each slot i holds x == i. The newcomer, marked x = -5, must take exactly one slot, and every
// other slot must keep its own x.
TEST(ParticlePool, AddingToAFullPoolReplacesExactlyOneParticle) {
    ParticlePool pool;
    for (int i = 0; i < kMaxParticles; ++i) addParticle(pool, Make(static_cast<float>(i), 1));
    addParticle(pool, Make(-5, 9));
    ASSERT_EQ(pool.items.size(), static_cast<size_t>(kMaxParticles));
    int replaced = 0, changedOthers = 0;
    for (int i = 0; i < kMaxParticles; ++i) {
        if (pool.items[i].pos.x == -5)
            ++replaced;
        else if (pool.items[i].pos.x != static_cast<float>(i))
            ++changedOthers;
    }
    EXPECT_EQ(replaced, 1);
    EXPECT_EQ(changedOthers, 0);
}

TEST(ParticlePool, DeadParticlesAreSwappedOutAndTheMovedOneIsStillUpdated) {
    ParticlePool pool;
    addParticle(pool, Make(10, 0.05f));   // dies this step
    addParticle(pool, Make(20, 1, 100));  // survives
    addParticle(pool, Make(30, 0.01f));   // last; dies too, must not be moved or kept
    addParticle(pool, Make(40, 1, 100));  // moved into slot 0, must still move exactly once
    // Trace: slot 0 dies, and x40 is swapped into it and updated there to x50. Then x20 moves to
    // 30. Finally x30, now last, dies and is simply popped. That leaves {50, 30}.
    updateParticles(pool, 0.1f, {}, kArena);
    ASSERT_EQ(pool.items.size(), 2u);
    std::set<int> xs;
    for (const Particle& p : pool.items) {
        EXPECT_NEAR(p.life, 0.9f, 1e-6);
        xs.insert(static_cast<int>(std::lround(p.pos.x)));
    }
    // Both survivors moved by one step of 0.1 s at 100 units/s (drag 0).
    EXPECT_EQ(xs, (std::set<int>{30, 50}));
}

// On a border hit, the position is clamped to the edge and that velocity component is reversed and
// scaled by 0.6. For example, 5 - 100 * 0.1 = -5 clamps to 0 and -100 becomes 60. In the last case
// only y bounces: x goes 600 + 2 = 602 and y 725 clamps to 720.
TEST(ParticlePool, BorderBounceKeepsParticlesInsideAndLosesFortyPercent) {
    struct Case {
        Vector2 pos, vel;
        Vector2 wantPos, wantVel;
    };
    const Case cases[] = {
        {{5, 300}, {-100, 0}, {0, 300}, {60, 0}},
        {{1275, 300}, {100, 0}, {1280, 300}, {-60, 0}},
        {{600, 5}, {0, -100}, {600, 0}, {0, 60}},
        {{600, 715}, {20, 100}, {602, 720}, {20, -60}},
    };
    for (const Case& c : cases) {
        ParticlePool pool;
        Particle p = Make(0, 1);
        p.pos = c.pos;
        p.vel = c.vel;
        addParticle(pool, p);
        updateParticles(pool, 0.1f, {}, kArena);
        const Particle& q = pool.items[0];
        EXPECT_NEAR(q.pos.x, c.wantPos.x, 1e-3);
        EXPECT_NEAR(q.pos.y, c.wantPos.y, 1e-3);
        EXPECT_NEAR(q.vel.x, c.wantVel.x, 1e-3);
        EXPECT_NEAR(q.vel.y, c.wantVel.y, 1e-3);
    }
}

TEST(ParticlePool, AttractorPullsWithASwirlOnlyInsideItsRadius) {
    ParticlePool pool;
    addParticle(pool, Make(100, 1));  // at (100, 100), 100 units left of the hole
    addParticle(pool, Make(900, 1));  // far outside the radius
    const Attractor hole{{200, 100}, 1000000, 420};
    updateParticles(pool, 0.01f, std::span(&hole, 1), kArena);
    // The offset to the hole is (100, 0), so h = 100² + 400 = 10400. The radius squared, 176400,
    // is larger, so the particle is inside. k = 1e6 / 10400 * 0.01, about 0.96, giving x ≈ 96.2
    // and a swirl y ≈ 33.7.
    const float h = 100 * 100 + 400;
    const float k = 1000000 / h * 0.01f;
    EXPECT_NEAR(pool.items[0].vel.x, k * 100, 1e-3);
    EXPECT_NEAR(pool.items[0].vel.y, 0.35f * k * 100, 1e-3);
    // The particle at x 900 is 700 away: h = 490400 exceeds 176400, so it is untouched.
    EXPECT_EQ(pool.items[1].vel.x, 0);
    EXPECT_EQ(pool.items[1].vel.y, 0);
}

// The update as the rule reads, step by step, with branches and std::exp.
void ReferenceUpdate(std::vector<Particle>& items, float dt, std::span<const Attractor> attractors) {
    // The index only advances for survivors. A particle swapped into a dead slot is therefore
    // updated in the same pass, exactly once.
    for (size_t i = 0; i < items.size();) {
        Particle& p = items[i];
        p.life -= dt;
        if (p.life <= 0) {
            // When the dead particle is the last one, this assigns it to itself and the pop
            // removes it.
            p = items.back();
            items.pop_back();
            continue;
        }
        for (const Attractor& a : attractors) {
            const Vector2 f{a.pos.x - p.pos.x, a.pos.y - p.pos.y};
            // Adding 400 (20²) keeps h at or above 400, so a particle on top of the hole never
            // divides by zero.
            const float h = f.x * f.x + f.y * f.y + 400;
            // Because the radius is compared against the softened h, the real reach is sqrt(420² -
            // 400), about 419.5 units.
            if (a.radius * a.radius > h) {
                const float k = a.strength / h * dt;
                // The 0.35 term adds a push along the perpendicular (-f.y, f.x), which makes
                // particles swirl around the hole instead of falling straight in.
                p.vel.x += k * f.x + 0.35f * k * -f.y;
                p.vel.y += k * f.y + 0.35f * k * f.x;
            }
        }
        // Exponential damping makes drag depend on elapsed time rather than on how many steps it
        // is split into.
        const float damp = std::exp(-p.drag * dt);
        p.vel = {p.vel.x * damp, p.vel.y * damp};
        p.pos = {p.pos.x + p.vel.x * dt, p.pos.y + p.vel.y * dt};
        // x and y bounce independently, so a corner hit clamps and reverses both components.
        if (p.pos.x < 0) {
            p.pos.x = 0;
            p.vel.x *= -0.6f;
        } else if (p.pos.x > 1280) {
            p.pos.x = 1280;
            p.vel.x *= -0.6f;
        }
        if (p.pos.y < 0) {
            p.pos.y = 0;
            p.vel.y *= -0.6f;
        } else if (p.pos.y > 720) {
            p.pos.y = 720;
            p.vel.y *= -0.6f;
        }
        ++i;
    }
}

// A crowded pool under three black holes for a second of frames: the same particles
// in the same slots as the rule gives, on both sides of every radius and border.
TEST(ParticlePool, UpdateFollowsTheRuleOverManyFrames) {
    Rng rng;
    // A fixed seed gives the same 3000 starting particles on every run.
    rng.seed(99);
    auto in = [&](float lo, float hi) { return lo + (hi - lo) * rng.uniform(); };
    ParticlePool pool;
    for (int i = 0; i < 3000; ++i) {
        Particle p;
        // Positions reach 20 units beyond every edge, so the first frame already exercises each
        // bounce branch.
        p.pos = {in(-20, 1300), in(-20, 740)};
        p.vel = {in(-900, 900), in(-900, 900)};
        // Lives run from 0.01 to 1.2 s against one second of frames. Many particles die along the
        // way and the swap removals are tested, yet over 500 must survive.
        p.life = p.maxLife = in(0.01f, 1.2f);
        p.drag = in(0, 4);
        p.size = static_cast<float>(i);  // names the particle
        addParticle(pool, p);
    }
    // The reference copy is taken after spawning, so both sides start identical.
    std::vector<Particle> want = pool.items;
    // The third hole has radius 30, so 30² > h only within sqrt(900 - 400), about 22.4 units. That
    // gives a case on both sides of a tiny radius.
    const Attractor holes[3] = {{{300, 200}, 2500000, 420}, {{900, 500}, 3750000, 420}, {{640, 360}, 1000, 30}};
    for (int frame = 0; frame < 60; ++frame) {
        updateParticles(pool, 1.0f / 60.0f, holes, kArena);
        ReferenceUpdate(want, 1.0f / 60.0f, holes);
    }
    ASSERT_EQ(pool.items.size(), want.size());
    ASSERT_GT(want.size(), 500u);
    for (size_t i = 0; i < want.size(); ++i) {
        const Particle& got = pool.items[i];
        // A mismatched slot stops the test here rather than comparing unrelated particles field by
        // field.
        ASSERT_EQ(got.size, want[i].size) << "slot " << i;
        // Life only ever has dt subtracted, the same way on both sides, so it must match exactly.
        EXPECT_EQ(got.life, want[i].life);
        // The drag's e^-x is a series within 3e-5 of std::exp, compounded over the frames.
        const float tolerance = 2e-3f * (1 + std::fabs(want[i].vel.x) + std::fabs(want[i].vel.y));
        EXPECT_NEAR(got.vel.x, want[i].vel.x, tolerance) << "slot " << i;
        EXPECT_NEAR(got.vel.y, want[i].vel.y, tolerance) << "slot " << i;
        EXPECT_NEAR(got.pos.x, want[i].pos.x, 0.05f) << "slot " << i;
        EXPECT_NEAR(got.pos.y, want[i].pos.y, 0.05f) << "slot " << i;
    }
}

TEST(ParticleSpawn, NonPositiveCountsAddNothing) {
    ParticlePool pool;
    // Zero and negative counts are both tried, for both spawn shapes.
    for (int count : {0, -3}) {
        burst(pool, {1, 1}, count, WHITE, 10, 20, 1, 1);
        ring(pool, {1, 1}, count, WHITE, 10, 1, 1);
    }
    EXPECT_TRUE(pool.items.empty());
}

TEST(ParticleSpawn, BurstStaysNearTheCentreWithinTheVariationRanges) {
    ParticlePool pool;
    pool.rng.seed(42);
    // Speeds must lie in [90 * 0.35, 520 * 1.4] = [31.5, 728]. Lives must lie in [0.4675, 1.0625]
    // and equal maxLife, and drag must lie in [1.4, 2.6].
    burst(pool, {640, 360}, 500, Color{255, 50, 190, 255}, 90, 520, 0.85f, 1);
    ASSERT_EQ(pool.items.size(), 500u);
    int white = 0;
    for (const Particle& p : pool.items) {
        EXPECT_LE(std::hypot(p.pos.x - 640, p.pos.y - 360), 3.0f + 1e-4f);
        const float speed = std::hypot(p.vel.x, p.vel.y);
        EXPECT_GE(speed, 90 * 0.35f - 1e-3f);
        EXPECT_LE(speed, 520 * 1.4f + 1e-3f);
        EXPECT_GE(p.life, 0.85f * 0.55f - 1e-5f);
        EXPECT_LE(p.life, 0.85f * 1.25f + 1e-5f);
        EXPECT_EQ(p.life, p.maxLife);
        EXPECT_GE(p.drag, 1.4f);
        EXPECT_LE(p.drag, 2.6f);
        if (p.kind == 2) {
            ++white;
            EXPECT_EQ(p.color.r, 255);
            EXPECT_EQ(p.color.g, 255);
        } else {
            // Hue within 12 degrees of the magenta source, value forced to full.
            const Vector3 hsv = ColorToHSV(p.color);
            // std::remainder wraps the hue difference into -180..180, so hues of 355 and 5 count
            // as 10 apart.
            const float d = std::fabs(std::remainder(hsv.x - ColorToHSV(Color{255, 50, 190, 255}).x, 360.0f));
            EXPECT_LE(d, 12.5f);
            EXPECT_NEAR(hsv.z, 1.0f, 0.01f);
        }
    }
    // About 18 percent white-core sparks.
    EXPECT_GT(white, 50);
    EXPECT_LT(white, 140);
}

TEST(ParticleSpawn, RingSpreadsEvenlyAroundTheCircle) {
    ParticlePool pool;
    pool.rng.seed(7);
    // The last argument, 1.2, is expected to set both drag and size on every ring particle.
    ring(pool, {100, 100}, 8, Color{1, 2, 3, 255}, 500, 1, 1.2f);
    ASSERT_EQ(pool.items.size(), 8u);
    for (int i = 0; i < 8; ++i) {
        const Particle& p = pool.items[i];
        const float angle = std::atan2(p.vel.y, p.vel.x);
        const float want = static_cast<float>(i) * 2 * PI / 8;
        // Slot i's direction must lie within 0.3 of the 45-degree spacing (13.5 degrees) of i * 45
        // degrees. Wrapping by 2π lets atan2's -π..π result compare correctly.
        EXPECT_LE(std::fabs(std::remainder(angle - want, 2 * PI)), 0.3f * 2 * PI / 8 + 1e-4f);
        EXPECT_NEAR(std::hypot(p.vel.x, p.vel.y), 500, 500 * 0.081f);
        EXPECT_EQ(p.pos.x, 100);
        EXPECT_EQ(p.drag, 1.2f);
        EXPECT_EQ(p.size, 1.2f);
    }
}

TEST(ParticlePool, ClearEmptiesButKeepsTheStorage) {
    ParticlePool pool;
    burst(pool, {1, 1}, 100, WHITE, 1, 2, 1, 1);
    clearParticles(pool);
    EXPECT_TRUE(pool.items.empty());
    // Clearing must not release the reserved capacity.
    EXPECT_GE(pool.items.capacity(), static_cast<size_t>(kMaxParticles));
}

}  // namespace
