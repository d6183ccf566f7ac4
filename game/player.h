// The players' ships.
#pragma once

#include "platform/raylib.h"

struct Player {
};
