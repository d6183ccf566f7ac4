// Start-up helpers of the Game that tests reach directly.
#pragma once

#include <cstdint>

struct Game;

// The shared generator's seed: programTime is raylib's GetTime(), unixSeconds the
// calendar time. Wraps modulo 2^64.
uint64_t ClockSeed(double programTime, int64_t unixSeconds);

// Applies --name and --lobby to the values in use for this run (never to what settings.txt
// stores). The name is cleaned as a typed name is; one with nothing left keeps the stored name.
void ApplyCommandLineOverrides(Game& game);
