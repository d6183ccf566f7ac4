// Enemies and their spawn markers.
#pragma once

#include "platform/raylib.h"

struct Enemy {
};
struct SpawnMarker {
};
