// A headless match: no window, no audio, no files. The end of a run enters `scores` as the
// App's frame does, and never writes the high-score files: the automated-run option is set.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "game/game.h"
#include "game/high_score_entry.h"
#include "match/player.h"
#include "match/scoring.h"
#include "match/shots.h"
#include "persist/highscores.h"

class MatchTest : public ::testing::Test {
protected:
    std::unique_ptr<Game> owner = std::make_unique<Game>();
    Game& game = *owner;
    HighScores scores;  // the App's tables
    PlayerInput idle[2] = {};

    void SetUp() override {
        game.seeds.seed(7);
        game.particles.rng.seed(7);
        game.run.automated = true;
    }

    // A running match in the playing phase with no waves, so nothing spawns by itself;
    // one far-off spawn marker keeps the level from counting as cleared.
    void Start(GameMode mode) {
        game.StartGame(mode, NetRole::None);
        game.match.world.plan.waves.clear();
        game.match.world.markers.assign(1, SpawnMarker{1e9f, EnemyKind::Wanderer, {50, 50}});
        game.match.world.levelPhase = LevelPhase::Playing;
        game.match.world.phaseTimer = 0;
        for (Player& p : game.match.world.players) p.invulnerable = 0;
        Drain();
    }

    // Events of earlier steps, kept by Step; the match holds those since its last step.
    std::vector<GameEvent> recorded;

    // Records every event from here on.
    void RecordEvents() { Drain(); }
    void Drain() {
        recorded.clear();
        game.match.world.events.clear();
        game.presentedEvents = 0;
    }
    std::vector<GameEvent> AllEvents() const {
        std::vector<GameEvent> out = recorded;
        out.insert(out.end(), game.match.world.events.begin(), game.match.world.events.end());
        return out;
    }
    std::vector<GameEvent> Events(EventOp op) const {
        std::vector<GameEvent> out;
        for (const GameEvent& e : AllEvents()) {
            if (e.op == op) out.push_back(e);
        }
        return out;
    }

    Enemy& AddEnemy(EnemyKind kind, Vector2 pos) {
        spawnEnemy(game.match.world, kind, pos, false);
        mergeSpawnBuffer(game.match.world);
        Enemy& e = game.match.world.enemies.back();
        e.age = kMaterialiseTime;
        return e;
    }
    void AddBullet(Vector2 pos, Vector2 vel = {0, 0}, float radius = 5) {
        addEnemyBullet(game.match.world.bullets, pos, vel, radius, 0, 10);
    }
    int AliveEnemies() const {
        int n = 0;
        for (const Enemy& e : game.match.world.enemies) n += e.alive ? 1 : 0;
        return n;
    }
    // The end of the game as a step ends it, with the App's entry of the run.
    void EndGame() {
        game.EndGame();
        EnterEndedRun(game, scores);
    }
    void Step(float dt, int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            recorded.insert(recorded.end(), game.match.world.events.begin(), game.match.world.events.end());
            game.Update(dt, idle);
            EnterEndedRun(game, scores);
        }
    }
};
