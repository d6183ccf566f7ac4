// The sound bank and its playback voices.
#pragma once

#include <cstdint>

#include "platform/raylib.h"

enum SoundId : uint8_t {
    SndShot = 0,
    SndHit = 1,
    SndExplosion = 2,
    SndSpawn = 3,
    SndPlayerDeath = 4,
    SndBomb = 5,
    SndMultiplier = 6,
    SndExtraLife = 7,
    SndBigExplosion = 8,
    SndBlip = 9,
    SndEnemyShot = 10,
    SndTing = 11,
    SndPhase = 12,
    SndBossDeath = 13,
    SndSiren = 14,
    SndLevelStart = 15,
    SndLevelClear = 16,
};

struct Audio {
};

// Plays one voice of the sound; nothing without an audio device.
void playSound(Audio& audio, SoundId id, float volume, float pitch);
