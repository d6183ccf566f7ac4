// Random scene filling for the benchmark programs.
#pragma once

#include "core/rng.h"

// Uniform in [lo, hi] from the generator's next draw.
inline float RandomIn(Rng& rng, float lo, float hi) { return lo + (hi - lo) * rng.uniform(); }
