// The per-frame effect steps: thruster rate, black-hole attractors and inflow,
// per-frame grid disturbances and the menu ripples.
#include "fx/emitters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "core/rng.h"
#include "game/game.h"

namespace {

// Each test gets a fresh Game on the Playing screen, with a 1280×720 grid at 40-unit spacing (33
// nodes per row) and a particle generator seeded with 3, so emitted sparks repeat from run to run.
class EmitterTest : public ::testing::Test {
protected:
    void SetUp() override {
        game = std::make_unique<Game>();
        buildGrid(game->grid, 1280, 720, 40);
        game->screen = Screen::Playing;
        game->particles.rng.seed(3);
    }
    // Age decides whether the hole has materialised. The returned reference points into the
    // enemies vector, so a later push_back may invalidate it.
    Enemy& AddHole(Vector2 pos, float age) {
        Enemy e;
        e.kind = EnemyKind::BlackHole;
        e.pos = pos;
        e.radius = 24;
        e.age = age;
        game->match.world.enemies.push_back(e);
        return game->match.world.enemies.back();
    }
    // The sum is zero only while no grid node moves.
    float GridMotion() const {
        float sum = 0;
        for (const GridNode& n : game->grid.nodes) sum += std::fabs(n.vel.x) + std::fabs(n.vel.y);
        return sum;
    }
    std::unique_ptr<Game> game;
};

TEST_F(EmitterTest, ThrusterEmitsAtItsRateThroughTheAccumulator) {
    Player& ship = game->match.world.players[0];
    ship.active = ship.alive = true;
    ship.pos = {600, 400};
    ship.vel = {100, 0};
    // 11 whole particles come out and the remaining 0.5 carries over in the accumulator. Each is
    // placed 9 units behind the ship, at x 591.
    EmitterStep(PresentationOf(*game), 0.1f);  // (90 + 0.25 x 100) x 0.1 = 11.5
    EXPECT_EQ(game->particles.items.size(), 11u);
    EXPECT_NEAR(game->fx.thrusterEmission[0], 0.5f, 1e-4);
    for (const Particle& p : game->particles.items) {
        EXPECT_LT(p.vel.x, 0);  // blown out behind the ship
        EXPECT_NEAR(p.pos.x, 591, 1e-3);
        EXPECT_EQ(p.color.r, 255);  // player 1's flame runs yellow to orange
    }
    // Slow ships and a frozen world emit nothing.
    game->particles.items.clear();
    // A speed of 20 is too slow to emit, and the step after it has a dt of 0.
    ship.vel = {20, 0};
    EmitterStep(PresentationOf(*game), 0.1f);
    ship.vel = {100, 0};
    EmitterStep(PresentationOf(*game), 0);
    EXPECT_TRUE(game->particles.items.empty());
}

TEST_F(EmitterTest, OnlyMaterialisedBlackHolesAttract) {
    AddHole({300, 300}, 2.0f);
    AddHole({900, 300}, 0.2f);
    // A default Enemy is not a black hole, so it is skipped.
    game->match.world.enemies.push_back(Enemy{});  // a wanderer
    std::vector<Attractor> out;
    GatherAttractors(game->match.world.enemies, out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].pos.x, 300);
    // For a radius of 24 the strength is 2500000 × 24 / 20 = 3000000, while the reach stays at
    // 420.
    EXPECT_FLOAT_EQ(out[0].strength, 2500000.0f * 24 / 20);
    EXPECT_EQ(out[0].radius, 420);
}

// Sparks appear 60 to 160 units beyond the rim, between 84 and 184 from the centre. Node 9 × 33 +
// 17 is row 9, column 17, at (680, 360), 40 units right of the hole.
TEST_F(EmitterTest, BlackHolePullsTheGridAndFeedsTwoSparksPerFrame) {
    AddHole({640, 360}, 2.0f);
    EmitterStep(PresentationOf(*game), 1.0f / 60);
    EXPECT_EQ(game->particles.items.size(), 2u);
    for (const Particle& p : game->particles.items) {
        const float d = std::hypot(p.pos.x - 640, p.pos.y - 360);
        EXPECT_GE(d, 24 + 60 - 1e-3f);
        EXPECT_LE(d, 24 + 160 + 1e-3f);
    }
    // The node 40 units right of the hole is pulled toward it.
    EXPECT_LT(game->grid.nodes[9 * 33 + 17].vel.x, 0);
}

TEST_F(EmitterTest, MenuRipplesOnlyOnTheMenu) {
    game->screen = Screen::Playing;
    // 200 steps of 0.05 s make 10 s in which the Playing screen leaves the grid still.
    for (int i = 0; i < 200; ++i) ParticleStep(PresentationOf(*game), 0.05f);
    EXPECT_EQ(GridMotion(), 0);
    game->screen = Screen::Menu;
    for (int i = 0; i < 200; ++i) ParticleStep(PresentationOf(*game), 0.05f);  // about 12 ripples expected
    EXPECT_GT(GridMotion(), 0);
}

}  // namespace
