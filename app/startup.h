// Start-up helpers of the App that tests reach directly.
#pragma once

#include <cstdint>

struct Game;
struct GameOptions;
struct RunOptions;

// The seed of the match seeds and the effects: programTime is raylib's GetTime(), unixSeconds the
// calendar time. Wraps modulo 2^64.
uint64_t ClockSeed(double programTime, int64_t unixSeconds);

// Applies --name and --lobby to the values in use for this run (never to what settings.txt
// stores). The name is cleaned as a typed name is; one with nothing left keeps the stored name.
void ApplyCommandLineOverrides(Game& game, const GameOptions& options);
// The Game's share of the command line: what every match of the run starts with.
RunOptions RunOptionsOf(const GameOptions& options);

// Start-up timing, read by bench_startup: when the environment variable
// LUMIVEX_STARTUP_TRACE is set, main logs at the info level (otherwise hidden) and each
// step logs "STARTUP: <step> at <ms> ms" on the system's monotonic clock.
bool StartupTraceEnabled();
void StartupMark(const char* step);

// Marks the first frame, the sound effects loaded and the music started, once each.
struct StartupTrace {
    bool enabled = StartupTraceEnabled();
    bool frameSeen = false, effectsSeen = false, musicSeen = false;
    void AfterFrame(const Game& game);
};
