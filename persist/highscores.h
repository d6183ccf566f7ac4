// High-score tables.
#pragma once

#include <vector>

struct HighScores {
};
