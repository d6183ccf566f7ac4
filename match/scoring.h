// Enemy kills and scoring, not counted in versus.
#pragma once

#include <cstdint>

#include "core/vector2.h"

struct Match;
struct Enemy;

inline constexpr int32_t kExtraLifeThresholds[8] = {20000, 60000, 150000, 300000, 600000, 1000000, 1500000, 2500000};

// Destroys an enemy of the live list; slot is the player credited (-1 none). May split a Splitter.
void killEnemy(Match& match, Enemy& enemy, int slot, bool allowSplit);
// Points for a slot (not in versus), with a ScorePopup and extra lives. The popup's
// presentation skips it when the floating texts are full.
void AddScore(Match& match, int slot, int32_t points, Vector2 position);
// One more kill in the chain; the multiplier rises every 12 kills up to 30.
void RegisterKill(Match& match, int slot);
