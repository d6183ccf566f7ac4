// A headless match: no window, no audio, no files. EndGame never writes the
// high-score tables because the automated-run option is set.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/rng.h"
#include "game/game.h"

class MatchTest : public ::testing::Test {
protected:
    std::unique_ptr<Game> owner = std::make_unique<Game>();
    Game& game = *owner;
    PlayerInput idle[2] = {};

    void SetUp() override {
        SharedRng().seed(7);
        game.options.autotest = true;
    }

    // A running match in the playing phase with no waves, so nothing spawns by itself;
    // one far-off spawn marker keeps the level from counting as cleared.
    void Start(GameMode mode) {
        game.StartGame(mode, NetRole::None);
        game.plan.waves.clear();
        game.markers.assign(1, SpawnMarker{1e9f, EnemyKind::Wanderer, {50, 50}});
        game.levelPhase = LevelPhase::Playing;
        game.phaseTimer = 0;
        for (Player& p : game.players) p.invulnerable = 0;
        Drain();
    }

    // Records every event from here on: the host role queues them without a peer.
    void RecordEvents() { game.netRole = NetRole::Host; }
    void Drain() { game.outbox.events.clear(); }
    std::vector<GameEvent> Events(EventOp op) const {
        std::vector<GameEvent> out;
        for (const QueuedEvent& q : game.outbox.events) {
            if (q.event.op == op) out.push_back(q.event);
        }
        return out;
    }

    Enemy& AddEnemy(EnemyKind kind, Vector2 pos) {
        spawnEnemy(WorldOf(game), kind, pos, false);
        mergeSpawnBuffer(WorldOf(game));
        Enemy& e = game.enemies.back();
        e.age = kMaterialiseTime;
        return e;
    }
    void AddBullet(Vector2 pos, Vector2 vel = {0, 0}, float radius = 5) {
        addEnemyBullet(game.bullets, pos, vel, radius, 0, 10);
    }
    int AliveEnemies() const {
        int n = 0;
        for (const Enemy& e : game.enemies) n += e.alive ? 1 : 0;
        return n;
    }
    void Step(float dt, int frames = 1) {
        for (int i = 0; i < frames; ++i) game.Update(dt, idle);
    }
};
