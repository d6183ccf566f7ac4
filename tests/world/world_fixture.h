// A bare match for world tests: one ship in the middle, a plain stage-1 plan; every
// event the rules emit stays in world.events for inspection until ClearEvents.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "match/match.h"
#include "match/scoring.h"
#include "match/shots.h"

class WorldTest : public ::testing::Test {
protected:
    std::unique_ptr<Match> owner = std::make_unique<Match>();
    Match& match = *owner;
    World& world = match.world;

    void SetUp() override {
        world.rng.seed(42);
        world.mode = GameMode::Solo;
        world.plan = LevelPlan{};
        world.levelPhase = LevelPhase::Playing;
        PlaceShip(0, {640, 360});
    }

    void PlaceShip(int slot, Vector2 pos) {
        Player& p = world.players[slot];
        p.active = true;
        p.alive = true;
        p.out = false;
        p.pos = pos;
        p.vel = {0, 0};
    }
    void RemoveShips() {
        for (Player& p : world.players) p.alive = false;
    }

    // A settled enemy of the live list (done materialising unless told otherwise).
    Enemy& AddEnemy(EnemyKind kind, Vector2 pos, bool settled = true) {
        spawnEnemy(world, kind, pos, false);
        mergeSpawnBuffer(world);
        Enemy& e = world.enemies.back();
        if (settled) e.age = kMaterialiseTime;
        return e;
    }

    std::vector<GameEvent> Events(EventOp op) const {
        std::vector<GameEvent> out;
        for (const GameEvent& e : world.events) {
            if (e.op == op) out.push_back(e);
        }
        return out;
    }
    std::vector<std::string> BannerTexts() const {
        std::vector<std::string> out;
        for (const GameEvent& e : Events(EventOp::Banner)) out.push_back(e.text);
        return out;
    }
    void ClearEvents() { world.events.clear(); }

    // Runs the world rules this folder owns, in the order of the world step.
    void Step(float dt) {
        const LevelFlowOutcome flow = updateLevelFlow(world, dt);
        if (flow == LevelFlowOutcome::MatchOver) match.over = true;
        if (flow == LevelFlowOutcome::Cleared) levelCleared(match);
        updateSpawnMarkers(world, dt);
        updateEnemies(world, dt);
        StepBoss(dt);
        mergeSpawnBuffer(world);
        std::erase_if(world.enemies, [](const Enemy& e) { return !e.alive; });
    }
    // The boss step, with the level clear or (versus) the round end the match applies.
    void StepBoss(float dt) {
        const BossOutcome outcome = updateBoss(world, dt);
        if (outcome.levelCleared) levelCleared(match);
        if (outcome.roundOver) RoundOver(match, outcome.winner);
    }
    void Run(float seconds, float dt = 1.0f / 120.0f) {
        for (float t = 0; t < seconds; t += dt) Step(dt);
    }

    int AliveEnemies() const {
        int n = 0;
        for (const Enemy& e : world.enemies) n += e.alive ? 1 : 0;
        return n;
    }
};
