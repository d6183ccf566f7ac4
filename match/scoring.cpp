// Enemy kills and scoring: points, popups, extra lives and the kill-chain multiplier.
#include "match/scoring.h"

#include <algorithm>
#include <climits>

#include "match/match.h"

namespace {

constexpr int32_t kMaxMultiplier = 30;
constexpr int32_t kKillsPerMultiplier = 12;

}  // namespace

void killEnemy(Match& match, Enemy& enemy, int slot, bool allowSplit) {
    // Copies: a Splitter's children may grow the array the enemy lives in.
    const Vector2 pos = enemy.pos;
    const int32_t points = enemy.score;
    DestroyEnemy(match.world, enemy, allowSplit);
    if (slot >= 0) {
        AddScore(match, slot, points * match.world.players[slot].multiplier, pos);
        RegisterKill(match, slot);
    }
}

void AddScore(Match& match, int slot, int32_t points, Vector2 position) {
    if (slot < 0 || match.world.mode == GameMode::Versus) return;
    Player& p = match.world.players[slot];
    // Saturates: the bonuses of very high levels must not wrap a score negative.
    p.score = static_cast<int32_t>(std::min<int64_t>(static_cast<int64_t>(p.score) + points, INT32_MAX));
    GameEvent e;
    e.op = EventOp::ScorePopup;
    e.value = points;
    e.pos = position;
    emitEvent(match.world, e);
    while (p.nextLifeIndex <= 7 && p.score >= kExtraLifeThresholds[p.nextLifeIndex]) {
        p.nextLifeIndex += 1;
        if (!p.out) p.lives = std::min(p.lives + 1, 6);
        GameEvent e;
        e.op = EventOp::ExtraLife;
        e.type = static_cast<uint8_t>(slot);
        emitEvent(match.world, e);
    }
}

void RegisterKill(Match& match, int slot) {
    if (slot < 0 || match.world.mode == GameMode::Versus) return;
    Player& p = match.world.players[slot];
    p.chainKills += 1;
    const int32_t m = std::min(p.chainKills / kKillsPerMultiplier + 1, kMaxMultiplier);
    if (p.multiplier < m) {
        p.multiplier = m;
        GameEvent e;
        e.op = EventOp::MultiplierUp;
        e.type = static_cast<uint8_t>(slot);
        e.value = m;
        e.pos = p.pos;
        emitEvent(match.world, e);
    }
}
