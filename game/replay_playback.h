// Watching a replay: the recorded match played again with the full look and sound, paused,
// faster (1x, 2x, 4x, 8x) or skipped ahead to the next level. The recorded frames are stepped
// as recorded; the real time only decides how many are due in a frame.
#pragma once

#include <cstddef>
#include <string>

#include "replay/replay.h"

struct Game;
struct MenuKeys;

struct ReplayPlayback {
    Replay replay;
    bool active = false;
    size_t frame = 0;  // the next recorded frame
    float owed = 0;    // real seconds of replay due and not yet stepped
    int speed = 1;     // 1, 2, 4 or 8
    bool paused = false;
    bool fromScores = false;  // started from the SCORES page, which the menu goes back to
};

// Most recorded frames stepped in one display frame, so 8x on a slow machine stays responsive.
inline constexpr int kMaxPlaybackStepsPerFrame = 64;

// Reads, checks and starts a replay file; false with a reason for the player when it cannot.
bool StartPlaybackFile(Game& game, const std::string& path, std::string& error);
// Starts watching a decoded replay.
void StartPlayback(Game& game, Replay replay);
// One display frame of real time dt while watching: the keys (pause or confirm pauses, 1 to 4
// pick the speed, N skips to the next level, back leaves), then the frames due.
void PlaybackFrame(Game& game, float dt, const MenuKeys& keys);
