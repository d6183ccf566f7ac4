// A headless Game for world tests: one ship in the middle, a plain stage-1 plan,
// and the host role so every emitted event stays in outbox.events for inspection.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/rng.h"
#include "game/game.h"

class WorldTest : public ::testing::Test {
protected:
    std::unique_ptr<Game> owner = std::make_unique<Game>();
    Game& game = *owner;

    void SetUp() override {
        SharedRng().seed(42);
        game.netRole = NetRole::Host;
        game.screen = Screen::Playing;
        game.mode = GameMode::Solo;
        game.plan = LevelPlan{};
        game.levelPhase = LevelPhase::Playing;
        PlaceShip(0, {640, 360});
    }

    void PlaceShip(int slot, Vector2 pos) {
        Player& p = game.players[slot];
        p.active = true;
        p.alive = true;
        p.out = false;
        p.pos = pos;
        p.vel = {0, 0};
    }
    void RemoveShips() {
        for (Player& p : game.players) p.alive = false;
    }

    // A settled enemy of the live list (done materialising unless told otherwise).
    Enemy& AddEnemy(EnemyKind kind, Vector2 pos, bool settled = true) {
        spawnEnemy(WorldOf(game), kind, pos, false);
        mergeSpawnBuffer(WorldOf(game));
        Enemy& e = game.enemies.back();
        if (settled) e.age = kMaterialiseTime;
        return e;
    }

    std::vector<GameEvent> Events(EventOp op) const {
        std::vector<GameEvent> out;
        for (const QueuedEvent& q : game.outbox.events) {
            if (q.event.op == op) out.push_back(q.event);
        }
        return out;
    }
    std::vector<std::string> BannerTexts() const {
        std::vector<std::string> out;
        for (const GameEvent& e : Events(EventOp::Banner)) out.push_back(e.text);
        return out;
    }
    void ClearEvents() { game.outbox.events.clear(); }

    // Runs the world rules this folder owns, in the order of the world step.
    void Step(float dt) {
        const LevelFlowOutcome flow = updateLevelFlow(WorldOf(game), dt);
        if (flow == LevelFlowOutcome::MatchOver) game.EndGame();
        if (flow == LevelFlowOutcome::Cleared) levelCleared(game);
        updateSpawnMarkers(WorldOf(game), dt);
        updateEnemies(WorldOf(game), dt);
        StepBoss(dt);
        mergeSpawnBuffer(WorldOf(game));
        std::erase_if(game.enemies, [](const Enemy& e) { return !e.alive; });
    }
    // The boss step, with the level clear or (versus) the round end the match applies.
    void StepBoss(float dt) {
        const BossOutcome outcome = updateBoss(WorldOf(game), dt);
        if (outcome.levelCleared) levelCleared(game);
        if (outcome.roundOver) game.RoundOver(outcome.winner);
    }
    void Run(float seconds, float dt = 1.0f / 120.0f) {
        for (float t = 0; t < seconds; t += dt) Step(dt);
    }

    int AliveEnemies() const {
        int n = 0;
        for (const Enemy& e : game.enemies) n += e.alive ? 1 : 0;
        return n;
    }
};
