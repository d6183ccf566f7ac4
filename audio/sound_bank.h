// The sound bank and its playback voices.
#pragma once

#include "platform/raylib.h"

struct Audio {
};
