// A full frame in the stress scene (30000 particles, the grid, 60 enemies, 700
// bullets, a boss, the HUD): CPU milliseconds to submit DrawFrame plus the
// post-processing chain, median and p90, the whole frame including the buffer
// swap, and heap allocations per frame after warm-up (target: none).
//
// Usage: bench_frame_stress [frames]   (needs a display; Xvfb works)
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "core/rng.h"
#include "fx/emitters.h"
#include "game/game.h"
#include "persist/preferences.h"
#include "render/postfx.h"
#include "platform/render_stats.h"
#include "render/draw_frame.h"
#include "ui/menu.h"
#include "ui/screen.h"
#include "world/level.h"

#include "bench_random.h"
#include "bench_util.h"
#include "bench_window.h"

namespace {

// Game time per frame: the intro below advances by it, and so does each drawn frame, 60 of them
// per game second.
constexpr float kStep = 1.0f / 60.0f;

// Builds the stress scene on a co-op game at level 4, then swaps the live enemies and bullets for
// fixed-seed sets and fills the particle pool, so every run draws the same content.
void BuildScene(Game& game) {
    game.run.godMode = true;
    game.run.automated = true;
    buildGrid(game.grid, 1280, 720, 40);
    game.StartGame(GameMode::Coop, NetRole::None);
    startLevel(game.match.world, 4);
    PlayerInput idle[2] = {};
    // 240 steps of 1/60 s are 4 s of game time with idle input for both players.
    for (int i = 0; i < 240; ++i) {  // through the intro until the boss is on the field
        game.clock += kStep;
        game.Update(kStep, idle);
    }
    // A fixed seed keeps enemy places, bullet paths and burst centres the same from run to run.
    Rng rng;
    rng.seed(99);
    game.match.world.enemies.clear();
    for (int i = 0; i < 60; ++i) {
        // Cycling `i % kEnemyKindCount` puts every kind on the field, each about 60 /
        // kEnemyKindCount times.
        const EnemyKind kind = static_cast<EnemyKind>(i % kEnemyKindCount);
        const EnemyKindInfo& info = kEnemyKinds[static_cast<int>(kind)];
        Enemy e;
        e.kind = kind;
        e.pos = {RandomIn(rng, 40, 1240), RandomIn(rng, 40, 680)};
        e.radius = info.radius;
        e.color = info.color;
        // Two ages are drawn: 12 of the 60 enemies (every fifth) at 0.3, the rest at 2.0.
        e.age = i % 5 == 0 ? 0.3f : 2.0f;
        e.angle = RandomIn(rng, 0, 6.28f);
        game.match.world.enemies.push_back(e);
    }
    game.match.world.bullets.clear();
    for (int i = 0; i < 700; ++i) {
        EnemyBullet b;
        b.pos = {RandomIn(rng, 0, 1280), RandomIn(rng, 0, 720)};
        b.vel = {RandomIn(rng, -200, 200), RandomIn(rng, -200, 200)};
        // Every tenth bullet, 70 of the 700, is the larger kind 2 with radius 9; the rest are kind
        // 0 with radius 6.
        b.radius = i % 10 == 0 ? 9 : 6;
        b.kind = i % 10 == 0 ? 2 : 0;
        b.age = 1;
        b.life = 7;
        game.match.world.bullets.push_back(b);
    }
    clearParticles(game.particles);
    // Bursts of 500 particles are added until the pool's size reaches kMaxParticles.
    while (game.particles.items.size() < static_cast<size_t>(kMaxParticles)) {
        burst(game.particles, {RandomIn(rng, 100, 1180), RandomIn(rng, 100, 620)}, 500, Color{255, 120, 60, 255}, 90, 900, 1.6f,
              1.3f);
    }
    // All particles are set to 70% of their full life, so none expire during the measured frames.
    for (Particle& p : game.particles.items) p.life = p.maxLife * 0.7f;
    gridImpulse(game.grid, {640, 360}, 2600, 900);
    // Twenty grid updates after the impulse leave the grid displaced when it is drawn.
    for (int i = 0; i < 20; ++i) updateGrid(game.grid, kStep);
    addFloatingText(game.floatingTexts, "X12", {300, 200}, 26, Color{255, 215, 80, 255}, 0.9f);
    addFloatingText(game.floatingTexts, "+1250", {800, 300}, 14, Color{225, 235, 255, 229}, 0.7f);
}

// Sorts its own copy and takes index floor(q·(n−1)). For 270 samples at q = 0.9 that is 0.9·269 =
// 242.1, so index 242. It needs a non-empty vector; main always supplies at least 10 samples.
double Percentile(std::vector<double> v, double q) {
    std::sort(v.begin(), v.end());
    return v[static_cast<size_t>(q * static_cast<double>(v.size() - 1))];
}

}  // namespace

int main(int argc, char** argv) {
    // At least 40 frames, so `measured = frames - kWarmUp` is never below 10.
    const int frames = argc > 1 ? std::max(40, std::atoi(argv[1])) : 300;
    constexpr int kWarmUp = 30;
    if (!OpenBenchWindow("Lumivex frame stress")) return 1;
    auto game = std::make_unique<Game>();
    // Default menu state and preferences stay constant and are handed to DrawFrame on every frame.
    const MenuState menu;
    const Preferences prefs;
    PostFx postfx;
    postfx.Load(1280, 720);
    BuildScene(*game);
    std::printf("scene: %zu particles, %zu enemies, %zu bullets, boss %s, grid %dx%d\n", game->particles.items.size(),
                game->match.world.enemies.size(), game->match.world.bullets.size(), game->match.world.boss.active ? "on" : "off", game->grid.cols,
                game->grid.rows);

    std::vector<double> submitMs, frameMs;
    // The stats are reset only here, so the draw-call average below includes the 30 warm-up
    // frames.
    ResetRenderStats();
    long long allocations = 0, worstFrameAllocations = 0, sceneTotal = 0;
    for (int i = 0; i < frames; ++i) {
        game->clock += kStep;
        // `before` is read ahead of drawing. Subtracting it after EndScene gives the scene's
        // allocations; subtracting it after Composite also counts the post-processing passes, so
        // the difference is what post-processing allocates.
        const long long before = allocationCount;
        const auto t0 = std::chrono::steady_clock::now();
        BeginDrawing();
        postfx.BeginScene();
        DrawFrame({*game, menu, prefs});
        postfx.EndScene();
        const long long sceneAllocations = allocationCount - before;
        postfx.Composite(0.0015f, 0, game->clock, nullptr);
        const auto t1 = std::chrono::steady_clock::now();
        const long long submitAllocations = allocationCount - before;
        EndDrawing();
        const auto t2 = std::chrono::steady_clock::now();
        // Warm-up frames still advance the clock and draw, but they are left out of every tally.
        if (i < kWarmUp) continue;
        submitMs.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        frameMs.push_back(std::chrono::duration<double, std::milli>(t2 - t0).count());
        allocations += submitAllocations;
        sceneTotal += sceneAllocations;
        worstFrameAllocations = std::max(worstFrameAllocations, submitAllocations);
    }
    const int measured = frames - kWarmUp;
    // Integer division, so a fractional average is cut down.
    std::printf("draw calls per frame (scene and post-processing): %lld\n", GetRenderStats().drawCalls / frames);
    std::printf("submission (DrawFrame + post-processing, CPU): median %.2f ms, p90 %.2f ms\n",
                Percentile(submitMs, 0.5), Percentile(submitMs, 0.9));
    std::printf("whole frame with buffer swap: median %.2f ms, p90 %.2f ms\n", Percentile(frameMs, 0.5),
                Percentile(frameMs, 0.9));
    std::printf(
        "allocations during submission after warm-up: %.2f per frame (worst frame %lld; %.2f of them while drawing the "
        "scene, the rest in the post-processing passes), %d frames\n",
        static_cast<double>(allocations) / measured, worstFrameAllocations, static_cast<double>(sceneTotal) / measured,
        measured);

    // The same frames with the batch flushes replaced by a counting sink: the cost of
    // DrawFrame's own work and vertex generation, without the GL driver.
    std::vector<double> drawMs;
    long long drawAllocations = 0;
    // Batch flushes now go to a counting sink, and the stats restart so this pass's vertex count
    // stands alone. The clock keeps running on from the first pass.
    SetRenderCountingSink(true);
    ResetRenderStats();
    for (int i = 0; i < frames; ++i) {
        game->clock += kStep;
        const long long before = allocationCount;
        const auto t0 = std::chrono::steady_clock::now();
        BeginDrawing();
        postfx.BeginScene();
        DrawFrame({*game, menu, prefs});
        postfx.EndScene();
        const auto t1 = std::chrono::steady_clock::now();
        // Composite is left out here, so these allocations are DrawFrame and the scene begin/end
        // alone.
        if (i >= kWarmUp) drawAllocations += allocationCount - before;
        EndDrawing();
        if (i >= kWarmUp) drawMs.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    }
    SetRenderCountingSink(false);
    const RenderStats stats = GetRenderStats();
    std::printf(
        "DrawFrame alone (counting sink): median %.2f ms, p90 %.2f ms, min %.2f ms, %lld vertices per frame, "
        "%.2f allocations per frame\n",
        Percentile(drawMs, 0.5), Percentile(drawMs, 0.9), Percentile(drawMs, 0.0), stats.vertices / frames,
        static_cast<double>(drawAllocations) / measured);
    postfx.Unload();
    CloseWindow();
    return 0;
}
