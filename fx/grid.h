// The warping background grid.
#pragma once

#include "platform/raylib.h"

struct Grid {
};
