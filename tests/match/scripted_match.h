// A scripted solo match over several levels and the first boss: fixed seed, fixed step,
// inputs computed from the match records alone, and the match's state hash. The match
// tests step it bare; the game's tests step it with the effects and drawing around it,
// which must not change a single bit of it.
#pragma once

#include <cmath>
#include <cstdint>

#include "match/match.h"
#include "match/match_hash.h"

namespace scripted {

inline constexpr uint64_t kSeed = 0x5EED1234;
inline constexpr float kDt = 1.0f / 60;
inline constexpr int kSteps = 60 * 150;
// The hash of the match after the script, whichever way it is played.
inline constexpr uint64_t kHash = 0x31a060a3ab4c8e18ull;

inline MatchConfig Config() {
    MatchConfig config;
    config.mode = GameMode::Solo;
    config.startStage = 2;
    config.godMode = true;
    return config;
}

// Aims at the nearest live enemy (or the boss), circles slowly, always fires, bombs now and then.
inline PlayerInput Script(const World& world, int step) {
    PlayerInput in;
    const Player& p = world.players[0];
    Vector2 target = world.boss.active ? world.boss.pos : Vector2{640, 360};
    float best = 1e18f;
    for (const Enemy& e : world.enemies) {
        if (!e.alive) continue;
        const float d = (e.pos.x - p.pos.x) * (e.pos.x - p.pos.x) + (e.pos.y - p.pos.y) * (e.pos.y - p.pos.y);
        if (d < best) best = d, target = e.pos;
    }
    const float dx = target.x - p.pos.x, dy = target.y - p.pos.y;
    const float len = std::sqrt(dx * dx + dy * dy);
    if (len > 1e-3f) in.aim = {dx / len, dy / len};
    const float a = static_cast<float>(step) * 0.01f;
    in.move = {0.6f * std::cos(a), 0.6f * std::sin(a)};
    in.fire = true;
    in.bomb = step % 1500 == 700;
    return in;
}

struct Outcome {
    uint64_t hash = 0;
    int32_t level = 0;
    bool sawBoss = false;
    bool over = false;
};

// Plays the script; step(inputs) advances the match by kDt however the caller likes.
template <typename StepFn>
Outcome Play(const Match& match, StepFn&& step) {
    Outcome out;
    for (int i = 0; i < kSteps && !match.over; ++i) {
        const PlayerInput inputs[2] = {Script(match.world, i), PlayerInput{}};
        step(inputs);
        out.sawBoss = out.sawBoss || match.world.boss.active;
    }
    out.hash = MatchHash(match);
    out.level = match.world.level;
    out.over = match.over;
    return out;
}

}  // namespace scripted
