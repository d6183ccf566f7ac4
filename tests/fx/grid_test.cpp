// The spring grid: layout, kicks, sub-stepping, the displacement cap and the hue easing.
#include "fx/grid.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Each test gets a fresh 1280 by 720 grid with spacing 40. That gives 1280/40 + 1 = 33 columns and
// 720/40 + 1 = 19 rows, so nodes sit on both edges.
class GridTest : public ::testing::Test {
protected:
    void SetUp() override { buildGrid(grid, 1280, 720, 40); }
    // Nodes are stored row-major, so node (i, j) is at index i * cols + j. For example, (2, 3) is
    // index 69 and rests at (3*40, 2*40) = (120, 80).
    GridNode& at(int i, int j) { return grid.nodes[static_cast<size_t>(i * grid.cols + j)]; }
    bool isBorder(int i, int j) const { return i == 0 || j == 0 || i == grid.rows - 1 || j == grid.cols - 1; }
    Grid grid;
};

// The last node, (18, 32), rests exactly on the far corner (1280, 720). This shows the spacing
// divides the arena with no remainder.
TEST_F(GridTest, LayoutIs33By19RowMajor) {
    EXPECT_EQ(grid.cols, 33);
    EXPECT_EQ(grid.rows, 19);
    ASSERT_EQ(grid.nodes.size(), 33u * 19u);
    EXPECT_EQ(at(18, 32).rest.x, 1280);
    EXPECT_EQ(at(18, 32).rest.y, 720);
    EXPECT_EQ(at(2, 3).rest.x, 120);
    EXPECT_EQ(at(2, 3).rest.y, 80);
}

// Both kicks have radius 5000, so they reach every node. The border ring must still end with
// exactly zero displacement and velocity after 20 steps.
TEST_F(GridTest, KicksCoveringTheArenaNeverMoveBorderNodes) {
    gridImpulse(grid, {640, 360}, 50000, 5000);
    gridPush(grid, {640, 360}, {300, -200}, 5000);
    for (int step = 0; step < 20; ++step) updateGrid(grid, 1.0f / 60);
    int moved = 0;
    for (int i = 0; i < grid.rows; ++i) {
        for (int j = 0; j < grid.cols; ++j) {
            const GridNode& n = at(i, j);
            if (isBorder(i, j)) {
                EXPECT_EQ(n.disp.x, 0);
                EXPECT_EQ(n.disp.y, 0);
                EXPECT_EQ(n.vel.x, 0);
                EXPECT_EQ(n.vel.y, 0);
            } else if (n.disp.x != 0 || n.disp.y != 0) {
                ++moved;
            }
        }
    }
    // The interior has 31 * 17 = 527 nodes, and at least 400 of them must have moved.
    EXPECT_GT(moved, 400);
}

// Node (5, 10) rests at (400, 200), the exact centre of the kick.
TEST_F(GridTest, KickCentredOnANodeStillMovesItAndAPushGivesTheFullVector) {
    gridImpulse(grid, {400, 200}, 1000, 100);
    // Centred exactly: v = 0, so the node itself gets no radial direction but no NaN either.
    EXPECT_FALSE(std::isnan(at(5, 10).vel.x));
    // Its neighbour 40 units to the right is pushed away (positive x).
    const float d = 40 + 1;
    // The expected value uses distance plus one in the divisor and a linear falloff: 40 * (1 -
    // 41/100) * 1000 / 41, which is about 575.6.
    EXPECT_NEAR(at(5, 11).vel.x, 40 * (1 - d / 100) * 1000 / d, 1e-3);
    EXPECT_NEAR(at(5, 11).vel.y, 0, 1e-6);
    // A pull moves the neighbour toward the centre.
    Grid pull;
    // A separate grid keeps the pull's result apart from the velocity the push already gave the
    // first grid.
    buildGrid(pull, 1280, 720, 40);
    gridImpulse(pull, {400, 200}, -1000, 100);
    EXPECT_LT(pull.nodes[5 * 33 + 11].vel.x, 0);

    // The impulse left the centre node with no velocity. Its velocity after the push therefore
    // equals the push vector, so a push works at full strength at distance zero.
    gridPush(grid, {400, 200}, {7, -3}, 100);
    EXPECT_NEAR(at(5, 10).vel.x, 7, 1e-5);
    EXPECT_NEAR(at(5, 10).vel.y, -3, 1e-5);
}

// With radius 50, only the four side neighbours at distance 40 fall inside. The diagonal
// neighbours at about 56.6 do not.
TEST_F(GridTest, KicksTouchOnlyNodesInsideTheRadius) {
    gridImpulse(grid, {400, 200}, 1000, 50);
    int touched = 0;
    for (const GridNode& n : grid.nodes) touched += (n.vel.x != 0 || n.vel.y != 0);
    EXPECT_EQ(touched, 4);  // the four neighbours at 40; the centre node has v = 0
}

TEST_F(GridTest, SubStepCountFollowsTheFrameTime) {
    struct Case {
        float dt;
        int steps;
    };
    // Every case fits ceil(dt * 120) with at least one step. For example, 0.05 * 120 = 6, 1/15
    // gives 8, and even dt 0 runs one step.
    const Case cases[] = {{0.05f, 6}, {1.0f / 60, 2}, {1.0f / 120, 1}, {1.0f / 15, 8}, {0.001f, 1}, {0.0f, 1}};
    for (const Case& c : cases) EXPECT_EQ(updateGrid(grid, c.dt), c.steps) << c.dt;
}

// A zero frame time still runs one sub-step, but that step must move nothing.
TEST_F(GridTest, ZeroFrameTimeLeavesTheMeshStill) {
    at(5, 5).vel = {100, 50};
    at(5, 5).disp = {3, 4};
    updateGrid(grid, 0);
    EXPECT_EQ(at(5, 5).vel.x, 100);
    EXPECT_EQ(at(5, 5).disp.x, 3);
    EXPECT_EQ(at(5, 5).disp.y, 4);
}

TEST_F(GridTest, NoNodeIsDisplacedBeyondTheLimit) {
    gridImpulse(grid, {640, 360}, 1e7f, 600);
    gridPush(grid, {300, 300}, {1e6f, 1e6f}, 300);
    for (int step = 0; step < 30; ++step) {
        updateGrid(grid, 1.0f / 30);
        // The cap is checked after every frame, not just at the end: at most 44 units from rest,
        // with a small float tolerance.
        for (const GridNode& n : grid.nodes) EXPECT_LE(std::hypot(n.disp.x, n.disp.y), 44.0f + 1e-3f);
    }
}

TEST_F(GridTest, SpringsSettleBackToRest) {
    gridImpulse(grid, {640, 360}, 3000, 400);
    // 600 frames at 1/60 s is ten seconds, long enough for every node to fall within 0.05 units of
    // rest.
    for (int step = 0; step < 600; ++step) updateGrid(grid, 1.0f / 60);
    for (const GridNode& n : grid.nodes) EXPECT_LT(std::hypot(n.disp.x, n.disp.y), 0.05f);
}

TEST(GridHue, EasesTheShortWayRound) {
    struct Case {
        float from, target, dt, want;
    };
    // The cases fit an easing factor of 1.5 * dt, capped at 1. For 350 to 10 the short way is +20,
    // and 0.15 * 20 = 3 gives 353. For 100 to 200, dt 1 gives factor 1.5, which is capped, so the
    // hue lands on 200.
    const Case cases[] = {
        {350, 10, 0.1f, 353},  // up through 0, not down through 180
        {10, 350, 0.1f, 7},
        {100, 200, 0.1f, 115},
        {100, 200, 1.0f, 200},  // the factor caps at 1
    };
    for (const Case& c : cases) {
        Grid g;
        g.hue = c.from;
        easeGridHue(g, c.target, c.dt);
        EXPECT_NEAR(g.hue, c.want, 1e-3) << c.from << " -> " << c.target;
    }
}

TEST(GridHue, ColoursFollowTheDisplayedHueAndResetToDefaults) {
    Grid g;
    g.hue = 120;
    // The target equals the current hue, so the hue stays at 120 and the colours are derived from
    // it.
    easeGridHue(g, 120, 0.016f);
    const Color hot = ColorFromHSV(120, 0.62f, 1);
    const Color base = ColorFromHSV(120, 0.75f, 1);
    EXPECT_EQ(g.hotColor.g, hot.g);
    EXPECT_EQ(g.hotColor.r, hot.r);
    // The base colour is the 0.75-saturation colour with each channel scaled by 0.28 and
    // truncated. Alpha stays 255.
    EXPECT_EQ(g.baseColor.g, static_cast<unsigned char>(base.g * 0.28f));
    EXPECT_EQ(g.baseColor.r, static_cast<unsigned char>(base.r * 0.28f));
    EXPECT_EQ(g.baseColor.a, 255);
    resetGridColors(g);
    EXPECT_EQ(g.baseColor.b, 70);
    EXPECT_EQ(g.hotColor.g, 110);
}

}  // namespace
