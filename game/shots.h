// Player shots, enemy bullets, collisions and scoring.
#pragma once

#include "platform/raylib.h"

struct PlayerShot {
};
struct EnemyBullet {
};
