// Generated levels and the level flow.
#pragma once

#include <cstdint>

struct LevelPlan {
};
