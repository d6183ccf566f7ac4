// The particle pool.
#pragma once

#include "platform/raylib.h"

struct ParticlePool {
};
