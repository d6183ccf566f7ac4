// One world step (StepMatch through Game::Update) in a crowded scene: two ships firing, 60
// enemies of every kind, 700 enemy bullets and an active HEXACORE MK2.
// The scene is topped up between steps, outside the timed region.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

#include "core/rng.h"
#include "game/game.h"

namespace {

// The counts TopUp restores before every timed step.
constexpr int kEnemies = 60;
constexpr size_t kBullets = 700;

// Respawns only the shortfall of alive enemies, with kinds cycling by i % kEnemyKindCount at
// random points within 60..1220 by 60..660. Each spawn's age is set to kMaterialiseTime, so new
// enemies do not start at age zero.
void TopUp(Game& game, Rng& rng) {
    int alive = 0;
    for (const Enemy& e : game.match.world.enemies) alive += e.alive ? 1 : 0;
    for (int i = alive; i < kEnemies; ++i) {
        const auto kind = static_cast<EnemyKind>(i % kEnemyKindCount);
        spawnEnemy(game.match.world, kind, {60 + rng.uniform() * 1160, 60 + rng.uniform() * 600}, false);
        game.match.world.spawnBuffer.back().age = kMaterialiseTime;
    }
    // The merge puts the new enemies into world.enemies before the step runs.
    mergeSpawnBuffer(game.match.world);
    // Dead bullets are removed first so the size check counts only live ones. The refill then adds
    // bullets at random points on 1280 by 720, each moving at speed 200 in a random direction.
    std::erase_if(game.match.world.bullets, [](const EnemyBullet& b) { return !b.alive; });
    while (game.match.world.bullets.size() < kBullets) {
        const float a = rng.uniform() * 6.2831853f;
        addEnemyBullet(game.match.world.bullets, {rng.uniform() * 1280, rng.uniform() * 720}, {std::cos(a) * 200, std::sin(a) * 200}, 6, 0,
                       7);
    }
    // Restoring the boss's hp and zeroing deathTimer each step keeps the boss fight going through
    // every timed step.
    game.match.world.boss.hp = game.match.world.boss.maxHp;
    game.match.world.boss.deathTimer = 0;
}

void BM_WorldStep(benchmark::State& state) {
    auto owner = std::make_unique<Game>();
    Game& game = *owner;
    game.run.godMode = true;
    game.run.automated = true;
    game.run.startStage = 16;  // level 16 is a boss level: the fourth boss, HEXACORE MK2
    game.seeds.seed(7);
    game.StartGame(GameMode::Coop, NetRole::None);
    const PlayerInput idle[2] = {};
    // 240 idle steps of 1/60 s, which is four seconds of play, before timing starts.
    for (int i = 0; i < 60 * 4; ++i) game.Update(1.0f / 60, idle);  // intro over, boss on the field
    Rng rng;
    rng.seed(11);
    int step = 0;
    std::vector<double> times;
    times.reserve(4096);
    for (auto _ : state) {
        TopUp(game, rng);
        PlayerInput inputs[2];
        for (int s = 0; s < 2; ++s) {
            // Ship 1 is offset by about pi, so the two ships aim opposite ways. The aim turns 0.05
            // rad per step, and movement turns at 0.3 of that rate at half length.
            const float a = static_cast<float>(step) * 0.05f + static_cast<float>(s) * 3.14159f;
            inputs[s].aim = {std::cos(a), std::sin(a)};
            inputs[s].move = {0.5f * std::cos(a * 0.3f), 0.5f * std::sin(a * 0.3f)};
            inputs[s].fire = true;
        }
        ++step;
        // Only Update is timed; with UseManualTime, SetIterationTime reports just this span,
        // leaving TopUp and input setup out.
        const auto t0 = std::chrono::steady_clock::now();
        game.Update(1.0f / 60, inputs);
        const auto t1 = std::chrono::steady_clock::now();
        const double seconds = std::chrono::duration<double>(t1 - t0).count();
        state.SetIterationTime(seconds);
        times.push_back(seconds);
    }
    // nth_element places the middle value at index size/2, which is index 1500 for 3000
    // iterations, the upper of the two middles.
    std::nth_element(times.begin(), times.begin() + static_cast<std::ptrdiff_t>(times.size() / 2), times.end());
    state.counters["median_us"] = times.empty() ? 0 : times[times.size() / 2] * 1e6;
    state.counters["enemies"] = static_cast<double>(game.match.world.enemies.size());
    state.counters["bullets"] = static_cast<double>(game.match.world.bullets.size());
    state.counters["shots"] = static_cast<double>(game.match.world.shots.size());
    state.counters["boss"] = game.match.world.boss.active ? 1 : 0;
}

}  // namespace

// Each of the 7 repetitions runs exactly 3000 steps, and only the aggregates are reported.
BENCHMARK(BM_WorldStep)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(3000)
    ->Repetitions(7)
    ->ReportAggregatesOnly(true);

BENCHMARK_MAIN();
