// Bosses.
#pragma once

#include "platform/raylib.h"

struct Boss {
};
