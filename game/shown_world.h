// The world as this machine shows it: the match's records on a host or offline, the
// guest view's on an online guest. Drawing, the HUD, the effects and the autopilot read
// the arena through ShownWorldOf, so none of them asks which side it runs on.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/modes.h"
#include "net/sync.h"
#include "world/boss.h"
#include "world/enemies.h"
#include "world/projectiles.h"
#include "world/ships.h"

struct Game;

// The level flow's numbers the HUD and the banners show.
struct ShownLevel {
    int32_t level = 1;
    LevelPhase phase = LevelPhase::Intro;
    float phaseTimer = 0;
    float phaseElapsed = 0;
    int32_t stage = 1;
    float hue = 0;  // the level's colour, degrees
    uint8_t modifiers = 0;  // LevelModifier bits
    int32_t waveIndex = 0;  // next wave to release
    int32_t waveCount = 0;
    int32_t bossNumber = 1;
    float bossHue = 0;  // the boss banner's colour, degrees
    int32_t roundWinner = -1;  // versus: slot, 2 for a draw, -1 none
    int32_t matchWinner = -1;
};

// Read-only references into the Game; valid while it is and until its records change.
struct ShownWorld {
    const Players& players;
    const std::vector<Enemy>& enemies;
    const std::vector<PlayerShot>& shots;
    const std::vector<EnemyBullet>& bullets;
    const Boss& boss;
    const std::vector<PredictedShot>& predictedShots;  // the guest's own shots; empty elsewhere
    ShownLevel level;
    const std::string& levelName;
    const std::string& bossName;
};

ShownWorld ShownWorldOf(const Game& game);
