/*
 * Picks the arena records this machine draws from: an online guest gets references straight into
 * its guest view, while a host or offline game gets the match world's vectors plus a ShownLevel
 * copied field by field from the world's level flow, plan and boss plan. Predicted shots come from
 * the net sync in every role.
 */
#include "game/shown_world.h"

#include "game/game.h"

ShownWorld ShownWorldOf(const Game& game) {
    const std::vector<PredictedShot>& predicted = game.net.sync.predictedShots;
    if (game.netRole == NetRole::Guest) {
        const GuestView& v = game.guestView;
        return {v.players, v.enemies, v.shots, v.bullets, v.boss, predicted, v.level, v.levelName, v.levelName};
    }
    const World& w = game.match.world;
    ShownLevel level;
    level.level = w.level;
    level.phase = w.levelPhase;
    level.phaseTimer = w.phaseTimer;
    level.phaseElapsed = w.phaseElapsed;
    level.stage = w.plan.stage;
    level.hue = w.plan.hue;
    level.modifiers = w.plan.modifiers;
    level.waveIndex = w.state.waveIndex;
    level.waveCount = static_cast<int32_t>(w.plan.waves.size());
    level.bossNumber = w.state.bossPlan.number;
    level.bossHue = w.state.bossPlan.hue;
    level.roundWinner = w.roundWinner;
    level.matchWinner = w.matchWinner;
    return {w.players, w.enemies, w.shots, w.bullets, w.boss, predicted, level, w.plan.name, w.state.bossPlan.name};
}
