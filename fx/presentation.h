// What the effects write and the little of the match they read, handed over by the
// Game (PresentationOf in game/presentation.h) so the effects never see the Game itself.
// It holds references: a const Presentation still writes what it refers to.
#pragma once

#include <vector>

#include "audio/sound_bank.h"
#include "core/modes.h"
#include "fx/events.h"
#include "fx/grid.h"
#include "fx/particles.h"
#include "world/boss.h"
#include "world/enemies.h"
#include "world/projectiles.h"
#include "world/ships.h"

struct Presentation {
    // Written.
    ParticlePool& particles;
    Grid& grid;
    Audio& audio;
    Feedback& feedback;
    std::vector<FloatingText>& floatingTexts;
    // Read.
    const Players& players;
    const std::vector<Enemy>& enemies;
    const std::vector<PlayerShot>& shots;
    const Boss& boss;
    Screen screen;
    GameMode mode;
    NetRole netRole;
    int localSlot;
    float clock;  // seconds since start, real frame time
};
