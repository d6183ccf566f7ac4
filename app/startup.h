// Start-up helpers of the Game that tests reach directly.
#pragma once

#include <cstdint>

// The shared generator's seed: programTime is raylib's GetTime(), unixSeconds the
// calendar time. Wraps modulo 2^64.
uint64_t ClockSeed(double programTime, int64_t unixSeconds);
