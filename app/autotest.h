// The automated run.
#pragma once

#include "platform/raylib.h"

struct AutotestState {
};
