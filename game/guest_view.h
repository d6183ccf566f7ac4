// The online guest's own read model of the host's world: what the newest snapshots say,
// interpolated to the shown time, with its own ship as it predicts it. The guest's Match
// is never started or stepped; everything the guest shows comes from here.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/rng.h"
#include "game/shown_world.h"

struct MatchConfig;

struct GuestView {
    Players players;  // the other ship from the snapshots, the own ship from the prediction
    // The snapshots' records in the world's types, for drawing and the effects. Only the
    // fields a snapshot carries are set: no rule ever runs over them.
    std::vector<Enemy> enemies;
    std::vector<PlayerShot> shots;
    std::vector<EnemyBullet> bullets;
    Boss boss;
    ShownLevel level;       // from the snapshot header
    std::string levelName;  // also the boss's name on a boss level
    Rng rng;                // the spread of the own volleys
};

// The view at the start of a match: empty arena, both ships at their start, names from config.
// A view left with the match is a default GuestView: nothing in it, no ship alive.
void StartGuestView(GuestView& view, const MatchConfig& config, uint64_t seed);
